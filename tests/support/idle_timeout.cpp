// Runs a command with a limit on the tests' idle clock, as `timeout` does
// with the wall clock: the time the command stood ready to run while the
// processors ran other programs is not counted, so a loop of runs beside a
// build gives each the margin the machine's load takes from it, while a run
// that hangs still ends. Past the limit it sends SIGTERM, and SIGKILL ten
// seconds (of the wall clock: an ending takes milliseconds) later.
//   idle_timeout SECONDS COMMAND [ARGUMENT ...]
// Exits with the command's status, 128 + the signal that ended it, 124 when
// SIGTERM at the limit ended it, or 125 when it could not be started.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/idle_clock.h"

namespace {

// The status of the ended child; false while it runs.
bool Ended(pid_t pid, int* status)
{
    for (;;) {
        const pid_t got = waitpid(pid, status, WNOHANG);
        if (got == pid) return true;
        if (got == 0) return false;
        if (errno != EINTR) {
            *status = 0;
            return true;
        }
    }
}

int StatusOf(int status, bool limited)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (limited && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) return 124;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 125;
}

}  // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const double limit = argc >= 3 ? std::strtod(argv[1], &end) : 0.0;
    if (argc < 3 || !end || *end || !(limit > 0.0)) {
        std::fprintf(stderr, "usage: idle_timeout SECONDS COMMAND [ARGUMENT ...]\n");
        return 125;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("idle_timeout: fork");
        return 125;
    }
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        std::perror("idle_timeout: cannot run the command");
        _exit(125);
    }
    idle::Clock clock(pid);
    int status = 0;
    const auto step = std::chrono::milliseconds(50);
    while (!Ended(pid, &status)) {
        if (clock.Within(limit)) {
            std::this_thread::sleep_for(step);
            continue;
        }
        kill(pid, SIGTERM);
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Ended(pid, &status)) {
            if (std::chrono::steady_clock::now() >= killAt) kill(pid, SIGKILL);
            std::this_thread::sleep_for(step);
        }
        return StatusOf(status, true);
    }
    return StatusOf(status, false);
}
