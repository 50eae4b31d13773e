#pragma once
// The input of the UI rows that run on a window of 800 x 600 pixels: a frame
// as the game runs it, and the pointer moved through the window's messages.
#include "application/window_handler_win32.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "ui/ui_manager.h"
#include "win32/testing.h"

namespace uiwindow {

// One frame as the game runs it: messages, the UI, then the devices.
inline void Frame(WindowHandlerWin32& window, float dt)
{
    window.PumpMessages(dt);
    ui::GetUIMan().Tick(dt);
    input::Keyboard::Instance().Tick(dt);
    input::Mouse::Instance().Tick(dt);
}

// Screen units to client pixels of the window, written to `x` and `y`; the
// pointer moves there and a frame runs.
inline void MoveTo(WindowHandlerWin32& window, float u, float v, int& x, int& y)
{
    x = static_cast<int>(u * 800.0f + 0.5f);
    y = static_cast<int>(v * 600.0f + 0.5f);
    win32::testing::FeedMouseMove(window.GetHandle(), x, y);
    Frame(window, 0.016f);
}

}  // namespace uiwindow
