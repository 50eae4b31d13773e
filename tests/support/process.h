#pragma once
// Runs a program as a user starts it: in a folder of the test's choosing,
// with variables added to the environment, its output collected, and a
// limit on how long it may run, so a program that hangs fails its test in
// seconds instead of holding the whole run until CTest's limit. It starts
// with SIGINT and SIGTERM at their default action and no signal blocked, as
// from a terminal, whatever the test program's own runner set.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/bounded_child.h"

namespace proc {

struct Result {
    int status = -1;        // exit status, or -1 when it did not exit normally
    int signal = 0;         // the signal that ended it, else 0
    bool timedOut = false;  // still running at the time limit, and killed then
    std::string out;
    std::string err;
    bounded::Outcome bounds;  // its time and peak memory, and which limit stopped it
};

// Called every few milliseconds while the program runs, with its process
// id (it leads a process group of its own) and its output so far: a test
// signals it from here once it shows it is ready.
typedef std::function<void(pid_t pid, const Result& sofar)> WhileRunning;

// argv[0] is the program's path. `folder` empty: the test's own working
// folder. `environment` holds "NAME=value" entries that are set (or
// replace the inherited value) in the program's environment, and "NAME"
// entries that take the inherited variable away. `seconds` 0:
// no limit. A program killed at its limit takes its child processes along;
// one whose test program is killed first dies then.
Result Run(const std::vector<std::string>& argv, const std::string& folder, double seconds = 0,
           const std::vector<std::string>& environment = {}, const WhileRunning& whileRunning = nullptr);
// With a memory limit too: the program is killed past either.
Result Run(const std::vector<std::string>& argv, const std::string& folder, const bounded::Limits& limits,
           const std::vector<std::string>& environment = {}, const WhileRunning& whileRunning = nullptr);

// The processes whose parent is `parent` and that still run.
std::vector<pid_t> ChildrenOf(pid_t parent);
// Gone or a zombie: the process runs no more (one whose parent is gone may
// stay a zombie for as long as nobody reaps it).
bool Ended(pid_t pid);
// Waits until the process runs no more, looking every 10 ms: false when it
// still runs after `seconds` of a plain clock. The rows wait so for a process
// told to end, which takes milliseconds, and give it a minute: thousands of
// times over, more than any load stretches it.
bool EndsWithin(pid_t pid, double seconds);
// The path of the running program, for a row that runs it again as a child
// of its own (empty when it cannot be read).
std::string ThisProgram();

}  // namespace proc
