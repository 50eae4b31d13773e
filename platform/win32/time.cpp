/*
 * Derives the counter, the tick count and sleeping from two replaceable function pointers, so a
 * test's clock drives both time queries at once.
 */
#include "win32/time.h"

#include <cerrno>
#include <ctime>

namespace {
LONGLONG MonotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Counts in units of 100 ns: 1.5 s gives 15000000.
    return static_cast<LONGLONG>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

void RealSleep(DWORD milliseconds)
{
    timespec wait;
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // A signal cuts nanosleep short and leaves the remaining time in wait, so the loop sleeps only
    // the rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

win32::CounterHook g_Counter = MonotonicTicks;
win32::SleepHook g_Sleep = RealSleep;
}  // namespace

namespace win32 {
CounterHook SetCounterHook(CounterHook hook)
{
    CounterHook old = g_Counter;
    // Null falls back to the real clock, so callers need no check.
    g_Counter = hook ? hook : MonotonicTicks;
    return old;
}

SleepHook SetSleepHook(SleepHook hook)
{
    SleepHook old = g_Sleep;
    g_Sleep = hook ? hook : RealSleep;
    return old;
}
}  // namespace win32

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter) return FALSE;
    counter->QuadPart = g_Counter();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) return FALSE;
    frequency->QuadPart = 10000000;
    return TRUE;
}

// 10000 ticks make a millisecond; the cast wraps after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(g_Counter() / 10000); }

void Sleep(DWORD milliseconds) { g_Sleep(milliseconds); }
