#pragma once
// Clocks and sleeping of the Windows layer. The performance counter runs at
// 10 MHz, so its low 32 bits wrap about every seven minutes as the engine's
// timers expect.
#include "win32/types.h"

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

namespace win32 {
// Tests replace the clock and the sleep so they run without waiting. Each
// setter returns the hook it replaced; null restores the real one.
typedef LONGLONG (*CounterHook)();
typedef void (*SleepHook)(DWORD milliseconds);
CounterHook SetCounterHook(CounterHook hook);
SleepHook SetSleepHook(SleepHook hook);
}  // namespace win32
