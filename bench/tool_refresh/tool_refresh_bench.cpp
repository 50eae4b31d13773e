// Runs the tool on a script that loads a panel of 100 widgets and reloads it
// with RefreshActive 10, 100 and 1,000 times, each count in a process of its
// own. No frame runs in the tool, so the panels each reload replaces must go
// as the call returns: the peak memory of the runs stays the same however
// many reloads they make. Prints the peak of each run and the growth per
// reload between the first and the last. In the checked build run it with
// ASAN_OPTIONS=quarantine_size_mb=0: the sanitizer otherwise keeps freed
// blocks back for a while, and the peak grows with what was freed.
// Usage: bench_tool_refresh [work folder=./tool_refresh_work]
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

// Peak resident memory of the tool's run in kilobytes, or -1 when the run
// failed.
long PeakKilobytes(const std::string& folder, const std::vector<std::string>& argv)
{
    rusage usage{};
    return bench::RunIn(folder, argv, &usage) == 0 ? usage.ru_maxrss : -1;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "tool_refresh_work";
    ::mkdir(folder.c_str(), 0755);
    std::string panel = "Panel = { Name = 'Main', Pos = { 0, 0 }, Size = { 1, 1 }, Children = {\n";
    for (int i = 0; i < 100; ++i)
        panel += "  { Name = 'W" + std::to_string(i) + "', Pos = { 0.01, 0.01 }, Size = { 0.1, 0.05 }, Text = 'text " +
                 std::to_string(i) + "' },\n";
    panel += "} }\n";
    Write(folder + "/panel.ui", panel);
    Write(folder + "/refresh.lua",
          "function Refresh(times)\n"
          "  assert(GetUIMan():AddPanel('panel.ui'))\n"
          "  for i = 1, times do GetUIMan():RefreshActive() end\n"
          "end\n");

    const int counts[] = {10, 100, 1000};
    long peaks[3] = {};
    for (int i = 0; i < 3; ++i) {
        peaks[i] = PeakKilobytes(folder, {TARVIK_TOOL, "refresh.lua", "Refresh(" + std::to_string(counts[i]) + ")"});
        if (peaks[i] < 0) {
            std::printf("the tool failed reloading %d times\n", counts[i]);
            return 1;
        }
        std::printf("%5d reloads: peak %ld KB\n", counts[i], peaks[i]);
    }
    std::printf("growth per reload from %d to %d reloads: %.2f KB\n", counts[0], counts[2],
                static_cast<double>(peaks[2] - peaks[0]) / (counts[2] - counts[0]));
    return 0;
}
