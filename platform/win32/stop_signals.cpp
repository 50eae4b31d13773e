#include "win32/stop_signals.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>

#include "win32/internal.h"

namespace win32 {
namespace detail {

namespace {

const int STOP_SIGNALS[] = {SIGINT, SIGTERM};
const size_t STOP_SIGNAL_COUNT = sizeof(STOP_SIGNALS) / sizeof(STOP_SIGNALS[0]);
const long long NANOSECONDS_TOGETHER = STOP_SIGNALS_TOGETHER_MS * 1000000LL;

// The heartbeat: how often it looks at the clock, and the longest step
// between two looks that it takes for time the process ran. A longer one is
// a process held back (stopped, or starved on a busy machine): it counts as
// one beat, the process having been seen running at its end only.
const long long HEARTBEAT_NANOSECONDS = 20 * 1000000LL;
const long long LONGEST_RUNNING_STEP = 100 * 1000000LL;

// Written by the handler, on whichever thread the signal reached: the first
// stop signal caught, 0 before one, and when it came on the awake clock
// (AwakeNanoseconds), plus one, 0 until the handler that caught it has read
// the clock. Lock-free atomics are safe to touch there.
std::atomic<int> s_Caught{0};
std::atomic<long long> s_CaughtAt{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler needs a lock-free time");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free switch");

// The awake clock: the time the heartbeat has seen the process running, in
// nanoseconds, written by the heartbeat alone. While no heartbeat beats (it
// could not start) the handler reads the monotonic clock instead.
std::atomic<long long> s_Awake{0};
std::atomic<bool> s_Beating{false};
std::atomic<bool> s_StopBeating{false};

// The rest belongs to the thread that pumps the messages.
bool s_Catching = false;
bool s_QuitPosted = false;
bool s_Installed[STOP_SIGNAL_COUNT] = {};
struct sigaction s_Before[STOP_SIGNAL_COUNT];
pthread_t s_Heartbeat;
// When the heartbeat was started, its first step's beginning (set before
// the thread is made, which hands it over).
long long s_BeatFrom = 0;
// A test's stand-in for a machine that runs the new thread late.
void (*s_BeatStartHook)() = nullptr;

long long MonotonicNanoseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long AwakeNanoseconds() { return s_Beating.load() ? s_Awake.load() : MonotonicNanoseconds(); }

// Adds to the awake clock each step between two looks at the monotonic one
// while that step is one of a running process. The signals stay blocked on
// this thread, so the handler always runs on one of the game's.
void* Beat(void*)
{
    if (s_BeatStartHook) s_BeatStartHook();
    long long last = s_BeatFrom;
    while (!s_StopBeating.load()) {
        struct timespec beat = {0, HEARTBEAT_NANOSECONDS};
        nanosleep(&beat, nullptr);
        const long long now = MonotonicNanoseconds();
        const long long step = now - last;
        last = now;
        s_Awake.store(s_Awake.load() + (step <= LONGEST_RUNNING_STEP ? step : HEARTBEAT_NANOSECONDS));
    }
    return nullptr;
}

void StartHeartbeat()
{
    if (s_Beating.load()) return;
    s_StopBeating = false;
    // The clock starts now, not when the new thread first runs: a busy
    // machine may run it only much later, and a signal caught meanwhile
    // would be measured from a start after its own time.
    s_BeatFrom = MonotonicNanoseconds();
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const bool started = pthread_create(&s_Heartbeat, nullptr, &Beat, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    s_Beating = started;
}

void StopHeartbeat()
{
    if (!s_Beating.load()) return;
    s_StopBeating = true;
    pthread_join(s_Heartbeat, nullptr);
    s_Beating = false;
}

// Only async-signal-safe work here: the flag and the clocks, and for a
// signal after the window the default action restored and the signal raised
// again, so the process ends by it (the signal stays blocked until the
// handler returns, then kills). The window is measured on the awake clock:
// the process cannot see when a signal was sent, only when its handler runs,
// and a machine that holds the process back between the two handlers (a
// stop, a busy machine's wait) would make a pair sent together look a second
// apart; the time the process was seen running between them cannot.
void OnStopSignal(int signal)
{
    const int savedErrno = errno;
    const long long now = AwakeNanoseconds();
    int none = 0;
    if (s_Caught.compare_exchange_strong(none, signal)) {
        s_CaughtAt.store(now + 1);
        // A box on the screen holds the thread that would quit: it goes.
        EndShownBox();
        errno = savedErrno;
        return;
    }
    // A first still without its time is being caught on another thread at
    // this very moment: the two came together.
    const long long first = s_CaughtAt.load();
    if (first == 0 || now - (first - 1) < NANOSECONDS_TOGETHER) {
        errno = savedErrno;
        return;
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

long long AwakeMilliseconds() { return AwakeNanoseconds() / 1000000LL; }

bool StopSignalCaught() { return s_Caught.load() != 0; }

void RestoreStopSignalsInChild()
{
    for (size_t i = 0; i < STOP_SIGNAL_COUNT; ++i)
        if (s_Installed[i]) sigaction(STOP_SIGNALS[i], &s_Before[i], nullptr);
}

void PostCaughtStopSignal()
{
    if (!s_Catching || s_QuitPosted || s_Caught.load() == 0) return;
    // A queue full to its bound refuses the post; the next pump tries again.
    s_QuitPosted = PostRaw(nullptr, WM_QUIT, 0, 0);
}

void SetHeartbeatStartHook(void (*hook)()) { s_BeatStartHook = hook; }

}  // namespace detail

void CatchStopSignals()
{
    using namespace detail;
    if (s_Catching) return;
    s_CaughtAt = 0;
    s_Caught = 0;
    s_QuitPosted = false;
    // What each signal does now: one the process was started ignoring (or a
    // handler already kept from a release) gets no catcher.
    bool catches[STOP_SIGNAL_COUNT] = {};
    bool anyCatcher = false;
    for (size_t i = 0; i < STOP_SIGNAL_COUNT; ++i) {
        // Still there from a release after a caught signal: what it found
        // before is kept.
        if (s_Installed[i]) continue;
        if (sigaction(STOP_SIGNALS[i], nullptr, &s_Before[i]) != 0) continue;
        if (!(s_Before[i].sa_flags & SA_SIGINFO) && s_Before[i].sa_handler == SIG_IGN) continue;
        catches[i] = true;
        anyCatcher = true;
    }
    // Beating before the first signal can come, so its time is on the
    // clock every later one is measured on; without a catcher to measure
    // for (both signals ignored) nothing beats.
    if (anyCatcher) StartHeartbeat();
    struct sigaction catcher = {};
    catcher.sa_handler = &OnStopSignal;
    // One handler at a time on a thread: a SIGINT and a SIGTERM that come
    // together are a first and one after it, never two firsts.
    sigemptyset(&catcher.sa_mask);
    for (const int signal : STOP_SIGNALS) sigaddset(&catcher.sa_mask, signal);
    catcher.sa_flags = SA_RESTART;
    for (size_t i = 0; i < STOP_SIGNAL_COUNT; ++i)
        if (catches[i]) s_Installed[i] = sigaction(STOP_SIGNALS[i], &catcher, nullptr) == 0;
    s_Catching = true;
}

void ReleaseStopSignals()
{
    using namespace detail;
    if (!s_Catching) return;
    s_Catching = false;
    // The game is quitting on a caught signal: the rest of its pair may
    // still be on the way, and must find the catcher (and its heartbeat)
    // while the game shuts down and saves.
    if (s_Caught.load() != 0) return;
    for (size_t i = 0; i < STOP_SIGNAL_COUNT; ++i) {
        if (s_Installed[i]) sigaction(STOP_SIGNALS[i], &s_Before[i], nullptr);
        s_Installed[i] = false;
    }
    StopHeartbeat();
}

}  // namespace win32
