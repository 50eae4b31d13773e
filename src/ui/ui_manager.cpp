#include "ui/ui_manager.h"

namespace ui {

UIManager& GetUIMan()
{
    static UIManager s_Manager;
    return s_Manager;
}

void UIManager::SetLoadingCallback(LoadingCallback pFunction, void* pUser)
{
    m_pLoadingCallback = pFunction;
    m_pLoadingUser = pUser;
}

void UIManager::RunLoadingCallback()
{
    if (m_pLoadingCallback) m_pLoadingCallback(m_pLoadingUser);
}

}  // namespace ui
