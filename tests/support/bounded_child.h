#pragma once
// Work run in a child process that is stopped once it takes longer or holds
// more memory than its test allows. A test of a budget asserts on what the
// bound does within stated time and memory: with the bound undone it fails
// within seconds, on its own assertion, instead of taking the machine's
// memory or waiting for CTest's timeout.
#include <sys/types.h>

#include <chrono>
#include <climits>
#include <functional>
#include <string>

#include "support/idle_clock.h"

namespace bounded {

// A child's time is counted by an idle::Clock on it: the time it ran or
// waited for what it asked (a file, a pipe, a sleep), but not the time it
// stood ready to run while other programs had the processors. A busy machine
// thus stretches a run without bringing it nearer its limit, and a child that
// hangs, spinning or blocked, still meets its limit.
struct Limits {
    double seconds;  // the child's own time, as above
    long megabytes;  // resident memory, MiB
};
// For a limit a run does not have.
constexpr double NO_LIMIT_SECONDS = 1e9;
constexpr long NO_LIMIT_MEGABYTES = LONG_MAX;

struct Outcome {
    bool finished = false;    // exited by itself within the limits
    bool overTime = false;    // killed past its time
    bool overMemory = false;  // killed past its memory
    int status = -1;          // exit status when it exited, else -1
    int signal = 0;           // the signal that ended it, else 0
    double seconds = 0.0;     // elapsed
    double ownSeconds = 0.0;  // the child's own time, as its limit counts it
    long peakMegabytes = 0;   // peak resident memory
    std::string report;       // what the work returned (Run only)
};

// "finished in 0.41 s, peak 96 MiB (limits 10 s, 512 MiB)", "killed past 512 MiB after ...".
std::string Describe(const Outcome& outcome, const Limits& limits);

// Watches a child started elsewhere (the programs proc::Run starts, which
// read the child's pipes meanwhile). A child that leads a process group of
// its own is killed with its group.
class Watch {
public:
    Watch(pid_t pid, const Limits& limits);
    // Kills the child once it runs past a limit; call it between reads, at
    // least every few milliseconds. False once the child was killed.
    bool Check();
    // Waits for the child and measures it.
    Outcome Wait();

private:
    pid_t m_Pid;
    Limits m_Limits;
    std::chrono::steady_clock::time_point m_Start;
    idle::Clock m_Clock;
    bool m_OverTime = false;
    bool m_OverMemory = false;
};

// Runs the work in a forked child; the text it returns comes back as the
// report. The child shares nothing with the test afterwards: what it learns
// (its counts, its log lines) it puts in the report for the test to assert on.
// It dies with the test program, should that be killed first.
Outcome Run(const std::function<std::string()>& work, const Limits& limits);

}  // namespace bounded
