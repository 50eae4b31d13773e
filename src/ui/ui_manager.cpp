#include "ui/ui_manager.h"

#include "audio/audio_set.h"
#include "flash/flash_driver.h"
#include "ui/sprite_set.h"

namespace ui {

UIManager& GetUIMan()
{
    static UIManager s_Manager;
    return s_Manager;
}

namespace {

void RunManagerLoading(void* pManager) { static_cast<UIManager*>(pManager)->RunLoadingCallback(); }

}  // namespace

void UIManager::SetLoadingCallback(LoadingCallback pFunction, void* pUser)
{
    m_pLoadingCallback = pFunction;
    m_pLoadingUser = pUser;
    // Sound banks load below the UI; they report each entry through their
    // own hook, which leads here.
    audio::AudioSet::SetLoadingHook(pFunction ? RunManagerLoading : nullptr, this);
}

void UIManager::RunLoadingCallback()
{
    if (m_pLoadingCallback) m_pLoadingCallback(m_pLoadingUser);
}

void UIManager::Tick(float)
{
    // The manager holds no panels yet; they and the tooltip tick here.
}

UIManager::~UIManager()
{
    if (m_pLoadingCallback) audio::AudioSet::SetLoadingHook(nullptr, nullptr);
    ShutdownFlash();
}

// The flash widget enables flash use when it is made; until one exists there
// is no player to start.
void UIManager::InitFlash()
{
    if (!m_FlashEnabled || m_pFlashDriver) return;
    m_pFlashDriver = new flash::FlashDriver;
    m_pFlashDriver->Init();
}

void UIManager::ShutdownFlash()
{
    delete m_pFlashDriver;
    m_pFlashDriver = nullptr;
}

void UIManager::RestoreDevice()
{
    InitFlash();
    ++m_DeviceRestores;
}

// Panels, their texts and the tips panel are what these walk; a manager that
// holds none of them has nothing to refresh. The sprite set drops its
// localised textures last, so the next load of each reads the new language
// folder.
void UIManager::ReloadLocalizedImages() { SpriteSet::Instance().DropLocalizedTextures(); }

void UIManager::RefreshFonts() {}

}  // namespace ui
