#pragma once
#include <string>
#include <vector>

#include "ui/widget_ref.h"

namespace ui {
class UIWidget;
}

namespace editor {

class EditorBrush;

// A UI panel from which a brush picks what it places: a page of entries, two
// scroll arrows and an exit button. The UI manager owns the panel widget; a
// picker only borrows it, so the next picker of the same kind reuses the
// loaded panel. A pick goes to the brush's OnPick and hides the panel at the
// next tick. The kinds differ in what an entry shows and in what "Exit"
// does; the page of names, its scrolling and filling are held here.
class PickerPanel {
public:
    // The panel widget is the loaded panel of that name, else the file is
    // loaded; without either the picker keeps its names and shows nothing.
    PickerPanel(EditorBrush* brush, const std::string& title, const std::string& panelName,
                const std::string& panelFile, int entryCount, int scrollStep);
    // Hides the panel and takes every callback to this picker off it.
    virtual ~PickerPanel();

    virtual void Show(bool shown) = 0;
    virtual void ClearList() = 0;
    virtual void Tick(float dt) = 0;
    virtual void Scroll(int direction) = 0;
    virtual void Hide();

    // The panel widget exists and is visible.
    bool IsVisible() const;
    void ToggleVisible();

    EditorBrush* GetBrush() const { return m_pBrush; }
    ui::UIWidget* GetWidget() const { return m_pWidget; }
    const std::string& GetTitle() const { return m_Title; }
    int GetFirstEntry() const { return m_FirstEntry; }
    bool IsCloseRequested() const { return m_CloseRequested; }
    const std::vector<std::string>& GetNames() const { return m_Names; }
    // Null past the entries or where the panel file lacks one.
    ui::UIWidget* GetEntry(int index) const;

protected:
    // Shows the widget and brings it to the front.
    void ShowWidget(bool shown);
    // A requested close runs now.
    void ServeClose();
    // Moves the first entry by the scroll step, clamps it to the names and
    // refreshes.
    void ScrollPage(int direction);
    // "ArrowUp" and "ArrowDown" scroll, "Exit" runs `exit`; the entries
    // "Entry1" onwards are looked up.
    void BindButtons(void (PickerPanel::*exit)(int, ui::UIWidget*));
    // Every file matching the pattern, by its title (no folder, no
    // extension) or its path, goes to the end of the names.
    void AddFileNames(const std::string& pattern, bool titlesOnly);
    // Each entry there is shows names[first entry + its index], or is blank
    // past the end of the names.
    void Refresh();
    // One entry of the page: `name` is null for a blank one.
    virtual void ShowEntry(ui::UIWidget* entry, const std::string* name) = 0;

    // Closes the panel and drops the brush.
    void OnCancel(int event, ui::UIWidget* widget);
    void OnExit(int event, ui::UIWidget* widget);

    EditorBrush* m_pBrush;
    ui::WidgetRef m_pWidget;
    bool m_Shown;
    std::string m_Title;
    int m_FirstEntry = 0;
    bool m_CloseRequested = false;
    std::vector<std::string> m_Names;
    std::vector<ui::WidgetRef> m_Entries;

private:
    void OnArrowUp(int event, ui::UIWidget* widget);
    void OnArrowDown(int event, ui::UIWidget* widget);

    int m_ScrollStep;

    PickerPanel(const PickerPanel&) = delete;
    PickerPanel& operator=(const PickerPanel&) = delete;
};

}  // namespace editor
