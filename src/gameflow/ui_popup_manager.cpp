#include "gameflow/ui_popup_manager.h"

#include "ui/ui_widget.h"
#include "util/log.h"

namespace gameflow {

UIPopupManager& UIPopupManager::Instance()
{
    static UIPopupManager s_Manager;
    return s_Manager;
}

UIPopup* UIPopupManager::FindPopup(const std::string& name, bool logMiss) const
{
    // Popups are registered by the UI panels of the game; none exist yet.
    if (logMiss) LOG_MSG(util::MSG_ERROR) << "Unable to find popup " << name;
    return nullptr;
}

UIPopup* UIPopupManager::ShowPopup(const std::string& name, const PopupCallback&, bool)
{
    // No popup can be registered yet, so there is nothing to show; the
    // popup's own Show comes with its panel.
    return FindPopup(name, false);
}

void UIPopupManager::RegisterWidgetPopup(ui::UIWidget* widget, const std::string& popupName,
                                         const PopupCallback& clickCallback, const PopupCallback& popupCallback)
{
    if (!widget) return;
    for (const WidgetPopup& registered : m_WidgetPopups) {
        if (registered.m_pWidget == widget) {
            LOG_MSG(util::MSG_ERROR) << "There's already a popup registered for " << widget->GetName();
            return;
        }
    }
    WidgetPopup registration;
    registration.m_PopupName = popupName;
    registration.m_pWidget = widget;
    registration.m_ClickCallback = clickCallback;
    registration.m_PopupCallback = popupCallback;
    m_WidgetPopups.push_back(registration);
    widget->SetClickCallback(ui::WidgetEventCallback(this, &UIPopupManager::OnWidgetPopupClicked));
}

void UIPopupManager::OnWidgetPopupClicked(int, ui::UIWidget* widget)
{
    for (const WidgetPopup& registered : m_WidgetPopups) {
        if (registered.m_pWidget != widget) continue;
        // A copy: the click callback may register further widgets.
        const WidgetPopup registration = registered;
        if (registration.m_ClickCallback.IsBound()) registration.m_ClickCallback(nullptr);
        ShowPopup(registration.m_PopupName, registration.m_PopupCallback, false);
        return;
    }
}

void UIPopupManager::UnregisterWidget(ui::UIWidget* widget)
{
    for (size_t i = 0; i < m_WidgetPopups.size(); ++i) {
        if (m_WidgetPopups[i].m_pWidget == widget) {
            m_WidgetPopups.erase(m_WidgetPopups.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool UIPopupManager::ShowYesNo(const std::string&, const Delegate<void()>&, const Delegate<void()>&, bool,
                               const std::string&, const std::string&)
{
    if (!FindPopup("Yesno", false)) {
        LOG_MSG(util::MSG_ERROR) << "No valid yes/no box created!";
        return false;
    }
    return true;
}

}  // namespace gameflow
