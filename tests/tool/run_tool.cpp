/*
 * Helpers for tests that start programs: Run hands over to proc::Run, and the rest prepares
 * folders and files for a run or reads back what it left.
 */
#include "run_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/folder_name.h"

namespace tooltest {

RunResult Run(const std::vector<std::string>& argv, const std::string& folder, double seconds)
{
    return proc::Run(argv, folder, seconds);
}

RunResult Run(const std::vector<std::string>& argv, const std::string& folder, const bounded::Limits& limits)
{
    return proc::Run(argv, folder, limits);
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) lines.push_back(line);
    return lines;
}

std::string ToolPath() { return std::string(TARVIK_BINARY_DIR) + "/tools/tarvik/tarvik"; }

std::string FreshFolder(const std::string& name)
{
    // With a null buffer getcwd allocates the result, hence the free below.
    char* cwd = ::getcwd(nullptr, 0);
    const std::string folder = std::string(cwd) + "/" + scratch::FolderName(name);
    std::free(cwd);
    // Removed first, so that nothing from an earlier run remains.
    Run({"/bin/rm", "-rf", folder}, "");
    Run({"/bin/mkdir", "-p", folder}, "");
    return folder;
}

}  // namespace tooltest
