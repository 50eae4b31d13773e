/*
 * Runs a page of entry widgets over a longer list of names, on a UI panel that it borrows. A
 * derived picker fills the names and calls Refresh, which hands an entry its name, or null for a
 * blank one, through the derived ShowEntry. Scrolling moves the first entry and refreshes again. A
 * close can be requested from a click and is carried out later by ServeClose. The entries stay
 * null until BindButtons looks them up, so a Refresh before that shows nothing.
 */
#include "editor/picker_panel.h"

#include "editor/editor_brush.h"
#include "script/file_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "vfs/vfs.h"

namespace editor {

namespace {

// A panel file may lack a button or an entry, so a null widget is skipped.
void Bind(ui::UIWidget* widget, const ui::WidgetEventCallback& callback)
{
    if (widget) widget->SetClickCallback(callback);
}

}  // namespace

PickerPanel::PickerPanel(EditorBrush* brush, const std::string& title, const std::string& panelName,
                         const std::string& panelFile, int entryCount, int scrollStep)
    : m_pBrush(brush),
      m_Shown(!title.empty()),
      m_Title(title),
      m_Entries(static_cast<size_t>(entryCount), nullptr),
      m_ScrollStep(scrollStep)
{
    ui::UIManager& manager = ui::GetUIMan();
    m_pWidget = manager.GetPanel(panelName);
    if (!m_pWidget) m_pWidget = manager.AddPanel(panelFile);
}

PickerPanel::~PickerPanel()
{
    // Inside a destructor this call reaches PickerPanel's own Hide, whatever a derived class
    // overrides.
    Hide();
    if (!m_pWidget) return;
    // The panel widget outlives this picker: no callback may point here.
    const ui::WidgetEventCallback none;
    Bind(m_pWidget->GetWidgetByName("ArrowUp"), none);
    Bind(m_pWidget->GetWidgetByName("ArrowDown"), none);
    Bind(m_pWidget->GetWidgetByName("Exit"), none);
    for (ui::UIWidget* entry : m_Entries) Bind(entry, none);
}

ui::UIWidget* PickerPanel::GetEntry(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Entries.size() ? m_Entries[static_cast<size_t>(index)]
                                                                       : nullptr;
}

void PickerPanel::Hide()
{
    if (m_pWidget) m_pWidget->SetIsVisible(false);
}

bool PickerPanel::IsVisible() const { return m_pWidget && m_pWidget->IsVisible(); }

void PickerPanel::ToggleVisible()
{
    if (m_pWidget) m_pWidget->SetIsVisible(!m_pWidget->IsVisible());
}

void PickerPanel::ShowWidget(bool shown)
{
    m_Shown = shown;
    if (!m_pWidget) return;
    m_pWidget->SetIsVisible(true);
    ui::GetUIMan().PushPanelToFront(m_pWidget);
}

void PickerPanel::ServeClose()
{
    if (!m_CloseRequested) return;
    m_CloseRequested = false;
    Hide();
}

void PickerPanel::ScrollPage(int direction)
{
    m_FirstEntry += direction < 0 ? -m_ScrollStep : m_ScrollStep;
    // With 40 names, 36 entries and a step of 6, the first entry can be 4 at most, so one step
    // down from 0 goes to 6 and is clamped to 4. When the names fit on one page it stays 0.
    const int spare = static_cast<int>(m_Names.size()) - static_cast<int>(m_Entries.size());
    const int last = spare > 0 ? spare : 0;
    if (m_FirstEntry < 0) m_FirstEntry = 0;
    if (m_FirstEntry > last) m_FirstEntry = last;
    Refresh();
}

// The panel widget must exist, as it is used here without a test. Widget numbers start at 1, so
// m_Entries[0] is "Entry1".
void PickerPanel::BindButtons(void (PickerPanel::*exit)(int, ui::UIWidget*))
{
    Bind(m_pWidget->GetWidgetByName("ArrowUp"), ui::WidgetEventCallback(this, &PickerPanel::OnArrowUp));
    Bind(m_pWidget->GetWidgetByName("ArrowDown"), ui::WidgetEventCallback(this, &PickerPanel::OnArrowDown));
    Bind(m_pWidget->GetWidgetByName("Exit"), ui::WidgetEventCallback(this, exit));
    for (size_t i = 0; i < m_Entries.size(); ++i)
        m_Entries[i] = m_pWidget->FindWidgetByFormat("Entry%i", static_cast<int>(i) + 1);
}

void PickerPanel::AddFileNames(const std::string& pattern, bool titlesOnly)
{
    script::FileList files;
    files.Build(pattern);
    for (int i = 0; i < files.GetFileC(); ++i) {
        const std::string path = files.GetFileName(i);
        m_Names.push_back(titlesOnly ? vfs::GetFileTitle(path) : path);
    }
}

void PickerPanel::Refresh()
{
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        // A missing entry keeps its place: the entries after it still show the names for their own
        // index.
        if (!m_Entries[i]) continue;
        const size_t k = static_cast<size_t>(m_FirstEntry) + i;
        ShowEntry(m_Entries[i], k < m_Names.size() ? &m_Names[k] : nullptr);
    }
}

void PickerPanel::OnArrowUp(int, ui::UIWidget*) { Scroll(-1); }

void PickerPanel::OnArrowDown(int, ui::UIWidget*) { Scroll(1); }

void PickerPanel::OnExit(int, ui::UIWidget*) { Hide(); }

void PickerPanel::OnCancel(int, ui::UIWidget*)
{
    Hide();
    // This is the difference from OnExit, which leaves the brush as it is.
    if (m_pBrush) m_pBrush->SetFinished(true);
}

}  // namespace editor
