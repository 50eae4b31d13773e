// The sample game's frame on a real screen: the sample's host started
// headless in the data folder with the fixed step of `samplegame --frames N`,
// walked to the main menu or on through the settings to the credits (a
// player's clicks), then timed over N frames of that screen: milliseconds of
// wall time and of processor time (every thread of the process) per frame.
//
//   bench_samplegame_frame [FRAMES]              both screens, each run 5 times
//                                                in a process of its own, medians
//   bench_samplegame_frame menu|credits FRAMES   one run of one screen
//
// Build without sanitizers for meaningful figures. The save and the log go
// to "bench_samplegame_work" in the current folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler.h"
#include "gameflow/game_flow_manager.h"
#include "graphics/graphics_util.h"
#include "sample_drive.h"
#include "sample_host.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "win32/testing.h"

namespace {

using sample::ClickWidget;
using sample::VisibleWidget;

namespace fs = std::filesystem;

const int kRuns = 5;
const long kDefaultFrames = 600;
const int kWalkLimit = 600;  // frames allowed for reaching a screen

// Frames until the screen has settled with that widget showing.
bool RunUntilShown(sample::SampleHost& host, const std::string& widget)
{
    for (int frame = 0; frame < kWalkLimit; ++frame) {
        if (sample::SampleHost::IsSettled() && VisibleWidget(widget)) return true;
        if (!host.Frame()) return false;
    }
    return false;
}

// The credits scroll for as long as they show: they never settle, so the
// walk waits for their state and the end of the transition into it.
bool RunUntilCredits(sample::SampleHost& host)
{
    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    for (int frame = 0; frame < kWalkLimit; ++frame) {
        if (flow.GetCurrentStateName() == "credits" && !flow.GetPendingState() &&
            !flow.GetTransitionManager().IsRunning())
            return true;
        if (!host.Frame()) return false;
    }
    return false;
}

int RunScreen(bool credits, long frames)
{
    const fs::path work = fs::absolute("bench_samplegame_work");
    std::error_code error;
    fs::remove_all(work, error);
    fs::create_directories(work / "save");
    setenv("XDG_DATA_HOME", (work / "save").c_str(), 1);
    setenv("LANGUAGE", "en", 1);
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    // No display: message boxes answer for themselves.
    win32::testing::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    fs::current_path(TARVIK_SAMPLE_DATA);

    sample::HostOptions options;
    options.fixedStep = 1.0f / 60.0f;
    options.logFile = (work / "samplegame.log").string();
    sample::SampleHost host(options);
    if (!host.Start() || !RunUntilShown(host, "SETTINGS")) {
        std::fprintf(stderr, "The sample game did not reach its main menu\n");
        return 1;
    }
    if (credits && (!ClickWidget(host, "SETTINGS") || !RunUntilShown(host, "Credits") ||
                    !ClickWidget(host, "Credits") || !RunUntilCredits(host))) {
        std::fprintf(stderr, "The sample game did not reach its credits\n");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::clock_t processorStart = std::clock();
    for (long frame = 0; frame < frames; ++frame) {
        if (!host.Frame()) {
            std::fprintf(stderr, "The sample game stopped after %ld frames\n", frame);
            return 1;
        }
    }
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double processor = 1000.0 * static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    std::printf("%.4f %.4f\n", wall / static_cast<double>(frames), processor / static_cast<double>(frames));
    std::fflush(stdout);
    host.Finish();
    // The software GL library's exit handlers can wait for ever on its
    // raster threads after such a run (the sample program does too); the
    // figure is out, so this process leaves without them.
    std::_Exit(0);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs this program for one screen; false when the run failed.
bool RunChild(const char* self, const char* screen, long frames, double* wall, double* processor)
{
    const std::string command = std::string("'") + self + "' " + screen + " " + std::to_string(frames);
    FILE* child = popen(command.c_str(), "r");
    if (!child) return false;
    const bool read = std::fscanf(child, "%lf %lf", wall, processor) == 2;
    return pclose(child) == 0 && read;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "menu") == 0 || std::strcmp(argv[1], "credits") == 0)) {
        const long frames = std::strtol(argv[2], nullptr, 10);
        if (frames <= 0) return 2;
        return RunScreen(std::strcmp(argv[1], "credits") == 0, frames);
    }
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : kDefaultFrames;
    if (argc > 2 || frames <= 0) {
        std::fprintf(stderr, "usage: bench_samplegame_frame [FRAMES] | menu|credits FRAMES\n");
        return 2;
    }
    const fs::path self = fs::absolute(argv[0]);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 1) load[0] = -1;
    std::printf("%u cores, load average %.2f at the start\n", std::thread::hardware_concurrency(), load[0]);
    const char* screens[] = {"menu", "credits"};
    std::vector<double> wall[2], processor[2];
    for (int run = 0; run < kRuns; ++run) {
        for (int k = 0; k < 2; ++k) {
            // Both orders, so neither screen always runs on a machine the other warmed.
            const int s = run % 2 ? 1 - k : k;
            double w = 0, p = 0;
            if (!RunChild(self.c_str(), screens[s], frames, &w, &p)) {
                std::fprintf(stderr, "A run of the %s failed\n", screens[s]);
                return 1;
            }
            wall[s].push_back(w);
            processor[s].push_back(p);
        }
    }
    for (int s = 0; s < 2; ++s) {
        std::printf("Sample game, %s, %ld frames: %.3f ms per frame, %.3f ms of processor time per frame "
                    "(medians of %d runs)\n",
                    s ? "credits" : "main menu", frames, Median(wall[s]), Median(processor[s]), kRuns);
    }
    return 0;
}
