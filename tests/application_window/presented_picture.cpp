// What a full-screen game shows on a real display: the window on an X server
// of its own, under a window manager that lays a full-screen window over the
// whole screen, or with none (a bare X session, where the window layer lays
// it there itself), and the picture read back from the screen itself; then
// the game back in its window. Skipped only when Xvfb or openbox is not
// installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "graphics/dx8_graphics.h"
#include "graphics/graphics_util.h"
#include "managed_desktop.h"
#include "support/idle_clock.h"
#include "support/process.h"
#include "win32/sdl_window.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

// The back buffer's four quarters in colours of their own.
const uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu, WHITE = 0xFFFFFFFFu, BLACK = 0xFF000000u;

void DrawQuarters(IDirect3DDevice8* device, UINT w, UINT h)
{
    const LONG cx = static_cast<LONG>(w / 2), cy = static_cast<LONG>(h / 2);
    const LONG r = static_cast<LONG>(w), b = static_cast<LONG>(h);
    const D3DRECT quarters[] = {{0, 0, cx, cy}, {cx, 0, r, cy}, {0, cy, cx, b}, {cx, cy, r, b}};
    const uint32_t colours[] = {RED, GREEN, BLUE, WHITE};
    device->BeginScene();
    for (int i = 0; i < 4; ++i) device->Clear(1, &quarters[i], D3DCLEAR_TARGET, colours[i], 1.0f, 0);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

std::string Hex(uint32_t colour)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::setw(8) << std::setfill('0') << colour;
    return out.str();
}

struct ScreenPoint {
    int x, y;
    uint32_t colour;
};

// The game of 640 x 480 full screen on a 1280 x 1024 desktop: the display
// takes the game's mode, which the real screen shows whole and centred, two
// screen pixels a game pixel between black bars of 32 rows. The picture the
// window shows is the back buffer stretched over that client area.
class PresentedPicture : public ManagedDesktop {
protected:
    void ShowFullScreenAndBack(bool managed);
};

void PresentedPicture::ShowFullScreenAndBack(bool managed)
{
    const std::string screenDir = std::filesystem::current_path().string() + "/screen";
    std::filesystem::create_directories(screenDir);
    // The driver would keep its compiled shaders in the user's home.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    StartDesktop(screenDir, managed);
    if (IsSkipped() || HasFatalFailure()) return;
    win32::DisplayMode desktop;
    desktop.width = 1280;
    desktop.height = 1024;
    win32::ConfigureDisplay(desktop);

    WindowHandlerWin32* handler = new WindowHandlerWin32(nullptr);
    ASSERT_TRUE(handler->CreateAppWindow("TarvikPresentTest", "Present test", 0, 0, 640, 480));
    GameApp* app = new GameApp(handler);
    ASSERT_TRUE(handler->InitGraphics());
    ASSERT_TRUE(Dx8Graphics::Instance()->CreateDevice(640, 480, false, false));
    handler->SetFullscreen(640, 480);
    ASSERT_TRUE(handler->IsFullscreen());
    ASSERT_TRUE(win32::testing::FillsScreen(handler->GetHandle()));
    auto* device = static_cast<IDirect3DDevice8*>(Graphics::Instance()->GetDevice());

    const ScreenPoint expected[] = {
        // Each quarter, at its middle and beside the client area's corners.
        {320, 272, RED},   {960, 272, GREEN}, {320, 752, BLUE}, {960, 752, WHITE},
        {2, 34, RED},      {1277, 34, GREEN}, {2, 989, BLUE},   {1277, 989, WHITE},
        // The bars above and below the client area.
        {640, 8, BLACK},   {640, 1015, BLACK}};
    // The window manager lays the window over the screen a moment after the
    // switch: frames are presented until the screen shows the picture, for
    // a minute of an idle machine at most (idle::Clock: a busy machine keeps
    // the manager from running as it keeps the test).
    xserver::Screen screen;
    int wrong = 0;
    idle::Clock clock;
    while (clock.Within(60)) {
        handler->PumpMessages(0.0f);
        DrawQuarters(device, 640, 480);
        screen = m_Server.ReadScreen();
        ASSERT_EQ(screen.width, 1280);
        ASSERT_EQ(screen.height, 1024);
        wrong = 0;
        for (const ScreenPoint& p : expected) wrong += screen.At(p.x, p.y) != p.colour;
        if (wrong == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const ScreenPoint& p : expected)
        EXPECT_EQ(Hex(screen.At(p.x, p.y)), Hex(p.colour)) << "at " << p.x << "," << p.y;

    // And back: the window has the game's size again.
    handler->SetWindowed(640, 480);
    EXPECT_FALSE(win32::testing::FillsScreen(handler->GetHandle()));
    int width = 0, height = 0;
    SDL_GetWindowSize(win32::GetSDLWindow(handler->GetHandle()), &width, &height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);

    Graphics::Destroy();
    delete app;
    delete handler;
}

TEST_F(PresentedPicture, FullScreenShowsTheBackBufferStretchedOverTheClientArea) { ShowFullScreenAndBack(true); }

// Run by the row below in a process of its own: a second device in one
// process, on a second X server, draws nothing the screen shows.
TEST_F(PresentedPicture, DISABLED_WithoutAWindowManager) { ShowFullScreenAndBack(false); }

// Without a window manager nobody carries out SDL's request for a full
// screen: the window would keep its size while the picture is drawn for the
// screen's, cropped, with the settings' box outside what shows.
TEST(BareDesktop, FullScreenShowsTheBackBufferStretchedOverTheClientArea)
{
    const proc::Result run = proc::Run({proc::ThisProgram(), "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=PresentedPicture.DISABLED_WithoutAWindowManager"},
                                       "", 600);
    if (run.out.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "Xvfb and openbox are needed";
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("[       OK ] PresentedPicture.DISABLED_WithoutAWindowManager"))
        << run.out;
}

}  // namespace
