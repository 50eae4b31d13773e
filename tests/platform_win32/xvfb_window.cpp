// Opens a real window on an X server of its own (Xvfb), pumps its messages
// and closes it. Skipped only when Xvfb is not installed.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros (None) would take, and before
// the loader's names for Xlib's functions, which would rename the
// declarations in it.
#include <SDL_syswm.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/leak_check.h"
#include "support/process.h"
#include "loader/x11.h"
#include "support/x_server.h"
#include "win32/display_loss.h"
#include "win32/sdl_window.h"
#include "win32/stop_signals.h"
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

// A window of a class of its own (`className`, registered here, its
// procedure Proc) on the display the environment names, 320 x 240 pixels
// of client area at (100, 100); null when either could not be made.
HWND MakeWindow(const char* className)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = className;
    if (!RegisterClassExA(&wc)) return nullptr;
    return CreateWindowExA(0, className, "tarvik", 0x82CA0000u, 100, 100, 328, 267, nullptr, nullptr, nullptr,
                           nullptr);
}

// Starts `server`, an X server of the test's own, and has the window layer
// open its windows there; the test is skipped when Xvfb is not installed.
void UseOwnDisplay(xserver::XServer& server)
{
    const std::string xvfb = xserver::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server.Start(xvfb));
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    win32::testing::Reset();
    ASSERT_TRUE(win32::testing::HasDisplay()) << SDL_GetError();
}

using leakcheck::CHECKED_BUILD;
using leakcheck::GL_DRIVER;
using leakcheck::Mapped;

// Its window's visual has libGLX load the GL driver, which the window
// layer's reset at the end has SDL and libGLX close again: the checked
// build's unloading does nothing (platform/loader/library.h), so that the
// driver is still mapped where the leak check runs, at the program's end.
TEST(Xvfb, RealWindowOpensPumpsAndCloses)
{
    xserver::XServer server;
    UseOwnDisplay(server);
    if (IsSkipped() || HasFatalFailure()) return;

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
    EXPECT_TRUE(Mapped(GL_DRIVER)) << "the window's visual loaded no GL driver";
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
    if (CHECKED_BUILD) {
        EXPECT_TRUE(Mapped(GL_DRIVER)) << "the GL driver was unmapped before the leak check";
    }
}

// The box a player sees: its text is laid out in lines that fit the box
// (at most 72 characters, broken at spaces), the words all there, under
// the caption and with the buttons asked for.
TEST(XvfbBox, ShowsItsTextInLinesThatFit)
{
    xserver::XServer server;
    UseOwnDisplay(server);
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<win32::testing::ShownBox> shown;
    win32::testing::SetShownBoxHook([&shown](const win32::testing::ShownBox& box) {
        shown.push_back(box);
        return IDNO;
    });
    const std::string text =
        "The game cannot be saved: the save folder cannot be written. The save file there is left as it is, and "
        "nothing will be saved while the folder cannot be written.\n/home/player/.local/share/Fennlow/"
        "samplegame.sav: Permission denied";
    const int answer = MessageBoxA(nullptr, text.c_str(), "Game will not be saved", MB_YESNO | MB_ICONEXCLAMATION);
    win32::testing::SetShownBoxHook(nullptr);
    win32::testing::Reset();
    unsetenv("SDL_VIDEODRIVER");

    EXPECT_EQ(IDNO, answer);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Game will not be saved", shown[0].caption);
    EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), shown[0].buttons);
    EXPECT_EQ("The game cannot be saved: the save folder cannot be written. The save\n"
              "file there is left as it is, and nothing will be saved while the folder\n"
              "cannot be written.\n/home/player/.local/share/Fennlow/samplegame.sav: Permission denied",
              shown[0].text);
}

// Run by the rows below in a process of their own (this program started
// again), never by itself: catches the stop signals as the game does, shows
// a box on the display it is given and says what the box answered.
TEST(XvfbBox, DISABLED_ShowsABoxAsTheGameDoes)
{
    if (!std::getenv("TARVIK_BOX_HELPER")) GTEST_SKIP() << "run by the box rows only";
    win32::CatchStopSignals();
    if (std::getenv("TARVIK_BOX_AFTER_A_STOP")) ::raise(SIGTERM);
    const int answer = MessageBoxA(nullptr, "Nothing will be saved.", "Game will not be saved", MB_OK);
    std::printf("answered %d\n", answer);
    std::fflush(stdout);
}

// The signals the process catches, from the kernel's mask; -1 when it is gone.
long long CaughtSignals(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 7, "SigCgt:") == 0) return std::stoll(line.substr(7), nullptr, 16);
    return -1;
}

enum BoxEnd {
    TERM_TO_THE_GAME,  // the game is told to stop: its quit cannot wait for a person at the box
    GAME_KILLED,       // the game ends at once (SIGKILL)
    STOPPED_BEFORE,    // the game was told to stop before it showed the box
};

struct BoxCase {
    const char* name;
    BoxEnd end;
    int gameSignal;      // what ended the game; 0: it went on and exited
    const char* stderrAfter;  // what the game says once the box is gone
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

// A row with an X server of its own, which runs this program again as its
// child (the game, or a program of windows).
template <typename Case>
class OwnServerRow : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const std::string xvfb = xserver::FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(m_Server.Start(xvfb));
        m_Self = proc::ThisProgram();
        ASSERT_FALSE(m_Self.empty());
    }

    xserver::XServer m_Server;
    std::string m_Self;
};

class BoxProcess : public OwnServerRow<BoxCase> {};

// SDL shows the box in a forked copy of the game. That copy does what the
// stop signals did before the game caught them (it catches neither); it
// ends when the game's quit on a stop signal would wait for it, and none
// waits over a quit asked for before the box; and it ends with the game.
// The rows wait for the box's process to start and to take back the
// signals' actions, then, once the game is signalled, for the box's process
// to end, a minute at most each: a box still there then outlived the game
// (it holds the game's output open, so the game's run would go on until
// its time is up) and is ended by the row.
TEST_P(BoxProcess, EndsWithTheGame)
{
    const BoxCase& c = GetParam();
    xserver::XServer& server = m_Server;
    const std::string& self = m_Self;
    pid_t box = 0;
    bool sent = false;
    bool outlived = false;
    const proc::Result run = proc::Run(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=XvfbBox.DISABLED_ShowsABoxAsTheGameDoes"}, "", 180,
        {"TARVIK_BOX_HELPER=1", "DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "TARVIK_HEADLESS",
         "WAYLAND_DISPLAY", c.end == STOPPED_BEFORE ? "TARVIK_BOX_AFTER_A_STOP=1" : "TARVIK_BOX_AFTER_A_STOP"},
        [&](pid_t game, const proc::Result&) {
            if (sent || c.end == STOPPED_BEFORE) return;
            if (box == 0 || proc::Ended(box)) {
                box = 0;
                // A fork of the game runs the game's program (a helper a
                // library starts runs another).
                for (const pid_t child : proc::ChildrenOf(game)) {
                    char exe[4096];
                    const std::string link = "/proc/" + std::to_string(child) + "/exe";
                    const ssize_t length = ::readlink(link.c_str(), exe, sizeof(exe) - 1);
                    if (length > 0 && std::string(exe, static_cast<size_t>(length)) == self) box = child;
                }
                if (box == 0) return;
            }
            const long long caught = CaughtSignals(box);
            const long long stops = (1LL << (SIGINT - 1)) | (1LL << (SIGTERM - 1));
            if (caught < 0 || (caught & stops) != 0) return;
            sent = true;
            if (c.end == TERM_TO_THE_GAME) ::kill(game, SIGTERM);
            if (c.end == GAME_KILLED) ::kill(game, SIGKILL);
            outlived = !proc::EndsWithin(box, 60);
            if (outlived) ::kill(box, SIGKILL);
        });

    if (c.end != STOPPED_BEFORE) {
        ASSERT_TRUE(sent) << "the box's process never came, or kept the game's catchers\n" << run.err;
    }
    EXPECT_FALSE(run.timedOut) << "the game waited for the box\n" << run.err;
    EXPECT_FALSE(outlived) << "the box's process outlived the game";
    EXPECT_EQ(c.gameSignal, run.signal) << run.err;
    if (c.gameSignal == 0) {
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_NE(std::string::npos, run.out.find("answered 1\n")) << run.out;
        EXPECT_NE(std::string::npos, run.err.find(c.stderrAfter)) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, BoxProcess,
    // The text of a box the quit ended goes where a box without a display
    // goes.
    ::testing::Values(BoxCase{"TheGameToldToStop", TERM_TO_THE_GAME, 0,
                              "[Game will not be saved] Nothing will be saved.\n"},
                      BoxCase{"TheGameKilled", GAME_KILLED, SIGKILL, ""},
                      BoxCase{"TheGameToldToStopBefore", STOPPED_BEFORE, 0,
                              "[Game will not be saved] Nothing will be saved.\n"}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Run by the rows below in a process of their own, never by itself: a
// window on the display it is given, shown, and its messages pumped as a
// game's frames pump them (over a box, with TARVIK_LOSS_OVER_A_BOX) until a
// WM_QUIT comes; then what a game does on its way out, each step said on
// standard output as it returns.
TEST(XvfbDisplayLoss, DISABLED_PumpsUntilItsDisplayGoesAway)
{
    if (!std::getenv("TARVIK_LOSS_HELPER")) GTEST_SKIP() << "run by the display-loss rows only";
    win32::CatchStopSignals();
    HWND hwnd = MakeWindow("TarvikLoss");
    ASSERT_NE(nullptr, win32::GetSDLWindow(hwnd));
    ShowWindow(hwnd, SW_SHOW);
    std::printf("shown\n");
    std::fflush(stdout);
    if (std::getenv("TARVIK_LOSS_OVER_A_BOX")) {
        // Left in the output's buffer while the box is shown: a copy of the
        // program that ran its exit handlers would write it again.
        std::printf("over the box\n");
        std::printf("box answered %d\n", MessageBoxA(hwnd, "Nothing will be saved.", "Game will not be saved", MB_OK));
        std::fflush(stdout);
    }
    // A minute at most, in frames of 10 ms.
    MSG m;
    int quits = 0;
    for (int frame = 0; frame < 6000 && quits == 0; ++frame) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) ++quits;
            DispatchMessageA(&m);
        }
        if (quits == 0) SDL_Delay(10);
    }
    std::printf("%s\n", win32::DisplayLoss().c_str());
    // A window shown, hidden, moved and closed, and a box, on a display that
    // is gone: SDL would wait for the X server to confirm each.
    ShowWindow(hwnd, SW_HIDE);
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    SetWindowPos(hwnd, nullptr, 10, 10, 200, 150, SWP_NOZORDER);
    std::printf("box answered %d\n", MessageBoxA(hwnd, "Nothing will be saved.", "Game will not be saved", MB_OK));
    DestroyWindow(hwnd);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_QUIT) ++quits;
    std::printf("quit messages %d\n", quits);
    std::fflush(stdout);
    win32::ReleaseStopSignals();
}

enum LossAt {
    IN_THE_FRAMES,  // while the window's messages are pumped
    OVER_A_BOX,     // while a box is shown on the display, in the box's own process
};

struct LossCase {
    const char* name;
    LossAt at;
    const char* stderrAfter;  // what the program says on standard error
};

void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

class DisplayLoss : public OwnServerRow<LossCase> {};

// The X server killed under a window, as a crash or a closed session ends
// it. Xlib's own answer would end the program inside the call that found
// the server gone; the window layer lives on: the queue gives one WM_QUIT,
// the windows and boxes go on without the display, each call returning at
// once, and the program ends as it ends by itself. A box shown then ends
// with its display, its text said where a box without a display says it,
// and the box's process (a copy of the program) ends without running the
// exit handlers of the program it copies.
TEST_P(DisplayLoss, TheQueueQuitsOnceAndTheWindowsLiveOnWithoutIt)
{
    const LossCase& c = GetParam();
    xserver::XServer& server = m_Server;
    const std::string& self = m_Self;
    bool killed = false;
    const proc::Result run = proc::Run(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=XvfbDisplayLoss.DISABLED_PumpsUntilItsDisplayGoesAway"},
        "", 120,
        {"TARVIK_LOSS_HELPER=1", "DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "TARVIK_HEADLESS",
         "WAYLAND_DISPLAY", c.at == OVER_A_BOX ? "TARVIK_LOSS_OVER_A_BOX=1" : "TARVIK_LOSS_OVER_A_BOX"},
        [&](pid_t game, const proc::Result& sofar) {
            if (killed || sofar.out.find("shown\n") == std::string::npos) return;
            if (c.at == OVER_A_BOX) {
                // The box is up once its process (a fork of the program) runs
                // with the stop signals given back.
                bool shown = false;
                for (const pid_t child : proc::ChildrenOf(game)) {
                    char exe[4096];
                    const std::string link = "/proc/" + std::to_string(child) + "/exe";
                    const ssize_t length = ::readlink(link.c_str(), exe, sizeof(exe) - 1);
                    const long long stops = (1LL << (SIGINT - 1)) | (1LL << (SIGTERM - 1));
                    if (length > 0 && std::string(exe, static_cast<size_t>(length)) == self &&
                        CaughtSignals(child) >= 0 && (CaughtSignals(child) & stops) == 0)
                        shown = true;
                }
                if (!shown) return;
            }
            server.Kill();
            killed = true;
        });
    ASSERT_TRUE(killed) << "the window never showed\n" << run.out << run.err;
    EXPECT_FALSE(run.timedOut) << "the program hung without its display\n" << run.out << run.err;
    EXPECT_EQ(0, run.signal) << run.err;
    EXPECT_EQ(0, run.status) << run.out << run.err;
    const std::string said = "the display " + server.Display() + " (DISPLAY) through x11 (SDL_VIDEODRIVER) went away\n";
    EXPECT_NE(std::string::npos, run.out.find(said)) << run.out;
    // MB_OK answers IDOK whoever closes the box.
    const std::string answers = c.at == OVER_A_BOX ? "box answered 1\n" : "";
    EXPECT_NE(std::string::npos, run.out.find(answers + said + "box answered 1\nquit messages 1\n")) << run.out;
    // The box's process, a copy of the program, ends with its display
    // without running the program's exit handlers.
    if (c.at == OVER_A_BOX) {
        EXPECT_EQ(run.out.find("over the box\n"), run.out.rfind("over the box\n")) << run.out;
    }
    EXPECT_EQ(c.stderrAfter, run.err);
}

INSTANTIATE_TEST_SUITE_P(
    Lost, DisplayLoss,
    ::testing::Values(LossCase{"InTheFrames", IN_THE_FRAMES, "[Game will not be saved] Nothing will be saved.\n"},
                      LossCase{"OverABox", OVER_A_BOX,
                               "[Game will not be saved] Nothing will be saved.\n"
                               "[Game will not be saved] Nothing will be saved.\n"}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

// ---- A box of the game's own (no window owns it) as the display goes ----

// Run by the rows below in a process of their own, never by itself: a
// window shown on the display it is given, then a yes/no box no window owns,
// as the game's boxes are: shown at once (TARVIK_OWNERLESS_AT=over), or once
// the file TARVIK_OWNERLESS_GO names is there, the messages not pumped
// meanwhile (a minute at most). Then the messages are pumped until a
// WM_QUIT comes, and a second box is shown, each answer said on standard
// output.
TEST(XvfbOwnerlessBox, DISABLED_ShowsTheGamesBoxAsTheDisplayGoes)
{
    const char* go = std::getenv("TARVIK_OWNERLESS_GO");
    if (!go) GTEST_SKIP() << "run by the ownerless box rows only";
    win32::CatchStopSignals();
    HWND hwnd = MakeWindow("TarvikOwnerless");
    ASSERT_NE(nullptr, win32::GetSDLWindow(hwnd));
    ShowWindow(hwnd, SW_SHOW);
    std::printf("shown\n");
    std::fflush(stdout);
    if (std::string(std::getenv("TARVIK_OWNERLESS_AT") ? std::getenv("TARVIK_OWNERLESS_AT") : "") != "over") {
        for (int look = 0; look < 6000 && ::access(go, F_OK) != 0; ++look) SDL_Delay(10);
    }
    std::printf("box answered %d\n", MessageBoxA(nullptr, "Nothing will be saved.", "Game will not be saved",
                                                 MB_YESNO | MB_ICONEXCLAMATION));
    std::fflush(stdout);
    MSG m;
    int quits = 0;
    for (int frame = 0; frame < 6000 && quits == 0; ++frame) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) ++quits;
            DispatchMessageA(&m);
        }
        if (quits == 0) SDL_Delay(10);
    }
    std::printf("%s\n", win32::DisplayLoss().c_str());
    std::printf("box answered %d\n", MessageBoxA(nullptr, "Nothing will be saved.", "Game will not be saved",
                                                 MB_YESNO | MB_ICONEXCLAMATION));
    DestroyWindow(hwnd);
    std::printf("quit messages %d\n", quits);
    std::fflush(stdout);
    win32::ReleaseStopSignals();
}

enum OwnerlessLossAt {
    WHILE_THE_BOX_IS_SHOWN,  // the box up, in the box's own process
    BEFORE_THE_BOX,          // the program not yet told by its own connection
};

struct OwnerlessLossCase {
    const char* name;
    OwnerlessLossAt at;
};

void PrintTo(const OwnerlessLossCase& c, std::ostream* out) { *out << c.name; }

class OwnerlessBoxLoss : public OwnServerRow<OwnerlessLossCase> {};

// SDL shows a box no window owns in a forked copy of the program, and when
// that copy fails (its display gone) it starts a program of its own to
// show it, which finds no display either and says so on the program's
// standard error. The box goes with the display: its text is said on
// standard error once, nothing else is, it answers as closed (No), and so
// does every box after the loss; the program quits as over a box a stop
// signal ended. The same holds for a display gone before the box, which
// the program has not noticed yet.
TEST_P(OwnerlessBoxLoss, TheBoxsTextIsSaidAndNothingOfTheBoxsProgram)
{
    const OwnerlessLossCase& c = GetParam();
    xserver::XServer& server = m_Server;
    const std::string& self = m_Self;
    const std::string go = ::testing::TempDir() + "tarvik_ownerless_go_" + std::to_string(::getpid());
    std::remove(go.c_str());
    const std::string xwininfo = xserver::FindProgram("xwininfo");
    bool killed = false;
    const proc::Result run = proc::Run(
        {self, "--gtest_also_run_disabled_tests",
         "--gtest_filter=XvfbOwnerlessBox.DISABLED_ShowsTheGamesBoxAsTheDisplayGoes"},
        "", 120,
        {"TARVIK_OWNERLESS_GO=" + go, "DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "TARVIK_HEADLESS",
         "WAYLAND_DISPLAY", c.at == WHILE_THE_BOX_IS_SHOWN ? "TARVIK_OWNERLESS_AT=over" : "TARVIK_OWNERLESS_AT=before"},
        [&](pid_t game, const proc::Result& sofar) {
            if (killed || sofar.out.find("shown\n") == std::string::npos) return;
            if (c.at == WHILE_THE_BOX_IS_SHOWN) {
                // The box is up once its process (a fork of the program)
                // runs with the stop signals given back.
                bool shown = false;
                for (const pid_t child : proc::ChildrenOf(game)) {
                    char exe[4096];
                    const std::string link = "/proc/" + std::to_string(child) + "/exe";
                    const ssize_t length = ::readlink(link.c_str(), exe, sizeof(exe) - 1);
                    const long long stops = (1LL << (SIGINT - 1)) | (1LL << (SIGTERM - 1));
                    if (length > 0 && std::string(exe, static_cast<size_t>(length)) == self &&
                        CaughtSignals(child) >= 0 && (CaughtSignals(child) & stops) == 0)
                        shown = true;
                }
                if (!shown) return;
                // And once its window shows on the server, where the
                // program that lists windows is installed.
                if (!xwininfo.empty()) {
                    const proc::Result listed =
                        proc::Run({xwininfo, "-display", server.Display(), "-name", "Game will not be saved"}, "", 60);
                    if (listed.out.find("Map State: IsViewable") == std::string::npos) return;
                }
            }
            server.Kill();
            killed = true;
            std::ofstream(go) << "go\n";
        });
    std::remove(go.c_str());
    ASSERT_TRUE(killed) << "the window never showed\n" << run.out << run.err;
    EXPECT_FALSE(run.timedOut) << "the program hung without its display\n" << run.out << run.err;
    EXPECT_EQ(0, run.signal) << run.err;
    EXPECT_EQ(0, run.status) << run.out << run.err;
    const std::string said = "the display " + server.Display() + " (DISPLAY) through x11 (SDL_VIDEODRIVER) went away\n";
    EXPECT_NE(std::string::npos, run.out.find("box answered 7\n" + said + "box answered 7\nquit messages 1\n"))
        << run.out;
    EXPECT_EQ(
        "[Game will not be saved] Nothing will be saved.\n"
        "[Game will not be saved] Nothing will be saved.\n",
        run.err);
}

INSTANTIATE_TEST_SUITE_P(Lost, OwnerlessBoxLoss,
                         ::testing::Values(OwnerlessLossCase{"WhileTheBoxIsShown", WHILE_THE_BOX_IS_SHOWN},
                                           OwnerlessLossCase{"BeforeTheBox", BEFORE_THE_BOX}),
                         [](const ::testing::TestParamInfo<OwnerlessLossCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- The display lost before the first window -----------------------------

// Run by the row below in a process of its own, never by itself: the
// display opened and no window made yet. Once the row has killed the
// server, the clipboard is asked about (SDL asks the server who owns the
// selection), then the queue is pumped as a program's first frame pumps it.
TEST(XvfbDisplayLoss, DISABLED_AsksTheDisplayBeforeItsFirstWindow)
{
    if (!std::getenv("TARVIK_LOSS_HELPER")) GTEST_SKIP() << "run by the display-loss rows only";
    ASSERT_TRUE(win32::testing::HasDisplay());
    std::printf("opened\n");
    std::fflush(stdout);
    // The row's server leaves no socket once it has gone (a minute at most).
    const std::string socket = std::string("/tmp/.X11-unix/X") + (std::getenv("DISPLAY") + 1);
    for (int wait = 0; wait < 6000 && ::access(socket.c_str(), F_OK) == 0; ++wait) SDL_Delay(10);
    std::printf("clipboard %d\n", IsClipboardFormatAvailable(CF_TEXT));
    MSG m;
    int quits = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_QUIT) ++quits;
    std::printf("%s\nquit messages %d\n", win32::DisplayLoss().c_str(), quits);
    std::fflush(stdout);
}

// Runs this program's disabled row `test` in a process of its own on the
// server's display (two minutes at most), with `flag` set, and kills the
// server as soon as the row has said `ready` on standard output; `killed`
// says whether it came to that.
proc::Result RunKillingTheServer(xserver::XServer& server, const std::string& test, const std::string& flag,
                                 const std::string& ready, bool& killed)
{
    killed = false;
    return proc::Run({proc::ThisProgram(), "--gtest_also_run_disabled_tests", "--gtest_filter=" + test}, "", 120,
                     {flag, "DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "TARVIK_HEADLESS", "WAYLAND_DISPLAY"},
                     [&](pid_t, const proc::Result& sofar) {
                         if (killed || sofar.out.find(ready) == std::string::npos) return;
                         server.Kill();
                         killed = true;
                     });
}

// The X server killed after the program opened the display and before it
// made a window: Xlib's end of the process is turned off from the display's
// opening, not from the first window. The next request finds the display
// gone, the queue gives one WM_QUIT and the program ends as it ends by itself.
TEST(XvfbDisplayLossBeforeAWindow, TheQueueQuitsOnceAndTheProgramLivesOn)
{
    const std::string xvfb = xserver::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xserver::XServer server;
    ASSERT_TRUE(server.Start(xvfb));
    bool killed = false;
    const proc::Result run = RunKillingTheServer(server, "XvfbDisplayLoss.DISABLED_AsksTheDisplayBeforeItsFirstWindow",
                                                 "TARVIK_LOSS_HELPER=1", "opened\n", killed);
    ASSERT_TRUE(killed) << "the display never opened\n" << run.out << run.err;
    EXPECT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(0, run.signal) << run.err;
    EXPECT_EQ(0, run.status) << run.out << run.err;
    const std::string said = "the display " + server.Display() + " (DISPLAY) through x11 (SDL_VIDEODRIVER) went away\n";
    EXPECT_NE(std::string::npos, run.out.find("clipboard 0\n" + said + "quit messages 1\n")) << run.out;
    EXPECT_EQ("", run.err);
}

// ---- A fault inside a guarded call that is not the display's loss ---------

// A store to an address no program maps: the crash of a fault of the
// program's own.
void FaultOfItsOwn()
{
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

// Run by the rows below in a process of their own, never by itself: a
// window made on the display it is given, then a fault inside a call the
// window layer guards against the display's loss, on that call's thread or
// (TARVIK_FAULT_ON_ANOTHER_THREAD) on a thread the call waits for, once the
// row has killed the server. Says "went on" should the program go on.
TEST(XvfbGuardedFault, DISABLED_FaultsInsideAGuardedCall)
{
    if (!std::getenv("TARVIK_FAULT_HELPER")) GTEST_SKIP() << "run by the guarded fault rows only";
    HWND hwnd = MakeWindow("TarvikFault");
    ASSERT_NE(nullptr, win32::GetSDLWindow(hwnd));
    std::printf("made\n");
    std::fflush(stdout);
    const bool anotherThread = std::getenv("TARVIK_FAULT_ON_ANOTHER_THREAD") != nullptr;
    if (anotherThread) {
        // The row's server leaves no socket once it has gone (a minute at most).
        const std::string socket = std::string("/tmp/.X11-unix/X") + (std::getenv("DISPLAY") + 1);
        for (int wait = 0; wait < 6000 && ::access(socket.c_str(), F_OK) == 0; ++wait) SDL_Delay(10);
    }
    win32::WithDisplay([anotherThread] {
        if (anotherThread) {
            std::thread other(&FaultOfItsOwn);
            other.join();
        } else {
            FaultOfItsOwn();
        }
    });
    std::printf("went on: %s\n", win32::DisplayLoss().c_str());
    std::fflush(stdout);
}

struct FaultCase {
    const char* name;
    bool anotherThread;  // the fault on a thread the guarded call waits for, the server killed before
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class GuardedFault : public OwnServerRow<FaultCase> {};

// The guard takes a fault inside the call it guards for the display's loss
// only on the call's own thread, and only once the display's connection has
// ended: a driver reading a reply that never came. A fault with the
// display still there, or on another thread, is the program's
// own, and ends it as a crash does (in the checked build, with the
// sanitizer's report of it), never as a quit.
TEST_P(GuardedFault, EndsTheProgramAsACrash)
{
    const FaultCase& c = GetParam();
    xserver::XServer& server = m_Server;
    bool killed = false;
    const proc::Result run = proc::Run(
        {m_Self, "--gtest_also_run_disabled_tests",
         "--gtest_filter=XvfbGuardedFault.DISABLED_FaultsInsideAGuardedCall"},
        "", 120,
        {"TARVIK_FAULT_HELPER=1", "DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "TARVIK_HEADLESS",
         "WAYLAND_DISPLAY", c.anotherThread ? "TARVIK_FAULT_ON_ANOTHER_THREAD=1" : "TARVIK_FAULT_ON_ANOTHER_THREAD"},
        [&](pid_t, const proc::Result& sofar) {
            if (!c.anotherThread || killed || sofar.out.find("made\n") == std::string::npos) return;
            server.Kill();
            killed = true;
        });
    ASSERT_NE(std::string::npos, run.out.find("made\n")) << "the window was never made\n" << run.out << run.err;
    EXPECT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(std::string::npos, run.out.find("went on")) << run.out;
    EXPECT_TRUE(run.signal == SIGSEGV || run.err.find("AddressSanitizer: SEGV") != std::string::npos)
        << "status " << run.status << ", signal " << run.signal << "\n"
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(NotTheDisplaysLoss, GuardedFault,
                         ::testing::Values(FaultCase{"WithTheDisplayStillThere", false},
                                           FaultCase{"OnAnotherThreadWithTheDisplayGone", true}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- A window hidden as its display goes ----------------------------------

// SDL asks the server whether the window is mapped before it hides it.
// With the display gone no answer comes, Xlib leaves the answer's record as
// it found it, and SDL reads the window's state from it all the same: from
// what earlier calls left on the stack. Where that reads "mapped", SDL goes
// on to wait for the server to confirm the unmapping, which a connection
// that has ended keeps it doing for ever; where it reads "unmapped", SDL
// returns. The stack below the caller is filled with ones first, so that
// the state reads "mapped" in every run, and the hide waits where a guard
// is needed, not where luck spares it.
__attribute__((noinline)) void FillTheStackBelow()
{
    volatile unsigned char below[64 * 1024];
    for (size_t i = 0; i < sizeof(below); ++i) below[i] = 1;
}

// Run by the row below in a process of its own, never by itself: a window
// shown on the display it is given; once the row has killed the server (its
// socket gone, a minute at most), nothing asked of the server meanwhile, the
// window is hidden, the first call to find the display gone. Then the queue
// is pumped as a frame pumps it.
TEST(XvfbHiddenAsLost, DISABLED_HidesTheWindowAsItsDisplayGoes)
{
    if (!std::getenv("TARVIK_HIDDEN_AS_LOST")) GTEST_SKIP() << "run by the row of a window hidden as the display goes";
    HWND hwnd = MakeWindow("TarvikHiddenAsLost");
    ASSERT_NE(nullptr, win32::GetSDLWindow(hwnd));
    ShowWindow(hwnd, SW_SHOW);
    std::printf("shown\n");
    std::fflush(stdout);
    const std::string socket = std::string("/tmp/.X11-unix/X") + (std::getenv("DISPLAY") + 1);
    for (int wait = 0; wait < 6000 && ::access(socket.c_str(), F_OK) == 0; ++wait) ::usleep(10000);
    FillTheStackBelow();
    ShowWindow(hwnd, SW_HIDE);
    std::printf("returned\n");
    MSG m;
    int quits = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_QUIT) ++quits;
    std::printf("%s\nquit messages %d\n", win32::DisplayLoss().c_str(), quits);
    std::fflush(stdout);
    DestroyWindow(hwnd);
}

// SDL waits for the X server to confirm a hidden window's unmapping, and a
// dead connection would keep it waiting for ever: the hide runs guarded,
// and when it is the call that finds the display gone it is left there. The
// program goes on without the display, and the queue gives one WM_QUIT.
TEST(XvfbHiddenAsLost, TheHideReturnsAndTheQueueQuitsOnce)
{
    const std::string xvfb = xserver::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xserver::XServer server;
    ASSERT_TRUE(server.Start(xvfb));
    bool killed = false;
    const proc::Result run = RunKillingTheServer(server, "XvfbHiddenAsLost.DISABLED_HidesTheWindowAsItsDisplayGoes",
                                                 "TARVIK_HIDDEN_AS_LOST=1", "shown\n", killed);
    ASSERT_TRUE(killed) << "the window never showed\n" << run.out << run.err;
    EXPECT_FALSE(run.timedOut) << "the hide waited for the display that went\n" << run.out << run.err;
    EXPECT_EQ(0, run.signal) << run.err;
    EXPECT_EQ(0, run.status) << run.out << run.err;
    const std::string said = "the display " + server.Display() + " (DISPLAY) through x11 (SDL_VIDEODRIVER) went away\n";
    EXPECT_NE(std::string::npos, run.out.find("returned\n" + said + "quit messages 1\n")) << run.out;
    EXPECT_EQ("", run.err);
}

// ---- An X error about a window not the program's ---------------------------

// Run by the rows below in a process of their own, never by itself: a
// window shown on the display it is given and, with TARVIK_HELD_ERRORS=gone,
// destroyed by another program (xdotool windowclose); then the server is
// asked about a window that is not there and not the program's, as the GL
// library asks about the screen of a window another program destroyed, and
// the queue is pumped as a frame pumps it.
TEST(XvfbHeldErrors, DISABLED_AsksAboutAWindowNotItsOwn)
{
    const char* held = std::getenv("TARVIK_HELD_ERRORS");
    if (!held) GTEST_SKIP() << "run by the rows of an X error about another window only";
    HWND hwnd = MakeWindow("TarvikHeldErrors");
    SDL_Window* sdl = win32::GetSDLWindow(hwnd);
    ASSERT_NE(nullptr, sdl);
    ShowWindow(hwnd, SW_SHOW);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
    ASSERT_EQ(SDL_SYSWM_X11, info.subsystem);
    if (std::string(held) == "gone") {
        const proc::Result closed =
            proc::Run({xserver::FindProgram("xdotool"), "windowclose", std::to_string(info.info.x11.window)}, "", 60);
        ASSERT_EQ(0, closed.status) << closed.err;
    }
    // Client 0's resources are the server's own, a few of them.
    XWindowAttributes attributes;
    XGetWindowAttributes(info.info.x11.display, 0x1FFFFF, &attributes);
    std::printf("asked\n");
    std::fflush(stdout);
    MSG m;
    int quits = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_QUIT) ++quits;
    std::printf("%s\nquit messages %d\n", win32::DisplayLoss().c_str(), quits);
    std::fflush(stdout);
    DestroyWindow(hwnd);
}

struct HeldErrorsCase {
    const char* name;
    bool windowGone;  // destroyed by another program first
};

void PrintTo(const HeldErrorsCase& c, std::ostream* out) { *out << c.name; }

class HeldErrors : public OwnServerRow<HeldErrorsCase> {};

// The server's refusal of a request about a window not known as the
// program's is said at the next pump, once the program's windows were
// asked about: when one of them is gone, the refusal was a library's look
// at that window (the GL library looks for a destroyed window's screen so),
// and only the window's loss is told.
TEST_P(HeldErrors, AreSaidOnlyWhileTheWindowsStand)
{
    const HeldErrorsCase& c = GetParam();
    if (xserver::FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    const proc::Result run = proc::Run(
        {m_Self, "--gtest_also_run_disabled_tests", "--gtest_filter=XvfbHeldErrors.DISABLED_AsksAboutAWindowNotItsOwn"},
        "", 120,
        {c.windowGone ? "TARVIK_HELD_ERRORS=gone" : "TARVIK_HELD_ERRORS=there", "DISPLAY=" + m_Server.Display(),
         "SDL_VIDEODRIVER=x11", "TARVIK_HEADLESS", "WAYLAND_DISPLAY"});
    EXPECT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(0, run.signal) << run.err;
    EXPECT_EQ(0, run.status) << run.out << run.err;
    const std::string loss = c.windowGone
                                 ? "the window on the display " + m_Server.Display() +
                                       " (DISPLAY) through x11 (SDL_VIDEODRIVER) was destroyed by another program"
                                 : "";
    EXPECT_NE(std::string::npos,
              run.out.find("asked\n" + loss + "\nquit messages " + (c.windowGone ? "1" : "0") + "\n"))
        << run.out;
    EXPECT_EQ(c.windowGone ? "" : "win32: the X server refused a request (error 3, request 3.0, resource 0x1fffff)\n",
              run.err);
}

INSTANTIATE_TEST_SUITE_P(AboutAnotherWindow, HeldErrors,
                         ::testing::Values(HeldErrorsCase{"WithTheWindowGone", true},
                                           HeldErrorsCase{"WithTheWindowThere", false}),
                         [](const ::testing::TestParamInfo<HeldErrorsCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
