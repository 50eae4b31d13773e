// Runs loops of script code that make garbage once in the tool and once in
// the stock lua5.2 interpreter, the same Lua file in both, each run in a
// process of its own, and prints for each loop the peak resident memory and
// the processor time (user + system) of both sides with their ratios. The
// empty script gives each side's fixed start cost: the tool starts the
// engine's script interface, so its peak is compared both raw and with that
// cost taken away from both sides. One loop also runs under an address space
// limit (ulimit -v 1000000), where what matters is whether it finishes; a
// build with the sanitizers cannot run under such a limit, so run this on the
// Release tool.
// Usage: bench_script_gc [--quick] [--keep] [--tool PATH] [--lua PATH]
// --quick (or TARVIK_BENCH_QUICK=1) runs a tenth of every loop's count;
// --keep leaves the work folder with its scripts and the runs' output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

const rlim_t ADDRESS_LIMIT = 1000000ull * 1024;  // ulimit -v 1000000

// One loop: `body` is the text of Run() with @N@ standing for its count.
// Every loop ends by printing a line that starts with RESULT, so the output
// shows that both sides did the same work.
struct Loop {
    const char* name;
    const char* file;
    long count;
    const char* body;
    bool limited = false;
};

const Loop LOOPS[] = {
    {"empty script (start cost)", "empty.lua", 1, "  print(\"RESULT nothing\")\n"},
    {"read 4 MiB file whole x300", "read_file.lua", 300,
     "  local p = \"data_4m.bin\"\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local h = io.open(p, \"rb\") local d = h:read(\"*a\") h:close()\n"
     "    bytes = bytes + #d\n"
     "  end\n"
     "  print(\"RESULT read \" .. bytes .. \" bytes\")\n"},
    {"string.rep 4 MiB x300", "rep.lua", 300,
     "  local kb = string.rep(\"k\", 1024)\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = string.rep(kb, 4096)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"table.concat 1024 x 1 KiB x1000", "concat.lua", 1000,
     "  local parts = {}\n"
     "  for i = 1, 1024 do parts[i] = string.rep(string.char(65 + i % 26), 1024) end\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = table.concat(parts)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"string.format %s 1 MiB x1000", "format.lua", 1000,
     "  local big = string.rep(string.rep(\"f\", 1024), 1024)\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = string.format(\"%s\", big)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"gsub '.' by table 512 KiB x300", "gsub.lua", 300,
     "  local src = string.rep(\"abcdefghijklmnop\", 32768)\n"
     "  local tbl = { a = \"A\", e = \"EE\", i = \"\" }\n"
     "  local bytes, matches = 0, 0\n"
     "  for i = 1, @N@ do\n"
     "    local s, c = src:gsub(\".\", tbl)\n"
     "    bytes = bytes + #s\n"
     "    matches = matches + c\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes in \" .. matches .. \" matches\")\n"},
    {"small tables, line hook x1M", "line_hook.lua", 1000000,
     "  local n = 0\n"
     "  debug.sethook(function() n = n + 1 end, \"l\")\n"
     "  for i = 1, @N@ do\n"
     "    local t = {i, i}\n"
     "  end\n"
     "  debug.sethook()\n"
     "  print(\"RESULT \" .. n .. \" line events\")\n"},
    {"call hook on/off per item x200k", "call_hook.lua", 200000,
     "  local calls = 0\n"
     "  local function hook() calls = calls + 1 end\n"
     "  local function work(i)\n"
     "    local a = {i}\n"
     "    local b = {i, i}\n"
     "    local c = {a, b, n = i}\n"
     "    return #c\n"
     "  end\n"
     "  local sum = 0\n"
     "  for i = 1, @N@ do\n"
     "    debug.sethook(hook, \"c\")\n"
     "    sum = sum + work(i)\n"
     "    debug.sethook()\n"
     "  end\n"
     "  print(\"RESULT \" .. sum .. \" work, \" .. calls .. \" call events\")\n"},
    {"small tables, gethook x1M", "gethook.lua", 1000000,
     "  local x = 0\n"
     "  for i = 1, @N@ do\n"
     "    local t = {i, i}\n"
     "    if debug.gethook() then x = x + 1 end\n"
     "  end\n"
     "  print(\"RESULT gethook saw a hook \" .. x .. \" times\")\n"},
    {"small tables, count hook 1e8 x1M", "count_hook.lua", 1000000,
     "  local fired = 0\n"
     "  debug.sethook(function() fired = fired + 1 end, \"\", 100000000)\n"
     "  for i = 1, @N@ do\n"
     "    local t = {i, i}\n"
     "  end\n"
     "  debug.sethook()\n"
     "  print(\"RESULT count hook fired \" .. fired .. \" times\")\n"},
    {"drop 8 MiB strings x200", "drop_8m.lua", 200,
     "  local kb = string.rep(\"x\", 1024)\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = string.rep(kb, 8192)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"drop 8 MiB x200, ulimit -v 1000000", "drop_8m.lua", 200, nullptr, true},
    // The tool's scripts finalize script class instances (__finalize); a
    // table's __gc does nothing there. lua5.2 has no classes: the same
    // work there is a table with a __gc.
    {"objects with finalizers x200k", "finalizers.lua", 200000,
     "  local finalized = 0\n"
     "  local make\n"
     "  if class then\n"
     "    class 'Fin'\n"
     "    function Fin:__init() end\n"
     "    function Fin:__finalize() finalized = finalized + 1 end\n"
     "    make = Fin\n"
     "  else\n"
     "    local mt = { __gc = function() finalized = finalized + 1 end }\n"
     "    make = function() return setmetatable({}, mt) end\n"
     "  end\n"
     "  for i = 1, @N@ do\n"
     "    local t = make()\n"
     "  end\n"
     "  local during = finalized\n"
     "  collectgarbage()\n"
     "  print(\"RESULT finalizers ran \" .. during .. \" during the loop, \" .. finalized ..\n"
     "        \" after a full collection, of @N@\")\n"},
    {"coroutine resume/yield x1M", "coroutine.lua", 1000000,
     "  local co = coroutine.create(function()\n"
     "    while true do\n"
     "      local t = {1, 2}\n"
     "      coroutine.yield(t)\n"
     "    end\n"
     "  end)\n"
     "  local items = 0\n"
     "  for i = 1, @N@ do\n"
     "    local ok, t = coroutine.resume(co)\n"
     "    items = items + #t\n"
     "  end\n"
     "  print(\"RESULT \" .. items .. \" items yielded\")\n"},
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one side's run of a loop gave.
struct Run {
    int status = -1;
    int signal = 0;
    long peakKb = 0;
    double cpuSeconds = 0;
    std::string result;  // the text after RESULT, or the output's last line
};

Run RunSide(const std::string& folder, const std::vector<std::string>& argv, const std::string& outputName,
            bool limited)
{
    bench::ChildOptions options;
    options.outputPath = folder + "/" + outputName;
    options.addressLimit = limited ? ADDRESS_LIMIT : 0;
    rusage usage{};
    Run run;
    run.status = bench::RunWith(folder, argv, options, &usage, &run.signal);
    run.peakKb = usage.ru_maxrss;
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const std::string output = ReadAll(options.outputPath);
    const size_t at = output.rfind("RESULT ");
    std::string lastLine;
    if (at != std::string::npos) {
        run.result = output.substr(at + 7, output.find('\n', at) - (at + 7));
        // The tool's log ends the line with the message's kind.
        const size_t kind = run.result.rfind("  [MSG_");
        if (kind != std::string::npos) run.result.erase(kind);
    } else {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) lastLine = line;
        run.result = "(no result) " + lastLine;
    }
    return run;
}

std::string Status(const Run& run)
{
    if (run.status == 0) return "ok";
    if (run.status > 0) return "exit " + std::to_string(run.status);
    if (run.signal) return std::string("signal ") + std::to_string(run.signal) + " (" + strsignal(run.signal) + ")";
    return "did not exit";
}

std::string Ratio(double a, double b)
{
    if (b <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", a / b);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = std::getenv("TARVIK_BENCH_QUICK") && std::strcmp(std::getenv("TARVIK_BENCH_QUICK"), "0") != 0;
    bool keep = false;
    std::string tool = TARVIK_TOOL;
    std::string lua = "/usr/bin/lua5.2";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") quick = true;
        else if (arg == "--keep") keep = true;
        else if (arg == "--tool" && i + 1 < argc) tool = argv[++i];
        else if (arg == "--lua" && i + 1 < argc) lua = argv[++i];
        else {
            std::printf("usage: bench_script_gc [--quick] [--keep] [--tool PATH] [--lua PATH]\n");
            return 0;
        }
    }
    if (::access(tool.c_str(), X_OK) != 0 || ::access(lua.c_str(), X_OK) != 0) {
        std::printf("cannot run %s or %s: nothing measured\n", tool.c_str(), lua.c_str());
        return 0;
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvik_script_gc_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        std::printf("cannot make a work folder from %s: nothing measured\n", pattern.c_str());
        return 0;
    }
    const std::string folder = name.data();
    const int divisor = quick ? 10 : 1;

    std::string data(4u << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i * 7 % 26);
    bool written = Write(folder + "/data_4m.bin", data);
    for (const Loop& loop : LOOPS) {
        if (!loop.body) continue;
        const long count = loop.count > 1 ? loop.count / divisor : loop.count;
        written = written && Write(folder + "/" + loop.file,
                                   "function Run()\n" + Replace(loop.body, "@N@", std::to_string(count)) + "end\n");
    }
    if (!written) {
        std::printf("cannot write the scripts into %s: nothing measured\n", folder.c_str());
        return 0;
    }

    std::printf("tool:   %s\nlua5.2: %s\nwork folder: %s%s\n", tool.c_str(), lua.c_str(), folder.c_str(),
                quick ? "\nquick run: every count divided by 10" : "");
    std::printf("Peak = ru_maxrss of the child alone (KB); CPU = its user + system seconds.\n"
                "mem raw   = tool peak / lua5.2 peak.\n"
                "tool +KB  = tool peak - tool's empty-script peak; lua +KB = lua5.2 peak - lua5.2's empty-script peak.\n"
                "mem start = tool +KB / lua +KB, i.e. beside the tool's fixed start cost\n"
                "            (\"-\" when lua +KB is not above 0; large when lua +KB is only a few KB).\n"
                "CPU       = tool CPU / lua CPU.\n\n");
    std::printf("%-36s %9s %9s %7s %9s %9s %9s %8s %8s %6s  %s\n", "loop", "tool KB", "lua KB", "mem raw",
                "tool +KB", "lua +KB", "mem start", "tool CPU", "lua CPU", "CPU", "status (tool / lua5.2)");

    Run emptyTool, emptyLua;
    int index = 0;
    for (const Loop& loop : LOOPS) {
        const std::string output = std::to_string(index++);
        const Run toolRun = RunSide(folder, {tool, loop.file, "Run()"}, output + "_tool.out", loop.limited);
        const Run luaRun = RunSide(folder, {lua, "-e", std::string("dofile('") + loop.file + "') Run()"},
                                 output + "_lua.out", loop.limited);
        // The first loop is the empty script.
        const bool isEmpty = &loop == &LOOPS[0];
        if (isEmpty) {
            emptyTool = toolRun;
            emptyLua = luaRun;
        }
        const long toolAbove = toolRun.peakKb - emptyTool.peakKb;
        const long luaAbove = luaRun.peakKb - emptyLua.peakKb;
        std::printf("%-36s %9ld %9ld %7s %9ld %9ld %9s %8.3f %8.3f %6s  %s / %s\n", loop.name, toolRun.peakKb,
                    luaRun.peakKb, Ratio(toolRun.peakKb, luaRun.peakKb).c_str(), toolAbove, luaAbove,
                    isEmpty ? "-" : Ratio(toolAbove, luaAbove).c_str(), toolRun.cpuSeconds, luaRun.cpuSeconds,
                    Ratio(toolRun.cpuSeconds, luaRun.cpuSeconds).c_str(), Status(toolRun).c_str(),
                    Status(luaRun).c_str());
        if (toolRun.result == luaRun.result) {
            std::printf("    both:   %s\n", toolRun.result.c_str());
        } else {
            std::printf("    tool:   %s\n    lua5.2: %s\n", toolRun.result.c_str(), luaRun.result.c_str());
        }
    }

    if (keep) {
        std::printf("\nthe scripts and each run's output (N_tool.out, N_lua.out) stay in %s\n", folder.c_str());
    } else {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    return 0;
}
