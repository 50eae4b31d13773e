/*
 * Learns which globals the real tool process holds by having it write their names to a file, and
 * compares them with another set of names. ToolProcessGlobals gives either the names or a filled
 * `failure`, so a caller must look at `failure` before it trusts the set. CompareGlobals then
 * reports differences in both directions.
 */
#include "tool_globals.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "support/process.h"

namespace reference {

std::set<std::string> ToolProcessGlobals(const std::string& scriptText, const std::string& folder,
                                         std::string& failure)
{
    namespace fs = std::filesystem;
    std::set<std::string> names;
    std::error_code error;
    // Clears away a globals.txt left by an earlier run, which could otherwise be read as this
    // run's result.
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    if (error) {
        failure = "cannot make the folder " + folder + ": " + error.message();
        return names;
    }
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the tool starts.
    std::ofstream(folder + "/globals_script.lua", std::ios::binary) << scriptText;
    // Locals only: the chunk adds no global of its own.
    const std::string chunk =
        "local file = assert(io.open('globals.txt', 'w')) "
        "for name in pairs(_G) do if type(name) == 'string' then file:write(name, '\\n') end end "
        "file:close()";
    const std::string tool = std::string(TARVIK_BINARY_DIR) + "/tools/tarvik/tarvik";
    // The process runs in `folder`, which is why the script and globals.txt can be named without a
    // path.
    const proc::Result run = proc::Run({tool, "globals_script.lua", chunk}, folder, 300.0);
    std::ifstream in(folder + "/globals.txt", std::ios::binary);
    if (run.status != 0 || !in) {
        failure = "the tool (" + tool + ") did not write its globals: exit status " + std::to_string(run.status) +
                  ", signal " + std::to_string(run.signal) + (run.timedOut ? ", timed out" : "") + "\n" + run.out +
                  run.err;
        return names;
    }
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) names.insert(line);
    return names;
}

// With process {a, b} and shared {b, c}, one line reports a and one reports c; equal sets give no
// lines.
std::vector<std::string> CompareGlobals(const std::set<std::string>& process, const std::set<std::string>& shared)
{
    std::vector<std::string> failures;
    for (const std::string& name : process) {
        if (!shared.count(name)) {
            failures.push_back("the tool's state holds the global " + name +
                               ", which tarvik::CreateToolState does not make: the page's checks never see it");
        }
    }
    for (const std::string& name : shared) {
        if (!process.count(name)) {
            failures.push_back("tarvik::CreateToolState makes the global " + name +
                               ", which the tool's own state does not hold");
        }
    }
    return failures;
}

}  // namespace reference
