// The sample game run headless in this process: its screens as they settle,
// compared with reference images, its save afterwards and its command line;
// and the program itself, started as a player or a developer starts it.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "application/game_rms.h"
#include "application/window_handler.h"
#include "console/console.h"
#include "graphics/graphics_util.h"
#include "support/files.h"
#include "support/game_scratch.h"
#include "support/process.h"
#include "support/sample_window.h"
#include "support/x_server.h"
#include "support/screenshots.h"
#include "support/x_server.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"
#include "language_table.h"
#include "sample_game.h"
#include "sample_drive.h"
#include "sample_host.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

// The checked build: the program and this test are built with
// AddressSanitizer (and its leak check) and UndefinedBehaviorSanitizer. Only
// there can a run print a sanitizer's report, so the rows that look for none
// guard that build; elsewhere they skip that look.
#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_TEST_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_TEST_CHECKED_BUILD 1
#endif
#endif
#if !defined(TARVIK_TEST_CHECKED_BUILD)
#define TARVIK_TEST_CHECKED_BUILD 0
#endif
const bool CHECKED_BUILD = TARVIK_TEST_CHECKED_BUILD != 0;

namespace fs = std::filesystem;
using sample::ClickWidget;
using sample::VisibleWidget;

using shots::ExpectLooksLike;
using shots::Picture;
using shots::ReadBmp;

// A game told to end (a signal sent, its display or window taken): one
// still running a minute after is stopped, its process group killed, and
// counts as having gone on. `Told` again starts the minute afresh.
class EndWatch {
public:
    bool told = false;
    bool wentOn = false;

    void Told()
    {
        told = true;
        m_At = std::chrono::steady_clock::now();
    }
    // A look at the game told to end.
    void Look(pid_t game)
    {
        if (wentOn || std::chrono::steady_clock::now() - m_At <= std::chrono::minutes(1)) return;
        wentOn = true;
        ::kill(-game, SIGKILL);
    }

private:
    std::chrono::steady_clock::time_point m_At;
};

class SampleGameRun : public scratch::GameTest {
protected:

    std::string Reference(const std::string& name) const
    {
        return std::string(TARVIK_TEST_DIR) + "/reference/" + name;
    }
    std::string SavePath() const { return m_Dir + "/save/Fennlow/samplegame.sav"; }
    // A small window at a fixed step of 1/60 s, each settled screen saved
    // under "shots/", the log in the test's folder.
    sample::HostOptions SmallWindow(const std::string& logName) const
    {
        sample::HostOptions options = scratch::SmallSampleWindow(m_Dir + "/" + logName);
        options.screenshotDir = m_Dir + "/shots";
        return options;
    }
};

// Runs frames until the screenshot list holds `count` entries and the last
// one is on disk; false when that takes more than `limit` frames.
bool RunUntilShots(sample::SampleHost& host, size_t count, int limit = 240)
{
    for (int frame = 0; frame < limit; ++frame) {
        if (host.GetScreenshots().size() >= count && fs::exists(host.GetScreenshots()[count - 1])) return true;
        if (!host.Frame()) return false;
    }
    return false;
}

// The player's way through the sample: the menu, the settings, a first
// profile made on the creation panel, the profile list showing it; each
// settled screen is compared with its reference, and quitting saves.
TEST_F(SampleGameRun, ShowsItsScreensAndSavesOnQuit)
{
    fs::current_path(scratch::SampleGameFolder(m_Dir) + "/data");
    sample::SampleHost host(SmallWindow("samplegame.log"));
    ASSERT_TRUE(host.Start());
    std::srand(1);

    ASSERT_TRUE(RunUntilShots(host, 2));
    ExpectLooksLike(host.GetScreenshots()[0], Reference("loading.bmp"));
    ExpectLooksLike(host.GetScreenshots()[1], Reference("main_menu.bmp"));

    ASSERT_TRUE(ClickWidget(host, "SETTINGS"));
    ASSERT_TRUE(RunUntilShots(host, 3));
    EXPECT_EQ(fs::path(host.GetScreenshots()[2]).filename(), "02_Settings.bmp");
    ExpectLooksLike(host.GetScreenshots()[2], Reference("settings.bmp"));
    ASSERT_TRUE(ClickWidget(host, "Resume"));
    ASSERT_TRUE(RunUntilShots(host, 4));  // the menu again

    // A fresh save has no profile: changing the player makes the first one.
    ASSERT_TRUE(ClickWidget(host, "CHANGE_USER"));
    ASSERT_TRUE(RunUntilShots(host, 5));
    EXPECT_EQ(fs::path(host.GetScreenshots()[4]).filename(), "04_CreateProfile.bmp");
    ExpectLooksLike(host.GetScreenshots()[4], Reference("create_profile.bmp"));
    win32::testing::FeedText(host.GetWindow(), "Ada");
    ASSERT_TRUE(ClickWidget(host, "OKWidget"));
    ASSERT_TRUE(RunUntilShots(host, 6));  // the menu again
    ASSERT_EQ(GetRMS()->GetProfileC(), 1);
    EXPECT_EQ(GetRMS()->GetName(), "Ada");
    EXPECT_EQ(GetRMS()->GetLocation(), "Somewhere");

    ASSERT_TRUE(ClickWidget(host, "CHANGE_USER"));
    ASSERT_TRUE(RunUntilShots(host, 7));
    EXPECT_EQ(fs::path(host.GetScreenshots()[6]).filename(), "06_Profile.bmp");
    ExpectLooksLike(host.GetScreenshots()[6], Reference("profile.bmp"));

    host.Finish();
    std::ifstream save(SavePath(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), GameRMS::IMAGE_SIZE);
    EXPECT_EQ(bytes[GameRMS::OFFSET_PROFILE_COUNT], 1u);
}

// The console of the running game: F11 opens it over the menu, and a line
// typed into it runs with the whole script interface; HardQuitGame saves at
// once and ends the game.
TEST_F(SampleGameRun, ConsoleOpensOverTheMenuAndQuitsTheGame)
{
    fs::current_path(scratch::SampleGameFolder(m_Dir) + "/data");
    sample::SampleHost host(SmallWindow("samplegame.log"));
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(RunUntilShots(host, 2));
    const Picture menu = ReadBmp(host.GetScreenshots()[1]);
    ASSERT_EQ(menu.width, 320u);

    const HWND window = host.GetWindow();
    const int F11 = 68, ENTER = 40;  // the scancodes of the keys
    win32::testing::FeedKeyDown(window, F11);
    win32::testing::FeedKeyUp(window, F11);
    ASSERT_TRUE(host.Frame());
    ASSERT_TRUE(console::GetConsole().IsOpen());
    const std::string opened = m_Dir + "/console";
    Graphics::Instance()->RequestScreenshot(opened, false);
    ASSERT_TRUE(host.Frame());
    ASSERT_TRUE(host.Frame());
    const Picture shown = ReadBmp(opened + ".bmp");
    ASSERT_EQ(shown.width, 320u);
    // The strip covers the top of the screen; the bottom is the menu still.
    auto Differs = [&](uint32_t y) {
        size_t count = 0;
        for (uint32_t x = 0; x < 320; ++x) {
            const size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
            for (size_t c = 0; c < 3; ++c) {
                if (std::abs(int(shown.rgb[at + c]) - int(menu.rgb[at + c])) > 24) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    };
    EXPECT_GT(Differs(5), 160u) << "no console strip at the top";
    EXPECT_EQ(Differs(235), 0u) << "the console drew below its strip";

    fs::remove(SavePath());
    GetRMS()->SetHintsOn(!GetRMS()->IsHintsOn());
    const bool hints = GetRMS()->IsHintsOn();
    win32::testing::FeedText(window, "HardQuitGame()");
    win32::testing::FeedKeyDown(window, ENTER);
    win32::testing::FeedKeyUp(window, ENTER);
    EXPECT_FALSE(host.Frame()) << "the game did not quit";
    // Saved by the script function itself, before any shutdown.
    std::ifstream save(SavePath(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), GameRMS::IMAGE_SIZE);
    EXPECT_EQ(bytes[GameRMS::OFFSET_HINTS] != 0, hints);
    host.Finish();
}

// The Lua states the game keeps open while it runs besides the console's:
// the config's ("config.ini"), and the popup animations' ("infos/popup_anim.lua",
// opened with the first popup shown). Both close as the game shuts down,
// running their finalizers there, while the game's exit handler is set: left
// to the application's destruction after the shutdown, or to the static
// destruction, a finalizer calling os.exit would call exit() (within exit(),
// in the second case) with the game half gone.
TEST_F(SampleGameRun, TheStatesItKeepsCloseAsTheGameShutsDown)
{
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    for (const char* kept : {"Popup", "Config"}) {
        const std::string file = data + (std::string(kept) == "Popup" ? "/infos/popup_anim.lua" : "/config.ini");
        std::ofstream(file, std::ios::app) << "\nclass '" << kept << "Kept' function " << kept << "Kept:__init() end\n"
                                           << "function " << kept << "Kept:__finalize() LOG('" << kept
                                           << " finalized') end\n"
                                           << kept << "_KEPT = " << kept << "Kept()\n";
    }
    fs::current_path(data);
    sample::SampleHost host(SmallWindow("states.log"));
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(RunUntilShots(host, 2));
    ASSERT_TRUE(ClickWidget(host, "SETTINGS"));
    ASSERT_TRUE(RunUntilShots(host, 3));  // the settings popup, slid in
    // Closed again before the game ends: a game in this process that ends
    // with a popup showing leaves the next one's screens dimmed.
    ASSERT_TRUE(ClickWidget(host, "Resume"));
    ASSERT_TRUE(RunUntilShots(host, 4));  // the menu again
    host.Finish();
    // Read with the application still there: the shutdown is over.
    const std::string text = testfiles::ReadText(m_Dir + "/states.log");
    for (const char* kept : {"Popup", "Config"})
        EXPECT_NE(text.find(std::string(kept) + " finalized"), std::string::npos) << kept << "'s state is still open";
}

TEST_F(SampleGameRun, CommandLineRunsFramesAndExitsZero)
{
    fs::current_path(scratch::SampleGameFolder(m_Dir));
    const std::string shots = m_Dir + "/cli";
    const std::string log = m_Dir + "/cli.log";
    const fs::path dataLog = fs::path(scratch::SampleGameFolder(m_Dir)) / "data/samplegame.log";
    const bool dataLogBefore = fs::exists(dataLog);
    const char* args[] = {"samplegame", "--frames", "20", "--screenshot", shots.c_str(), "--log", log.c_str(), nullptr};
    char* argv[8];
    for (size_t i = 0; i < 8; ++i) argv[i] = const_cast<char*>(args[i]);
    EXPECT_EQ(sample::RunSample(7, argv), 0);
    EXPECT_TRUE(fs::exists(shots + "/00_Loading.bmp"));
    EXPECT_TRUE(fs::exists(shots + "/01_MainMenu.bmp"));
    EXPECT_TRUE(fs::exists(SavePath()));
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::exists(dataLog), dataLogBefore) << "the log went into the data folder";
    EXPECT_EQ(sample::RunSample(2, argv), 2) << "--frames without a number";
}

// What a save holds: the language (a session sets it after the save made at
// start-up, which lacks it) and the sound volume.
struct SavedSettings {
    std::string language;
    float soundVolume = -1.0f;
};

SavedSettings ReadSave(const std::string& path)
{
    const std::vector<uint8_t> save = testfiles::ReadBytes(path);
    SavedSettings settings;
    if (save.size() != GameRMS::IMAGE_SIZE) return settings;
    const char* field = reinterpret_cast<const char*>(&save[GameRMS::OFFSET_LANGUAGE]);
    settings.language.assign(field, ::strnlen(field, GameRMS::OFFSET_PROFILE_COUNT - GameRMS::OFFSET_LANGUAGE));
    uint32_t bits = 0;
    for (uint32_t i = 0; i < 4; ++i) bits |= uint32_t(save[GameRMS::OFFSET_SOUND_VOLUME + i]) << (8 * i);
    std::memcpy(&settings.soundVolume, &bits, sizeof(bits));
    return settings;
}

// The console's state closes as the game quits, and its finalizers run
// there: one that ends the process (closing the state or not), one that
// changes a setting, or one that makes more of its class each time it runs
// (three, or a thousand), costs neither the end of the game nor its save,
// written with what the session set. Every finalizer first sets the sound
// volume to FINALIZED_VOLUME: one that returns finds it in the save the game
// writes again after the close; one that ends the process leaves the save
// written before the close, with the session's volume. The run is bounded in
// memory as well as in time: a close whose finalizers make objects without
// end grows by gigabytes within seconds.
const float FINALIZED_VOLUME = 0.25f;
const float SESSION_VOLUME = 100.0f;  // the store's default, which nothing of these sessions changes

struct QuitFinalizer {
    const char* name;
    const char* finalize;  // the body of the finalizer, after it sets the volume
    int status;            // the game's exit status
    bool savedAfter;       // the save holds what the finalizer set
    int runs = 1;          // an exit that raced the renderer's threads hung in some runs only
};

class FinalizedAtQuit : public SampleGameRun, public ::testing::WithParamInterface<QuitFinalizer> {};

TEST_P(FinalizedAtQuit, TheGameIsSavedAllTheSame)
{
    const QuitFinalizer& c = GetParam();
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    std::ofstream(folder + "/data/scripts/console.lua", std::ios::app)
        << "\nclass 'AtQuit' function AtQuit:__init() end function AtQuit:__finalize() "
        << "GetRMS():SetSoundVolume(" << FINALIZED_VOLUME << ") " << c.finalize << " end\nAT_QUIT = AtQuit()\n";
    for (int i = 0; i < c.runs; ++i) {
        // Each run starts without a save, so the one read is its own.
        fs::remove_all(m_Dir + "/save");
        fs::create_directories(m_Dir + "/save");
        const std::string log = m_Dir + "/quit" + std::to_string(i) + ".log";
        // The game peaks at some 110 MB (280 MB checked) and takes a few
        // seconds; a minute and 768 MB are far beyond a quit that ends.
        const proc::Result run = proc::Run({SAMPLEGAME_PROGRAM, "--frames", "30", "--log", log}, folder, {60, 768},
                                           {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"});
        ASSERT_FALSE(run.bounds.overMemory) << "the quit grew past " << run.bounds.peakMegabytes << " MB";
        ASSERT_FALSE(run.timedOut) << "run " << i << ": the quit never ended (" << run.bounds.peakMegabytes << " MB)";
        ASSERT_EQ(run.status, c.status) << "run " << i << "\n" << run.err.substr(0, 4000);
        if (CHECKED_BUILD) {
            ASSERT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err.substr(0, 4000);
        }
        const SavedSettings saved = ReadSave(SavePath());
        EXPECT_EQ(saved.language, "english") << "the save was not written at the quit";
        if (c.savedAfter) {
            EXPECT_EQ(saved.soundVolume, FINALIZED_VOLUME) << "the save lacks what the finalizer set";
        } else {
            EXPECT_EQ(saved.soundVolume, SESSION_VOLUME) << "the save holds what the session did not set";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Finalizers, FinalizedAtQuit,
    ::testing::Values(QuitFinalizer{"EndingTheProcess", "os.exit(3)", 3, false, 6},
                      QuitFinalizer{"EndingTheProcessClosingItsState", "os.exit(4, true)", 4, false, 6},
                      QuitFinalizer{"ChangingASavedSetting", "", 0, true},
                      QuitFinalizer{"MakingThreeMoreOfItsClass", "AtQuit() AtQuit() AtQuit()", 0, true},
                      QuitFinalizer{"MakingAThousandMoreOfItsClass", "for i = 1, 1000 do AtQuit() end", 0, true}),
    [](const ::testing::TestParamInfo<QuitFinalizer>& info) { return std::string(info.param.name); });

// os.exit from a script of the running game, a while after start-up (a
// delayed script of the console's), closing its state or not, ends the
// game with its code every time: never a hang in the renderer's exit or a
// crash in the engine's (the game ends at once, so no leak check runs).
// Closing, the state's finalizers run as its close runs them. Each row runs several times: a hang came in some runs only, as the
// exit raced the renderer's threads.
struct ScriptExit {
    const char* name;
    const char* call;  // what the delayed script runs
    int status;
    bool finalized;  // the kept object's finalizer runs
};

class EndedByOsExit : public SampleGameRun, public ::testing::WithParamInterface<ScriptExit> {};

TEST_P(EndedByOsExit, WithItsCodeEveryTime)
{
    const ScriptExit& c = GetParam();
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    std::ofstream(folder + "/data/scripts/console.lua", std::ios::app)
        << "\nclass 'Kept' function Kept:__init() end function Kept:__finalize() LOG('Kept finalized') end\n"
        << "KEPT = Kept()\n"
        << "local startUp = OnStartUp\n"
        << "function OnStartUp() startUp() DelayScript(\"" << c.call << "\", 0.2) end\n";
    const int RUNS = 6;
    for (int i = 0; i < RUNS; ++i) {
        const std::string log = m_Dir + "/exit" + std::to_string(i) + ".log";
        // No --frames: only the script ends the game.
        const proc::Result run = proc::Run({SAMPLEGAME_PROGRAM, "--log", log}, folder, 60,
                                           {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"});
        ASSERT_FALSE(run.timedOut) << "run " << i << " never ended";
        ASSERT_EQ(run.status, c.status) << "run " << i << "\n" << run.err.substr(0, 4000);
        // A freed object touched in the engine's exit (a report of the
        // checked build's; a plain build runs on past it unseen).
        if (CHECKED_BUILD) {
            ASSERT_EQ(run.err.find("Sanitizer"), std::string::npos) << "run " << i << "\n" << run.err.substr(0, 4000);
        }
        const std::string text = testfiles::ReadText(log);
        ASSERT_EQ(text.find("Kept finalized") != std::string::npos, c.finalized) << "run " << i << "\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, EndedByOsExit,
                         ::testing::Values(ScriptExit{"WithoutClosing", "os.exit(6)", 6, false},
                                           ScriptExit{"Closing", "os.exit(6, true)", 6, true},
                                           ScriptExit{"WithFalse", "os.exit(false)", 1, false},
                                           ScriptExit{"FromACoroutineClosing",
                                                      "coroutine.wrap(function() os.exit(7, true) end)()", 7, true}),
                         [](const ::testing::TestParamInfo<ScriptExit>& info) { return std::string(info.param.name); });

// os.exit(6) from a script of the running game with the renderer's worker
// threads as a player's machine has them: CTest runs every test program with
// LP_NUM_THREADS=0 (the rows above draw on the calling thread), so here it is
// taken away. Left to exit(), the renderer's own exit handler joins those
// threads, and with a frame still in their hands some wait for the others
// for ever: the game ends its process at once instead. Without that, some
// runs in 24 hung so (more with four at once, as here); 96 runs find one on
// any machine. Each run has a minute, where it takes a few seconds.
TEST_F(SampleGameRun, EndedByOsExitBesideTheRenderersThreadsEveryTime)
{
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    std::ofstream(folder + "/data/scripts/console.lua", std::ios::app)
        << "\nlocal startUp = OnStartUp\n"
        << "function OnStartUp() startUp() DelayScript(\"os.exit(6)\", 0.2) end\n";
    // The copy's table made before the runs, so that none of them makes it
    // while another reads it.
    const std::string table = folder + "/data/localization/english";
    ASSERT_EQ(sample::MakeLanguageTable(table + ".lua", table + ".bin"), "");
    const int RUNS = 96, AT_ONCE = 4;
    std::atomic<int> next{0};
    std::mutex failedLock;
    std::string failed;
    auto play = [&]() {
        for (int i = next++; i < RUNS; i = next++) {
            const std::string run = std::to_string(i);
            // No --frames: only the script ends the game.
            const proc::Result result =
                proc::Run({SAMPLEGAME_PROGRAM, "--log", m_Dir + "/threads" + run + ".log"}, folder, 60,
                          {"LP_NUM_THREADS", "TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save" + run,
                           "LANGUAGE=en"});
            std::string failure;
            if (result.timedOut)
                failure = "run " + run + " never ended\n";
            else if (result.status != 6)
                failure = "run " + run + " ended with status " + std::to_string(result.status) + ", signal " +
                          std::to_string(result.signal) + "\n" + result.err.substr(0, 2000);
            // The engine's exit used what it had freed (a report of the
            // checked build's; a plain build runs on past it unseen).
            else if (CHECKED_BUILD && result.err.find("Sanitizer") != std::string::npos)
                failure = "run " + run + "\n" + result.err.substr(0, 2000);
            if (failure.empty()) continue;
            std::lock_guard<std::mutex> lock(failedLock);
            failed += failure;
        }
    };
    std::vector<std::thread> players;
    for (int i = 0; i < AT_ONCE; ++i) players.emplace_back(play);
    for (std::thread& player : players) player.join();
    EXPECT_EQ(failed, "");
}

// `--log` naming a link, in another letter case: the game runs and exits 0
// without its log, the file the link names keeps its text, and standard
// error says why there is no log.
TEST_F(SampleGameRun, ALinkAtTheLogsNameIsNotWrittenThrough)
{
    const std::string victim = "the victim's own text\n";
    std::ofstream(m_Dir + "/victim.txt", std::ios::binary) << victim;
    fs::create_symlink("victim.txt", m_Dir + "/game.log");
    fs::current_path(scratch::SampleGameFolder(m_Dir));
    const std::string log = m_Dir + "/GAME.LOG";
    const char* args[] = {"samplegame", "--frames", "2", "--log", log.c_str(), nullptr};
    char* argv[6];
    for (size_t i = 0; i < 6; ++i) argv[i] = const_cast<char*>(args[i]);
    ::testing::internal::CaptureStderr();
    const int status = sample::RunSample(5, argv);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    std::ifstream in(m_Dir + "/victim.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), victim);
    EXPECT_TRUE(fs::is_symlink(m_Dir + "/game.log"));
    EXPECT_NE(err.find("The log " + log + " is a link: it is not written through"), std::string::npos) << err;
}

struct GameFifo {
    const char* name;
    bool atLog;  // the FIFO is the log `--log` names, else the save
};

// The program as a player starts it, with a FIFO at a name it opens: the log
// `--log` names, or the save. Neither is waited on (the open would hold the
// game for ever before its first frame) nor replaced: the game runs its
// frames and exits 0, without that log, or on a fresh image without saving
// over the save's name, and says why. The log's own lines (echoed to
// standard error here) say the log was refused, never that it was created.
TEST_F(SampleGameRun, AFifoAtANameTheGameOpensIsNeverWaitedOn)
{
    const std::vector<GameFifo> cases = {{"log", true}, {"save", false}};
    for (const GameFifo& c : cases) {
        const std::string log = m_Dir + "/" + c.name + ".log";
        const std::string fifo = c.atLog ? log : SavePath();
        fs::remove_all(m_Dir + "/save");
        fs::create_directories(fs::path(SavePath()).parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << c.name;
        // A run of 30 frames takes a few seconds checked; one still going
        // after a minute waits on the FIFO.
        const proc::Result run =
            proc::Run({SAMPLEGAME_PROGRAM, "--frames", "30", "--log", log},
                      scratch::SampleGameFolder(m_Dir), 60,
                      {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en",
                       "TARVIK_DEBUG_OUTPUT=1"});
        EXPECT_FALSE(run.timedOut) << c.name << ": the game waited on the FIFO";
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo) << c.name << ": the FIFO is left as it was";
        if (c.atLog) {
            EXPECT_NE(run.err.find("The log " + log + " is not a regular file: it is not written to"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("> Logfile refused: " + log + " is not a regular file: it is not written to  "
                                   "[MSG_WARNING]"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.err.find("Logfile created"), std::string::npos) << run.err;
            EXPECT_TRUE(fs::is_regular_file(SavePath())) << "the game did not run on to its save";
        } else {
            std::ifstream in(log, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The game names its save with Windows separators.
            EXPECT_NE(text.find("samplegame.sav; it is left untouched and the game runs without saving"),
                      std::string::npos)
                << text;
            EXPECT_NE(run.err.find("Your saved game could not be read."), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("> Logfile created  [MSG_INIT]"), std::string::npos) << run.err;
        }
        fs::remove(fifo);
    }
}

struct HeadlessStart {
    const char* name;
    std::vector<std::string> environment;  // as proc::Run takes it, over a machine without a desktop
    const char* said;                      // all the run prints on standard error
};

class HeadlessRun : public SampleGameRun, public ::testing::WithParamInterface<HeadlessStart> {};

// The program as a server, a container or a build machine starts it: no
// desktop session (no display, no XDG_RUNTIME_DIR) and no SDL driver named,
// headless because it finds no display or because it is told to. It plays
// its frames and quits saving as the Quit button does. No window system is
// tried for a window nobody sees: told to, it says nothing on standard
// error; finding no display, it says so once, for the user at the terminal
// who expects a window.
TEST_P(HeadlessRun, PlaysItsFramesAndSaysOnceThatItFoundNoDisplay)
{
    std::vector<std::string> environment = {"DISPLAY",         "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                            "SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "TARVIK_HEADLESS",
                                            "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"};
    environment.insert(environment.end(), GetParam().environment.begin(), GetParam().environment.end());
    const proc::Result run =
        proc::Run({SAMPLEGAME_PROGRAM, "--frames", "60", "--log", m_Dir + "/headless.log"},
                  scratch::SampleGameFolder(m_Dir), 120, environment);
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, GetParam().said);
    EXPECT_TRUE(fs::is_regular_file(SavePath())) << "the game did not run on to its save";
}

INSTANTIATE_TEST_SUITE_P(
    Machines, HeadlessRun,
    ::testing::Values(HeadlessStart{"WithoutADisplay", {},
                                    "samplegame: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the "
                                    "game runs headless, showing no window, for its 60 frames\n"},
                      HeadlessStart{"ToldTo", {"TARVIK_HEADLESS=1"}, ""},
                      // "0" and an empty value switch it off: the run finds
                      // no display and says so.
                      HeadlessStart{"ToldNotToByZero",
                                    {"TARVIK_HEADLESS=0"},
                                    "samplegame: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the "
                                    "game runs headless, showing no window, for its 60 frames\n"},
                      HeadlessStart{"ToldNotToByAnEmptyValue",
                                    {"TARVIK_HEADLESS="},
                                    "samplegame: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the "
                                    "game runs headless, showing no window, for its 60 frames\n"},
                      // A display named that is not there: said once, with
                      // SDL's reason, and no driver for another desktop
                      // says anything.
                      HeadlessStart{"WithADisplayThatIsNotThere",
                                    {"DISPLAY=:4079"},
                                    "samplegame: the display :4079 (DISPLAY) cannot be opened (x11 not available): "
                                    "the game runs headless, showing no window, for its 60 frames\n"},
                      // Both kinds of display named and neither there: SDL
                      // falls back on a driver that shows nothing, which is
                      // said as no display opened. (Named by its path, the
                      // Wayland display is looked for without a runtime
                      // folder, whose lack Wayland's library would print.)
                      HeadlessStart{"WithTwoDisplaysThatAreNotThere",
                                    {"DISPLAY=:4079", "WAYLAND_DISPLAY=/nonexistent/tarvik-wayland-4079"},
                                    "samplegame: the display :4079 (DISPLAY) cannot be opened (SDL found no driver "
                                    "for it but offscreen): the game runs headless, showing no window, for its 60 "
                                    "frames\n"},
                      // A display named but not there: told to, the game does
                      // not look for it.
                      HeadlessStart{"ToldToBesideADisplayName", {"TARVIK_HEADLESS=1", "DISPLAY=:4079"}, ""}),
    [](const ::testing::TestParamInfo<HeadlessStart>& info) { return std::string(info.param.name); });

// A run without --frames, with no display, says it runs until it is
// stopped; a SIGTERM stops it as it would over ssh.
TEST_F(SampleGameRun, WithoutADisplayItSaysItRunsUntilStopped)
{
    bool sent = false;
    const proc::Result run = proc::Run(
        {SAMPLEGAME_PROGRAM, "--log", m_Dir + "/untilstopped.log"}, scratch::SampleGameFolder(m_Dir), 60,
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TARVIK_HEADLESS", "XDG_DATA_HOME=" + m_Dir + "/save",
         "LANGUAGE=en"},
        [&sent](pid_t pid, const proc::Result& sofar) {
            if (!sent && sofar.err.find("until it is stopped\n") != std::string::npos) {
                sent = true;
                ::kill(pid, SIGTERM);
            }
        });
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << "the SIGTERM did not quit it as the Quit button does";
    EXPECT_EQ(run.err,
              "samplegame: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the game runs headless, "
              "showing no window, until it is stopped\n");
}

// The no-display line is said once the stop signals are caught: a user
// who reads it and stops the game gets the quit that saves. The game is held
// in the very write of that line (its standard error is a pipe filled to the
// brim) and sent a SIGTERM there; then the pipe is read.
TEST_F(SampleGameRun, TheNoDisplayLineIsSaidOnceAStopSignalQuitsTheGame)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    const std::string fill(4096, 'x');
    while (::write(pipeFds[1], fill.data(), fill.size()) > 0) {
    }
    while (::write(pipeFds[1], fill.data(), 1) > 0) {
    }
    ::fcntl(pipeFds[1], F_SETFL, 0);
    const std::string folder = scratch::SampleGameFolder(m_Dir) + "/data";
    const std::string log = m_Dir + "/held.log";
    const std::string saveHome = m_Dir + "/save";
    const pid_t game = ::fork();
    if (game == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("TARVIK_HEADLESS");
        ::setenv("XDG_DATA_HOME", saveHome.c_str(), 1);
        ::setenv("LANGUAGE", "en", 1);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execl(SAMPLEGAME_PROGRAM, SAMPLEGAME_PROGRAM, "--log", log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ASSERT_GT(game, 0);
    // Held in a write to its standard error: the system call the kernel
    // shows for it is a write on descriptor 2.
    const std::string calls = "/proc/" + std::to_string(game) + "/syscall";
    const std::string writing = std::to_string(SYS_write) + " 0x2 ";
    bool held = false;
    bool readable = true;
    const auto start = std::chrono::steady_clock::now();
    while (!held && readable && std::chrono::steady_clock::now() - start < std::chrono::minutes(1)) {
        std::ifstream in(calls);
        std::string line;
        readable = static_cast<bool>(in);
        std::getline(in, line);
        held = line.compare(0, writing.size(), writing) == 0;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (held) ::kill(game, SIGTERM);
    // Read until the game has ended, a minute at most.
    std::string said;
    char buffer[4096];
    const auto reading = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - reading < std::chrono::minutes(1)) {
        pollfd ready = {pipeFds[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        said.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    if (!held) ::kill(game, SIGKILL);
    int status = 0;
    ::waitpid(game, &status, 0);
    if (!readable) GTEST_SKIP() << "the kernel does not show " << calls;
    ASSERT_TRUE(held) << "the game never wrote to its standard error";
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << " in the line's write";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(said.substr(said.find_first_not_of('x')),
              "samplegame: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the game runs headless, "
              "showing no window, until it is stopped\n");
    EXPECT_TRUE(fs::is_regular_file(SavePath())) << "the quit did not save";
}

// A command line the game does not take: the usage line and status 2,
// nothing started, nothing written. --frames takes digits alone, from 0 to
// its maximum.
struct RefusedCommandLine {
    const char* name;
    std::vector<std::string> args;
    const char* frames;  // the value --frames is told it cannot take; null: only the usage line
};

void PrintTo(const RefusedCommandLine& line, std::ostream* out) { *out << line.name; }

class RefusedCommandLines : public SampleGameRun, public ::testing::WithParamInterface<RefusedCommandLine> {};

TEST_P(RefusedCommandLines, ExitWithStatus2AndTheUsageLine)
{
    std::vector<std::string> argv = {SAMPLEGAME_PROGRAM, "--log", m_Dir + "/refused.log"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const proc::Result run = proc::Run(argv, scratch::SampleGameFolder(m_Dir), 60,
                                       {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"});
    EXPECT_EQ(run.status, 2) << run.err;
    const std::string usage = "usage: samplegame [--frames N] [--screenshot DIR] [--log FILE]\n";
    const std::string frames =
        GetParam().frames ? "samplegame: --frames takes a whole number of frames from 0 to 1000000000, not \"" +
                                std::string(GetParam().frames) + "\"\n"
                          : std::string();
    EXPECT_EQ(run.err, frames + usage);
    EXPECT_FALSE(fs::exists(m_Dir + "/refused.log"));
    EXPECT_FALSE(fs::exists(SavePath()));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedCommandLines,
    ::testing::Values(RefusedCommandLine{"FramesEmpty", {"--frames", ""}, ""},
                      RefusedCommandLine{"FramesPastTheIntegers", {"--frames", "99999999999999999999"},
                                         "99999999999999999999"},
                      RefusedCommandLine{"FramesPastTheMaximum", {"--frames", "1000000001"}, "1000000001"},
                      RefusedCommandLine{"FramesNegative", {"--frames", "-1"}, "-1"},
                      RefusedCommandLine{"FramesSigned", {"--frames", "+5"}, "+5"},
                      RefusedCommandLine{"FramesSpaced", {"--frames", " 5"}, " 5"},
                      RefusedCommandLine{"FramesTrailing", {"--frames", "5x"}, "5x"},
                      RefusedCommandLine{"FramesWithoutItsValue", {"--frames"}, nullptr},
                      RefusedCommandLine{"UnknownOption", {"--fast"}, nullptr}),
    [](const ::testing::TestParamInfo<RefusedCommandLine>& info) { return std::string(info.param.name); });

// A screenshot folder that cannot be one, a file or a link to nothing at its
// name, is said before anything starts, as a folder that cannot be made is:
// status 1, no log, no save, rather than a run that writes no picture.
TEST_F(SampleGameRun, AScreenshotFolderThatIsNoFolderIsSaidAndNothingStarts)
{
    const struct {
        const char* name;
        bool link;
        const char* said;
    } cases[] = {{"a file", false, "it is a file, not a folder"},
                 {"a link to nothing", true, "it is a link to nothing"}};
    for (const auto& c : cases) {
        const std::string shots = m_Dir + "/shots";
        fs::remove(shots);
        if (c.link)
            fs::create_symlink("nowhere", shots);
        else
            ASSERT_TRUE(testfiles::WriteText(shots, "not a folder"));
        const proc::Result run =
            proc::Run({SAMPLEGAME_PROGRAM, "--frames", "2", "--screenshot", shots, "--log", m_Dir + "/shots.log"},
                      scratch::SampleGameFolder(m_Dir), 60,
                      {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"});
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_EQ(run.err, "samplegame: unable to make the folder " + shots + ": " + c.said + "\n") << c.name;
        EXPECT_FALSE(fs::exists(m_Dir + "/shots.log")) << c.name;
        EXPECT_FALSE(fs::exists(SavePath())) << c.name;
    }
}

// Root writes any folder whatever its mode; run as root, `argv` is put
// under setpriv without the capabilities that let it, so it meets a folder's
// mode as its owner does. False when that is needed and setpriv is not there.
bool WithoutRootsWrites(std::vector<std::string>& argv)
{
    if (::geteuid() != 0) return true;
    if (::access("/usr/bin/setpriv", X_OK) != 0) return false;
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search"});
    return true;
}
const char* const NO_SETPRIV =
    "running as root, and setpriv (util-linux) is not there to drop the right to write any folder";

// A first start in a save folder the game may not write: the box says so
// with the caption every later start shows, and names the save as the
// system writes paths, as the quit's line does; the log keeps the engine's
// form of the path.
TEST_F(SampleGameRun, AFirstStartInAReadOnlySaveFolderIsToldWithTheCaptionAndPathOfEveryStart)
{
    const std::string saveFolder = m_Dir + "/save/Fennlow";
    fs::create_directories(saveFolder);
    ASSERT_EQ(::chmod(saveFolder.c_str(), 0555), 0);
    std::vector<std::string> argv = {SAMPLEGAME_PROGRAM, "--frames", "2", "--log", m_Dir + "/first.log"};
    if (!WithoutRootsWrites(argv)) {
        ::chmod(saveFolder.c_str(), 0755);
        GTEST_SKIP() << NO_SETPRIV;
    }
    const proc::Result run = proc::Run(argv, scratch::SampleGameFolder(m_Dir), 60,
                                       {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"});
    ::chmod(saveFolder.c_str(), 0755);
    EXPECT_EQ(run.status, 3) << run.err;
    const std::string shown = saveFolder + "/samplegame.sav: " + std::strerror(EACCES);
    EXPECT_NE(run.err.find("[Game will not be saved] The game cannot be saved: the save folder cannot be written. "
                           "The save file there is left as it is, and nothing will be saved while the folder cannot "
                           "be written.\n" +
                           shown + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("samplegame: Unable to save the game to " + shown + "; "), std::string::npos) << run.err;
    std::ifstream in(m_Dir + "/first.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Unable to save the game to " + m_Dir + "/save\\Fennlow\\samplegame.sav: "), std::string::npos)
        << log;
}

// A save folder the game may not write (read-only; the player's own files
// stay readable): the player is told at start, as when the save cannot be
// kept aside, and the quit's save, which fails, says why on standard error
// and ends the game with status 3; the save on disk stays as it was, and no
// file of the game is left beside it. Without a display the box at start is
// said on standard error too, before the quit's line.
TEST_F(SampleGameRun, AReadOnlySaveFolderIsToldAtStartAndAtTheQuitWhichEndsWithStatus3)
{
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    const std::vector<std::string> environment = {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save",
                                                  "LANGUAGE=en"};
    const proc::Result first =
        proc::Run({SAMPLEGAME_PROGRAM, "--frames", "2", "--log", m_Dir + "/first.log"}, folder, 60, environment);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<uint8_t> before = testfiles::ReadBytes(SavePath());
    ASSERT_EQ(before.size(), GameRMS::IMAGE_SIZE);
    // This session makes a profile, so the save it would write differs.
    std::ofstream(folder + "/data/scripts/console.lua", std::ios::app)
        << "\nlocal startUp = OnStartUp\nfunction OnStartUp() startUp() "
           "DelayScript('GetRMS():AddProfile(\"Anna\", \"english\", \"york\")', 0) end\n";

    const std::string saveFolder = fs::path(SavePath()).parent_path().string();
    ASSERT_EQ(::chmod(saveFolder.c_str(), 0555), 0);
    std::vector<std::string> argv = {SAMPLEGAME_PROGRAM, "--frames", "10", "--log", m_Dir + "/readonly.log"};
    if (!WithoutRootsWrites(argv)) {
        ::chmod(saveFolder.c_str(), 0755);
        GTEST_SKIP() << NO_SETPRIV;
    }
    const proc::Result run = proc::Run(argv, folder, 60, environment);
    ::chmod(saveFolder.c_str(), 0755);

    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 3) << run.err;
    // Standard error names the save as the system writes paths.
    const std::string path = m_Dir + "/save/Fennlow/samplegame.sav";
    const std::string denied = std::strerror(EACCES);
    const size_t told = run.err.find("[Game will not be saved] The game cannot be saved: the save folder cannot be written. The save file "
                                     "there is left as it is, and nothing will be saved while the folder cannot be "
                                     "written.\n" +
                                     path + ": " + denied + "\n");
    const std::string quit = "samplegame: Unable to save the game to " + path + ": " + denied +
                             "; the game ended without saving, and the save there is left as it was\n";
    const size_t said = run.err.find(quit);
    EXPECT_NE(told, std::string::npos) << run.err;
    ASSERT_NE(said, std::string::npos) << run.err;
    EXPECT_LT(told, said) << run.err;
    EXPECT_EQ(run.err.find(quit, said + 1), std::string::npos) << "said more than once:\n" << run.err;
    EXPECT_EQ(testfiles::ReadBytes(SavePath()), before) << "the save on disk changed";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(saveFolder)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"samplegame.sav"});
    // The session did make its profile: it is what the quit could not save.
    std::ifstream in(m_Dir + "/readonly.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Adding profile Anna"), std::string::npos) << log;
}

// The system block of the log gives this machine's memory and processor:
// physical memory as /proc/meminfo counts it (rounded up to 16 MB as every
// figure of the block is), the address space of a 64-bit process rather than
// a 32-bit one's 2048 MB, and the processor's model name beside its type.
TEST_F(SampleGameRun, TheSystemBlockReportsThisMachinesMemoryAndProcessor)
{
    const std::string log = m_Dir + "/system.log";
    const proc::Result run = proc::Run({SAMPLEGAME_PROGRAM, "--frames", "1", "--log", log},
                                       scratch::SampleGameFolder(m_Dir), 60,
                                       {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    unsigned long long kilobytes = 0;
    while (meminfo >> name >> kilobytes && name != "MemTotal:") meminfo.ignore(256, '\n');
    ASSERT_EQ(name, "MemTotal:");
    const unsigned long long sixteen = 16ull << 20;
    const unsigned long long megabytes = (kilobytes * 1024 + sixteen - 1) / sixteen * 16;
    EXPECT_NE(text.find(" - Total Physical RAM\t\t: " + std::to_string(megabytes) + " MB"), std::string::npos)
        << text;
    EXPECT_NE(text.find(" - Total Virtual RAM\t\t: "), std::string::npos) << text;
    if (sizeof(void*) == 8) {
        EXPECT_EQ(text.find(" - Total Virtual RAM\t\t: 2048 MB"), std::string::npos) << text;
    }

    const std::string model = testfiles::CpuModelName();
    if (!model.empty()) {
        EXPECT_NE(text.find(" - CPU Type   : "), std::string::npos) << text;
        EXPECT_NE(text.find(" (" + model + ") "), std::string::npos) << text;
    }
}

// How a row's signals are sent, once the main menu shows.
enum StopSending {
    ONE,         // a single signal
    HELD,        // together, while the game is held (SIGSTOP), so none is taken before the last is sent
    APART_2MS,   // one after the other, 2 ms apart
    BY_TIMEOUT,  // the game runs under `timeout --preserve-status`, whose time is up (its SIGALRM)
    DURING_START_UP,  // a single signal, while the game is held in its start-up, once it has opened its log
    // A pair sent 0.3 s apart to a game that a busy machine holds back
    // between them: the first is taken, the game is stopped (SIGSTOP) 0.05 s
    // later, the second comes 0.25 s after that, and the game runs again
    // (SIGCONT) 1.2 s later, so it takes the second some 1.5 s after the first.
    HELD_BACK,                  // once the main menu shows
    HELD_BACK_DURING_START_UP,  // as the graphics start ("Trying to initialize full HW")
};

struct StopSignals {
    const char* name;
    std::vector<int> signals;  // sent to the program started: the game, or `timeout`
    StopSending sending;
    int runs = 1;
};

// Whether `signal` waits, sent to the process `pid` and not yet taken by it.
bool SignalPending(pid_t pid, int signal)
{
    std::istringstream status(testfiles::ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("ShdPnd:", 0) != 0) continue;
        const unsigned long long pending = std::stoull(line.substr(7), nullptr, 16);
        return (pending >> (signal - 1)) & 1u;
    }
    return false;
}

class StoppedBySignal : public SampleGameRun, public ::testing::WithParamInterface<StopSignals> {};

// The program as the README starts it on a machine without a display:
// headless, without --frames, so only a signal ends it. Ctrl+C in its
// terminal or a SIGTERM quits it as the Quit button does, without the
// question: the save holds what the session set (the language, which the
// save made at start-up lacks) and the log its shutdown. So do signals that
// come together: `timeout` signals the game and then its process group, so
// the game often takes two SIGTERMs in a row, the second while it shuts down.
// One that comes during start-up lets start-up end, then quits the same way.
// So does a pair sent together to a game the machine holds back between the
// two, however late it takes the second. (One that comes a second after the
// first ends the game at once; the game quits well before that, so the
// window's rows are the platform's.) The rows that send together without a
// hold do not guard the one-second window itself: two signals of one kind
// that arrive before the handler has run merge into one pending signal, so
// a game without the window passes them in some runs. The platform's rows
// (StopSignals in platform_win32_tests) are its guard.
TEST_P(StoppedBySignal, QuitsAsTheQuitButtonDoes)
{
    const StopSignals& c = GetParam();
    const std::string timeoutProgram = "/usr/bin/timeout";
    if (c.sending == BY_TIMEOUT && ::access(timeoutProgram.c_str(), X_OK) != 0)
        GTEST_SKIP() << "timeout is not installed";
    for (int i = 0; i < c.runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        // Each run starts without a save, so the one read is its own.
        fs::remove_all(m_Dir + "/save");
        const std::string log = m_Dir + "/signalled" + std::to_string(i) + ".log";
        EndWatch sent;
        bool startingUp = false;
        bool taken = true;
        std::vector<std::string> argv = {SAMPLEGAME_PROGRAM, "--log", log};
        // Time enough for `timeout` never to run out by itself: the row says
        // when its time is up.
        if (c.sending == BY_TIMEOUT) argv.insert(argv.begin(), {timeoutProgram, "--preserve-status", "3600"});
        // Start-up takes several seconds checked on a busy machine, the quit
        // after the signal well under one: a game that has not shown its menu
        // after three minutes, or is still running a minute after the signal,
        // is stopped.
        const proc::Result run = proc::Run(
            argv, std::string(TARVIK_SOURCE_DIR) + "/examples/samplegame", 180,
            {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"},
            [&](pid_t pid, const proc::Result&) {
                if (sent.told) {
                    sent.Look(pid);
                    return;
                }
                if (c.sending == DURING_START_UP) {
                    // The log is opened as start-up begins; the menu is entered
                    // in the first frame after it.
                    if (testfiles::ReadText(log).find("Logfile created") == std::string::npos) return;
                    ::kill(pid, SIGSTOP);
                    startingUp = testfiles::ReadText(log).find("Entering game state MainMenu") == std::string::npos;
                    ::kill(pid, c.signals[0]);
                    ::kill(pid, SIGCONT);
                    sent.Told();
                    return;
                }
                if (c.sending == HELD_BACK || c.sending == HELD_BACK_DURING_START_UP) {
                    const bool atStartUp = c.sending == HELD_BACK_DURING_START_UP;
                    const std::string text = testfiles::ReadText(log);
                    if (text.find(atStartUp ? "Trying to initialize full HW" : "Entering game state MainMenu") ==
                        std::string::npos)
                        return;
                    startingUp = text.find("Entering game state MainMenu") == std::string::npos;
                    ::kill(pid, c.signals[0]);
                    // The game is held back only once it has taken the first:
                    // held with both waiting, it would take them together.
                    const auto sending = std::chrono::steady_clock::now();
                    while (SignalPending(pid, c.signals[0]) &&
                           std::chrono::steady_clock::now() - sending < std::chrono::minutes(1))
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    taken = !SignalPending(pid, c.signals[0]);
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    ::kill(pid, SIGSTOP);
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    ::kill(pid, c.signals[1]);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
                    ::kill(pid, SIGCONT);
                    sent.Told();
                    return;
                }
                // The menu is entered in the first frame, so the frames run.
                if (testfiles::ReadText(log).find("Entering game state MainMenu") == std::string::npos) return;
                if (c.sending == HELD) ::kill(pid, SIGSTOP);
                for (size_t s = 0; s < c.signals.size(); ++s) {
                    if (s > 0 && c.sending == APART_2MS) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    ::kill(pid, c.signals[s]);
                }
                if (c.sending == HELD) ::kill(pid, SIGCONT);
                sent.Told();
            });
        ASSERT_TRUE(sent.told) << "the main menu never showed\n" << run.err;
        if (c.sending == DURING_START_UP || c.sending == HELD_BACK_DURING_START_UP) {
            EXPECT_TRUE(startingUp) << "the signal came after start-up";
        }
        EXPECT_TRUE(taken) << "the game never took the first signal";
        ASSERT_FALSE(sent.wentOn || run.timedOut) << "the game went on after the signal";
        EXPECT_EQ(run.signal, 0) << "ended by the signal itself\n" << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadSave(SavePath()).language, "english") << "the save was not written at the quit";
        const std::string text = testfiles::ReadText(log);
        std::string missing;
        for (const char* line : {"Server connection shutdown", "Gameflow manager shutdown", "Console shutdown",
                                 "Font manager shutdown", "UI shutdown", "Graphics shutdown"})
            if (text.find(line) == std::string::npos) missing += std::string(line) + "; ";
        EXPECT_EQ(missing, "") << "the shutdown lines missing from the log\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, StoppedBySignal,
    ::testing::Values(StopSignals{"SigTerm", {SIGTERM}, ONE}, StopSignals{"SigInt", {SIGINT}, ONE},
                      StopSignals{"ASigIntAndASigTermTogether", {SIGINT, SIGTERM}, HELD},
                      StopSignals{"TwoSigTerms2msApart", {SIGTERM, SIGTERM}, APART_2MS},
                      StopSignals{"EndedByTimeout", {SIGALRM}, BY_TIMEOUT},
                      // Start-up runs to its end, then the game quits at once.
                      StopSignals{"SigTermDuringStartUp", {SIGTERM}, DURING_START_UP},
                      StopSignals{"TwoSigTermsHeldBackBetween", {SIGTERM, SIGTERM}, HELD_BACK, 3},
                      StopSignals{"TwoSigTermsHeldBackBetweenDuringStartUp", {SIGTERM, SIGTERM},
                                  HELD_BACK_DURING_START_UP, 3}),
    [](const ::testing::TestParamInfo<StopSignals>& info) { return std::string(info.param.name); });

// A file dialog a script opens (a save dialog, as the level editor's F9
// opens it) runs the chooser in a process of its own, which ends with the
// game however the game ends. Killed at once (SIGKILL), the game runs
// nothing that could end it; told to stop (SIGTERM), the game ends it, the
// dialog answers as cancelled and the game quits as the Quit button does,
// with its save. The game runs in a real window on an X server of the
// test's own; the chooser is a stand-in first on the search path that
// writes down its process id and then waits for a person for ten minutes.
// The row sends the signal once the chooser is there, and gives the game a
// minute after it, the chooser a minute after the game.
struct DialogEnd {
    const char* name;
    int signal;  // sent to the game
};

void PrintTo(const DialogEnd& c, std::ostream* out) { *out << c.name; }

class EndedWithAFileDialogOpen : public SampleGameRun, public ::testing::WithParamInterface<DialogEnd> {};

TEST_P(EndedWithAFileDialogOpen, TheDialogEndsWithTheGame)
{
    const DialogEnd& c = GetParam();
    const std::string xvfb = xserver::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xserver::XServer server;
    ASSERT_TRUE(server.Start(xvfb));
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    std::ofstream(folder + "/data/scripts/console.lua", std::ios::app)
        << "\nlocal startUp = OnStartUp\n"
        << "function OnStartUp() startUp() DelayScript(\"LOG('The dialog answered [' .. "
        << "GetScript():GetSaveFile('lua', 'Save level File') .. ']')\", 0.2) end\n";
    const std::string bin = m_Dir + "/bin";
    const std::string pidFile = m_Dir + "/chooser.pid";
    fs::create_directories(bin);
    std::ofstream(bin + "/zenity") << "#!/bin/sh\necho $$ > '" << pidFile << ".new'\nmv '" << pidFile << ".new' '"
                                   << pidFile << "'\nexec sleep 600\n";
    fs::permissions(bin + "/zenity", fs::perms::owner_all);
    const std::string log = m_Dir + "/dialog.log";
    pid_t chooser = 0;
    EndWatch sent;
    // Start-up takes several seconds checked on a busy machine.
    const proc::Result run = proc::Run(
        {SAMPLEGAME_PROGRAM, "--log", log}, folder, 300,
        {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY", "TARVIK_HEADLESS",
         "PATH=" + bin + ":" + std::getenv("PATH"), "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"},
        [&](pid_t game, const proc::Result&) {
            if (chooser != 0) {
                sent.Look(game);
                return;
            }
            const std::string said = testfiles::ReadText(pidFile);
            if (said.empty()) return;
            chooser = static_cast<pid_t>(std::atoi(said.c_str()));
            ::kill(game, c.signal);
            sent.Told();
        });
    ASSERT_NE(chooser, 0) << "the dialog never opened\n" << run.err;
    const bool ended = proc::EndsWithin(chooser, 60);
    if (!ended) ::kill(chooser, SIGKILL);
    EXPECT_TRUE(ended) << "the file dialog's process outlived the game";
    ASSERT_FALSE(sent.wentOn || run.timedOut) << "the game waited for the file dialog\n" << run.err;
    EXPECT_EQ(run.signal, c.signal == SIGKILL ? SIGKILL : 0) << run.err;
    if (c.signal == SIGKILL) return;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadSave(SavePath()).language, "english") << "the save was not written at the quit";
    const std::string text = testfiles::ReadText(log);
    EXPECT_NE(text.find("The dialog answered []"), std::string::npos) << "the dialog did not answer as cancelled\n"
                                                                       << text;
    EXPECT_NE(text.find("Graphics shutdown"), std::string::npos) << "the game did not shut down\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedWithAFileDialogOpen,
                         ::testing::Values(DialogEnd{"KilledAtOnce", SIGKILL}, DialogEnd{"ToldToStop", SIGTERM}),
                         [](const ::testing::TestParamInfo<DialogEnd>& info) { return std::string(info.param.name); });

// The processor time the process `pid` has used, in seconds; -1 once it is
// gone.
double ProcessorSeconds(pid_t pid)
{
    const std::string stat = testfiles::ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return -1;
    // After the name: state, then ten fields, then user and system time.
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    for (int i = 0; i < 11 && fields >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return -1;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A start-up that never ends, stuck in a loop of a data file (a copy whose
// English texts are `while true do end`): the game waits for start-up to end
// before it quits on a signal, so one SIGTERM leaves it running, as the
// data file's loop is its own business. A second one, a second or more of
// running after the first, ends it at once, by that signal. The second is
// sent once the game has used a second and a half of processor time since
// it took the first (it runs nothing but the loop), so the window is past
// as it counts it, however busy the machine.
TEST_F(SampleGameRun, AStartUpStuckInADataFileEndsAtASecondSignalASecondLater)
{
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    std::ofstream(folder + "/data/localization/english.lua", std::ios::trunc) << "while true do end\n";
    const std::string log = m_Dir + "/stuck.log";
    bool firstTaken = false;
    bool stillRunning = false;
    EndWatch second;
    double processorAtFirst = 0;
    std::chrono::steady_clock::time_point firstAt;
    // Start-up reaches the data file in seconds: a game still running three
    // minutes after it started, or a minute after the second, is stopped.
    const proc::Result run = proc::Run(
        {SAMPLEGAME_PROGRAM, "--log", log}, folder, 180,
        {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"}, [&](pid_t pid, const proc::Result&) {
            if (second.told) {
                second.Look(pid);
                return;
            }
            if (!firstTaken) {
                // The log is opened as start-up begins, the copy's texts
                // loaded after it.
                if (testfiles::ReadText(log).find("Logfile created") == std::string::npos) return;
                ::kill(pid, SIGTERM);
                const auto sending = std::chrono::steady_clock::now();
                while (SignalPending(pid, SIGTERM) &&
                       std::chrono::steady_clock::now() - sending < std::chrono::minutes(1))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                firstTaken = !SignalPending(pid, SIGTERM);
                if (!firstTaken) {
                    ::kill(-pid, SIGKILL);
                    return;
                }
                processorAtFirst = ProcessorSeconds(pid);
                firstAt = std::chrono::steady_clock::now();
                return;
            }
            const double processor = ProcessorSeconds(pid);
            if (processor < 0) return;
            if (processor - processorAtFirst < 1.5 &&
                std::chrono::steady_clock::now() - firstAt < std::chrono::minutes(1))
                return;
            stillRunning = processor - processorAtFirst >= 1.5;
            ::kill(pid, SIGTERM);
            second.Told();
        });
    ASSERT_TRUE(firstTaken) << "the game never took the first signal\n" << run.err;
    EXPECT_TRUE(stillRunning) << "the game did not run on after the first signal\n" << run.err;
    ASSERT_TRUE(second.told) << "the game ended before the second signal\n" << run.err;
    ASSERT_FALSE(second.wentOn || run.timedOut) << "the game went on after the second signal";
    EXPECT_EQ(run.signal, SIGTERM) << "status " << run.status << "\n" << run.err;
    EXPECT_EQ(testfiles::ReadText(log).find("Entering game state MainMenu"), std::string::npos)
        << "start-up ended: the data file's loop never ran";
}

// A checked build of the program started by hand in a real window, on an X
// server of its own, with no suppression file and no options: the blocks
// the system libraries keep for the life of the process (D-Bus, fontconfig,
// Mesa) are left out by the program's own list, so a run that ends normally
// exits 0 without a leak report.
TEST_F(SampleGameRun, ACheckedRunInARealWindowEndsWithoutALeakReport)
{
    const std::string xvfbRun = "/usr/bin/xvfb-run";
    if (::access(xvfbRun.c_str(), X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string log = m_Dir + "/window.log";
    // A screen of a size no headless run has, to see the game took it.
    const proc::Result run = proc::Run(
        {xvfbRun, "-a", "-s", "-screen 0 1152x864x24 -nolisten tcp", SAMPLEGAME_PROGRAM, "--frames", "60", "--log",
         log},
        scratch::SampleGameFolder(m_Dir), 120,
        {"LSAN_OPTIONS", "ASAN_OPTIONS", "TARVIK_HEADLESS", "SDL_VIDEODRIVER=x11", "XDG_DATA_HOME=" + m_Dir + "/save",
         "LANGUAGE=en"});
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
    // Nor the table of the suppressions that matched: a clean quit says
    // nothing from the sanitizer at all.
    EXPECT_EQ(run.err.find("Suppressions used"), std::string::npos) << run.err;
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[1152 x 864 x 32]"), std::string::npos) << "the game did not run on the X server\n" << text;
}

enum LossAt {
    LOST_IN_PLAY,          // on the main menu, the frames running
    LOST_DURING_START_UP,  // the window shown, before the device is made
    LOST_OVER_A_FILE_DIALOG,  // a script's file dialog (zenity) open over the menu
};

// Whether a child process of `pid` runs the program `name`.
bool RunsChild(pid_t pid, const std::string& name)
{
    std::istringstream children(
        testfiles::ReadText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (pid_t child = 0; children >> child;) {
        if (testfiles::ReadText("/proc/" + std::to_string(child) + "/comm") == name + "\n") return true;
    }
    return false;
}

struct DisplayLossRun {
    const char* name;
    LossAt at;
};

void PrintTo(const DisplayLossRun& c, std::ostream* out) { *out << c.name; }

class DisplayGoneAway : public SampleGameRun, public ::testing::WithParamInterface<DisplayLossRun> {};

// The game in a window on an X server of the test's own, which the test
// kills, as a crash or a closed session ends it: the game says so once on
// standard error, writes its save as the Quit button does (a clean run
// before made the save it writes again) and ends with the status of a quit
// that saved, without a word of the sanitizers in the checked build. Lost
// during start-up, start-up ends without the display, then the game quits
// the same way. A file dialog open then goes with the display, answering
// as cancelled. The game is held while the server is killed, so the display
// is gone at its next call.
TEST_P(DisplayGoneAway, TheGameSaysSoOnceSavesAndEndsAsTheQuitButtonEndsIt)
{
    const DisplayLossRun& c = GetParam();
    const std::string xvfb = xserver::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xserver::XServer server;
    ASSERT_TRUE(server.Start(xvfb, 1024, 768));
    // A desktop's window manager: what it says about the game's window
    // while a dialog has the focus waits for the game when the server goes.
    const std::string manager = xserver::FindProgram("openbox");
    if (!manager.empty()) {
        fs::create_directories(m_Dir + "/manager");
        ASSERT_TRUE(server.StartWindowManager(manager, m_Dir + "/manager"));
    }
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    const std::vector<std::string> environment = {"DISPLAY=" + server.Display(),
                                                  "SDL_VIDEODRIVER=x11",
                                                  "TARVIK_HEADLESS",
                                                  "WAYLAND_DISPLAY",
                                                  "XDG_DATA_HOME=" + m_Dir + "/save",
                                                  "LANGUAGE=en"};
    const proc::Result first =
        proc::Run({SAMPLEGAME_PROGRAM, "--frames", "10", "--log", m_Dir + "/first.log"}, folder, 180, environment);
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::file_time_type firstSaved = fs::last_write_time(SavePath());
    const std::string xwininfo = xserver::FindProgram("xwininfo");
    if (c.at == LOST_OVER_A_FILE_DIALOG) {
        if (xserver::FindProgram("zenity").empty() || xwininfo.empty())
            GTEST_SKIP() << "zenity or xwininfo (x11-utils) is not installed";
        // A second after start-up a script asks for a file to open.
        std::ofstream(folder + "/data/scripts/console.lua", std::ios::app)
            << "\nlocal startUp = OnStartUp\nfunction OnStartUp() startUp() "
               "DelayScript('LOG(\"chosen [\" .. GetScript():GetOpenFile(\"txt\", \"Pick\") .. \"]\")', 1) end\n";
    }

    const std::string log = m_Dir + "/lost.log";
    EndWatch killed;
    bool startingUp = false;
    // Start-up takes several seconds checked on a busy machine, the quit
    // well under one: a game that has not come to the point after three
    // minutes, or still runs a minute after the server went, is stopped.
    const proc::Result run = proc::Run(
        {SAMPLEGAME_PROGRAM, "--log", log}, folder, 180, environment, [&](pid_t pid, const proc::Result&) {
            if (killed.told) {
                killed.Look(pid);
                return;
            }
            const char* point =
                c.at == LOST_DURING_START_UP ? "Sample game starting" : "Entering game state MainMenu";
            if (testfiles::ReadText(log).find(point) == std::string::npos) return;
            if (c.at == LOST_OVER_A_FILE_DIALOG) {
                // The dialog is up once its window shows on the server.
                if (!RunsChild(pid, "zenity")) return;
                const proc::Result shown =
                    proc::Run({xwininfo, "-display", server.Display(), "-name", "Pick"}, "", 60);
                if (shown.out.find("Map State: IsViewable") == std::string::npos) return;
            }
            ::kill(pid, SIGSTOP);
            startingUp = testfiles::ReadText(log).find("Entering game state MainMenu") == std::string::npos;
            server.Kill();
            ::kill(pid, SIGCONT);
            killed.Told();
        });
    ASSERT_TRUE(killed.told) << "the game never came to the point\n" << run.err;
    if (c.at == LOST_DURING_START_UP) {
        EXPECT_TRUE(startingUp) << "the server went after start-up";
    }
    ASSERT_FALSE(killed.wentOn || run.timedOut) << "the game went on without its display\n" << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "samplegame: the display " + server.Display() +
                           " (DISPLAY) through x11 (SDL_VIDEODRIVER) went away: the game quits as the Quit button "
                           "does\n");
    EXPECT_GT(fs::last_write_time(SavePath()), firstSaved) << "the save was not written at the quit";
    const std::string text = testfiles::ReadText(log);
    if (c.at == LOST_OVER_A_FILE_DIALOG) {
        EXPECT_NE(text.find("chosen []"), std::string::npos) << "the dialog did not answer as cancelled\n" << text;
    }
    std::string missing;
    for (const char* line : {"Gameflow manager shutdown", "Console shutdown", "UI shutdown", "Graphics shutdown"})
        if (text.find(line) == std::string::npos) missing += std::string(line) + "; ";
    EXPECT_EQ(missing, "") << "the shutdown lines missing from the log\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Killed, DisplayGoneAway,
                         ::testing::Values(DisplayLossRun{"InPlay", LOST_IN_PLAY},
                                           DisplayLossRun{"DuringStartUp", LOST_DURING_START_UP},
                                           DisplayLossRun{"OverAFileDialog", LOST_OVER_A_FILE_DIALOG}),
                         [](const ::testing::TestParamInfo<DisplayLossRun>& info) {
                             return std::string(info.param.name);
                         });

// The environment of a game in a window on `display`.
std::vector<std::string> WindowEnvironment(const std::string& display, const std::string& saveDir)
{
    return {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11",      "TARVIK_HEADLESS",
            "WAYLAND_DISPLAY",    "XDG_DATA_HOME=" + saveDir, "LANGUAGE=en"};
}

// The game's one line on standard error when its display went away, and
// when its window was destroyed by another program, on `display`.
std::string WentAwayLine(const std::string& display)
{
    return "samplegame: the display " + display +
           " (DISPLAY) through x11 (SDL_VIDEODRIVER) went away: the game quits as the Quit button does\n";
}
std::string WindowDestroyedLine(const std::string& display)
{
    return "samplegame: the window on the display " + display +
           " (DISPLAY) through x11 (SDL_VIDEODRIVER) was destroyed by another program: the game quits as the "
           "Quit button does\n";
}

// A game whose window another program destroyed ended as the Quit button
// ends it: the one line, status 0, its graphics shut down (its log at
// `logFile`). `said`: what xdotool printed.
void ExpectQuitForItsWindow(const proc::Result& run, const EndWatch& watch, const std::string& display,
                            const std::string& said, const std::string& logFile)
{
    EXPECT_FALSE(watch.wentOn || run.timedOut) << "the game went on without its window\n" << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, WindowDestroyedLine(display)) << "xdotool said: " << said;
    const std::string text = testfiles::ReadText(logFile);
    EXPECT_NE(text.find("Graphics shutdown"), std::string::npos) << "the game did not shut down\n" << text;
}

// ---- The damaged-save box at start, and what another program does under it

// A damaged save, told at start in a box on an X server of the row's own
// under a window manager (a first run made what a later start finds: the
// save, the language table). `underTheBox` is called once the box shows,
// with the game's process and the box's window; the game still running a
// minute after `told` is set is stopped.
class DamagedSaveBox : public SampleGameRun {
protected:
    xserver::XServer m_Server;
    std::string m_Damaged = std::string(3000, 'X');
    fs::file_time_type m_DamagedAt;
    std::string m_Log;

    // Skips the row when the programs are not there.
    void Prepare()
    {
        const std::string xvfb = xserver::FindProgram("Xvfb");
        if (xvfb.empty() || xserver::FindProgram("xwininfo").empty() || xserver::FindProgram("xdotool").empty()) {
            GTEST_SKIP() << "Xvfb, xwininfo (x11-utils) or xdotool is not installed";
        }
        EXPECT_TRUE(m_Server.Start(xvfb, 1024, 768));
        const std::string manager = xserver::FindProgram("openbox");
        if (!manager.empty()) {
            fs::create_directories(m_Dir + "/manager");
            EXPECT_TRUE(m_Server.StartWindowManager(manager, m_Dir + "/manager"));
        }
        const proc::Result first = proc::Run({SAMPLEGAME_PROGRAM, "--frames", "10", "--log", m_Dir + "/first.log"},
                                             scratch::SampleGameFolder(m_Dir), 180, Environment());
        EXPECT_EQ(first.status, 0) << first.err;
        std::ofstream(SavePath(), std::ios::binary | std::ios::trunc) << m_Damaged;
        m_DamagedAt = fs::last_write_time(SavePath());
        m_Log = m_Dir + "/box.log";
    }

    std::vector<std::string> Environment() const { return WindowEnvironment(m_Server.Display(), m_Dir + "/save"); }

    std::string Tool(const std::string& name) const { return xserver::FindProgram(name); }

    // Runs the game; `underTheBox` once, when the box shows, then
    // `afterwards` at each look until the game ends.
    proc::Result Run(EndWatch& watch, const std::function<void(pid_t game, const std::string& box)>& underTheBox,
                     const std::function<void(pid_t game)>& afterwards = nullptr)
    {
        bool reached = false;
        return proc::Run({SAMPLEGAME_PROGRAM, "--log", m_Log}, scratch::SampleGameFolder(m_Dir), 180, Environment(),
                         [&](pid_t pid, const proc::Result&) {
                             if (watch.told) {
                                 watch.Look(pid);
                                 return;
                             }
                             if (reached) {
                                 if (afterwards) afterwards(pid);
                                 return;
                             }
                             const proc::Result shown = proc::Run(
                                 {Tool("xwininfo"), "-display", m_Server.Display(), "-name", "Damaged save"}, "", 60);
                             if (shown.out.find("Map State: IsViewable") == std::string::npos) return;
                             std::istringstream words(shown.out.substr(shown.out.find("Window id: ") + 11));
                             std::string box;
                             words >> box;
                             reached = true;
                             underTheBox(pid, box);
                         });
    }

    proc::Result Xdotool(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {Tool("xdotool")};
        argv.insert(argv.end(), args.begin(), args.end());
        return proc::Run(argv, "", 60, {"DISPLAY=" + m_Server.Display()});
    }

    // The save was written again, the damaged one kept aside.
    void ExpectTheSaveReplacedTheDamagedOne()
    {
        EXPECT_GT(fs::last_write_time(SavePath()), m_DamagedAt) << "the save was not written at the quit";
        EXPECT_EQ(testfiles::ReadBytes(SavePath()).size(), GameRMS::IMAGE_SIZE);
        const std::vector<uint8_t> kept = testfiles::ReadBytes(SavePath() + ".bak");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), m_Damaged) << "the damaged save was not kept aside";
    }
};

// The X server is killed while the box is on the screen. The box goes with
// the display: its text is said once on standard error, before the game's
// line for the loss, and nothing else is (SDL, its box's process gone,
// would start a program of its own to show the box, which finds no display
// and says so); the game then quits as the Quit button does, writing the
// save that replaces the damaged one, which is kept aside.
TEST_F(DamagedSaveBox, OpenAsTheDisplayGoesIsSaidAndTheGameQuitsWithItsSave)
{
    Prepare();
    if (IsSkipped() || HasFailure()) return;
    EndWatch killed;
    const proc::Result run = Run(killed, [&](pid_t, const std::string&) {
        m_Server.Kill();
        killed.Told();
    });
    ASSERT_TRUE(killed.told) << "the box never showed\n" << run.err;
    ASSERT_FALSE(killed.wentOn || run.timedOut) << "the game went on without its display\n" << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "[Damaged save] The save file was damaged and has been reset.\n" + WentAwayLine(m_Server.Display()));
    ExpectTheSaveReplacedTheDamagedOne();
}

// The game's window, made and shown before the box but without its GL
// context yet, is destroyed by another program (xdotool windowclose) while
// the box is on the screen; then the box is answered. The window is never
// used again (SDL would make the context from the attributes of a window
// that is not there): the game says once that its window was destroyed and
// quits as the Quit button does, with its save.
TEST_F(DamagedSaveBox, OverItsWindowDestroyedTheGameQuitsAsTheQuitButtonDoes)
{
    Prepare();
    if (IsSkipped() || HasFailure()) return;
    EndWatch answered;
    std::string said;
    const proc::Result run = Run(answered, [&](pid_t game, const std::string& box) {
        const proc::Result found = Xdotool({"search", "--pid", std::to_string(game)});
        std::istringstream windows(found.out);
        for (std::string window; windows >> window;) said += Xdotool({"windowclose", window}).err;
        said += Xdotool({"key", "--window", box, "Return"}).err;
        answered.Told();
    });
    ASSERT_TRUE(answered.told) << "the box never showed\n" << run.err;
    ExpectQuitForItsWindow(run, answered, m_Server.Display(), said, m_Log);
    ExpectTheSaveReplacedTheDamagedOne();
}

// How another program takes the box's window away.
struct BoxTaken {
    const char* name;
    std::vector<std::string> tool;  // the program and its arguments, the window's id added
};

void PrintTo(const BoxTaken& c, std::ostream* out) { *out << c.name; }

class DamagedSaveBoxTaken : public DamagedSaveBox, public ::testing::WithParamInterface<BoxTaken> {};

// The box's own window destroyed by another program, or its connection to
// the display ended (xkill): the box is answered as closed, and the game
// goes on to its menu, shown by no other program in its place and without
// a word of a display gone (the display is still there); a SIGTERM then
// quits it with its save.
TEST_P(DamagedSaveBoxTaken, AnswersItAsClosedAndTheGameGoesOn)
{
    Prepare();
    if (IsSkipped() || HasFailure()) return;
    if (Tool(GetParam().tool[0]).empty()) GTEST_SKIP() << GetParam().tool[0] << " is not installed";
    EndWatch stopped;
    std::string said;
    bool boxProgram = false;
    const proc::Result run = Run(
        stopped,
        [&](pid_t, const std::string& box) {
            std::vector<std::string> argv = GetParam().tool;
            argv[0] = Tool(argv[0]);
            argv.push_back(box);
            said = proc::Run(argv, "", 60, {"DISPLAY=" + m_Server.Display()}).err;
        },
        [&](pid_t game) {
            boxProgram = boxProgram || RunsChild(game, "zenity");
            if (testfiles::ReadText(m_Log).find("Entering game state MainMenu") == std::string::npos) return;
            ::kill(game, SIGTERM);
            stopped.Told();
        });
    ASSERT_TRUE(stopped.told) << "the game did not go on to its menu\n" << run.err << "\n" << said;
    ASSERT_FALSE(stopped.wentOn || run.timedOut) << "the game went on after the SIGTERM\n" << run.err;
    EXPECT_FALSE(boxProgram) << "the box was shown again by zenity";
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectTheSaveReplacedTheDamagedOne();
}

INSTANTIATE_TEST_SUITE_P(ByAnotherProgram, DamagedSaveBoxTaken,
                         ::testing::Values(BoxTaken{"WindowClosed", {"xdotool", "windowclose"}},
                                           BoxTaken{"ItsClientKilled", {"xkill", "-id"}}),
                         [](const ::testing::TestParamInfo<BoxTaken>& info) { return std::string(info.param.name); });

// ---- The display lost at any moment of start-up, and the window destroyed
// by another program ----------------------------------------------------

// What a sweep takes from the game during start-up, and when its steps are
// timed from: the game's start, the moment its log file appears (the window
// is made and shown right after it), or the moment its window first shows.
enum Taken {
    SERVER_KILLED,
    WINDOW_DESTROYED,  // by another program, xdotool windowclose
};
enum TakenFrom {
    FROM_ITS_START,
    FROM_ITS_LOG,
    FROM_ITS_WINDOW,
};

struct StartUpSweep {
    const char* name;
    Taken taken;
    TakenFrom from;
    int stepMs;
    int lastMs;
    bool windowManager;  // openbox on the server, as on a desktop
    int firstMs = 0;     // a long sweep is cut in parts, each a row of its own
};

void PrintTo(const StartUpSweep& c, std::ostream* out) { *out << c.name; }

class TakenInStartUp : public SampleGameRun, public ::testing::WithParamInterface<StartUpSweep> {};

// One game on a server of its own, the server killed or the window
// destroyed `atMs` after the sweep's moment: what the game did.
struct SweepRun {
    bool taken = false;
    bool stopped = false;  // it never had the display, and a SIGTERM ended it
    bool wentOn = false;
    bool saved = false;  // the save was written again
    proc::Result run;
    std::string display;
    std::string language;  // of the save afterwards
};

// The first window of `pid` shown on `display`, "" while there is none.
std::string ShownWindowOf(pid_t pid, const std::string& display)
{
    const proc::Result found =
        proc::Run({xserver::FindProgram("xdotool"), "search", "--onlyvisible", "--pid", std::to_string(pid)}, "", 60,
                  {"DISPLAY=" + display});
    std::istringstream windows(found.out);
    std::string window;
    windows >> window;
    return window;
}

SweepRun TakeDuringStartUp(const StartUpSweep& c, int atMs, const std::string& place)
{
    SweepRun r;
    xserver::XServer server;
    // Two servers started at once could take the same free number.
    static std::mutex starting;
    {
        std::lock_guard<std::mutex> one(starting);
        if (!server.Start(xserver::FindProgram("Xvfb"), 1024, 768)) return r;
    }
    r.display = server.Display();
    if (c.windowManager && !server.StartWindowManager(xserver::FindProgram("openbox"), place + "/manager")) return r;
    const std::string log = place + "/lost.log";
    const std::string save = place + "/save/Fennlow/samplegame.sav";
    const fs::file_time_type savedBefore = fs::last_write_time(save);
    std::error_code ignored;
    fs::remove(log, ignored);
    const std::string neverOpened =
        "samplegame: the display " + r.display + " (DISPLAY) through x11 (SDL_VIDEODRIVER) cannot be opened (";
    const std::string headless = "): the game runs headless, showing no window, until it is stopped\n";
    std::atomic<bool> taken{false}, ended{false};
    std::atomic<pid_t> game{0};
    // Its own thread, so the step comes at the millisecond.
    std::thread taker([&] {
        auto from = std::chrono::steady_clock::now();
        std::string window;
        for (;;) {
            if (ended) return;
            if (c.from == FROM_ITS_START) break;
            if (c.from == FROM_ITS_LOG && ::access(log.c_str(), F_OK) == 0) break;
            if (c.from == FROM_ITS_WINDOW && game != 0 && !(window = ShownWindowOf(game, r.display)).empty()) break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (c.from != FROM_ITS_START) from = std::chrono::steady_clock::now();
        const auto at = from + std::chrono::milliseconds(atMs);
        while (!ended && std::chrono::steady_clock::now() < at)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (ended) return;
        if (c.taken == SERVER_KILLED) {
            server.Kill();
        } else {
            proc::Run({xserver::FindProgram("xdotool"), "windowclose", window}, "", 60, {"DISPLAY=" + r.display});
        }
        taken = true;
    });
    EndWatch watch;
    r.run = proc::Run(
        {SAMPLEGAME_PROGRAM, "--log", log}, place + "/samplegame", 300, WindowEnvironment(r.display, place + "/save"),
        [&](pid_t pid, const proc::Result& sofar) {
            game = pid;
            // A display never had (gone before SDL reached it) shows no
            // window to wait for.
            const bool never = sofar.err.rfind(neverOpened, 0) == 0 && sofar.err.find(headless) != std::string::npos;
            if (!taken && !never) return;
            if (!watch.told) watch.Told();
            if (!r.stopped && never) {
                ::kill(pid, SIGTERM);
                r.stopped = true;
                watch.Told();
                return;
            }
            watch.Look(pid);
        });
    ended = true;
    taker.join();
    r.taken = taken;
    r.wentOn = watch.wentOn;
    r.saved = fs::last_write_time(save, ignored) > savedBefore;
    r.language = ReadSave(save).language;
    return r;
}

// The X server killed, or the game's window destroyed by another program,
// at every step of a stretch of start-up: from the game's start, while SDL
// opens the display, the window and its GL context are made and the first
// frames are shown; under a window manager, at every 2 ms of the moment the
// window is shown (SDL waits there for the server to say the window is
// mapped); the window at every tenth of a second after it first shows,
// while its GL context is made and the menu loads. Each time the game
// either never had the display (killed before SDL reached it: it says so as
// the README says it and runs headless until it is stopped, here by a
// SIGTERM) or says once that the display went away, or that its window was
// destroyed, and quits as the Quit button does; never a signal's death, a
// sanitizer's report or Xlib's own text, and the save of a run before is
// there and whole afterwards (written again or left as it was; written
// again when the window was destroyed). A game that still runs a minute
// after, or after the SIGTERM (it spins in a wait for a server that is
// gone), is stopped and fails the row. Four games run at a time, each on
// its own server.
TEST_P(TakenInStartUp, EndsTheGameAsTheReadmeSays)
{
    const StartUpSweep& c = GetParam();
    if (xserver::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (c.windowManager && xserver::FindProgram("openbox").empty()) GTEST_SKIP() << "openbox is not installed";
    if (c.taken == WINDOW_DESTROYED && xserver::FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    const int PLACES = 4;
    for (int p = 0; p < PLACES; ++p) {
        const std::string place = m_Dir + "/place" + std::to_string(p);
        ASSERT_EQ(scratch::SampleGameFolder(place), place + "/samplegame");
        fs::create_directories(place + "/manager");
        const proc::Result first =
            proc::Run({SAMPLEGAME_PROGRAM, "--frames", "1", "--log", place + "/first.log"}, place + "/samplegame", 180,
                      {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + place + "/save", "LANGUAGE=en"});
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(ReadSave(place + "/save/Fennlow/samplegame.sav").language, "english");
    }
    const int count = (c.lastMs - c.firstMs) / c.stepMs + 1;
    std::vector<SweepRun> runs(static_cast<size_t>(count));
    std::atomic<int> next{0};
    std::vector<std::thread> places;
    for (int p = 0; p < PLACES; ++p) {
        places.emplace_back([&, p] {
            for (int i = next++; i < count; i = next++)
                runs[static_cast<size_t>(i)] =
                    TakeDuringStartUp(c, c.firstMs + i * c.stepMs, m_Dir + "/place" + std::to_string(p));
        });
    }
    for (std::thread& t : places) t.join();
    const char* FROM[] = {"started", "made its log", "first showed its window"};
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(std::string(c.taken == SERVER_KILLED ? "the server killed " : "the window destroyed ") +
                     std::to_string(c.firstMs + i * c.stepMs) + " ms after the game " + FROM[c.from]);
        const SweepRun& r = runs[static_cast<size_t>(i)];
        EXPECT_FALSE(r.display.empty()) << "no X server";
        if (r.display.empty()) continue;
        EXPECT_TRUE(r.taken || r.stopped) << "the game ended before it was reached\n" << r.run.err;
        EXPECT_FALSE(r.wentOn || r.run.timedOut) << "the game went on without its display or window\n" << r.run.err;
        EXPECT_EQ(r.run.signal, 0) << r.run.err;
        EXPECT_EQ(r.run.status, 0) << r.run.err;
        if (r.stopped) {
            EXPECT_EQ(r.run.err.find('\n'), r.run.err.size() - 1) << "more than the line of a display never opened\n"
                                                                  << r.run.err;
        } else if (c.taken == SERVER_KILLED) {
            EXPECT_EQ(r.run.err, WentAwayLine(r.display));
        } else {
            EXPECT_EQ(r.run.err, WindowDestroyedLine(r.display));
            EXPECT_TRUE(r.saved) << "the save was not written at the quit";
        }
        EXPECT_EQ(r.language, "english") << "the save is not whole";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, TakenInStartUp,
    ::testing::Values(StartUpSweep{"ServerKilledEveryTenthOfASecondFromItsStart", SERVER_KILLED, FROM_ITS_START, 100,
                                   2000, false},
                      StartUpSweep{"ServerKilledEveryTwentiethOfASecondOfItsFirst1500msUnderAWindowManager",
                                   SERVER_KILLED, FROM_ITS_START, 50, 1450, true},
                      StartUpSweep{"ServerKilledEveryTwentiethOfASecondOfItsNext1500msUnderAWindowManager",
                                   SERVER_KILLED, FROM_ITS_START, 50, 3000, true, 1500},
                      StartUpSweep{"ServerKilledEvery2msAsItsWindowIsShownUnderAWindowManager", SERVER_KILLED,
                                   FROM_ITS_LOG, 2, 40, true},
                      StartUpSweep{"WindowDestroyedEveryTenthOfASecondAfterItShows", WINDOW_DESTROYED, FROM_ITS_WINDOW,
                                   100, 1500, false}),
    [](const ::testing::TestParamInfo<StartUpSweep>& info) { return std::string(info.param.name); });

// Any X client may destroy any window: the game's, destroyed by another
// program (xdotool windowclose) over the menu, is the window's loss. The
// game says so once, writes its save as the Quit button does and ends with
// the status of a quit that saved; Xlib's default would have ended it with
// its own text and status 1 at the next request about the window, the
// save not written.
TEST_F(SampleGameRun, ItsWindowDestroyedByAnotherProgramEndsTheGameAsTheQuitButtonEndsIt)
{
    const std::string xvfb = xserver::FindProgram("Xvfb");
    const std::string xdotool = xserver::FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    xserver::XServer server;
    ASSERT_TRUE(server.Start(xvfb, 1024, 768));
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    const std::vector<std::string> environment = WindowEnvironment(server.Display(), m_Dir + "/save");
    const proc::Result first =
        proc::Run({SAMPLEGAME_PROGRAM, "--frames", "10", "--log", m_Dir + "/first.log"}, folder, 180, environment);
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::file_time_type firstSaved = fs::last_write_time(SavePath());
    const std::string log = m_Dir + "/closed.log";
    EndWatch closed;
    std::string said;
    const proc::Result run = proc::Run(
        {SAMPLEGAME_PROGRAM, "--log", log}, folder, 180, environment, [&](pid_t pid, const proc::Result&) {
            if (closed.told) {
                closed.Look(pid);
                return;
            }
            if (testfiles::ReadText(log).find("Entering game state MainMenu") == std::string::npos) return;
            const proc::Result found = proc::Run(
                {xdotool, "search", "--onlyvisible", "--pid", std::to_string(pid)}, "", 60,
                {"DISPLAY=" + server.Display()});
            std::istringstream windows(found.out);
            std::string window;
            if (!(windows >> window)) return;
            const proc::Result close =
                proc::Run({xdotool, "windowclose", window}, "", 60, {"DISPLAY=" + server.Display()});
            said = close.err;
            closed.Told();
        });
    ASSERT_TRUE(closed.told) << "the game's window never showed\n" << run.err;
    ExpectQuitForItsWindow(run, closed, server.Display(), said, log);
    EXPECT_GT(fs::last_write_time(SavePath()), firstSaved) << "the save was not written at the quit";
}

// ---- End of the display's and the window's loss ---------------------------

// A game of a few frames, then a block of the program's own dropped: what
// the leak check below looks for. Run only as that check's child.
__attribute__((noinline)) void DropABlock()
{
    static char* volatile dropped;
    dropped = new char[4321];
    dropped[0] = 1;
    dropped = nullptr;
}

TEST_F(SampleGameRun, DISABLED_PlaysAndDropsABlockOfItsOwn)
{
    fs::current_path(scratch::SampleGameFolder(m_Dir));
    const std::string log = m_Dir + "/probe.log";
    const char* args[] = {"samplegame", "--frames", "10", "--log", log.c_str(), nullptr};
    char* argv[6];
    for (size_t i = 0; i < 6; ++i) argv[i] = const_cast<char*>(args[i]);
    EXPECT_EQ(sample::RunSample(5, argv), 0);
    DropABlock();
}


struct LeakCheckRun {
    const char* name;
    std::vector<std::string> environment;  // as proc::Run takes it
};

class CheckedLeakCheck : public SampleGameRun, public ::testing::WithParamInterface<LeakCheckRun> {};

// The leak check of a checked program, started by hand (no sanitizer
// options) and as CTest starts it: a leak of the program's own is reported
// in full and fails the run, while the blocks the system libraries keep are
// left out without a word, no table of matched suppressions either. The
// program is this test program under another name (so its scratch folders
// are its own), playing the game headless and then dropping 4,321 bytes.
TEST_P(CheckedLeakCheck, ReportsALeakOfItsOwnAndNothingOfTheLibraries)
{
    if (!CHECKED_BUILD) GTEST_SKIP() << "built without AddressSanitizer, so without its leak check";
    const std::string self = proc::ThisProgram();
    ASSERT_FALSE(self.empty());
    const std::string probe = m_Dir + "/leak_probe";
    fs::create_symlink(self, probe);
    std::vector<std::string> environment = GetParam().environment;
    environment.push_back("TARVIK_HEADLESS=1");
    const proc::Result run =
        proc::Run({probe, "--gtest_also_run_disabled_tests", "--gtest_filter=SampleGameRun.DISABLED_PlaysAndDropsABlockOfItsOwn"},
                  m_Dir, 300, environment);
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out;
    EXPECT_NE(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Direct leak of 4321 byte(s) in 1 object(s)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("DropABlock"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SUMMARY: AddressSanitizer: 4321 byte(s) leaked in 1 allocation(s)."), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Suppressions used"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CheckedLeakCheck,
    ::testing::Values(LeakCheckRun{"ByHand", {"LSAN_OPTIONS", "ASAN_OPTIONS"}},
                      LeakCheckRun{"AsCTestStartsIt", {"LSAN_OPTIONS=" TARVIK_CTEST_LSAN_OPTIONS}}),
    [](const ::testing::TestParamInfo<LeakCheckRun>& info) { return std::string(info.param.name); });

}  // namespace
