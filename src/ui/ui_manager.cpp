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

// The flash widget enables flash use when it is made; until one exists there
// is no player to start.
void UIManager::InitFlash() {}

void UIManager::ShutdownFlash() {}

void UIManager::RestoreDevice()
{
    InitFlash();
    ++m_DeviceRestores;
}

}  // namespace ui
