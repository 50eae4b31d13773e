/*
 * Checks the Win32 display calls against a desktop of known size that the fixture configures
 * before each of its tests. The tests read the state back by several routes, namely mode
 * enumeration, system metrics and win32::GetCurrentMode, and expect them to agree. Mode changes
 * build on each other within a test, so the order of the calls there matters. The last test stands
 * outside the fixture, because it takes the desktop from an environment variable instead of from a
 * configured mode.
 */
#include <cstdlib>

#include "recorder.h"

namespace {

class Display : public Win32Test {
protected:
    void SetUp() override
    {
        Win32Test::SetUp();
        win32::DisplayMode desktop;
        desktop.width = 1680;
        desktop.height = 1050;
        desktop.bits = 32;
        win32::ConfigureDisplay(desktop);
    }
};

DEVMODEA Mode(DWORD w, DWORD h, DWORD bits)
{
    DEVMODEA m = {};
    m.dmSize = sizeof(m);
    // A field counts only when its flag is set here, so all three values take part in the request.
    m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    m.dmPelsWidth = w;
    m.dmPelsHeight = h;
    m.dmBitsPerPel = bits;
    return m;
}

TEST_F(Display, ListsTheModesUpToTheDesktop)
{
    DEVMODEA m = {};
    m.dmSize = sizeof(m);
    std::vector<std::pair<DWORD, DWORD>> sizes32;
    DWORD i = 0;
    while (EnumDisplaySettingsA(nullptr, i++, &m)) {
        EXPECT_LE(m.dmPelsWidth, 1680u);
        EXPECT_LE(m.dmPelsHeight, 1050u);
        EXPECT_NE(0u, m.dmFields & DM_PELSWIDTH);
        if (m.dmBitsPerPel == 32) sizes32.push_back({m.dmPelsWidth, m.dmPelsHeight});
    }
    // The failing call that ends the loop raises i as well, so ten listed modes leave it at 11,
    // the least that passes.
    EXPECT_GT(i, 10u);
    EXPECT_EQ(std::make_pair(640u, 480u), sizes32.front());
    EXPECT_EQ(std::make_pair(1680u, 1050u), sizes32.back());
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m));
    EXPECT_EQ(1680u, m.dmPelsWidth);
    EXPECT_EQ(32u, m.dmBitsPerPel);
    EXPECT_EQ(1680, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(1050, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(Display, ModeChangeRoundTrip)
{
    DEVMODEA want = Mode(1280, 720, 32);
    EXPECT_EQ(DISP_CHANGE_SUCCESSFUL, ChangeDisplaySettingsA(&want, CDS_TEST));
    EXPECT_EQ(1680, GetSystemMetrics(SM_CXSCREEN));  // a test changes nothing

    EXPECT_EQ(DISP_CHANGE_SUCCESSFUL, ChangeDisplaySettingsA(&want, CDS_FULLSCREEN));
    EXPECT_EQ(1280, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(720, GetSystemMetrics(SM_CYSCREEN));
    DEVMODEA now = {};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now));
    EXPECT_EQ(1280u, now.dmPelsWidth);
    // The registry settings hold the desktop mode, which a full-screen change leaves alone.
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &now));
    EXPECT_EQ(1680u, now.dmPelsWidth);  // the desktop stays what it was

    // Only the named fields change.
    DEVMODEA bits = {};
    bits.dmSize = sizeof(bits);
    bits.dmFields = DM_BITSPERPEL;
    bits.dmBitsPerPel = 16;
    EXPECT_EQ(DISP_CHANGE_SUCCESSFUL, ChangeDisplaySettingsA(&bits, CDS_FULLSCREEN));
    // Only the depth was named in the request, so the width of 1280 from the change before must
    // survive.
    EXPECT_EQ(16u, win32::GetCurrentMode().bits);
    EXPECT_EQ(1280u, win32::GetCurrentMode().width);

    // A mode the display does not offer is refused and changes nothing.
    DEVMODEA huge = Mode(4000, 3000, 32);
    EXPECT_EQ(DISP_CHANGE_BADMODE, ChangeDisplaySettingsA(&huge, CDS_FULLSCREEN));
    EXPECT_EQ(1280, GetSystemMetrics(SM_CXSCREEN));

    // A null mode with no flags goes back to the desktop, which undoes both the size and the depth
    // of 16.
    EXPECT_EQ(DISP_CHANGE_SUCCESSFUL, ChangeDisplaySettingsA(nullptr, 0));
    EXPECT_EQ(1680, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(1050, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(32u, win32::GetCurrentMode().bits);
}

TEST_F(Display, MaximisedWindowsFollowTheScreen)
{
    DEVMODEA want = Mode(1024, 768, 32);
    ASSERT_EQ(DISP_CHANGE_SUCCESSFUL, ChangeDisplaySettingsA(&want, CDS_FULLSCREEN));
    HWND hwnd = Create(WS_OVERLAPPEDWINDOW);
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(1024, client.right);
    // A maximised window gives up only its caption, so the client area keeps the full screen
    // width.
    EXPECT_EQ(768 - GetSystemMetrics(SM_CYCAPTION), client.bottom);
}

TEST(DisplayConfig, DesktopModeComesFromTheEnvironment)
{
    // The mode is taken from the variable after a reset, so each new value needs one before the
    // next query.
    win32::testing::Reset();
    setenv("TARVIK_DESKTOP_MODE", "1440x960x16", 1);
    EXPECT_EQ(1440, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(960, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(16u, win32::GetDesktopMode().bits);
    win32::testing::Reset();
    setenv("TARVIK_DESKTOP_MODE", "garbage", 1);
    EXPECT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));  // headless default
    // The variable goes before the last reset, so that no later test picks up the unreadable
    // value.
    unsetenv("TARVIK_DESKTOP_MODE");
    win32::testing::Reset();
}

}  // namespace
