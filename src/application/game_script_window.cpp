// The script functions that reach the application's window: full screen and
// windowed display, quitting, and one extra frame.
#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/game_script.h"
#include "application/window_handler.h"
#include "console/console.h"
#include "gameflow/ui_popup_manager.h"
#include "graphics/graphics_util.h"
#include "util/log.h"

namespace script {

namespace {

WindowHandler* AppWindow() { return g_pApp ? g_pApp->GetWindowHandler() : nullptr; }

}  // namespace

void HardQuitGame()
{
    if (!g_pApp) {
        LOG_MSG(util::MSG_ERROR) << "HardQuitGame: no running game";
        return;
    }
    ForceSave();
    WindowHandler* window = AppWindow();
    // Straight to a window, without the fit test and without touching the
    // stored preference: the next start comes back as the player left it.
    if (window && window->IsFullscreen()) {
        window->SetWindowed(window->GetBackBufferWidth(), window->GetBackBufferHeight());
    }
    g_pApp->Quit();
}

bool FullScreenMode()
{
    WindowHandler* window = AppWindow();
    if (!window) {
        LOG_MSG(util::MSG_ERROR) << "FullScreenMode: no running game";
        return true;
    }
    window->SetFullscreen(window->GetBackBufferWidth(), window->GetBackBufferHeight());
    if (GameRMS* store = g_pApp->GetRMS()) store->SetUseFullscreenEnabled(true);
    return true;
}

bool WindowedMode()
{
    WindowHandler* window = AppWindow();
    if (!window) return false;
    uint32_t desktopW = 0, desktopH = 0, bits = 0, frameW = 0, frameH = 0;
    window->GetDesktopMode(desktopW, desktopH, bits);
    window->GetFrameSize(frameW, frameH);
    if (g_ScreenW + frameW <= desktopW && g_ScreenH + frameH <= desktopH) {
        window->SetWindowed(window->GetBackBufferWidth(), window->GetBackBufferHeight());
        if (GameRMS* store = g_pApp->GetRMS()) store->SetUseFullscreenEnabled(false);
        return true;
    }
    // The window would not fit on the desktop. A game without a prompt
    // popup of its own is asked to make one.
    gameflow::UIPopupManager& popups = gameflow::UIPopupManager::Instance();
    if (!popups.FindPopup("prompt", false)) console::GetConsole().CallHook("CreatePrompt('RESOLUTION_TOO_SMALL_TXT', '')");
    popups.ShowPrompt("RESOLUTION_TOO_SMALL", "RESOLUTION_TOO_SMALL_TXT", "OK_TXT", gameflow::AnswerCallback());
    return false;
}

bool IsFullscreenMode()
{
    WindowHandler* window = AppWindow();
    if (!window) {
        LOG_MSG(util::MSG_ERROR) << "IsFullscreenMode: no running game";
        return false;
    }
    return window->IsFullscreen();
}

void ForceRedraw()
{
    if (!g_pApp) {
        LOG_MSG(util::MSG_ERROR) << "ForceRedraw: no running game";
        return;
    }
    g_pApp->Tick();
}

}  // namespace script
