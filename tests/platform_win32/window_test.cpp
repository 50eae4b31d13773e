#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL_scancode.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "recorder.h"
#include "support/idle_clock.h"

namespace {

struct FrameCase {
    const char* name;
    DWORD style;
    DWORD exStyle;
    RECT insets;  // left, top, right, bottom
};

class FrameModel : public Win32Test, public ::testing::WithParamInterface<FrameCase> {};

// Outer and client rectangles, AdjustWindowRectEx and ClientToScreen must all
// agree, whatever the style.
TEST_P(FrameModel, RectanglesAgree)
{
    const FrameCase& c = GetParam();
    HWND hwnd = CreateWindowExA(c.exStyle, "TestClass", c.name, c.style, 10, 20, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    RECT outer, client;
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(10, outer.left);
    EXPECT_EQ(20, outer.top);
    EXPECT_EQ(310, outer.right);
    EXPECT_EQ(220, outer.bottom);
    EXPECT_EQ(0, client.left);
    EXPECT_EQ(300 - c.insets.left - c.insets.right, client.right);
    EXPECT_EQ(200 - c.insets.top - c.insets.bottom, client.bottom);

    RECT adjusted = {0, 0, client.right, client.bottom};
    ASSERT_TRUE(AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle));
    EXPECT_EQ(300, adjusted.right - adjusted.left);
    EXPECT_EQ(200, adjusted.bottom - adjusted.top);

    POINT p = {0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &p));
    EXPECT_EQ(10 + c.insets.left, p.x);
    EXPECT_EQ(20 + c.insets.top, p.y);
    ASSERT_TRUE(ScreenToClient(hwnd, &p));
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(0, p.y);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, FrameModel,
    ::testing::Values(FrameCase{"popup", WS_POPUP, 0, {0, 0, 0, 0}},
                      FrameCase{"bordered", WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
                      // The game's window: border 1 + dialog frame 3 a side, caption 19.
                      FrameCase{"game", 0x82CA0000u, 0, {4, 23, 4, 4}},
                      FrameCase{"overlapped", WS_OVERLAPPEDWINDOW, 0, {5, 24, 5, 5}},
                      FrameCase{"clientedge", WS_POPUP | WS_CAPTION, WS_EX_CLIENTEDGE, {6, 25, 6, 6}}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(Win32Test, GameWindowFromMetricsHasTheGameSizeAsClientArea)
{
    // What the window handler computes: game size plus two borders, two
    // dialog frames and the caption.
    const int w = 800 + 2 * GetSystemMetrics(SM_CXBORDER) + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    const int h = 600 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER) +
                  2 * GetSystemMetrics(SM_CYDLGFRAME);
    HWND hwnd = CreateWindowExA(0, "TestClass", "Game", 0x82CA0000u, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(800, client.right);
    EXPECT_EQ(600, client.bottom);
}

TEST_F(Win32Test, CreationSendsItsMessagesAndPassesTheParameter)
{
    int marker = 7;
    HWND hwnd = CreateWindowExA(0, "testclass", "T", WS_POPUP, 5, 6, 40, 30, nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_EQ((std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}), Messages());
    EXPECT_EQ(&marker, LastCreateParam());
    EXPECT_EQ(MAKELPARAM(40, 30), Recorded()[2].lParam);
    EXPECT_EQ(MAKELPARAM(5, 6), Recorded()[3].lParam);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(nullptr, GetActiveWindow());
    EXPECT_EQ(0u, win32::testing::QueuedMessageCount());
}

TEST_F(Win32Test, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TESTCLASS";
    EXPECT_EQ(0, RegisterClassExA(&wc));
    EXPECT_EQ(1410u, GetLastError());
    EXPECT_EQ(nullptr, CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1407u, GetLastError());
    char text[128];
    EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), 0, text, sizeof(text), nullptr), 0u);
    EXPECT_STREQ("Cannot find window class.\r\n", text);
    HWND hwnd = Create();
    EXPECT_EQ(hwnd, FindWindowA("testCLASS", nullptr));
    EXPECT_EQ(hwnd, FindWindowA("TestClass", "Test"));
    EXPECT_EQ(nullptr, FindWindowA("TestClass", "Other"));
    EXPECT_EQ(nullptr, FindWindowA("DoubleClickClass", nullptr));
}

struct ShowCase {
    const char* name;
    std::vector<int> commands;
    std::vector<UINT> messages;  // activation, size and show messages only
    std::vector<WPARAM> activateWParams;
    bool visible;
    bool iconic;
    bool active;
};

class ShowSequence : public Win32Test, public ::testing::WithParamInterface<ShowCase> {};

// Activation and size are sent from inside ShowWindow, as Windows does.
TEST_P(ShowSequence, SendsActivationAndSizeFromInsideShowWindow)
{
    const ShowCase& c = GetParam();
    HWND hwnd = Create();
    Recorded().clear();
    for (int cmd : c.commands) ShowWindow(hwnd, cmd);
    EXPECT_EQ(c.messages, Messages({WM_SHOWWINDOW, WM_ACTIVATE, WM_SIZE}));
    std::vector<WPARAM> activations;
    for (const Rec& r : Recorded())
        if (r.msg == WM_ACTIVATE) activations.push_back(r.wParam);
    EXPECT_EQ(c.activateWParams, activations);
    EXPECT_EQ(c.visible, IsWindowVisible(hwnd) != FALSE);
    EXPECT_EQ(c.iconic, IsIconic(hwnd) != FALSE);
    EXPECT_EQ(c.active, GetActiveWindow() == hwnd);
    EXPECT_EQ(0u, win32::testing::QueuedMessageCount());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ShowSequence,
    ::testing::Values(
        ShowCase{"Show", {SW_SHOW}, {WM_SHOWWINDOW, WM_ACTIVATE}, {WA_ACTIVE}, true, false, true},
        ShowCase{"ShowTwice", {SW_SHOW, SW_SHOW}, {WM_SHOWWINDOW, WM_ACTIVATE}, {WA_ACTIVE}, true, false, true},
        ShowCase{"ShowThenHide",
                 {SW_SHOW, SW_HIDE},
                 {WM_SHOWWINDOW, WM_ACTIVATE, WM_SHOWWINDOW, WM_ACTIVATE},
                 {WA_ACTIVE, WA_INACTIVE},
                 false,
                 false,
                 false},
        ShowCase{"Minimize",
                 {SW_SHOW, SW_MINIMIZE},
                 {WM_SHOWWINDOW, WM_ACTIVATE, WM_SIZE, WM_ACTIVATE},
                 {WA_ACTIVE, MAKEWPARAM(WA_INACTIVE, 1)},
                 true,
                 true,
                 false},
        // Activated while minimised: the high word says so.
        ShowCase{"ShowMinimized",
                 {SW_SHOWMINIMIZED},
                 {WM_SHOWWINDOW, WM_SIZE, WM_ACTIVATE},
                 {MAKEWPARAM(WA_ACTIVE, 1)},
                 true,
                 true,
                 true},
        ShowCase{"MinimizeRestore",
                 {SW_SHOW, SW_MINIMIZE, SW_RESTORE},
                 {WM_SHOWWINDOW, WM_ACTIVATE, WM_SIZE, WM_ACTIVATE, WM_SIZE, WM_ACTIVATE},
                 {WA_ACTIVE, MAKEWPARAM(WA_INACTIVE, 1), WA_ACTIVE},
                 true,
                 false,
                 true},
        ShowCase{"ShowNoActivate", {SW_SHOWNA}, {WM_SHOWWINDOW}, {}, true, false, false}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST_F(Win32Test, RestoreSendsTheClientSize)
{
    HWND hwnd = Create();
    ShowWindow(hwnd, SW_MINIMIZE);
    Recorded().clear();
    ShowWindow(hwnd, SW_RESTORE);
    bool found = false;
    for (const Rec& r : Recorded())
        if (r.msg == WM_SIZE) {
            found = true;
            EXPECT_EQ(static_cast<WPARAM>(SIZE_RESTORED), r.wParam);
            EXPECT_EQ(MAKELPARAM(800, 600), r.lParam);
        }
    EXPECT_TRUE(found);
}

TEST_F(Win32Test, ActivationMovesFromOneWindowToTheOther)
{
    HWND a = Create();
    HWND b = Create();
    ShowWindow(a, SW_SHOW);
    Recorded().clear();
    ShowWindow(b, SW_SHOW);
    std::vector<std::pair<HWND, WPARAM>> seen;
    for (const Rec& r : Recorded())
        if (r.msg == WM_ACTIVATE) seen.push_back({r.hwnd, r.wParam});
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(a, seen[0].first);
    EXPECT_EQ(static_cast<WPARAM>(WA_INACTIVE), seen[0].second);
    EXPECT_EQ(b, seen[1].first);
    EXPECT_EQ(static_cast<WPARAM>(WA_ACTIVE), seen[1].second);
    EXPECT_EQ(b, GetFocus());
}

TEST_F(Win32Test, SetWindowPosSendsSizeAndMoveAndShows)
{
    HWND hwnd = Create(WS_POPUP);
    Recorded().clear();
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 30, 40, 640, 480, SWP_NOZORDER | SWP_SHOWWINDOW));
    EXPECT_EQ((std::vector<UINT>{WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE}),
              Messages({WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE}));
    EXPECT_EQ(MAKELPARAM(640, 480), Recorded()[0].lParam);
    Recorded().clear();
    // Nothing changes: nothing is sent.
    SetWindowPos(hwnd, nullptr, 30, 40, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(Messages({WM_SIZE, WM_MOVE}).empty());
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(nullptr, GetActiveWindow());
}

TEST_F(Win32Test, StyleChangesMoveTheClientArea)
{
    HWND hwnd = Create(0x82CA0000u);
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    EXPECT_EQ(0x82CA0000u, static_cast<DWORD>(style));
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(808, client.right);
    EXPECT_EQ(627, client.bottom);
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_NE(0, GetWindowLongA(hwnd, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE));
}

TEST_F(Win32Test, PostedMessagesWaitAndFiltersSelectThem)
{
    HWND a = Create();
    HWND b = Create();
    Recorded().clear();
    ASSERT_TRUE(PostMessageA(a, WM_USER + 1, 11, 12));
    ASSERT_TRUE(PostMessageA(b, WM_USER + 2, 21, 22));
    ASSERT_TRUE(PostMessageA(nullptr, WM_APP, 0, 0));
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x4321), WM_USER, 0, 0));
    EXPECT_TRUE(Recorded().empty());  // posting never calls the procedure

    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_USER + 2), m.message);
    EXPECT_EQ(3u, win32::testing::QueuedMessageCount());
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
    EXPECT_EQ(static_cast<UINT>(WM_APP), m.message);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(a, m.hwnd);
    EXPECT_EQ(11u, m.wParam);
    DispatchMessageA(&m);
    ASSERT_EQ(1u, Recorded().size());
    EXPECT_EQ(static_cast<UINT>(WM_USER + 1), Recorded()[0].msg);
    EXPECT_EQ(12, Recorded()[0].lParam);

    PostQuitMessage(3);
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));  // b's message comes first
    EXPECT_EQ(static_cast<UINT>(WM_USER + 2), m.message);
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), m.message);
    EXPECT_EQ(3u, m.wParam);
}

TEST_F(Win32Test, DestroyingDropsTheWindowsPostedMessages)
{
    HWND a = Create();
    PostMessageA(a, WM_USER, 0, 0);
    Recorded().clear();
    ASSERT_TRUE(DestroyWindow(a));
    EXPECT_EQ((std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}), Messages());
    EXPECT_EQ(0u, win32::testing::QueuedMessageCount());
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(0, SendMessageA(a, WM_USER, 0, 0));
}

LRESULT KeepOpenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Recorded().push_back(Rec{hwnd, msg, wParam, lParam});
    if (msg == WM_CLOSE) return 0;  // the game asks first and closes later
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(Win32Test, CloseRequestIsSentAndTheProcedureDecides)
{
    HWND hwnd = Create();
    ShowWindow(hwnd, SW_SHOW);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeepOpenProc));
    Recorded().clear();
    win32::testing::FeedClose(hwnd);
    EXPECT_EQ((std::vector<UINT>{WM_CLOSE}), Messages());
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(Drain().empty());

    // The default procedure destroys the window.
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc));
    Recorded().clear();
    win32::testing::FeedClose(hwnd);
    EXPECT_EQ(WM_CLOSE, Messages().front());
    EXPECT_FALSE(IsWindow(hwnd));
}

// What a row does once the signals are caught, in order.
enum StopStep {
    RAISE_TERM,
    RAISE_INT,
    PAST_THE_WINDOW,  // waits longer than STOP_SIGNALS_TOGETHER_MS, wall time and running
    HELD_BACK_TERM,   // a SIGTERM sent while the process is held (SIGSTOP) for longer than the window,
                      // taken once the heartbeat has counted the hold
    PUMP,             // reads the queue, as a frame does
    RELEASE,          // ReleaseStopSignals, as the game does when its frames end
};

struct StopCase {
    const char* name;
    std::vector<StopStep> steps;
    bool ignoredBefore;  // SIGINT ignored before CatchStopSignals
    int killedBy;        // the signal that ends the process at once; 0: it goes on
    int quits;           // WM_QUIT messages the queue gives out, at its PUMP steps and then
};

// The quit messages among what the queue gives out until it is empty, or
// among 16 messages at most: a queue that gives out a WM_QUIT on every read
// ends the count at 16, a failure at once rather than a loop without end.
int PumpQuits()
{
    int quits = 0;
    MSG m;
    for (int read = 0; read < 16 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++read)
        quits += m.message == WM_QUIT ? 1 : 0;
    return quits;
}

// Past the window as the catcher counts it, in the time it saw the process
// running; on a busy machine that may lag the wall clock, so the wait goes
// on until both are past (a minute of an idle::Clock at most).
void WaitPastTheWindow()
{
    const long long awakeAtStart = win32::testing::StopSignalsAwakeMilliseconds();
    idle::Clock clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(win32::STOP_SIGNALS_TOGETHER_MS + 100));
    while (win32::testing::StopSignalsAwakeMilliseconds() - awakeAtStart <= win32::STOP_SIGNALS_TOGETHER_MS + 50 &&
           clock.Within(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// What a busy machine can do between two signals sent together: the process
// is held back (here stopped, by a helper process), the second one comes
// 0.25 s later, and the process runs again only 1.2 s after that, its
// handler for the second then running well over a second after the first's.
// As the process runs again, its handler and the heartbeat race: a handler
// that runs before the heartbeat has looked at the clock sees no time gone,
// whatever the heartbeat makes of the stretch. So the second is held
// (blocked on this thread, the heartbeat's blocks it too) until the
// heartbeat has taken a beat after the hold, which counts the stretch: the
// handler then always measures it as the heartbeat counted it. Returns once
// the handler has run and the helper has gone.
void SigTermWhileHeldBack()
{
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, &before);
    const pid_t self = ::getpid();
    const pid_t helper = ::fork();
    if (helper == 0) {
        ::kill(self, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ::kill(self, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        ::kill(self, SIGCONT);
        ::_exit(0);
    }
    // Without a helper the row cannot run: an exit code no row expects.
    if (helper < 0) std::_Exit(99);
    ::waitpid(helper, nullptr, 0);
    // Running again. The heartbeat may have been stopped between its look at
    // the clock and its adding of the step, so the first step it adds now
    // may end before the stretch; the one after it was looked at once the
    // process ran again, and takes in the whole stretch.
    idle::Clock clock;
    for (int beat = 0; beat < 2; ++beat) {
        const long long awake = win32::testing::StopSignalsAwakeMilliseconds();
        while (win32::testing::StopSignalsAwakeMilliseconds() == awake && clock.Within(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

class StopSignals : public Win32Test, public ::testing::WithParamInterface<StopCase> {};

// SIGINT and SIGTERM while they are caught: the first becomes one WM_QUIT in
// the thread's queue, however often the queue is read; those that come
// together with it change nothing, even once the signals are released after
// it; one that comes after the window, or one once they are released with
// none caught, ends the process at once by that signal; a SIGINT the process
// ignored stays ignored. Each runs in a process of its own, which starts
// with SIGINT at its default action whatever the test program inherited (a
// job a script started in the background ignores it).
TEST_P(StopSignals, TheFirstIsAQuitMessageOneAfterTheWindowEndsTheProcess)
{
    const StopCase& c = GetParam();
    const auto run = [&c] {
        ::signal(SIGINT, c.ignoredBefore ? SIG_IGN : SIG_DFL);
        win32::CatchStopSignals();
        int quits = 0;
        for (const StopStep step : c.steps) {
            switch (step) {
            case RAISE_TERM:
                ::raise(SIGTERM);
                break;
            case RAISE_INT:
                ::raise(SIGINT);
                break;
            case PAST_THE_WINDOW:
                WaitPastTheWindow();
                break;
            case HELD_BACK_TERM:
                SigTermWhileHeldBack();
                break;
            case PUMP:
                quits += PumpQuits();
                break;
            case RELEASE:
                win32::ReleaseStopSignals();
                break;
            }
        }
        for (int pass = 0; pass < 3; ++pass) quits += PumpQuits();
        std::_Exit(quits);
    };
    if (c.killedBy)
        EXPECT_EXIT(run(), ::testing::KilledBySignal(c.killedBy), "");
    else
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(c.quits), "");
}

// Raised back to back, two signals are together on any machine, and so are
// two sent together to a process held back between them; the rows that wait
// past the window take a second each.
INSTANTIATE_TEST_SUITE_P(
    Caught, StopSignals,
    ::testing::Values(
        StopCase{"SigTerm", {RAISE_TERM}, false, 0, 1}, StopCase{"SigInt", {RAISE_INT}, false, 0, 1},
        StopCase{"TwoOfAnotherKindTogether", {RAISE_INT, RAISE_TERM}, false, 0, 1},
        StopCase{"TwoOfTheSameKindTogether", {RAISE_TERM, RAISE_TERM}, false, 0, 1},
        StopCase{"SecondOfAnotherKindLater", {RAISE_INT, PAST_THE_WINDOW, RAISE_TERM}, false, SIGTERM, 0},
        StopCase{"SecondOfTheSameKindLater", {RAISE_TERM, PUMP, PAST_THE_WINDOW, RAISE_TERM}, false, SIGTERM, 0},
        StopCase{"SecondHeldBackPastTheWindow", {RAISE_TERM, HELD_BACK_TERM}, false, 0, 1},
        StopCase{"SecondHeldBackOnceReleased", {RAISE_INT, PUMP, RELEASE, HELD_BACK_TERM}, false, 0, 1},
        StopCase{"AfterTheRelease", {RELEASE, RAISE_INT}, false, SIGINT, 0},
        StopCase{"SecondTogetherOnceReleased", {RAISE_TERM, PUMP, RELEASE, RAISE_TERM}, false, 0, 1},
        StopCase{"SecondLaterOnceReleased", {RAISE_TERM, PUMP, RELEASE, PAST_THE_WINDOW, RAISE_INT}, false, SIGINT, 0},
        StopCase{"IgnoredBefore", {RAISE_INT}, true, 0, 0},
        StopCase{"IgnoredBeforeThenSigTerm", {RAISE_INT, RAISE_TERM}, true, 0, 1}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The threads of this process, as the system lists them.
int ThreadCount()
{
    int threads = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.') ++threads;
        ::closedir(tasks);
    }
    return threads;
}

// The threads of this process once those that ended have left the
// system's list, looked at until it holds no more than `expected`, a minute
// at most: the kernel lets a joining thread go on before it takes the
// ended one off the list, and on a busy machine the ended thread may still
// be listed when the join has returned.
int ThreadCountDownTo(int expected)
{
    idle::Clock clock;
    int threads = ThreadCount();
    while (threads > expected && clock.Within(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        threads = ThreadCount();
    }
    return threads;
}

struct HeartbeatCase {
    const char* name;
    bool intIgnored, termIgnored;  // before CatchStopSignals
    int threads;                   // the threads CatchStopSignals starts
};

// The heartbeat measures the window for the catcher, and is a thread of its
// own: it runs only beside a catcher, so a process started ignoring both
// signals (a background job started with SIGTERM ignored too) has none, and
// it ends with the release when no signal was caught. Each case runs in a
// process of its own; its exit code is the threads CatchStopSignals
// started, or 90 more when one the release should have ended is still
// there a minute after it.
TEST_F(Win32Test, TheStopSignalsHeartbeatRunsOnlyBesideACatcher)
{
    const HeartbeatCase cases[] = {
        {"BothIgnored", true, true, 0}, {"SigIntIgnored", true, false, 1}, {"NoneIgnored", false, false, 1}};
    for (const HeartbeatCase& c : cases) {
        EXPECT_EXIT(
            {
                ::signal(SIGINT, c.intIgnored ? SIG_IGN : SIG_DFL);
                ::signal(SIGTERM, c.termIgnored ? SIG_IGN : SIG_DFL);
                const int before = ThreadCount();
                win32::CatchStopSignals();
                const int started = ThreadCount() - before;
                win32::ReleaseStopSignals();
                std::_Exit(started + (ThreadCountDownTo(before) != before ? 90 : 0));
            },
            ::testing::ExitedWithCode(c.threads), "")
            << c.name;
    }
}

// How long the heartbeat's first run is held back in the row below.
const long long HELD_MS = 40;

void HoldTheHeartbeat() { std::this_thread::sleep_for(std::chrono::milliseconds(HELD_MS)); }

// The awake clock runs from CatchStopSignals, not from when the heartbeat's
// thread first runs: a machine that runs the new thread late must not hide
// the time the process ran in between, or a signal caught then would be
// measured from a start after its own time. The thread is held back
// HELD_MS; once it has beaten, the clock holds at least that time and its
// first beat's. A try is judged only when the process itself ran on time
// (the whole stretch under twice the hold, so no step of it counts as a
// process held back), else tried again, for a minute at most (a machine
// too busy for that the whole minute ends it with exit code 2).
TEST_F(Win32Test, TheStopSignalsClockStartsAsTheyAreCaught)
{
    EXPECT_EXIT(
        {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            win32::testing::SetHeartbeatStartHook(&HoldTheHeartbeat);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            int code = 2;
            while (code == 2 && std::chrono::steady_clock::now() < limit) {
                const auto start = std::chrono::steady_clock::now();
                win32::CatchStopSignals();
                const long long before = win32::testing::StopSignalsAwakeMilliseconds();
                const auto read = std::chrono::steady_clock::now();
                long long awake = before;
                while (awake == before && std::chrono::steady_clock::now() < limit) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    awake = win32::testing::StopSignalsAwakeMilliseconds();
                }
                const auto beaten = std::chrono::steady_clock::now();
                win32::ReleaseStopSignals();
                const bool onTime = read - start < std::chrono::milliseconds(HELD_MS / 2) &&
                                    beaten - start <= std::chrono::milliseconds(2 * HELD_MS);
                if (onTime) code = awake - before >= HELD_MS + 20 ? 0 : 1;
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Win32Test, WindowManagerEventsBecomeSentMessages)
{
    HWND hwnd = Create();
    ShowWindow(hwnd, SW_SHOW);
    Recorded().clear();
    win32::testing::FeedFocus(hwnd, false);
    win32::testing::FeedFocus(hwnd, false);  // no change, nothing sent
    win32::testing::FeedFocus(hwnd, true);
    win32::testing::FeedMinimized(hwnd);
    win32::testing::FeedRestored(hwnd);
    win32::testing::FeedResized(hwnd, 1024, 768);
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const Rec& r : Recorded())
        if (r.msg == WM_ACTIVATE || r.msg == WM_SIZE) seen.push_back({r.msg, r.wParam});
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATE, WA_ACTIVE},    {WM_SIZE, SIZE_MINIMIZED},
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1)}, {WM_SIZE, SIZE_RESTORED}, {WM_SIZE, SIZE_RESTORED}};
    EXPECT_EQ(expected, seen);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(1024, client.right);
    EXPECT_EQ(768, client.bottom);
    EXPECT_EQ(MAKELPARAM(1024, 768), Recorded().back().lParam);
}

// With the input queue full, a focus change cannot wait behind it: it is
// made at once, never lost; keys past the bound are the ones lost.
TEST_F(Win32Test, AFocusChangeAtTheQueuesBoundIsMadeAtOnce)
{
    HWND hwnd = Create();
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_EQ(hwnd, GetActiveWindow());
    for (int i = 0; i < 5000; ++i) {
        win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_G, false, "g");
        win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_G);
    }
    win32::testing::FeedFocus(hwnd, false);
    EXPECT_EQ(nullptr, GetActiveWindow()) << "the focus loss at the bound was not made";
    win32::testing::FeedMinimized(hwnd);
    win32::testing::FeedRestored(hwnd);
    win32::testing::FeedFocus(hwnd, true);
    EXPECT_EQ(hwnd, GetActiveWindow()) << "the focus given back at the bound was not made";
    Drain();
    EXPECT_EQ(hwnd, GetActiveWindow());
    EXPECT_FALSE(IsIconic(hwnd));
}

TEST_F(Win32Test, AltF4AsksTheWindowToClose)
{
    HWND hwnd = Create();
    ShowWindow(hwnd, SW_SHOW);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeepOpenProc));
    win32::testing::FeedKeyDown(hwnd, 226);  // left Alt
    win32::testing::FeedKeyDown(hwnd, 61);   // F4
    Recorded().clear();
    for (const MSG& m : Drain()) DispatchMessageA(&m);
    EXPECT_EQ((std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}), Messages());
}

}  // namespace
