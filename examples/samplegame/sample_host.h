#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sample_game.h"
#include "win32/windows.h"

class WindowHandlerWin32;

namespace sample {

struct HostOptions {
    uint32_t width = 640;
    uint32_t height = 480;
    std::string logFile = "samplegame.log";
    // A BMP of the screen is written here each time a new screen has
    // settled; nothing is written while empty.
    std::string screenshotDir;
    // Seconds the clock advances each frame; 0 keeps the real clock.
    float fixedStep = 0.0f;
    // The build's folders the game reads its tables from; empty: this
    // build's (TheBuildsFolders()).
    BuildFolders build;
};

// The sample's host: makes the window and the game, drives the game one
// frame at a time and watches for screens that have settled.
class SampleHost {
public:
    explicit SampleHost(const HostOptions& options);
    ~SampleHost();

    // The window, the game and its start-up; false when start-up failed.
    bool Start();
    // One frame; false once the game is quitting.
    bool Frame();
    // Shuts the game down the way quitting does (the save is written).
    void Finish();

    SampleGame* GetGame() const { return m_pGame; }
    HWND GetWindow() const;
    // The screenshots requested so far, in order; each file is written at
    // the end of the frame after its request.
    const std::vector<std::string>& GetScreenshots() const { return m_Shots; }
    // A screen has settled: the window is active, no transition or state
    // change is pending and no shown panel is still animating.
    static bool IsSettled();
    // The names of the shown panels, back to front, joined by "+".
    static std::string VisiblePanels();

private:
    SampleHost(const SampleHost&) = delete;
    SampleHost& operator=(const SampleHost&) = delete;

    void WatchScreens();
    // The screenshot's name without ".bmp"; the file's name is kept.
    std::string NextShotName(const std::string& what);

    HostOptions m_Options;
    WindowHandlerWin32* m_pWindow = nullptr;  // owned by the game once it exists
    SampleGame* m_pGame = nullptr;
    bool m_Started = false;
    bool m_Finished = false;
    std::string m_LastScreen;
    std::vector<std::string> m_Shots;
};

// The sample's command line: --frames N runs N frames and quits (without it
// the game runs until the player quits, or until a SIGINT or SIGTERM, which
// quit the same way); --screenshot DIR writes the settled
// screens into DIR; --log FILE writes the log there instead of
// "samplegame.log" in the build's folder of the program. Returns the
// process's exit status.
int RunSample(int argc, char** argv);

}  // namespace sample
