/*
 * Fills the picker's page with lines of text and sends the text of a clicked line to the brush.
 * AddFiles and SetNames replace the whole list and refresh the page; a click sets the close flag,
 * and the next Tick hides the panel.
 */
#include "editor/sprite_selection_panel.h"

#include "editor/editor_brush.h"
#include "ui/ui_widget.h"

namespace editor {

SpriteSelectionPanel::SpriteSelectionPanel(EditorBrush* brush, const std::string& title)
    : PickerPanel(brush, title, PANEL_NAME, PANEL_FILE, ENTRY_COUNT, SCROLL_STEP)
{
    if (m_pWidget) m_pWidget->SetText(title);
    Show(m_Shown);
}

SpriteSelectionPanel::~SpriteSelectionPanel() = default;

void SpriteSelectionPanel::Show(bool shown)
{
    ShowWidget(shown);
    if (!m_pWidget) return;
    m_pWidget->SetIsVisible(true);
    // BindButtons must come before Refresh: it finds the entries, and Refresh skips those that are
    // still null.
    BindButtons(&SpriteSelectionPanel::OnCancel);
    Refresh();
}

void SpriteSelectionPanel::ClearList() { m_Names.clear(); }

void SpriteSelectionPanel::Tick(float) { ServeClose(); }

void SpriteSelectionPanel::Scroll(int direction) { ScrollPage(direction); }

void SpriteSelectionPanel::AddFiles(const std::string& pattern, bool titlesOnly)
{
    ClearList();
    AddFileNames(pattern, titlesOnly);
    Refresh();
}

void SpriteSelectionPanel::SetNames(const std::vector<std::string>& names)
{
    ClearList();
    m_Names = names;
    Refresh();
}

void SpriteSelectionPanel::ShowEntry(ui::UIWidget* entry, const std::string* name)
{
    if (name) {
        entry->SetText(*name);
        entry->SetClickCallback(ui::WidgetEventCallback(this, &SpriteSelectionPanel::OnEntry));
    } else {
        entry->SetText(std::string());
        // OnCancel is declared in PickerPanel, so its member pointer has that class's type, and
        // the object pointer is cast to match.
        const ui::WidgetEventCallback cancel(static_cast<PickerPanel*>(this), &SpriteSelectionPanel::OnCancel);
        entry->SetClickCallback(cancel);
    }
}

void SpriteSelectionPanel::OnEntry(int, ui::UIWidget* widget)
{
    if (!widget) return;
    if (m_pBrush) m_pBrush->OnPick(widget->GetSourceText());
    m_CloseRequested = true;
}

}  // namespace editor
