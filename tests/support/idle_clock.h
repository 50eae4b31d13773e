#pragma once
// A clock for the waits of tests that runs as an idle machine's would: it
// counts the time since it started less the time the thread it watches stood
// ready to run while the processors ran other programs. On a busy machine
// (a build beside the tests, more tests than processors) what a test waits
// for is kept from running much as the test itself is, so a wait given a
// minute of this clock gets the margin the machine's load takes from it,
// while a wait for something that never comes still ends.
//
// The kernel adds a wait to the thread's figure only once the thread has a
// processor again, so a thread kept waiting right now shows none of that
// wait: the clock counts it from what it sees, a thread ready to run that has
// not been given a processor since the clock last looked. What it cannot
// leave out, and counts as the thread's own: the time a virtual machine's
// host took the processor while the thread had it, and time the thread
// spent blocked (a disk a build keeps busy, memory the kernel reclaims for
// it). A starved thread has the processor for a small part of its time, so
// the first is a share of that part.
#include <sys/types.h>

#include <chrono>

namespace idle {

// How long the main thread of the process `pid` (0: the calling thread) has
// stood ready to run without a processor, as far as the kernel has added it
// up, in seconds; 0 where the kernel keeps no such figure.
double SecondsWaitingToRun(pid_t pid = 0);

class Clock {
public:
    // Watches the calling thread, or the process `pid`.
    explicit Clock(pid_t pid = 0);
    // The time since the clock started, less the time the thread waited
    // to run meanwhile. It never goes back, and reads 0 at the start.
    double Seconds();
    // True while less than `seconds` of this clock have passed.
    bool Within(double seconds) { return Seconds() < seconds; }

private:
    pid_t m_Pid;
    std::chrono::steady_clock::time_point m_Start;
    double m_WaitedAtStart;
    double m_Waited = 0.0;
    double m_Seconds = 0.0;
    // What the clock saw last, and when the thread last ran, slept or had
    // a wait added up: since then, a thread ready to run has been waiting.
    unsigned long long m_Running = 0, m_Waiting = 0, m_Turns = 0;
    std::chrono::steady_clock::time_point m_Active;
};

}  // namespace idle
