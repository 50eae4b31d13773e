#pragma once
// A game application over a real window of the window layer: 800 x 600 on a
// 1024 x 768 desktop, and active, so that input fed to the window reaches the
// keyboard, the mouse and the UI as a player's would.
#include <string>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "graphics/graphics_util.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace scratch {

// The window's handler, with the application made over it in `app`; null
// when the window cannot be made.
inline WindowHandlerWin32* OpenAppWindow(const std::string& name, GameApp** app)
{
    win32::testing::Reset();
    win32::DisplayMode desktop;
    desktop.width = 1024;
    desktop.height = 768;
    win32::ConfigureDisplay(desktop);
    SetScreenSize(800, 600);
    WindowHandlerWin32* handler = new WindowHandlerWin32(nullptr);
    if (!handler->CreateAppWindow(name.c_str(), name.c_str(), 0, 0, 800, 600)) {
        delete handler;
        *app = nullptr;
        return nullptr;
    }
    *app = new GameApp(handler);
    // Keys reach the keyboard only while the window is active.
    handler->WindowProc(handler->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    return handler;
}

// The application first: it keeps the handler it was given.
inline void CloseAppWindow(WindowHandlerWin32*& handler, GameApp*& app)
{
    delete app;
    app = nullptr;
    delete handler;
    handler = nullptr;
    win32::testing::Reset();
}

}  // namespace scratch
