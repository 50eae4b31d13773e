// Runs a program as a child in a folder, its standard output thrown away, and
// waits for it: the tool's benchmarks time and measure whole runs this way.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The child's exit status, or -1 when it did not exit on its own. `usage`,
// when given, receives what the child used (its peak memory among others).
inline int RunIn(const std::string& folder, const std::vector<std::string>& argv, rusage* usage = nullptr)
{
    std::fflush(stdout);  // or the child writes our buffered lines again
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        if (!std::freopen("/dev/null", "w", stdout)) ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage own{};
    if (::wait4(pid, &status, 0, usage ? usage : &own) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
