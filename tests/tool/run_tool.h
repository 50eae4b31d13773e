#pragma once
// Runs a program in a folder and collects its exit status and output.
#include <string>
#include <vector>

#include "support/process.h"

namespace tooltest {

using RunResult = proc::Result;

// As proc::Run: `seconds` 0 is no limit.
RunResult Run(const std::vector<std::string>& argv, const std::string& folder, double seconds = 0);
RunResult Run(const std::vector<std::string>& argv, const std::string& folder, const bounded::Limits& limits);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
std::vector<std::string> SplitLines(const std::string& text);

// The built tool and a fresh, empty folder of this test's own, named after
// `name` (a long name shortened, support/folder_name.h).
std::string ToolPath();
std::string FreshFolder(const std::string& name);

}  // namespace tooltest
