#pragma once
// Runs a program in a folder and collects its exit status and output.
#include <climits>
#include <string>
#include <vector>

#include "support/bounded_child.h"

namespace tooltest {

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
    bounded::Outcome bounds;  // its time and peak memory; whether it was stopped
};

// Without limits the program runs to its end.
RunResult Run(const std::vector<std::string>& argv, const std::string& folder,
              const bounded::Limits& limits = bounded::Limits{1e9, LONG_MAX});

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
std::vector<std::string> SplitLines(const std::string& text);

// The built tool and a fresh, empty folder of this test's own.
std::string ToolPath();
std::string FreshFolder(const std::string& name);

}  // namespace tooltest
