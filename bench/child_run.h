// Runs a program as a child in a folder, its standard output thrown away, and
// waits for it: the tool's benchmarks time and measure whole runs this way.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// What a child may get beside its folder and arguments.
struct ChildOptions {
    // Where its standard output and error go; empty throws away the output
    // and leaves the error to the terminal.
    std::string outputPath;
    // Its address space in bytes (RLIMIT_AS) when not 0.
    rlim_t addressLimit = 0;
    // Its processor time in seconds (RLIMIT_CPU) when not 0: past it the
    // child is killed, so a run that would not end is measured as stopped.
    rlim_t cpuLimit = 0;
    // "NAME=value" entries set in its environment (replacing what it
    // inherits) and "NAME" entries taken out of it.
    std::vector<std::string> environment;
};

// The child's exit status, or -1 when it did not exit on its own (the signal
// that ended it goes to `signal` when given). `usage`, when given, receives
// what the child alone used (its peak memory among others).
inline int RunWith(const std::string& folder, const std::vector<std::string>& argv, const ChildOptions& options,
                   rusage* usage = nullptr, int* signal = nullptr)
{
    std::fflush(stdout);  // or the child writes our buffered lines again
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        if (options.outputPath.empty()) {
            if (!std::freopen("/dev/null", "w", stdout)) ::_exit(127);
        } else {
            const int fd = ::open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(127);
            ::close(fd);
        }
        for (const std::string& entry : options.environment) {
            const size_t equals = entry.find('=');
            const int set = equals == std::string::npos
                                ? ::unsetenv(entry.c_str())
                                : ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
            if (set != 0) ::_exit(127);
        }
        if (options.addressLimit != 0) {
            const rlimit limit{options.addressLimit, options.addressLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        }
        if (options.cpuLimit != 0) {
            const rlimit limit{options.cpuLimit, options.cpuLimit};
            if (::setrlimit(RLIMIT_CPU, &limit) != 0) ::_exit(127);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage own{};
    if (pid < 0 || ::wait4(pid, &status, 0, usage ? usage : &own) != pid) return -1;
    if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunIn(const std::string& folder, const std::vector<std::string>& argv, rusage* usage = nullptr)
{
    return RunWith(folder, argv, ChildOptions{}, usage);
}

}  // namespace bench
