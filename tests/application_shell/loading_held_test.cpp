// What reaches the window procedure while a load draws its loading frames,
// beyond a player's keys and clicks: a mouse leave posted to the window,
// the window's close in a load that a held message started, and the quit
// of a stop signal or of the display's loss. Each runs in the sample game on
// its main menu, where the key of "1" starts a load (a panel's) and the
// case's input comes in that load's first loading frame, as the tests of
// loading_input_test.cpp do.
#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "shell_fixture.h"
#include "support/process.h"
#include "support/x_server.h"
#include "win32/stop_signals.h"

namespace shelltest {
namespace {

const int VK_ONE = 0x31;

// What the game's listeners heard, as lines, and the loads the listener ran
// (the key of "1" starts one; the character "1" another, once `loadOnChar`).
struct HeardInLoads : input::KeyboardListener, input::MouseListener {
    void Note(const std::string& what)
    {
        lines.push_back(what + (loads ? " inside a load" : "") + (asked() ? " asked" : ""));
    }
    void Load()
    {
        ++loads;
        ++started;
        beforeLoad();
        ui::GetUIMan().AddPanel("ui/pause.ui");
        --loads;
        afterLoad();
    }
    void OnKeyDown(input::KeyRecord* key) override
    {
        Note("down " + std::to_string(key->code));
        if (key->code == VK_ONE && started == 0) Load();
    }
    void OnKeyUp(input::KeyRecord* key) override { Note("up " + std::to_string(key->code)); }
    void OnChar(int32_t code) override
    {
        Note("char " + std::string(1, static_cast<char>(code)));
        if (code == '1' && loadOnChar && started == 1) Load();
    }
    void OnLeaveWindow(const math::Vec2*) override { Note("leave"); }

    std::vector<std::string> lines;
    int loads = 0;
    int started = 0;
    bool loadOnChar = false;
    std::function<bool()> asked = [] { return false; };
    std::function<void()> beforeLoad = [] {};
    std::function<void()> afterLoad = [] {};
};

// The pump hook gone with the test.
struct Unhook {
    ~Unhook() { win32::testing::SetPumpHook(nullptr); }
};

// Runs `during` once, in the first pump of the listener's load number
// `load` (its first loading frame).
void FeedInLoad(HeardInLoads& heard, int load, std::function<void()> during)
{
    const std::function<void()> before = heard.beforeLoad;
    heard.beforeLoad = [&heard, load, during, before] {
        before();
        if (heard.started != load) return;
        auto fed = std::make_shared<bool>(false);
        win32::testing::SetPumpHook([fed, during] {
            if (*fed) return;
            *fed = true;
            during();
        });
    };
}

// ---- The mouse's leave ------------------------------------------------------

struct LeaveCase {
    const char* name;
    UINT message;
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class LoadingLeave : public ShellTest, public ::testing::WithParamInterface<LeaveCase> {};

// A leave posted to the window (as TrackMouseEvent posts one when the
// pointer is already outside; a move over the frame likewise) is no input
// queued: the loading frame's pump reads it, and the window procedure holds
// it. The pointer was inside; the game hears it leave after the load, after
// the character of the key that started the load and before the key's
// release.
TEST_P(LoadingLeave, WaitsForTheLoad)
{
    ASSERT_TRUE(StartWithScreens());
    const HWND hwnd = m_pWindow->GetHandle();
    win32::testing::FeedMouseMove(hwnd, 40, 40);
    Frame();
    HeardInLoads heard;
    Unhook unhook;
    const UINT message = GetParam().message;
    FeedInLoad(heard, 1, [hwnd, message] { PostMessageA(hwnd, message, 0, 0); });

    win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_1, false, "1");
    win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_1);
    Frame();
    ASSERT_EQ(1, heard.started) << "the key of 1 started no load";
    EXPECT_EQ((std::vector<std::string>{"down 49", "char 1", "leave", "up 49"}), heard.lines);
}

INSTANTIATE_TEST_SUITE_P(Posted, LoadingLeave,
                         ::testing::Values(LeaveCase{"TheMouseLeave", WM_MOUSELEAVE},
                                           LeaveCase{"TheLeaveOfTheClientArea", WM_NCMOUSELEAVE},
                                           LeaveCase{"AMoveOverTheFrame", WM_NCMOUSEMOVE}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// ---- A load that a held message starts ------------------------------------

// The character of the key that started a load is held by it; handed on
// after the load, it starts a load of its own, in whose loading frame the
// window's close comes. That load holds the close too: the question is
// asked once it has ended, before the keys that were still queued (the
// key's release, a key pressed during the first load).
TEST_F(ShellTest, ALoadAHeldMessageStartsHoldsWhatComesInIt)
{
    ASSERT_TRUE(StartWithScreens());
    const HWND hwnd = m_pWindow->GetHandle();
    HeardInLoads heard;
    heard.loadOnChar = true;
    heard.asked = [this] { return Shown("Yesno"); };
    Unhook unhook;
    bool askedInsideLoad = false;
    heard.afterLoad = [&] { askedInsideLoad = askedInsideLoad || Shown("Yesno"); };
    FeedInLoad(heard, 1, [hwnd] {
        win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_G, false, "g");
        win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_G);
    });
    FeedInLoad(heard, 2, [hwnd] { win32::testing::FeedClose(hwnd); });

    win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_1, false, "1");
    win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_1);
    Frame();
    ASSERT_EQ(2, heard.started) << "the character 1 started no load";
    EXPECT_FALSE(askedInsideLoad);
    EXPECT_EQ(
        (std::vector<std::string>{"down 49", "char 1", "up 49 asked", "down 71 asked", "char g asked", "up 71 asked"}),
        heard.lines);
    EXPECT_TRUE(Shown("Yesno"));
    EXPECT_FALSE(m_pGame->IsQuitting());
}

// ---- The quit of a stop signal or of the display's loss --------------------

enum QuitFrom {
    STOP_SIGNAL,   // SIGTERM, caught as the game catches it
    DISPLAY_LOSS,  // the X server the game's window is on, killed
};

struct QuitCase {
    const char* name;
    QuitFrom from;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

// Run by the rows below in a process of their own (this program started
// again), never by itself: the game, catching the stop signals as a host
// does, on the display it is given (TARVIK_LOADING_QUIT=display) or
// headless; in the first loading frame of the key of "1" it raises SIGTERM,
// or says "loading" and waits for its display's server to go (a minute at
// most). Says whether the game was quitting as the load ended.
TEST_F(ShellTest, DISABLED_QuitsInALoadingFrame)
{
    const char* from = std::getenv("TARVIK_LOADING_QUIT");
    if (!from) GTEST_SKIP() << "run by the rows of a quit in a loading frame only";
    const bool display = std::string(from) == "display";
    win32::CatchStopSignals();
    ASSERT_TRUE(StartWithScreens());
    ASSERT_EQ(display, win32::testing::HasDisplay());
    const HWND hwnd = m_pWindow->GetHandle();
    HeardInLoads heard;
    Unhook unhook;
    bool quitting = false;
    heard.afterLoad = [&] { quitting = m_pGame->IsQuitting(); };
    FeedInLoad(heard, 1, [display] {
        if (!display) {
            ::raise(SIGTERM);
            return;
        }
        std::printf("loading\n");
        std::fflush(stdout);
        const std::string socket = std::string("/tmp/.X11-unix/X") + (std::getenv("DISPLAY") + 1);
        for (int wait = 0; wait < 6000 && ::access(socket.c_str(), F_OK) == 0; ++wait) ::usleep(10000);
    });
    win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_1, false, "1");
    win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_1);
    Frame();
    ASSERT_EQ(1, heard.started) << "the key of 1 started no load";
    std::printf("quitting as the load ended: %s\n", quitting ? "yes" : "no");
    std::fflush(stdout);
    Stop();
    win32::ReleaseStopSignals();
}

class QuitInALoadingFrame : public ::testing::TestWithParam<QuitCase> {};

// The quit is no input: it ends the load it comes in at once, as the
// system's quit does (LoadingInput.Cases/TheSystemsQuit), where it comes
// from a stop signal or from the display's loss.
TEST_P(QuitInALoadingFrame, EndsTheLoadAtOnce)
{
    const QuitCase& c = GetParam();
    xserver::XServer server;
    std::vector<std::string> environment = {"TARVIK_LOADING_QUIT=signal"};
    if (c.from == DISPLAY_LOSS) {
        const std::string xvfb = xserver::FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start(xvfb));
        environment = {"TARVIK_LOADING_QUIT=display", "DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11",
                       "TARVIK_HEADLESS", "WAYLAND_DISPLAY"};
    }
    const std::string self = proc::ThisProgram();
    ASSERT_FALSE(self.empty());
    bool killed = false;
    const proc::Result run =
        proc::Run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=ShellTest.DISABLED_QuitsInALoadingFrame"},
                  "", 300, environment, [&](pid_t, const proc::Result& sofar) {
                      if (c.from != DISPLAY_LOSS || killed || sofar.out.find("loading\n") == std::string::npos) return;
                      server.Kill();
                      killed = true;
                  });
    if (c.from == DISPLAY_LOSS) {
        ASSERT_TRUE(killed) << "the key of 1 drew no loading frame\n" << run.out << run.err;
    }
    EXPECT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(0, run.signal) << run.out << run.err;
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("quitting as the load ended: yes\n")) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitInALoadingFrame,
                         ::testing::Values(QuitCase{"AStopSignal", STOP_SIGNAL},
                                           QuitCase{"TheDisplaysLoss", DISPLAY_LOSS}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shelltest
