/*
 * Connects a test window to the input singletons and wraps it in a fixture. DriverProc keeps the
 * window's state in one shared Driver and uses it to decide which messages become events: keys
 * count only while the window is active, and mouse positions become fractions of its size. Queued
 * messages reach it through Pump, while activation arrives directly because it is also the window
 * class's procedure. InputTest resets the platform layer, the Driver and the input state before
 * each test.
 */
#pragma once
// Feeds the engine's keyboard and mouse the way the game's window procedure
// does: messages drained from the queue and handed straight to a procedure
// that calls input::Keyboard and input::Mouse. Events enter as SDL would
// deliver them, through the Windows layer's translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "win32/testing.h"
#include "win32/windows.h"

// inside and tracking let DriverProc report entering and leaving once per crossing. width and
// height divide the mouse position, so they must match the client area InputTest creates.
struct Driver {
    HWND hwnd = nullptr;
    bool active = false;
    bool inside = true;
    bool tracking = false;
    int width = 800;
    int height = 600;
};

inline Driver& TheDriver()
{
    static Driver driver;
    return driver;
}

inline LRESULT DriverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Driver& d = TheDriver();
    input::Keyboard& kb = input::Keyboard::Instance();
    input::Mouse& mouse = input::Mouse::Instance();
    switch (msg) {
    case WM_ACTIVATE:
        // The high word is set for a minimised window, which does not count as active.
        d.active = HIWORD(wParam) == 0 && (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE);
        break;
    case WM_KEYDOWN:
        if (d.active) {
            MSG m = {hwnd, msg, wParam, lParam, 0, {0, 0}};
            // TranslateMessage queues the character as a separate WM_CHAR, so listeners see the
            // key-down first.
            TranslateMessage(&m);
            kb.OnKeyDown(static_cast<uint32_t>(wParam));
        }
        break;
    case WM_KEYUP:
        if (d.active) kb.OnKeyUp(static_cast<uint32_t>(wParam));
        break;
    case WM_CHAR:
        if (d.active) kb.OnChar(static_cast<uint32_t>(wParam));
        break;
    case WM_SYSKEYDOWN:
        // Bit 29 is set while Alt is held. Returning here keeps the Alt press from DefWindowProcA.
        if (wParam == VK_MENU && (lParam & (1 << 29))) return 0;
        if (wParam == VK_F10 && d.active) {
            MSG m = {hwnd, msg, wParam, lParam, 0, {0, 0}};
            TranslateMessage(&m);
            kb.OnKeyDown(VK_F10);
            return 0;
        }
        break;
    case WM_SYSKEYUP:
        if (wParam == VK_F10 && d.active) kb.OnKeyUp(VK_F10);
        break;
    case WM_MOUSELEAVE: {
        const bool was = d.inside;
        d.inside = false;
        d.tracking = false;
        if (was) mouse.OnLeaveWindow();
        break;
    }
    case WM_MOUSEMOVE: {
        const bool was = d.inside;
        d.inside = true;
        float u = static_cast<float>(GET_X_LPARAM(lParam)) / static_cast<float>(d.width);
        float v = static_cast<float>(GET_Y_LPARAM(lParam)) / static_cast<float>(d.height);
        // With a width of 800, x = 840 gives 1.05: the pointer counts as outside and is reported
        // at 1. Exactly 0 or 1 is still inside.
        if (u < 0 || u > 1 || v < 0 || v > 1) {
            d.inside = false;
            u = std::min(1.0f, std::max(0.0f, u));
            v = std::min(1.0f, std::max(0.0f, v));
        }
        // The move goes first, so the position is current when entering or leaving is reported.
        mouse.OnMove(math::Vec2(u, v));
        if (d.inside && !was) mouse.OnEnterWindow();
        if (!d.inside && was) mouse.OnLeaveWindow();
        if (d.inside && !d.tracking) {
            // A leave request serves once, so WM_MOUSELEAVE clears tracking and the next move
            // inside asks again.
            TRACKMOUSEEVENT t = {sizeof(t), TME_LEAVE, hwnd, HOVER_DEFAULT};
            d.tracking = _TrackMouseEvent(&t) == 1;
        }
        break;
    }
    case WM_LBUTTONDOWN: mouse.OnButtonDown(0); break;
    case WM_LBUTTONUP: mouse.OnButtonUp(0); break;
    case WM_RBUTTONDOWN: mouse.OnButtonDown(1); break;
    case WM_RBUTTONUP: mouse.OnButtonUp(1); break;
    case WM_MBUTTONDOWN: mouse.OnButtonDown(2); break;
    case WM_MBUTTONUP: mouse.OnButtonUp(2); break;
    case WM_MOUSEWHEEL: mouse.OnWheel(GET_WHEEL_DELTA_WPARAM(wParam)); break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The window handler's pump: every message goes straight to the procedure.
inline void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DriverProc(TheDriver().hwnd, m.message, m.wParam, m.lParam);
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::testing::Reset();
        TheDriver() = Driver();
        // Whatever an earlier test left down goes up before anyone listens.
        input::Keyboard& kb = input::Keyboard::Instance();
        // A key-up for a key that is not down is ignored, so all codes can be sent.
        for (uint32_t code = 0; code < input::Keyboard::KEY_COUNT; ++code) kb.OnKeyUp(code);
        kb.Tick(0);
        input::Mouse& mouse = input::Mouse::Instance();
        for (int b = 0; b < 3; ++b) mouse.OnButtonUp(b);
        mouse.OnMove(math::Vec2(0.5f, 0.5f));
        mouse.Tick(0);
        mouse.Tick(0);

        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DriverProc;
        wc.lpszClassName = "InputTest";
        ASSERT_NE(0, RegisterClassExA(&wc));
        RECT r = {0, 0, 800, 600};
        // Enlarges the rectangle by the frame, so the client area stays 800 x 600. Both calls need
        // the same style.
        AdjustWindowRectEx(&r, 0x82CA0000u, FALSE, 0);
        TheDriver().hwnd = CreateWindowExA(0, "InputTest", "input", 0x82CA0000u, 0, 0, r.right - r.left,
                                           r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, TheDriver().hwnd);
        ShowWindow(TheDriver().hwnd, SW_SHOW);
        // Without an active window DriverProc would drop all keys.
        ASSERT_TRUE(TheDriver().active);
    }
    void TearDown() override { win32::testing::Reset(); }

    HWND Hwnd() const { return TheDriver().hwnd; }
};
