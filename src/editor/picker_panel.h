#pragma once
#include <string>
#include <vector>

namespace ui {
class UIWidget;
}

namespace editor {

class EditorBrush;

// A UI panel from which a brush picks what it places: a page of entries, two
// scroll arrows and an exit button. The UI manager owns the panel widget; a
// picker only borrows it, so the next picker of the same kind reuses the
// loaded panel. A pick goes to the brush's OnPick and hides the panel at the
// next tick.
class PickerPanel {
public:
    // The panel widget is the loaded panel of that name, else the file is
    // loaded; without either the picker keeps its names and shows nothing.
    PickerPanel(EditorBrush* brush, const std::string& title, const std::string& panelName,
                const std::string& panelFile);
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

protected:
    // Shows the widget and brings it to the front.
    void ShowWidget(bool shown);
    // A requested close runs now.
    void ServeClose();
    // Moves the first entry by a page step and clamps it to the names.
    void StepFirstEntry(int direction, int step, int names, int entries);

    EditorBrush* m_pBrush;
    ui::UIWidget* m_pWidget = nullptr;
    bool m_Shown;
    std::string m_Title;
    int m_FirstEntry = 0;
    bool m_CloseRequested = false;

private:
    PickerPanel(const PickerPanel&) = delete;
    PickerPanel& operator=(const PickerPanel&) = delete;
};

}  // namespace editor
