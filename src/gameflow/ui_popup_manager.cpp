#include "gameflow/ui_popup_manager.h"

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
