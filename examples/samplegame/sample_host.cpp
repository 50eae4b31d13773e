#include "sample_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "application/game_rms.h"
#include "application/window_handler_win32.h"
#include "gameflow/game_flow_manager.h"
#include "graphics/graphics_util.h"
#include "script/scripthelper.h"
#include "sample_game.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"
#include "win32/crt.h"
#include "win32/display_loss.h"

namespace sample {

namespace {

const LONGLONG COUNTER_FREQUENCY = 10000000;  // the stand-in's performance counter runs at 10 MHz
LONGLONG s_Counter = COUNTER_FREQUENCY;

LONGLONG SteppedCounter() { return s_Counter; }

// The exit statuses besides 0: 1 for a start that failed (no data, no
// window, a folder not made), 2 for a command line it does not take, 3 for
// a game that ended without its save, and 4 for one that played and saved
// without a data file that did not load (standard error named it).
const int STATUS_NOT_SAVED = 3;
const int STATUS_COMMAND_LINE = 2;
const int STATUS_DATA_FILE_FAULT = 4;

// The most frames --frames takes: some six months at sixty a second.
const long MAX_FRAMES = 1000000000;

const char USAGE[] = "usage: samplegame [--frames N] [--screenshot DIR] [--log FILE]\n";

// The frames of --frames: a whole number from 0 to MAX_FRAMES written in
// digits alone (no sign, no space, not empty); -1 for anything else.
long ParseFrames(const char* text)
{
    long frames = 0;
    if (!*text) return -1;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        frames = frames * 10 + (*c - '0');
        if (frames > MAX_FRAMES) return -1;
    }
    return frames;
}

// A path as the system writes it, for the player to find the file: the
// engine keeps its own form for the log.
std::string ShownPath(const std::string& path)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    return length > 0 && length < sizeof(full) ? std::string(full, length) : path;
}

// A panel name made safe for a file name.
std::string FilePart(const std::string& name)
{
    std::string out;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? std::string("screen") : out;
}

}  // namespace

SampleHost::SampleHost(const HostOptions& options) : m_Options(options) {}

SampleHost::~SampleHost()
{
    Finish();
    delete m_pGame;
    if (!m_pGame) delete m_pWindow;
    if (m_Options.fixedStep > 0.0f) win32::SetCounterHook(nullptr);
}

HWND SampleHost::GetWindow() const { return m_pWindow ? m_pWindow->GetHandle() : nullptr; }

bool SampleHost::Start()
{
    // The game's scripts run in this process beside the renderer: both keep
    // what they free for the next frame or string (the renderer sets the
    // same policy as it is made).
    crt::SetProcessHeapPolicy();
    if (m_Options.fixedStep > 0.0f) {
        s_Counter = COUNTER_FREQUENCY;
        win32::SetCounterHook(&SteppedCounter);
    }
    m_pWindow = new WindowHandlerWin32(GetModuleHandleA(nullptr));
    if (!m_pWindow->CreateAppWindow("TarvikSampleGame", "tarvik sample game", 0, 0, m_Options.width,
                                    m_Options.height)) {
        return false;
    }
    m_pGame = new SampleGame(m_pWindow, m_Options.logFile,
                             m_Options.build.data.empty() ? TheBuildsFolders() : m_Options.build);
    // Shown and activated before start-up: loading frames are only drawn
    // while the window is active.
    ShowWindow(m_pWindow->GetHandle(), SW_SHOWNORMAL);
    if (!m_Options.screenshotDir.empty()) m_pGame->SetLoadingScreenshot(NextShotName("Loading"));
    m_Started = m_pGame->Init();
    return m_Started;
}

bool SampleHost::Frame()
{
    if (!m_Started || m_Finished) return false;
    if (m_Options.fixedStep > 0.0f) s_Counter += static_cast<LONGLONG>(m_Options.fixedStep * COUNTER_FREQUENCY);
    const bool running = m_pGame->Tick();
    if (running) WatchScreens();
    return running;
}

void SampleHost::Finish()
{
    if (!m_pGame || m_Finished) return;
    m_Finished = true;
    if (m_Started) m_pGame->Quit();
    m_pGame->Shutdown();
}

bool SampleHost::IsSettled()
{
    WindowHandler* window = g_pApp ? g_pApp->GetWindowHandler() : nullptr;
    if (!window || !window->IsActive()) return false;
    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    if (!flow.GetCurrentState() || flow.GetPendingState() || flow.GetTransitionManager().IsRunning()) return false;
    for (const ui::UIWidget* panel : ui::GetUIMan().GetPanels()) {
        if (panel && panel->IsVisible() && panel->HasMovers()) return false;
    }
    return true;
}

std::string SampleHost::VisiblePanels()
{
    std::string names;
    for (const ui::UIWidget* panel : ui::GetUIMan().GetPanels()) {
        if (!panel || !panel->IsVisible()) continue;
        if (!names.empty()) names += "+";
        names += panel->GetName();
    }
    return names;
}

void SampleHost::WatchScreens()
{
    if (m_Options.screenshotDir.empty() || !IsSettled()) return;
    const std::string screen = VisiblePanels();
    if (screen == m_LastScreen) return;
    m_LastScreen = screen;
    const size_t front = screen.rfind('+');
    const std::string name = NextShotName(front == std::string::npos ? screen : screen.substr(front + 1));
    if (Graphics* graphics = Graphics::Instance()) graphics->RequestScreenshot(name, false);
}

std::string SampleHost::NextShotName(const std::string& what)
{
    char number[16];
    std::snprintf(number, sizeof(number), "%02u_", static_cast<unsigned>(m_Shots.size()));
    std::string dir = m_Options.screenshotDir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += "/";
    // The device adds ".bmp" to the name it is given.
    const std::string name = dir + number + FilePart(what);
    m_Shots.push_back(name + ".bmp");
    return name;
}

int RunSample(int argc, char** argv)
{
    HostOptions options;
    // The log of a run goes beside the program the build made, out of the
    // data folder.
    options.logFile = std::string(SAMPLEGAME_BUILD_DIR) + "/samplegame.log";
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            frames = ParseFrames(argv[++i]);
            if (frames < 0) {
                std::fprintf(stderr, "samplegame: --frames takes a whole number of frames from 0 to %ld, not \"%s\"\n%s",
                             MAX_FRAMES, argv[i], USAGE);
                return STATUS_COMMAND_LINE;
            }
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue) {
            options.screenshotDir = argv[++i];
        } else if (std::strcmp(argv[i], "--log") == 0 && hasValue) {
            options.logFile = argv[++i];
        } else {
            std::fputs(USAGE, stderr);
            return STATUS_COMMAND_LINE;
        }
    }
    // The screenshot folder and the log are named from where the program was
    // started; the game itself runs inside its data folder.
    char here[1024];
    const DWORD length = GetCurrentDirectoryA(sizeof(here), here);
    const std::string start = length > 0 && length < sizeof(here) ? std::string(here) + "/" : std::string();
    for (std::string* path : {&options.screenshotDir, &options.logFile}) {
        if (!path->empty() && (*path)[0] != '/' && (*path)[0] != '\\') *path = start + *path;
    }
    // Whatever stands at config.ini marks the data folder, a link to nothing
    // or a folder included: the game then says what is wrong with the file
    // and plays on the default settings, instead of being told it was
    // started away from its data.
    if (!script::NothingAt("data/config.ini")) {
        SetCurrentDirectoryA("data");
    } else if (script::NothingAt("config.ini")) {
        // Nothing is made away from the data: no window, no log, no save.
        std::fprintf(stderr,
                     "samplegame: no game data in %s (looked for data/config.ini and config.ini there)\n"
                     "samplegame: start it from the folder that holds its data folder (for this build, %s), as "
                     "the README does from the checkout:\n"
                     "    cd examples/samplegame && ../../build/examples/samplegame/samplegame\n",
                     start.empty() ? "this folder" : here, SAMPLEGAME_SOURCE_DIR);
        return 1;
    }

    // A counted run is a recording: every frame is a sixtieth of a second, so
    // the same frames show the same screens on any machine.
    if (frames >= 0) options.fixedStep = 1.0f / 60.0f;
    if (!options.screenshotDir.empty() && !CreateDirectoryA(options.screenshotDir.c_str(), nullptr)) {
        // One that is there already is used, but only as a folder: into a
        // file (or a link to nothing) at its name no screenshot goes.
        const DWORD made = GetLastError();
        const DWORD attributes = GetFileAttributesA(options.screenshotDir.c_str());
        if (made != ERROR_ALREADY_EXISTS) {
            std::fprintf(stderr, "samplegame: unable to make the folder %s\n", options.screenshotDir.c_str());
            return 1;
        }
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            std::fprintf(stderr, "samplegame: unable to make the folder %s: %s\n", options.screenshotDir.c_str(),
                         attributes == INVALID_FILE_ATTRIBUTES       ? "it is a link to nothing"
                         : (attributes & FILE_ATTRIBUTE_SYSTEM) != 0 ? "it is not a folder"
                                                                     : "it is a file, not a folder");
            return 1;
        }
    }

    // Ctrl+C or a SIGTERM quits as the Quit button does (the save is
    // written); one during start-up waits for start-up to end, so the game
    // quits as soon as it can save. Those that come with it (the pair
    // `timeout` sends) leave that quit to run, even once the frames have
    // ended. One that comes a second or more after the first, or while the
    // game shuts down after a quit of its own, ends the program at once.
    win32::CatchStopSignals();
    // Started over ssh or in a container, or with a display that is not
    // there, the game would show nothing and say nothing; a run asked to be
    // headless knows it is. Said once the stop signals are caught: a user
    // who reads it and stops the game gets the quit that saves.
    const std::string until =
        frames >= 0 ? "for its " + std::to_string(frames) + " frames" : std::string("until it is stopped");
    if (win32::HeadlessForLackOfDisplay()) {
        std::fprintf(stderr,
                     "samplegame: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the game runs "
                     "headless, showing no window, %s\n",
                     until.c_str());
    } else {
        const std::string failure = win32::DisplayFailure();
        if (!failure.empty())
            std::fprintf(stderr, "samplegame: %s: the game runs headless, showing no window, %s\n", failure.c_str(),
                         until.c_str());
    }
    SampleHost host(options);
    if (!host.Start()) {
        win32::ReleaseStopSignals();
        host.Finish();
        return 1;
    }
    for (long frame = 0; frames < 0 || frame < frames; ++frame) {
        if (!host.Frame()) break;
    }
    // A display that went away ended the frames as the Quit button does:
    // the player saw the window go without a word, so the game says why it
    // quit, before it saves.
    const std::string loss = win32::DisplayLoss();
    if (!loss.empty()) std::fprintf(stderr, "samplegame: %s: the game quits as the Quit button does\n", loss.c_str());
    const GameRMS* store = host.GetGame()->GetRMS();
    const std::string savePath = store ? store->GetPath() : std::string();
    win32::ReleaseStopSignals();
    host.Finish();
    // The player's session is lost with a save that failed: said where they
    // look, and in the status, for a script that started the game. The save
    // is named as the system writes its path.
    std::string failure = host.GetGame() ? host.GetGame()->GetExitSaveFailure() : std::string();
    const size_t named = savePath.empty() ? std::string::npos : failure.find(savePath);
    if (named != std::string::npos) failure.replace(named, savePath.size(), ShownPath(savePath));
    if (!failure.empty()) {
        std::fprintf(stderr, "samplegame: %s; the game ended without saving, and the save there is left as it was\n",
                     failure.c_str());
        return STATUS_NOT_SAVED;
    }
    // A data file that did not load never ends the run as a success: a
    // script that checks a game's data with --frames sees it in the status.
    return DataFilesSaid() > 0 ? STATUS_DATA_FILE_FAULT : 0;
}

}  // namespace sample
