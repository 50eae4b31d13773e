#include "ui/ui_manager.h"

#include <algorithm>

#include "audio/audio_set.h"
#include "console/console.h"
#include "flash/flash_driver.h"
#include "ui/sprite_set.h"
#include "ui/ui_widget.h"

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

void UIManager::AddPanelWidget(UIWidget* widget)
{
    if (!widget || std::find(m_Panels.begin(), m_Panels.end(), widget) != m_Panels.end()) return;
    m_Panels.push_back(widget);
}

bool UIManager::RemovePanel(UIWidget* widget, bool deleteWidget)
{
    for (auto it = m_Panels.rbegin(); it != m_Panels.rend(); ++it) {
        if (*it != widget) continue;
        m_Panels.erase(std::next(it).base());
        if (deleteWidget) delete widget;
        return true;
    }
    return false;
}

UIWidget* UIManager::GetPanel(const std::string& name) const
{
    for (UIWidget* panel : m_Panels)
        if (panel->GetWidgetByName(name) == panel) return panel;
    return nullptr;
}

void UIManager::SetFocus(UIWidget* widget)
{
    if (widget == m_pFocus) return;
    m_pEditText = nullptr;
    m_pFocus = widget;
}

void UIManager::SetEditWidget(UIWidget* widget)
{
    if (widget && widget->GetCanEdit()) {
        m_pFocus = widget;
        m_pDragTarget = nullptr;
        m_pEditText = &widget->GetTextObject();
        widget->SelectAllText();
        return;
    }
    m_pFocus = nullptr;
    m_pDragTarget = nullptr;
    m_pEditText = nullptr;
}

void UIManager::SetDragTarget(UIWidget* widget)
{
    if (m_pDragTarget && widget == m_pDragTarget) return;
    m_pDragTarget = widget;
    if (widget) m_DragStart = widget->GetPosition();
}

// The manager keeps plain pointers to widgets it does not own; a widget that
// goes away takes itself out of all of them.
void UIManager::ForgetWidget(UIWidget* widget)
{
    if (!widget) return;
    if (m_pFocus == widget) m_pFocus = nullptr;
    if (m_pKeyFocus == widget) m_pKeyFocus = nullptr;
    if (m_pDragTarget == widget) m_pDragTarget = nullptr;
    if (m_pEditText && m_pEditText == &widget->GetTextObject()) m_pEditText = nullptr;
    m_Panels.erase(std::remove(m_Panels.begin(), m_Panels.end(), widget), m_Panels.end());
}

void UIManager::ExecuteScript(const std::string& text) { console::GetConsole().Execute(text); }

}  // namespace ui
