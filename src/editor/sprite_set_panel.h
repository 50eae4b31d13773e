#pragma once
#include <string>
#include <vector>

#include "editor/picker_panel.h"

namespace editor {

// A page of 36 images (sprite-set sprites or image files) for the brushes
// that place pictures. Scrolls by a row of six; its exit button only hides
// it, so the brush stays.
class SpriteSetPanel : public PickerPanel {
public:
    static constexpr int ENTRY_COUNT = 36;
    static constexpr int SCROLL_STEP = 6;
    static constexpr const char* PANEL_NAME = "editor_panel";
    static constexpr const char* PANEL_FILE = "ui/editor_panel.ui";

    SpriteSetPanel(EditorBrush* brush, const std::string& title);
    ~SpriteSetPanel() override;

    void Show(bool shown) override;
    void ClearList() override;
    void Tick(float dt) override;
    void Scroll(int direction) override;

    // The "Name" of every entry of the file's Sprites table; the sprites
    // themselves are not loaded.
    void AddSpriteSetFile(const std::string& file, bool clearFirst);
    // Every file matching the pattern, by its path.
    void AddFiles(const std::string& pattern, bool clearFirst);
    // Every sprite of the sprite set, in its order.
    void AddAllSprites();

protected:
    // The name as the image of the entry's first slot; a blank entry has no
    // image and no click action.
    void ShowEntry(ui::UIWidget* entry, const std::string* name) override;

private:
    void OnEntry(int event, ui::UIWidget* widget);
};

}  // namespace editor
