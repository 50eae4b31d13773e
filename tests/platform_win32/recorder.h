/*
 * Gives the window tests a fixture with two registered classes, whose shared procedure appends
 * each message to Recorded() and passes it on to DefWindowProcA. Messages() reads that record
 * back. Drain() takes queued messages without dispatching them, so those do not reach the record.
 * The fixture resets the layer before and after each test.
 */
#pragma once
// A window class whose procedure writes down every message it gets, so tests
// compare whole sequences.
#include <gtest/gtest.h>

#include <vector>

#include "win32/testing.h"
#include "win32/windows.h"

struct Rec {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Rec>& Recorded()
{
    static std::vector<Rec> recs;
    return recs;
}

inline LPVOID& LastCreateParam()
{
    static LPVOID param = nullptr;
    return param;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The CREATESTRUCTA lives no longer than the message, so the parameter is copied out now.
    if (msg == WM_CREATE) LastCreateParam() = reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams;
    Recorded().push_back(Rec{hwnd, msg, wParam, lParam});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Only the messages of interest, in order.
inline std::vector<UINT> Messages(std::initializer_list<UINT> keep = {})
{
    std::vector<UINT> out;
    for (const Rec& r : Recorded()) {
        // An empty filter keeps all messages.
        if (keep.size() == 0) {
            out.push_back(r.msg);
            continue;
        }
        for (UINT k : keep)
            if (k == r.msg) out.push_back(r.msg);
    }
    return out;
}

inline std::vector<MSG> Drain()
{
    std::vector<MSG> out;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m);
    return out;
}

class Win32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RegisterClassExA fails for a name that is still registered, so the reset comes first.
        win32::testing::Reset();
        Recorded().clear();
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TestClass";
        ASSERT_NE(0, RegisterClassExA(&wc));
        // The second class differs from the first in style and name alone.
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = "DoubleClickClass";
        ASSERT_NE(0, RegisterClassExA(&wc));
    }
    void TearDown() override { win32::testing::Reset(); }

    HWND Create(DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU, DWORD exStyle = 0,
                const char* cls = "TestClass")
    {
        HWND hwnd = CreateWindowExA(exStyle, cls, "Test", style, 100, 50, 808, 627, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(nullptr, hwnd);
        return hwnd;
    }
};
