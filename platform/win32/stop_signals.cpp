#include "win32/stop_signals.h"

#include <errno.h>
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

// Written by the handler, on whichever thread the signal reached: the first
// stop signal caught, 0 before one, and when it came (CLOCK_MONOTONIC, in
// nanoseconds), 0 until the handler that caught it has read the clock.
// Lock-free atomics are safe to touch there.
std::atomic<int> s_Caught{0};
std::atomic<long long> s_CaughtAt{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler needs a lock-free time");

// The rest belongs to the thread that pumps the messages.
bool s_Catching = false;
bool s_QuitPosted = false;
bool s_Installed[STOP_SIGNAL_COUNT] = {};
struct sigaction s_Before[STOP_SIGNAL_COUNT];

long long MonotonicNanoseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Only async-signal-safe work here: the flag and the clock, and for a
// signal after the window the default action restored and the signal raised
// again, so the process ends by it (the signal stays blocked until the
// handler returns, then kills).
void OnStopSignal(int signal)
{
    const int savedErrno = errno;
    const long long now = MonotonicNanoseconds();
    int none = 0;
    if (s_Caught.compare_exchange_strong(none, signal)) {
        s_CaughtAt.store(now);
        errno = savedErrno;
        return;
    }
    // A first still without its time is being caught on another thread at
    // this very moment: the two came together.
    const long long first = s_CaughtAt.load();
    if (first == 0 || now - first < NANOSECONDS_TOGETHER) {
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

void PostCaughtStopSignal()
{
    if (!s_Catching || s_QuitPosted || s_Caught.load() == 0) return;
    // A queue full to its bound refuses the post; the next pump tries again.
    s_QuitPosted = PostRaw(nullptr, WM_QUIT, 0, 0);
}

}  // namespace detail

void CatchStopSignals()
{
    using namespace detail;
    if (s_Catching) return;
    s_CaughtAt = 0;
    s_Caught = 0;
    s_QuitPosted = false;
    struct sigaction catcher = {};
    catcher.sa_handler = &OnStopSignal;
    // One handler at a time on a thread: a SIGINT and a SIGTERM that come
    // together are a first and one after it, never two firsts.
    sigemptyset(&catcher.sa_mask);
    for (const int signal : STOP_SIGNALS) sigaddset(&catcher.sa_mask, signal);
    catcher.sa_flags = SA_RESTART;
    for (size_t i = 0; i < STOP_SIGNAL_COUNT; ++i) {
        // Still there from a release after a caught signal: what it found
        // before is kept.
        if (s_Installed[i]) continue;
        if (sigaction(STOP_SIGNALS[i], nullptr, &s_Before[i]) != 0) continue;
        if (!(s_Before[i].sa_flags & SA_SIGINFO) && s_Before[i].sa_handler == SIG_IGN) continue;
        s_Installed[i] = sigaction(STOP_SIGNALS[i], &catcher, nullptr) == 0;
    }
    s_Catching = true;
}

void ReleaseStopSignals()
{
    using namespace detail;
    if (!s_Catching) return;
    s_Catching = false;
    // The game is quitting on a caught signal: the rest of its pair may
    // still be on the way, and must find the catcher while the game shuts
    // down and saves.
    if (s_Caught.load() != 0) return;
    for (size_t i = 0; i < STOP_SIGNAL_COUNT; ++i) {
        if (s_Installed[i]) sigaction(STOP_SIGNALS[i], &s_Before[i], nullptr);
        s_Installed[i] = false;
    }
}

}  // namespace win32
