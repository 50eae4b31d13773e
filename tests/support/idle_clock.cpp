#include "support/idle_clock.h"

#include <cstdio>

namespace idle {

double SecondsWaitingToRun(pid_t pid)
{
    char path[64];
    if (pid == 0) std::snprintf(path, sizeof(path), "/proc/thread-self/schedstat");
    else std::snprintf(path, sizeof(path), "/proc/%d/schedstat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0.0;
    // Nanoseconds on a processor, then nanoseconds ready to run without one.
    unsigned long long running = 0, waiting = 0;
    const int read = std::fscanf(f, "%llu %llu", &running, &waiting);
    std::fclose(f);
    return read == 2 ? static_cast<double>(waiting) / 1e9 : 0.0;
}

Clock::Clock(pid_t pid)
    : m_Pid(pid), m_Start(std::chrono::steady_clock::now()), m_WaitedAtStart(SecondsWaitingToRun(pid))
{
}

double Clock::Seconds()
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    // The figure only grows while the process lives; one that has ended (a
    // zombie reads 0) or gone keeps what was last read.
    const double waited = SecondsWaitingToRun(m_Pid) - m_WaitedAtStart;
    if (waited > m_Waited) m_Waited = waited;
    if (elapsed - m_Waited > m_Seconds) m_Seconds = elapsed - m_Waited;
    return m_Seconds;
}

}  // namespace idle
