#pragma once
#include <string>
#include <vector>

#include "editor/picker_panel.h"

namespace editor {

// A page of 19 text lines (file names) for the brushes that place effects.
// Scrolls by one line; its exit button and its empty lines drop the brush.
class SpriteSelectionPanel : public PickerPanel {
public:
    static constexpr int ENTRY_COUNT = 19;
    static constexpr int SCROLL_STEP = 1;
    static constexpr const char* PANEL_NAME = "editor_selection";
    static constexpr const char* PANEL_FILE = "ui/editor_selection.ui";

    // The title becomes the panel widget's text.
    SpriteSelectionPanel(EditorBrush* brush, const std::string& title);
    ~SpriteSelectionPanel() override;

    void Show(bool shown) override;
    void ClearList() override;
    void Tick(float dt) override;
    void Scroll(int direction) override;

    // Replaces the list with the files matching the pattern: by title (the
    // name without folder and extension) or by path.
    void AddFiles(const std::string& pattern, bool titlesOnly);
    void SetNames(const std::vector<std::string>& names);

protected:
    // The name as the entry's text; a blank entry cancels.
    void ShowEntry(ui::UIWidget* entry, const std::string* name) override;

private:
    void OnEntry(int event, ui::UIWidget* widget);
};

}  // namespace editor
