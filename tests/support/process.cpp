#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/folder_name.h"

extern char** environ;

namespace proc {

namespace {
bool Names(const std::string& entry, const std::string& name)
{
    return entry == name || entry.compare(0, name.size() + 1, name + "=") == 0;
}

// The environment of the child, built before the fork: between fork and
// exec only async-signal-safe calls are made.
//
// A child is a program a test runs, often this test program again with a
// filter of its own. GoogleTest's variables are the run's, not the child's:
// given GTEST_REPEAT it would repeat its test, given the shard of the run it
// would run no test or another share, given GTEST_OUTPUT it would write the
// run's report. None is passed on unless the test adds it. And the scratch
// folders of a test program started so lie in the folder of the test that
// started it, not beside those of a run of the same program.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& added)
{
    std::vector<std::string> own = added;
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    bool rootGiven = false;
    for (const std::string& a : added) rootGiven = rootGiven || Names(a, "TARVIK_TEST_SCRATCH_ROOT");
    if (!error && !rootGiven) own.insert(own.begin(), "TARVIK_TEST_SCRATCH_ROOT=" + scratch::ChildRoot(here).string());
    std::vector<std::string> all;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = name.compare(0, 6, "GTEST_") == 0;
        for (const std::string& a : own) replaced = replaced || Names(a, name);
        if (!replaced) all.push_back(entry);
    }
    for (const std::string& a : own)
        if (a.find('=') != std::string::npos) all.push_back(a);
    return all;
}

// The state letter and the parent of the process, from its stat line;
// false when it is gone.
bool StateOf(pid_t pid, char& state, long& parent)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return false;
    // The name may hold spaces and parentheses: the fields start after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(stat.substr(close + 1));
    return static_cast<bool>(fields >> state >> parent);
}
}  // namespace

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* processes = ::opendir("/proc");
    if (!processes) return children;
    while (const dirent* entry = ::readdir(processes)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        char state = 0;
        long ppid = 0;
        if (pid > 0 && StateOf(pid, state, ppid) && ppid == parent && state != 'Z') children.push_back(pid);
    }
    ::closedir(processes);
    return children;
}

bool Ended(pid_t pid)
{
    char state = 0;
    long parent = 0;
    return !StateOf(pid, state, parent) || state == 'Z' || state == 'X';
}

bool EndsWithin(pid_t pid, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    while (!Ended(pid)) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ThisProgram()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

Result Run(const std::vector<std::string>& argv, const std::string& folder, double seconds,
           const std::vector<std::string>& environment, const WhileRunning& whileRunning)
{
    return Run(argv, folder,
               bounded::Limits{seconds > 0 ? seconds : bounded::NO_LIMIT_SECONDS, bounded::NO_LIMIT_MEGABYTES},
               environment, whileRunning);
}

Result Run(const std::vector<std::string>& argv, const std::string& folder, const bounded::Limits& limits,
           const std::vector<std::string>& environment, const WhileRunning& whileRunning)
{
    Result result;
    if (argv.empty()) return result;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    const std::vector<std::string> envText = ChildEnvironment(environment);
    std::vector<char*> env;
    for (const std::string& e : envText) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // It dies with the test program, should that be killed first (at
        // CTest's limit), as no limit of the test's would end it then.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        // A group of its own, so that a kill at a limit reaches whatever it
        // started too.
        ::setpgid(0, 0);
        // A test run in the background by a script ignores SIGINT, and an
        // ignored signal stays ignored across exec.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    ::setpgid(pid, pid);
    bounded::Watch watch(pid, limits);
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    // A killed program's group closes the pipes, which ends the loop.
    while (open > 0 && watch.Check()) {
        if (whileRunning) whileRunning(pid, result);
        const int ready = ::poll(fds, 2, 5);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (struct pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    result.bounds = watch.Wait();
    result.timedOut = result.bounds.overTime;
    result.status = result.bounds.finished ? result.bounds.status : -1;
    result.signal = result.bounds.signal;
    return result;
}

}  // namespace proc
