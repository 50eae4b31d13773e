#include "editor/sprite_selection_panel.h"

#include "editor/editor_brush.h"
#include "script/file_list.h"
#include "ui/ui_widget.h"
#include "vfs/vfs.h"

namespace editor {

namespace {

void Bind(ui::UIWidget* widget, const ui::WidgetEventCallback& callback)
{
    if (widget) widget->SetClickCallback(callback);
}

}  // namespace

SpriteSelectionPanel::SpriteSelectionPanel(EditorBrush* brush, const std::string& title)
    : PickerPanel(brush, title, PANEL_NAME, PANEL_FILE)
{
    for (ui::UIWidget*& entry : m_Entries) entry = nullptr;
    if (m_pWidget) m_pWidget->SetText(title);
    Show(m_Shown);
}

SpriteSelectionPanel::~SpriteSelectionPanel()
{
    Hide();
    if (!m_pWidget) return;
    // The panel widget outlives this picker: no callback may point here.
    const ui::WidgetEventCallback none;
    Bind(m_pWidget->GetWidgetByName("ArrowUp"), none);
    Bind(m_pWidget->GetWidgetByName("ArrowDown"), none);
    Bind(m_pWidget->GetWidgetByName("Exit"), none);
    for (ui::UIWidget* entry : m_Entries) Bind(entry, none);
}

void SpriteSelectionPanel::Show(bool shown)
{
    ShowWidget(shown);
    if (!m_pWidget) return;
    m_pWidget->SetIsVisible(true);
    BindButtons();
    Refresh();
}

void SpriteSelectionPanel::BindButtons()
{
    Bind(m_pWidget->GetWidgetByName("ArrowUp"), ui::WidgetEventCallback(this, &SpriteSelectionPanel::OnArrowUp));
    Bind(m_pWidget->GetWidgetByName("ArrowDown"), ui::WidgetEventCallback(this, &SpriteSelectionPanel::OnArrowDown));
    Bind(m_pWidget->GetWidgetByName("Exit"), ui::WidgetEventCallback(this, &SpriteSelectionPanel::OnCancel));
    for (int i = 0; i < ENTRY_COUNT; ++i) m_Entries[i] = m_pWidget->FindWidgetByFormat("Entry%i", i + 1);
}

void SpriteSelectionPanel::ClearList() { m_Names.clear(); }

void SpriteSelectionPanel::Tick(float) { ServeClose(); }

void SpriteSelectionPanel::Scroll(int direction)
{
    StepFirstEntry(direction, SCROLL_STEP, static_cast<int>(m_Names.size()), ENTRY_COUNT);
    Refresh();
}

ui::UIWidget* SpriteSelectionPanel::GetEntry(int index) const
{
    return index >= 0 && index < ENTRY_COUNT ? m_Entries[index] : nullptr;
}

void SpriteSelectionPanel::AddFiles(const std::string& pattern, bool titlesOnly)
{
    ClearList();
    script::FileList files;
    files.Build(pattern);
    for (int i = 0; i < files.GetFileC(); ++i) {
        const std::string path = files.GetFileName(i);
        m_Names.push_back(titlesOnly ? vfs::GetFileTitle(path) : path);
    }
    Refresh();
}

void SpriteSelectionPanel::SetNames(const std::vector<std::string>& names)
{
    ClearList();
    m_Names = names;
    Refresh();
}

void SpriteSelectionPanel::Refresh()
{
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        ui::UIWidget* entry = m_Entries[i];
        if (!entry) continue;
        const size_t k = static_cast<size_t>(m_FirstEntry + i);
        if (k < m_Names.size()) {
            entry->SetText(m_Names[k]);
            entry->SetClickCallback(ui::WidgetEventCallback(this, &SpriteSelectionPanel::OnEntry));
        } else {
            entry->SetText(std::string());
            entry->SetClickCallback(ui::WidgetEventCallback(this, &SpriteSelectionPanel::OnCancel));
        }
    }
}

void SpriteSelectionPanel::OnArrowUp(int, ui::UIWidget*) { Scroll(-1); }

void SpriteSelectionPanel::OnArrowDown(int, ui::UIWidget*) { Scroll(1); }

void SpriteSelectionPanel::OnCancel(int, ui::UIWidget*)
{
    Hide();
    if (m_pBrush) m_pBrush->SetFinished(true);
}

void SpriteSelectionPanel::OnEntry(int, ui::UIWidget* widget)
{
    if (!widget) return;
    if (m_pBrush) m_pBrush->OnPick(widget->GetSourceText());
    m_CloseRequested = true;
}

}  // namespace editor
