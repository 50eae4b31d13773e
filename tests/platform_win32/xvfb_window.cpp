// Opens a real window on an X server of its own (Xvfb), pumps its messages
// and closes it. Skipped only when Xvfb is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/x_server.h"
#include "win32/sdl_window.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

std::vector<UINT>& Seen()
{
    static std::vector<UINT> seen;
    return seen;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Seen().push_back(msg);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(Xvfb, RealWindowOpensPumpsAndCloses)
{
    const std::string xvfb = xserver::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xserver::XServer server;
    ASSERT_TRUE(server.Start(xvfb));
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    win32::testing::Reset();
    ASSERT_TRUE(win32::testing::HasDisplay()) << SDL_GetError();

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "TarvikXvfb";
    ASSERT_NE(0, RegisterClassExA(&wc));
    HWND hwnd = CreateWindowExA(0, "TarvikXvfb", "tarvik", 0x82CA0000u, 100, 100, 328, 267, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    SDL_Window* sdl = win32::GetSDLWindow(hwnd);
    ASSERT_NE(nullptr, sdl);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);

    ShowWindow(hwnd, SW_SHOW);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(hwnd, GetActiveWindow());
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));

    // A message posted to the window comes back through the real pump
    // (looked for every 10 ms, for a minute at most).
    PostMessageA(hwnd, WM_USER + 5, 1, 2);
    MSG m;
    bool got = false;
    for (int i = 0; i < 6000 && !got; ++i) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            if (m.message == WM_USER + 5) got = true;
        }
        if (!got) SDL_Delay(10);
    }
    EXPECT_TRUE(got);

    // The X clipboard keeps text that is not ASCII.
    const std::string euro = "Pr\xE9" "ix \x80";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, euro.size() + 1);
    std::memcpy(GlobalLock(block), euro.c_str(), euro.size() + 1);
    ASSERT_TRUE(OpenClipboard(hwnd));
    EmptyClipboard();
    EXPECT_NE(nullptr, SetClipboardData(CF_TEXT, block));
    HANDLE back = GetClipboardData(CF_TEXT);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(euro, std::string(static_cast<const char*>(GlobalLock(back))));
    CloseClipboard();
    char* utf8 = SDL_GetClipboardText();
    EXPECT_STREQ("Pr\xC3\xA9ix \xE2\x82\xAC", utf8);
    SDL_free(utf8);

    Seen().clear();
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    // Closing the active window deactivates it before it is destroyed.
    EXPECT_EQ((std::vector<UINT>{WM_CLOSE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}),
              Seen());
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    win32::testing::Reset();
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
