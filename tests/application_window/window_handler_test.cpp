// The window handler: messages into the keyboard, the mouse, the device and
// the focus; quitting; the full-screen geometry; the desktop decisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "gameflow/game_flow_manager.h"
#include "graphics/dx8_graphics.h"
#include "graphics/graphics_util.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "util/frame_timer.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

std::vector<std::string> g_Events;

class KeyRecorder : public input::KeyboardListener {
public:
    void OnKeyDown(input::KeyRecord* key) override { g_Events.push_back("down " + std::to_string(key->code)); }
    void OnKeyUp(input::KeyRecord* key) override { g_Events.push_back("up " + std::to_string(key->code)); }
    void OnChar(int32_t code) override { g_Events.push_back("char " + std::to_string(code)); }
};

class MouseRecorder : public input::MouseListener {
public:
    void OnMove(const math::Vec2*, const math::Vec2* to) override
    {
        g_Events.push_back("move " + std::to_string(to->x) + " " + std::to_string(to->y));
    }
    void OnEnterWindow(const math::Vec2*) override { g_Events.push_back("enter"); }
    void OnLeaveWindow(const math::Vec2*) override { g_Events.push_back("leave"); }
    void OnButtonDown(input::MouseButton* b, const math::Vec2*) override
    {
        g_Events.push_back("button down " + std::to_string(b->index));
    }
    void OnWheel(int direction, const math::Vec2*) override { g_Events.push_back("wheel " + std::to_string(direction)); }
};

std::vector<DWORD> g_Sleeps;
void RecordSleep(DWORD ms) { g_Sleeps.push_back(ms); }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::testing::Reset();
        g_Events.clear();
        g_Sleeps.clear();
        m_PrevSleep = win32::SetSleepHook(&RecordSleep);
        Desktop(1024, 768);
        SetScreenSize(800, 600);
        g_DrawOffsetX = g_DrawOffsetY = 0;
    }
    void TearDown() override
    {
        delete m_pKeys;
        delete m_pMouse;
        Graphics::Destroy();
        delete m_pApp;
        delete m_pHandler;
        win32::SetSleepHook(m_PrevSleep);
        win32::testing::Reset();
        SetScreenSize(800, 600);
        g_DrawOffsetX = g_DrawOffsetY = 0;
    }
    // A desktop with the common modes up to its size, or with its own mode
    // alone: a display that keeps its size whatever a device asks.
    void Desktop(uint32_t w, uint32_t h, bool ownModeOnly = false)
    {
        win32::DisplayMode mode;
        mode.width = w;
        mode.height = h;
        if (ownModeOnly)
            win32::ConfigureDisplay(mode, {});
        else
            win32::ConfigureDisplay(mode);
    }
    // A handler with its window (not shown) and an application around it.
    void Open(uint32_t w = 800, uint32_t h = 600)
    {
        m_pHandler = new WindowHandlerWin32(nullptr);
        ASSERT_TRUE(m_pHandler->CreateAppWindow("TarvikWindowTest", "Window test", 0, 0, w, h));
        m_pApp = new GameApp(m_pHandler);
        m_pKeys = new KeyRecorder();
        m_pMouse = new MouseRecorder();
    }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return m_pHandler->WindowProc(m_pHandler->GetHandle(), message, wParam, lParam);
    }
    void Activate() { Send(WM_ACTIVATE, WA_ACTIVE); }
    static LPARAM Point(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
    // A client x that maps to the given fraction of the client width.
    int ClientX(float u)
    {
        const RECT& r = m_pHandler->GetClientRectangle();
        return static_cast<int>(u * (r.right - r.left));
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    KeyRecorder* m_pKeys = nullptr;
    MouseRecorder* m_pMouse = nullptr;
    win32::SleepHook m_PrevSleep = nullptr;
};

}  // namespace

TEST_F(WindowTest, CreationSizesEverythingToTheGameAndKeepsOneInstance)
{
    Open(800, 600);
    EXPECT_EQ(m_pHandler->GetWidth(), 800u);
    EXPECT_EQ(m_pHandler->GetBackBufferWidth(), 800u);
    EXPECT_EQ(g_ScreenW, 800u);
    EXPECT_TRUE(IsWindow(m_pHandler->GetHandle()));
    EXPECT_FALSE(IsWindowVisible(m_pHandler->GetHandle()));
    EXPECT_FALSE(m_pHandler->IsActive());
    EXPECT_TRUE(m_pHandler->IsMouseInside());

    WindowHandlerWin32 second(nullptr);
    EXPECT_FALSE(second.CreateAppWindow("TarvikWindowTest", "Again", 0, 0, 800, 600));
}

TEST_F(WindowTest, WindowLargerThanTheDesktopStartsAtItsCorner)
{
    Desktop(640, 480);
    m_pHandler = new WindowHandlerWin32(nullptr);
    ASSERT_TRUE(m_pHandler->CreateAppWindow("TarvikWindowTest", "Big", 0, 0, 800, 600));
    RECT r{};
    GetWindowRect(m_pHandler->GetHandle(), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
}

TEST_F(WindowTest, SizeMessagesReachTheDeviceOnlyForRealResizesOfOurWindow)
{
    Open();
    Dx8Graphics::Create();
    struct Case {
        WPARAM type;
        LPARAM size;
        bool ownWindow;
        uint16_t width;  // the device width afterwards (it starts at 0)
    } cases[] = {{SIZE_RESTORED, Point(640, 480), true, 0}, {SIZE_MAXSHOW, Point(640, 480), true, 0},
                 {SIZE_MAXHIDE, Point(640, 480), true, 0},   {1, Point(640, 480), false, 0},
                 {1, -1, true, 0},                           {1, Point(640, 480), true, 640}};
    for (const Case& c : cases) {
        HWND target = c.ownWindow ? m_pHandler->GetHandle() : reinterpret_cast<HWND>(0x1234);
        m_pHandler->WindowProc(target, WM_SIZE, c.type, c.size);
        EXPECT_EQ(Graphics::Instance()->GetWidth(), c.width) << c.type;
    }
    EXPECT_EQ(Send(WM_SIZE, SIZE_MAXIMIZED, Point(800, 600)), 0);
}

TEST_F(WindowTest, ActivationTogglesFocusAndIdleMirrorsItIntoPause)
{
    Open();
    struct Case {
        WPARAM wParam;
        bool active;
    } cases[] = {{WA_ACTIVE, true},
                 {MAKEWPARAM(WA_ACTIVE, 1), false},  // minimised counts as lost, whatever the low word says
                 {WA_CLICKACTIVE, true},
                 {WA_INACTIVE, false},
                 {3, false}};
    for (const Case& c : cases) {
        Send(WM_ACTIVATE, c.wParam);
        EXPECT_EQ(m_pHandler->IsActive(), c.active) << c.wParam;
        g_Sleeps.clear();
        m_pHandler->Idle();
        EXPECT_EQ(m_pHandler->IsPaused(), !c.active);
        EXPECT_EQ(g_Sleeps, std::vector<DWORD>{c.active ? 1u : 100u});
    }
    EXPECT_FLOAT_EQ(gameflow::GameFlowManager::Instance().GetFocusTime(),
                    util::FrameTimer::Instance().GetTotalTime());
}

TEST_F(WindowTest, KeysReachTheKeyboardOnlyWhileActive)
{
    Open();
    Send(WM_KEYDOWN, 'A');
    Send(WM_CHAR, 'a');
    EXPECT_TRUE(g_Events.empty());

    Activate();
    Send(WM_KEYDOWN, 'A');
    Send(WM_KEYUP, 'A');
    Send(WM_CHAR, 'a');
    // F10 is a system key that the game still sees; Alt alone is swallowed.
    EXPECT_EQ(Send(WM_SYSKEYDOWN, 0x79), 0);
    Send(WM_SYSKEYUP, 0x79);
    EXPECT_EQ(Send(WM_SYSKEYDOWN, 0x12, 1 << 29), 0);
    Send(WM_SYSKEYDOWN, 0x73, 1 << 29);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"down 65", "up 65", "char 97", "down 121", "up 121"}));
}

// The window is an ANSI one: typed text comes as bytes of code page 1252,
// and the keyboard hands on the code points they stand for, also those of
// the bytes 0x80 to 0x9F that are not Latin-1 ("€" is 0x80, "™" 0x99).
TEST_F(WindowTest, TypedLettersReachTheKeyboardAsTheirCodePoints)
{
    Open();
    Activate();
    win32::testing::FeedText(m_pHandler->GetHandle(), "a\u00e9\u20ac\u2122\u0178\u0160");
    m_pHandler->PumpMessages(0.0f);
    EXPECT_EQ(g_Events,
              (std::vector<std::string>{"char 97", "char 233", "char 8364", "char 8482", "char 376", "char 352"}));
    // A byte posted by hand is read the same way.
    g_Events.clear();
    Send(WM_CHAR, 0x80);
    Send(WM_CHAR, 0xFF);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"char 8364", "char 255"}));
}

TEST_F(WindowTest, MouseOutsideTheGameAreaLeavesAndIsClamped)
{
    Open(800, 600);
    Send(WM_MOUSEMOVE, 0, Point(400, 300));
    EXPECT_TRUE(m_pHandler->IsMouseInside());
    g_Events.clear();

    Send(WM_MOUSEMOVE, 0, Point(-5, 300));
    EXPECT_FALSE(m_pHandler->IsMouseInside());
    EXPECT_EQ(m_pHandler->GetMousePixelX(), -5);
    EXPECT_FLOAT_EQ(m_pHandler->GetMouseX(), 0.0f);
    ASSERT_EQ(g_Events.size(), 2u);
    EXPECT_EQ(g_Events[0].substr(0, 11), "move 0.0000");
    EXPECT_EQ(g_Events[1], "leave");

    g_Events.clear();
    Send(WM_MOUSEMOVE, 0, Point(400, 300));
    EXPECT_EQ(g_Events.back(), "enter");
    EXPECT_TRUE(m_pHandler->IsTracking());

    g_Events.clear();
    Send(WM_MOUSELEAVE);
    Send(WM_MOUSELEAVE);
    EXPECT_EQ(g_Events, std::vector<std::string>{"leave"});
    EXPECT_FALSE(m_pHandler->IsTracking());

    g_Events.clear();
    Send(WM_RBUTTONDOWN);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)));
    EXPECT_EQ(g_Events, (std::vector<std::string>{"button down 1", "wheel -1"}));
}

// The window has a dialog frame as well as its border: the client area is
// what the window itself reports, so a move to its last pixel is the far
// edge of the game area, not a few pixels short of it.
TEST_F(WindowTest, ClientAreaIsTheWindowsOwnSoItsCornersMapToTheGameCorners)
{
    Open(640, 480);
    RECT client{};
    POINT origin{0, 0};
    ASSERT_TRUE(GetClientRect(m_pHandler->GetHandle(), &client));
    ASSERT_TRUE(ClientToScreen(m_pHandler->GetHandle(), &origin));
    m_pHandler->UpdateClientRect();
    const RECT& r = m_pHandler->GetClientRectangle();
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);

    struct MoveCase {
        int x, y;
        float u, v;
    };
    // Within one pixel, and a hair for the float division.
    const float pixelX = 1.001f / 640.0f, pixelY = 1.001f / 480.0f;
    for (const MoveCase& c : {MoveCase{0, 0, 0.0f, 0.0f}, MoveCase{639, 479, 1.0f, 1.0f},
                              MoveCase{320, 240, 0.5f, 0.5f}, MoveCase{639, 0, 1.0f, 0.0f}}) {
        win32::testing::FeedMouseMove(m_pHandler->GetHandle(), c.x, c.y);
        m_pHandler->PumpMessages(0.0f);
        EXPECT_EQ(m_pHandler->GetMousePixelX(), c.x);
        EXPECT_NEAR(m_pHandler->GetMouseX(), c.u, pixelX) << c.x << "," << c.y;
        EXPECT_NEAR(m_pHandler->GetMouseY(), c.v, pixelY) << c.x << "," << c.y;
        EXPECT_NEAR(input::Mouse::Instance().GetPosition().x, c.u, pixelX);
        EXPECT_TRUE(m_pHandler->IsMouseInside());
    }
}

TEST_F(WindowTest, CloseWithoutTheYesNoPopupQuitsAndTheWindowSurvivesTheShutdown)
{
    Open();
    HWND hwnd = m_pHandler->GetHandle();
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(m_pHandler->IsQuitting());
    EXPECT_TRUE(m_pHandler->IsPaused());
    EXPECT_EQ(WindowHandlerWin32::s_pWindowHandler, nullptr);
    // A second close arrives while the application shuts down.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(WindowTest, AfterQuitOnlyThePumpStillReachesTheHandler)
{
    Open();
    Activate();
    m_pHandler->Quit();
    HWND hwnd = m_pHandler->GetHandle();
    g_Events.clear();
    SendMessageA(hwnd, WM_KEYDOWN, 'B', 0);
    EXPECT_TRUE(g_Events.empty());
    PostMessageA(hwnd, WM_KEYDOWN, 'C', 0);
    m_pHandler->PumpMessages(0.016f);
    // The key-down is translated on the way, and the pump drains its
    // character in the same call.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"down 67", "char 99"}));
}

TEST_F(WindowTest, FullScreenMappingRemovesTheDrawOffset)
{
    Desktop(960, 600);
    Open(800, 600);
    // The window as the device sets it up full screen: a popup over the
    // whole display.
    SetWindowLongA(m_pHandler->GetHandle(), GWL_STYLE, static_cast<LONG>(WS_POPUP));
    SetWindowPos(m_pHandler->GetHandle(), nullptr, 0, 0, 960, 600, SWP_FRAMECHANGED | SWP_NOZORDER);
    m_pHandler->SetFullscreenFlag(true);
    m_pHandler->SetWidth(960);
    m_pHandler->SetHeight(600);
    g_DrawOffsetX = 80;
    EXPECT_FLOAT_EQ(m_pHandler->ClientToNormalized(80, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(m_pHandler->ClientToNormalized(880, 0).x, 1.0f);
    EXPECT_FLOAT_EQ(m_pHandler->ClientToNormalized(480, 300).y, 0.5f);
    int32_t x = 0, y = 0;
    m_pHandler->NormalizedToScreen(math::Vec2(0.5f, 1.0f), x, y);
    EXPECT_EQ(x, 480);
    EXPECT_EQ(y, 600);
}

TEST_F(WindowTest, FullScreenOnARegularDesktopKeepsTheBackBuffer)
{
    Open(800, 600);
    Dx8Graphics::Create();
    ASSERT_FALSE(m_pHandler->IsResolutionSwitchEnabled());
    m_pHandler->SetFullscreen(0, 0);
    EXPECT_TRUE(m_pHandler->IsFullscreen());
    EXPECT_EQ(m_pHandler->GetBackBufferWidth(), 800u);
    EXPECT_EQ(g_DrawOffsetX, 0);
    int32_t ox = -1, oy = -1;
    Graphics::Instance()->GetDrawOffset(ox, oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
}

// The game of 640 x 480 on desktops of other sizes, in every display mode,
// switched as the Settings box switches it: the pointer, fed through the
// window layer in the pixels the display reports, lands on the same point of
// the game area and clicks there; a point beside the picture is outside the
// game; and the window lies wholly on the screen. Without a display, SDL's
// stands in for the real one at 1024 x 768. A display without the game's mode
// keeps its own size: the window is the game's size in its corner, and the
// client is not the screen.
struct GamePoint {
    int x, y;    // the display's pixels, relative to the SDL window
    float u, v;  // the point of the game area shown there
};

struct DisplayCase {
    const char* name;
    uint32_t desktopW, desktopH;
    bool fullscreen;
    std::vector<GamePoint> points;
    std::vector<POINT> outside;
    bool keepsItsSize = false;  // the display lists no mode but the desktop's
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayModes : public WindowTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayModes, ThePointerMapsOntoTheGameAreaAndThePictureIsOnScreen)
{
    const DisplayCase& c = GetParam();
    Desktop(c.desktopW, c.desktopH, c.keepsItsSize);
    Open(640, 480);
    ASSERT_TRUE(m_pHandler->InitGraphics());
    ASSERT_TRUE(Dx8Graphics::Instance()->CreateDevice(640, 480, false, false));
    Activate();
    HWND hwnd = m_pHandler->GetHandle();
    if (c.fullscreen) m_pHandler->SetFullscreen(640, 480);
    ASSERT_EQ(m_pHandler->IsFullscreen(), c.fullscreen);

    RECT window{};
    ASSERT_TRUE(GetWindowRect(hwnd, &window));
    EXPECT_GE(window.left, 0);
    EXPECT_GE(window.top, 0);
    EXPECT_LE(window.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(window.bottom, GetSystemMetrics(SM_CYSCREEN));
    int shownW = 0, shownH = 0;
    const bool fills = c.fullscreen && !c.keepsItsSize;
    EXPECT_EQ(win32::testing::FillsScreen(hwnd, &shownW, &shownH), fills);
    if (fills) {
        ASSERT_EQ(shownW, 1024);
        ASSERT_EQ(shownH, 768);
    }
    if (c.keepsItsSize) {
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(c.desktopW));
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), static_cast<int>(c.desktopH));
        m_pHandler->UpdateClientRect();
        const RECT& client = m_pHandler->GetClientRectangle();
        EXPECT_EQ(client.right - client.left, 640);
        EXPECT_EQ(client.bottom - client.top, 480);
    }

    // Within two game pixels: a pixel of the display is up to 1.25 of them.
    const float near = 2.0f / 640.0f;
    for (const GamePoint& p : c.points) {
        g_Events.clear();
        win32::testing::FeedMouseMove(hwnd, p.x, p.y);
        win32::testing::FeedMouseButton(hwnd, 1, true, p.x, p.y);
        win32::testing::FeedMouseButton(hwnd, 1, false, p.x, p.y);
        m_pHandler->PumpMessages(0.0f);
        const math::Vec2 at = input::Mouse::Instance().GetPosition();
        EXPECT_NEAR(at.x, p.u, near) << p.x << "," << p.y;
        EXPECT_NEAR(at.y, p.v, near) << p.x << "," << p.y;
        EXPECT_TRUE(m_pHandler->IsMouseInside()) << p.x << "," << p.y;
        EXPECT_NE(std::find(g_Events.begin(), g_Events.end(), "button down 0"), g_Events.end());
    }
    for (const POINT& p : c.outside) {
        win32::testing::FeedMouseMove(hwnd, p.x, p.y);
        m_pHandler->PumpMessages(0.0f);
        EXPECT_FALSE(m_pHandler->IsMouseInside()) << p.x << "," << p.y;
    }

    // Back in a window, as WindowedMode() puts it: the desktop's own size,
    // and the client's pixels again.
    m_pHandler->SetWindowed(640, 480);
    EXPECT_FALSE(win32::testing::FillsScreen(hwnd));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(c.desktopW));
    win32::testing::FeedMouseMove(hwnd, 160, 360);
    m_pHandler->PumpMessages(0.0f);
    EXPECT_NEAR(input::Mouse::Instance().GetPosition().x, 0.25f, near);
    EXPECT_NEAR(input::Mouse::Instance().GetPosition().y, 0.75f, near);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DisplayModes,
    ::testing::Values(
        DisplayCase{"Windowed", 1280, 1024, false,
                    {{0, 0, 0.0f, 0.0f}, {320, 240, 0.5f, 0.5f}, {639, 479, 1.0f, 1.0f}, {160, 360, 0.25f, 0.75f}},
                    {{-3, 100}, {100, 500}}},
        // The display keeps its 1280 x 1024: the screen takes the game's
        // mode, shown over the whole display, 1.6 display pixels a game pixel.
        DisplayCase{"FullScreenOnARegularDesktop", 1280, 1024, true,
                    {{0, 0, 0.0f, 0.0f}, {512, 384, 0.5f, 0.5f}, {1023, 767, 1.0f, 1.0f}, {256, 576, 0.25f, 0.75f}},
                    {}},
        // A wide desktop switches to 1280 x 720 with a back buffer of
        // 848 x 480, the game 104 pixels in from either side; the mode is
        // shown 1024 x 576 between bars of 96 pixels.
        DisplayCase{"FullScreenWithAModeSwitch", 1920, 1080, true,
                    {{126, 96, 0.0f, 0.0f}, {512, 384, 0.5f, 0.5f}, {898, 671, 1.0f, 1.0f}, {319, 528, 0.25f, 0.75f}},
                    {{512, 40}, {512, 700}, {60, 384}}},
        // The display has no 640 x 480 and stays at 1280 x 1024: the pointer
        // moves over the window's own 640 x 480, not over the screen.
        DisplayCase{"FullScreenOnADisplayThatKeepsItsSize", 1280, 1024, true,
                    {{0, 0, 0.0f, 0.0f}, {320, 240, 0.5f, 0.5f}, {639, 479, 1.0f, 1.0f}, {160, 360, 0.25f, 0.75f}},
                    {{700, 100}, {100, 500}},
                    true}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// Hidden, made full screen and shown again, the window loses the window
// manager's focus for a moment and gets it back: a loss within the first
// second of full screen is that echo and leaves the game running; a later
// one, or one in a window however soon after its show, is the player
// leaving, and the game pauses.
struct FocusLossCase {
    const char* name;
    bool fullscreen;
    int afterMs;  // from the switch to full screen, or the show, to the loss
    bool staysActive;
};

void PrintTo(const FocusLossCase& c, std::ostream* os) { *os << c.name; }

class FocusLoss : public WindowTest, public ::testing::WithParamInterface<FocusLossCase> {};

TEST_P(FocusLoss, WithinTheFirstSecondOfFullScreenIsIgnored)
{
    const FocusLossCase& c = GetParam();
    Desktop(1280, 1024);
    Open(640, 480);
    ASSERT_TRUE(m_pHandler->InitGraphics());
    ASSERT_TRUE(Dx8Graphics::Instance()->CreateDevice(640, 480, false, false));
    HWND hwnd = m_pHandler->GetHandle();
    if (c.fullscreen)
        m_pHandler->SetFullscreen(640, 480);
    else
        ShowWindow(hwnd, SW_SHOW);
    ASSERT_EQ(win32::testing::FillsScreen(hwnd), c.fullscreen);
    m_pHandler->PumpMessages(0.0f);
    ASSERT_TRUE(m_pHandler->IsActive());

    std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
    win32::testing::FeedFocus(hwnd, false);
    m_pHandler->PumpMessages(0.0f);
    EXPECT_EQ(m_pHandler->IsActive(), c.staysActive);
    g_Sleeps.clear();
    m_pHandler->Idle();
    EXPECT_EQ(m_pHandler->IsPaused(), !c.staysActive);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FocusLoss,
    ::testing::Values(FocusLossCase{"FullScreenWithinTheFirstSecond", true, 0, true},
                      FocusLossCase{"FullScreenAfterTheFirstSecond", true, 1100, false},
                      FocusLossCase{"WindowedRightAfterTheShow", false, 0, false}),
    [](const ::testing::TestParamInfo<FocusLossCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, BackBufferSmallerThanTheGameGivesNoNegativeOffset)
{
    Open(800, 600);
    m_pHandler->SetWidth(640);
    m_pHandler->SetHeight(480);
    Dx8Graphics::Create();
    m_pHandler->SetFullscreen(0, 0);
    EXPECT_EQ(g_DrawOffsetX, 0);
    EXPECT_EQ(g_DrawOffsetY, 0);
}

TEST_F(WindowTest, WidescreenDecision)
{
    struct Case {
        uint32_t w, h;
        bool wide;
    } cases[] = {{1680, 1050, true}, {1152, 864, false}, {1280, 1024, false},
                 {800, 480, false},  {1440, 960, false}, {1920, 1080, true}};
    for (const Case& c : cases) {
        Desktop(c.w, c.h);
        WindowHandlerWin32 handler(nullptr);
        EXPECT_EQ(handler.IsResolutionSwitchEnabled(), c.wide) << c.w << "x" << c.h;
        EXPECT_EQ(handler.GetDesktopWidth(), c.w);
    }
}

TEST_F(WindowTest, ResolutionChangesAndTheirRestore)
{
    Desktop(1920, 1080);
    Open(800, 600);
    EXPECT_TRUE(m_pHandler->ChangeResolution(1920, 1080, 32));
    EXPECT_FALSE(m_pHandler->IsResolutionChanged());
    ASSERT_TRUE(m_pHandler->ChangeResolution(1280, 720, 32));
    EXPECT_TRUE(m_pHandler->IsResolutionChanged());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_TRUE(m_pHandler->RestoreResolution());
    EXPECT_FALSE(m_pHandler->IsResolutionChanged());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

namespace {

class DropHandler : public WindowHandlerWin32 {
public:
    DropHandler() : WindowHandlerWin32(nullptr) {}
    bool OnDropFile(const std::string& path) override
    {
        dropped.push_back(path);
        return true;
    }
    std::vector<std::string> dropped;
};

}  // namespace

TEST_F(WindowTest, DroppedFilesReachTheHandlerInOrder)
{
    DropHandler handler;
    ASSERT_TRUE(handler.CreateAppWindow("TarvikDropTest", "Drop test", 0, 0, 320, 240));
    HWND hwnd = handler.GetHandle();
    // The device's window styles accept dropped files.
    SetWindowLongA(hwnd, GWL_EXSTYLE, 0x40110);
    const std::string longName = "/tmp/" + std::string(600, 'x') + ".lua";
    win32::testing::FeedDropFiles(hwnd, {"/tmp/a level.lua", "/tmp/b.lua", longName});
    handler.PumpMessages(0.0f);
    ASSERT_EQ(handler.dropped.size(), 3u);
    EXPECT_EQ(handler.dropped[0], "/tmp/a level.lua");
    EXPECT_EQ(handler.dropped[1], "/tmp/b.lua");
    // A path longer than the buffer arrives cut, never overrunning it.
    EXPECT_EQ(handler.dropped[2].size(), 511u);
}
