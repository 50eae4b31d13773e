/*
 * Run forks a child that sends its report through a pipe, while the parent reads it and calls
 * Watch::Check between reads. Check kills the child at the first limit it passes and remembers
 * which one; Wait reaps the child and turns that memory, the exit status and the resource usage
 * into an Outcome. Wait goes on checking, so the limits hold even after the pipe is closed.
 */
#include "support/bounded_child.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

namespace bounded {

namespace {

// The child's resident memory, MiB; 0 when it cannot be read.
long ResidentMegabytes(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/statm", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    // The kernel counts in pages: with 4 KiB pages, 25600 of them are 25600 * 4 / 1024 = 100 MiB.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

}  // namespace

std::string Describe(const Outcome& outcome, const Limits& limits)
{
    std::ostringstream s;
    s.precision(3);
    // The limits are tested first because a child killed for passing one also has a signal set.
    if (outcome.overTime) s << "killed past " << limits.seconds << " s";
    else if (outcome.overMemory) s << "killed past " << limits.megabytes << " MiB";
    else if (outcome.finished) s << "finished (status " << outcome.status << ")";
    else if (outcome.signal) s << "ended by signal " << outcome.signal;
    else s << "died (status " << outcome.status << ")";
    s << " after " << outcome.seconds << " s (" << outcome.ownSeconds << " s of its own), peak " << outcome.peakMegabytes
      << " MiB (limits " << limits.seconds
      << " s, " << limits.megabytes << " MiB)";
    return s.str();
}

Watch::Watch(pid_t pid, const Limits& limits)
    : m_Pid(pid), m_Limits(limits), m_Start(std::chrono::steady_clock::now()), m_Clock(pid)
{
}

bool Watch::Check()
{
    if (m_OverTime || m_OverMemory) return false;
    m_OverTime = m_Clock.Seconds() > m_Limits.seconds;
    // Memory is read only while the time is within its limit, so at most one of the two flags is
    // ever set. An unreadable size counts as 0 and kills nothing.
    m_OverMemory = !m_OverTime && m_Limits.megabytes != NO_LIMIT_MEGABYTES &&
                   ResidentMegabytes(m_Pid) > m_Limits.megabytes;
    // The group is killed first, then the process alone, which covers a child that leads no group.
    if (!m_OverTime && !m_OverMemory) return true;
    ::kill(-m_Pid, SIGKILL);
    ::kill(m_Pid, SIGKILL);
    return false;
}

Outcome Watch::Wait()
{
    Outcome outcome;
    int status = 0;
    rusage usage{};
    // Polled, so a child that never ends is still killed at its time.
    for (;;) {
        const pid_t done = ::wait4(m_Pid, &status, WNOHANG, &usage);
        if (done == m_Pid) break;
        // No child left to wait for: the default outcome, with finished false, is the answer.
        if (done < 0 && errno != EINTR) return outcome;
        Check();
        ::usleep(5000);
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    outcome.ownSeconds = m_Clock.Seconds();
    // Linux gives ru_maxrss in KiB.
    outcome.peakMegabytes = usage.ru_maxrss / 1024;
    outcome.overTime = m_OverTime;
    outcome.overMemory = m_OverMemory;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.finished = WIFEXITED(status) && !m_OverTime && !m_OverMemory;
    return outcome;
}

Outcome Run(const std::function<std::string()>& work, const Limits& limits)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return Outcome();
    // Output still buffered at the fork would be copied into the child and could be written twice.
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return Outcome();
    }
    if (pid == 0) {
        // It dies with the test program (killed at CTest's limit, say).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect sends no signal, so the child compares
        // parents itself.
        if (::getppid() != parent) ::_exit(3);
        ::close(pipeFds[0]);
        const std::string report = work();
        // A pipe may take only part of the report at a time, and an interrupted write is tried
        // again.
        for (size_t at = 0; at < report.size();) {
            const ssize_t n = ::write(pipeFds[1], report.data() + at, report.size() - at);
            if (n <= 0 && errno != EINTR) ::_exit(3);
            if (n > 0) at += static_cast<size_t>(n);
        }
        // Straight out: the test program's exit handlers belong to the parent.
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    Watch watch(pid, limits);
    std::string report;
    pollfd fd{pipeFds[0], POLLIN, 0};
    // The pipe is drained before the child is waited for: a report larger than the pipe holds
    // would block the child's write until its limit.
    for (;;) {
        // The 5 ms timeout lets Check run while the child is silent.
        const int ready = ::poll(&fd, 1, 5);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
            if (n > 0) report.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR) break;
        }
        if (!watch.Check()) break;
    }
    ::close(pipeFds[0]);
    Outcome outcome = watch.Wait();
    outcome.report = report;
    return outcome;
}

}  // namespace bounded
