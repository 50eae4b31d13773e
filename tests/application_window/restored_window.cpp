// The game's window on a desktop with a window manager, minimised and
// brought back as a player does it: the manager iconifies the window, then
// activates it again as a task bar, a pager or Alt+Tab asks it to. Skipped
// only when Xvfb or openbox is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "input/keyboard.h"
#include "managed_desktop.h"
#include "support/process.h"
#include "support/idle_clock.h"
#include "win32/sdl_window.h"
#include "win32/testing.h"
#include "win32/windows.h"

// Last: Xlib defines short macros of its own (None, Status, Bool). The
// window layer reaches SDL's window record through its loader's name; this
// program links SDL itself and calls it by its own.
#undef SDL_GetWindowWMInfo
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

struct Place {
    int x = 0, y = 0;
    bool operator==(const Place& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Place& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const Place& place) { return out << place.x << "," << place.y; }

// The window as the X server places it on the screen (what `xwininfo`
// reports as its absolute upper-left corner) and whether it is shown.
class XWindow {
public:
    XWindow(const std::string& display, Window window) : m_pDisplay(XOpenDisplay(display.c_str())), m_Window(window) {}
    ~XWindow()
    {
        if (m_pDisplay) XCloseDisplay(m_pDisplay);
    }
    bool IsOpen() const { return m_pDisplay != nullptr; }

    Place OnScreen() const
    {
        Place place;
        Window child = 0;
        XTranslateCoordinates(m_pDisplay, m_Window, DefaultRootWindow(m_pDisplay), 0, 0, &place.x, &place.y, &child);
        return place;
    }
    bool IsShown() const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_pDisplay, m_Window, &attributes) && attributes.map_state == IsViewable;
    }
    // What `xdotool windowminimize` asks for.
    void Iconify() const
    {
        XIconifyWindow(m_pDisplay, m_Window, DefaultScreen(m_pDisplay));
        XFlush(m_pDisplay);
    }
    // What `xdotool windowactivate` asks for: the activation a pager sends.
    void Activate() const
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.display = m_pDisplay;
        event.xclient.window = m_Window;
        event.xclient.message_type = XInternAtom(m_pDisplay, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_pDisplay, DefaultRootWindow(m_pDisplay), False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &event);
        XFlush(m_pDisplay);
    }

private:
    Display* m_pDisplay;
    Window m_Window;
};

// The client area's corner in the game's own record of its window.
Place GameRecord(HWND hwnd)
{
    POINT corner = {0, 0};
    ClientToScreen(hwnd, &corner);
    return Place{static_cast<int>(corner.x), static_cast<int>(corner.y)};
}

// Pumps the game's messages until `done` holds, for a minute of an idle
// machine at most (idle::Clock).
bool PumpUntil(WindowHandlerWin32& handler, const std::function<bool()>& done)
{
    idle::Clock clock;
    while (clock.Within(60)) {
        handler.PumpMessages(0.0f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Pumps until the window has kept its place on the screen and in the game's
// record for a second: a manager slides a window back from its icon, and
// the game's own requests come after that.
bool PumpUntilSettled(WindowHandlerWin32& handler, const XWindow& window)
{
    Place screen = window.OnScreen(), record = GameRecord(handler.GetHandle());
    auto since = std::chrono::steady_clock::now();
    return PumpUntil(handler, [&] {
        const Place nowScreen = window.OnScreen(), nowRecord = GameRecord(handler.GetHandle());
        if (nowScreen != screen || nowRecord != record) {
            screen = nowScreen;
            record = nowRecord;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= std::chrono::seconds(1);
    });
}

// The game's window of 640 x 480 on the desktop, shown as the game shows
// it; OpenGame returns once it is shown, active and at rest.
class GameOnDesktop : public ManagedDesktop {
protected:
    void OpenGame()
    {
        StartDesktop();
        if (IsSkipped() || HasFatalFailure()) return;
        m_pHandler = new WindowHandlerWin32(nullptr);
        ASSERT_TRUE(m_pHandler->CreateAppWindow("TarvikDesktopTest", "Desktop test", 0, 0, 640, 480));
        m_pApp = new GameApp(m_pHandler);
        ShowWindow(m_pHandler->GetHandle(), SW_SHOWNORMAL);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(win32::GetSDLWindow(m_pHandler->GetHandle()), &info)) << SDL_GetError();
        m_pWindow.reset(new XWindow(m_Server.Display(), info.info.x11.window));
        ASSERT_TRUE(m_pWindow->IsOpen());
        ASSERT_TRUE(PumpUntil(*m_pHandler, [&] { return m_pWindow->IsShown() && m_pHandler->IsActive(); }));
        ASSERT_TRUE(PumpUntilSettled(*m_pHandler, *m_pWindow));
    }
    void TearDown() override
    {
        m_pWindow.reset();
        delete m_pApp;
        delete m_pHandler;
        ManagedDesktop::TearDown();
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    std::unique_ptr<XWindow> m_pWindow;
};

// openbox slides a window from the bottom of the screen back to its place
// when it restores it; the window reports itself restored as the slide
// begins. Three cycles, each brought back where the first one started.
class RestoredWindow : public GameOnDesktop {};

TEST_F(RestoredWindow, ComesBackWhereItWasAfterEachMinimise)
{
    OpenGame();
    if (IsSkipped() || HasFatalFailure()) return;
    WindowHandlerWin32* handler = m_pHandler;
    const XWindow& window = *m_pWindow;
    const HWND hwnd = handler->GetHandle();
    const Place home = window.OnScreen();
    EXPECT_EQ(GameRecord(hwnd), home) << "the game's record differs from the screen from the start";

    for (int cycle = 1; cycle <= 3; ++cycle) {
        window.Iconify();
        ASSERT_TRUE(PumpUntil(*handler, [&] { return IsIconic(hwnd) && !window.IsShown(); })) << cycle;
        // The manager slides the frame down to the icon's place after it
        // has hidden the window; the restore comes once it lies there.
        ASSERT_TRUE(PumpUntilSettled(*handler, window)) << cycle;
        window.Activate();
        ASSERT_TRUE(PumpUntil(*handler, [&] { return !IsIconic(hwnd) && window.IsShown(); })) << cycle;
        ASSERT_TRUE(PumpUntilSettled(*handler, window)) << cycle;
        EXPECT_EQ(window.OnScreen(), home) << "on the screen after restore " << cycle;
        EXPECT_EQ(GameRecord(hwnd), home) << "in the game's record after restore " << cycle;
    }
}

// Minimised by the window manager and restored by the user 0.4 s later, as a
// player clicks the title bar's button and then the task bar: the window
// stays shown and keys typed then reach the game. The game is idle (its
// frames read the events as they come) or busy (one frame reads the
// minimise and the restore together, after both).
struct HeardKeys : input::KeyboardListener {
    void OnKeyDown(input::KeyRecord* key) override { codes.push_back(key->code); }
    std::vector<uint32_t> codes;
};

class MinimisedAndRestored : public GameOnDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(MinimisedAndRestored, StaysShownAndTakesTheNextKeys)
{
    const bool busy = GetParam();
    const std::string xdotool = xserver::FindProgram("xdotool");
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is needed to type";
    OpenGame();
    if (IsSkipped() || HasFatalFailure()) return;
    WindowHandlerWin32* handler = m_pHandler;
    const XWindow& window = *m_pWindow;
    const HWND hwnd = handler->GetHandle();

    window.Iconify();
    if (busy) {
        // The manager has hidden the window before the user restores it.
        idle::Clock clock;
        while (clock.Within(60) && window.IsShown()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(window.IsShown()) << "the manager did not minimise the window";
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    } else {
        ASSERT_TRUE(PumpUntil(*handler, [&] { return IsIconic(hwnd) && !handler->IsActive(); }));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        PumpUntil(*handler, [&] { return std::chrono::steady_clock::now() >= until; });
    }
    window.Activate();
    ASSERT_TRUE(PumpUntil(*handler, [&] { return !IsIconic(hwnd) && window.IsShown() && handler->IsActive(); }))
        << "not restored: minimised " << (IsIconic(hwnd) ? "yes" : "no") << ", shown "
        << (window.IsShown() ? "yes" : "no");
    // A minimise asked again comes within milliseconds of the restore; two
    // seconds of frames see it.
    const auto watchEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool hidden = false;
    PumpUntil(*handler, [&] {
        hidden = hidden || !window.IsShown() || IsIconic(hwnd);
        return std::chrono::steady_clock::now() >= watchEnd;
    });
    EXPECT_FALSE(hidden) << "the window was minimised again after the user restored it";

    HeardKeys heard;
    const proc::Result typed = proc::Run({xdotool, "key", "g"}, "", 60);
    ASSERT_EQ(0, typed.status) << typed.err;
    EXPECT_TRUE(PumpUntil(*handler, [&] { return !heard.codes.empty(); })) << "the key typed after the restore was lost";
    EXPECT_EQ((std::vector<uint32_t>{'G'}), heard.codes);
}

INSTANTIATE_TEST_SUITE_P(Game, MinimisedAndRestored, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Busy" : "Idle"; });

}  // namespace
