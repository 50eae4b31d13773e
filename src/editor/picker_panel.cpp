#include "editor/picker_panel.h"

#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace editor {

PickerPanel::PickerPanel(EditorBrush* brush, const std::string& title, const std::string& panelName,
                         const std::string& panelFile)
    : m_pBrush(brush), m_Shown(!title.empty()), m_Title(title)
{
    ui::UIManager& manager = ui::GetUIMan();
    m_pWidget = manager.GetPanel(panelName);
    if (!m_pWidget) m_pWidget = manager.AddPanel(panelFile);
}

PickerPanel::~PickerPanel() { Hide(); }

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

void PickerPanel::StepFirstEntry(int direction, int step, int names, int entries)
{
    m_FirstEntry += direction < 0 ? -step : step;
    const int last = names - entries > 0 ? names - entries : 0;
    if (m_FirstEntry < 0) m_FirstEntry = 0;
    if (m_FirstEntry > last) m_FirstEntry = last;
}

}  // namespace editor
