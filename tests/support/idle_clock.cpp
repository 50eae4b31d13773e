#include "support/idle_clock.h"

#include <cstdio>
#include <cstring>

namespace idle {

namespace {

struct Figures {
    bool read = false;
    unsigned long long running = 0;  // ns on a processor
    unsigned long long waiting = 0;  // ns ready to run without one, added up
    unsigned long long turns = 0;    // times it was given a processor
    bool ready = false;              // ready to run, or running, and not the caller
};

Figures Read(pid_t pid)
{
    Figures figures;
    char path[64];
    if (pid == 0) std::snprintf(path, sizeof(path), "/proc/thread-self/schedstat");
    else std::snprintf(path, sizeof(path), "/proc/%d/schedstat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return figures;
    // The processor time moves on at the kernel's ticks, the count of turns
    // whenever the thread is given a processor.
    figures.read = std::fscanf(f, "%llu %llu %llu", &figures.running, &figures.waiting, &figures.turns) == 3;
    std::fclose(f);
    // The calling thread runs as it reads: it waits for no processor now.
    if (pid == 0) return figures;
    // The state follows the name, which may hold spaces and parentheses.
    std::snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
    f = std::fopen(path, "r");
    if (!f) return figures;
    char stat[1024];
    const size_t n = std::fread(stat, 1, sizeof(stat) - 1, f);
    std::fclose(f);
    stat[n] = '\0';
    const char* close = std::strrchr(stat, ')');
    figures.ready = close && close[1] == ' ' && close[2] == 'R';
    return figures;
}

}  // namespace

double SecondsWaitingToRun(pid_t pid)
{
    const Figures figures = Read(pid);
    return figures.read ? static_cast<double>(figures.waiting) / 1e9 : 0.0;
}

Clock::Clock(pid_t pid) : m_Pid(pid), m_Start(std::chrono::steady_clock::now()), m_Active(m_Start)
{
    const Figures figures = Read(pid);
    m_Running = figures.running;
    m_Waiting = figures.waiting;
    m_Turns = figures.turns;
    m_WaitedAtStart = figures.read ? static_cast<double>(figures.waiting) / 1e9 : 0.0;
}

double Clock::Seconds()
{
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - m_Start).count();
    const Figures figures = Read(m_Pid);
    // The figures only grow while the process lives; one that has ended (a
    // zombie reads 0) or gone keeps what was last read, and waits no more.
    double waitingNow = 0.0;
    if (figures.read && figures.ready && figures.running == m_Running && figures.waiting == m_Waiting &&
        figures.turns == m_Turns) {
        waitingNow = std::chrono::duration<double>(now - m_Active).count();
    } else {
        m_Active = now;
    }
    if (figures.read) {
        m_Running = figures.running;
        m_Waiting = figures.waiting;
        m_Turns = figures.turns;
    }
    const double waited = static_cast<double>(figures.waiting) / 1e9 - m_WaitedAtStart;
    if (figures.read && waited > m_Waited) m_Waited = waited;
    const double own = elapsed - m_Waited - waitingNow;
    if (own > m_Seconds) m_Seconds = own;
    return m_Seconds;
}

}  // namespace idle
