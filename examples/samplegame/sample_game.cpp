#include "sample_game.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "application/game_rms.h"
#include "audio/audio.h"
#include "font/font_manager.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_popup_manager.h"
#include "graphics/graphics_util.h"
#include "script/scripthelper.h"
#include "ui/ui_manager.h"
#include "util/log.h"
#include "language_table.h"

namespace sample {

namespace {

namespace fs = std::filesystem;

// At most this many Lua tables of a data folder are made into binary ones.
const int MAX_OWN_TABLES = 32;

// The sound bank, the music segments and the segment played from the start.
const char SOUND_BANK[] = "sounds/bank.lua";
const char MUSIC_SEGMENTS[] = "sounds/segments.lua";
const char MUSIC_SEGMENT[] = "menu";

// A binary table the game can read: a file, or a link to one (not a folder,
// whose read fails, nor a FIFO, whose read would wait for a writer), that
// reads as a table. One that does not is no table to keep or show.
bool IsTableFile(const fs::path& path) { return WhyNotATable(path.generic_string()).empty(); }

// Says a data file that did not load to whoever started the game: standard
// error is where a person who started it from a terminal looks.
int s_DataFilesSaid = 0;

void SayFileFault(const std::string& file, const std::string& fault, const std::string& instead)
{
    ++s_DataFilesSaid;
    std::error_code error;
    const fs::path where = fs::absolute(file, error);
    std::fprintf(stderr, "samplegame: %s %s; %s\n", error ? file.c_str() : where.generic_string().c_str(),
                 fault.c_str(), instead.c_str());
}

}  // namespace

int DataFilesSaid() { return s_DataFilesSaid; }

BuildFolders TheBuildsFolders() { return {std::string(SAMPLEGAME_SOURCE_DIR) + "/data", SAMPLEGAME_BUILD_DIR}; }

SampleGame::SampleGame(WindowHandler* handler, const std::string& logFile, const BuildFolders& build)
    : GameApp(handler, nullptr, logFile), m_Build(build)
{
    // The game runs inside its data folder.
    std::error_code error;
    m_OwnData = !fs::equivalent(fs::current_path(error), m_Build.data, error);
    script::SetFileFaultHandler(&SayFileFault);
    s_DataFilesSaid = 0;
}

SampleGame::~SampleGame() { script::SetFileFaultHandler(nullptr); }

void SampleGame::PreStartUp()
{
    LOG_MSG(util::MSG_INIT) << "Sample game starting";
    MakeOwnTables();
}

void SampleGame::MakeOwnTables()
{
    // In a steady order, the game's own language first: when a copy holds
    // more tables than are made at one start, its texts are among them.
    std::vector<fs::path> tables;
    std::error_code error;
    for (fs::directory_iterator it("localization", error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".lua") tables.push_back(it->path());
    const std::string first = GetDefaultLanguage();
    std::sort(tables.begin(), tables.end(), [&first](const fs::path& a, const fs::path& b) {
        const bool aFirst = a.stem() == first, bFirst = b.stem() == first;
        return aFirst != bFirst ? aFirst : a < b;
    });
    int made = 0;
    for (const fs::path& lua : tables) {
        const std::string language = lua.stem().string();
        fs::path bin = lua;
        bin.replace_extension(".bin");
        if (!m_OwnData) bin = fs::path(m_Build.tables) / "localization" / (language + ".bin");
        // A table that does not read as one is not up to date, whatever its
        // time: it is made again, and said.
        std::error_code kindError;
        const std::string notATable = WhyNotATable(bin.generic_string());
        const bool binKept = notATable.empty();
        const std::string binFault = script::NothingAt(bin.generic_string()) ? std::string() : notATable;
        const fs::file_status kind = fs::status(lua, kindError);
        if (!fs::is_regular_file(kind)) {
            // Never opened: a FIFO would hold the start-up until someone
            // wrote into it.
            const std::string fault = "did not load: " + script::WhyNotReadable(lua.generic_string());
            const std::string instead = ShownInstead(language, bin.generic_string(), binKept);
            LOG_MSG(util::MSG_ERROR) << "Language table " << lua.generic_string() << " " << fault << "; " << instead;
            script::ReportFileFault(lua.generic_string(), fault, instead);
            continue;
        }
        std::error_code luaError, binError;
        const fs::file_time_type luaTime = fs::last_write_time(lua, luaError);
        const fs::file_time_type binTime = fs::last_write_time(bin, binError);
        if (luaError || (binKept && !binError && binTime >= luaTime)) continue;
        if (made == MAX_OWN_TABLES) {
            const std::string instead = ShownInstead(language, bin.generic_string(), binKept);
            LOG_MSG(util::MSG_ERROR) << "Language table " << lua.generic_string() << " was not made: the game makes at most "
                                     << MAX_OWN_TABLES << " at a start; " << instead;
            script::ReportFileFault(lua.generic_string(),
                                    "was not made into its table: the game makes at most " +
                                        std::to_string(MAX_OWN_TABLES) + " tables at a start",
                                    instead);
            continue;
        }
        ++made;
        // A file that is no table, made anew in its place, is said; one the
        // game could not make anew is said as the Lua table or the write
        // that failed.
        if (MakeTable(language, lua.generic_string(), bin.generic_string(), binKept) && !binFault.empty()) {
            LOG_MSG(util::MSG_ERROR) << "Language table " << bin.generic_string() << " did not load: " << binFault
                                     << "; it was made again from " << lua.generic_string();
            script::ReportFileFault(bin.generic_string(), "did not load: " + binFault,
                                    "the game made it again from " + lua.generic_string());
        }
    }
}

bool SampleGame::MakeTable(const std::string& language, const std::string& lua, const std::string& bin, bool binKept)
{
    std::vector<uint8_t> bytes;
    std::string failure = ReadLanguageTable(lua, bytes);
    // The modder changed this file and expects to see the change: where
    // they look (the terminal) and in the log, it is said which file
    // failed, where, and what the game shows in its place.
    if (!failure.empty()) {
        const std::string instead = ShownInstead(language, bin, binKept);
        LOG_MSG(util::MSG_ERROR) << "Language table " << lua << " did not load: " << failure << "; " << instead;
        script::ReportFileFault(lua, "did not load: " + failure, instead);
        return false;
    }
    failure = WriteLanguageTable(bytes, bin);
    if (failure.empty()) {
        LOG_MSG(util::MSG_INIT) << "Language table " << bin << " made from " << lua;
        return true;
    }
    // The table loaded, but its place cannot be written (a copy installed
    // read-only): it is made in the build's folder, one place for each data
    // folder, and shown from there.
    std::error_code error;
    const std::string folder = fs::current_path(error).generic_string();
    char key[32];
    std::snprintf(key, sizeof(key), "%016llx", static_cast<unsigned long long>(std::hash<std::string>()(folder)));
    const fs::path elsewhere = fs::path(m_Build.tables) / "localization" / "copies" / key / (language + ".bin");
    fs::create_directories(elsewhere.parent_path(), error);
    std::string instead;
    if (WriteLanguageTable(bytes, elsewhere.generic_string()).empty()) {
        m_MadeElsewhere[language] = elsewhere.generic_string();
        instead = "the game shows the " + language + " texts of " + lua + " all the same, from the table made in " +
                  elsewhere.generic_string();
        LOG_MSG(util::MSG_WARNING) << "Language table " << bin << " could not be written: " << failure << "; "
                                   << instead;
    } else {
        instead = ShownInstead(language, bin, binKept);
        LOG_MSG(util::MSG_ERROR) << "Language table " << bin << " could not be written: " << failure << "; " << instead;
    }
    script::ReportFileFault(bin, "could not be written: " + failure, instead);
    return false;
}

std::string SampleGame::ShownInstead(const std::string& language, const std::string& bin, bool binKept) const
{
    const std::string shipped = GameApp::GetLocalizationPath(language);
    if (binKept && m_OwnData)
        return "the game shows the " + language + " texts of this data folder's older " + shipped + " instead";
    if (binKept)
        return "the game shows the " + language + " texts of the older table the build made, " + bin + ", instead";
    const std::string path = GetLocalizationPath(language);
    if (IsTableFile(path))
        return "this data folder has no " + shipped + " of its own: the game shows the sample's own " + language +
               " texts instead, from " + path;
    if (language == GetDefaultLanguage()) return "the game has no other " + language + " table and shows no texts";
    return "the game has no other " + language + " table and shows the " + GetDefaultLanguage() + " texts instead";
}

void SampleGame::InitInput()
{
    // The system's arrow shows over the window; the UI draws no cursor of
    // its own.
    ui::GetUIMan().SetShowCursor(false);
}

void SampleGame::PostInitInput()
{
    // Registers the font files of "fonts/" so the font table's faces come
    // from the sample's own data, whatever the machine has installed.
    FontManager::Instance().Init("DejaVu Sans", 0, 16);
}

void SampleGame::PostStartUp()
{
    gameflow::GameFlowManager::Instance().SetCamera(GetCamera());
    // The font table leaves no default font; the console and texts without a
    // font of their own use the UI's.
    FontManager& fonts = FontManager::Instance();
    if (!fonts.GetDefaultFont()) fonts.SetDefaultFont(fonts.GetFont(ui::GetUIMan().GetDefaultFontName()));
}

void SampleGame::StartSound()
{
    audio::Audio& audio = audio::Audio::Instance();
    // The bank's entries advance the loading screen as they load.
    audio.Init(SOUND_BANK);
    if (!audio.IsEnabled()) return;
    if (const GameRMS* store = GetRMS()) {
        audio.SetMusicVolume(static_cast<int>(store->GetMusicVolume()));
        audio.SetSFXVolume(static_cast<int>(store->GetSoundVolume()));
    }
    if (!audio.GetSegments().ElementExists(MUSIC_SEGMENT)) {
        // Said once with the file's own fault when it did not load.
        const std::string fault =
            script::NothingAt(MUSIC_SEGMENTS)
                ? std::string("did not load: it is not there")
                : std::string("is not used whole: its AudioSegments holds no segment \"") + MUSIC_SEGMENT + "\"";
        LOG_MSG(util::MSG_ERROR) << "Music segments " << MUSIC_SEGMENTS << " " << fault;
        script::ReportFileFault(MUSIC_SEGMENTS, fault, "the game plays no music");
        return;
    }
    audio.PlaySegment(MUSIC_SEGMENT);
}

bool SampleGame::Shutdown()
{
    const bool done = GameApp::Shutdown();
    audio::Audio::Instance().Shutdown();
    return done;
}

void SampleGame::LoadContent()
{
    StartSound();
    SetupStates();
    // The screen behind a popup dims while it shows.
    gameflow::UIPopupManager::Instance().SetBackground("ui/popup_bg.ui");
    gameflow::GameFlowManager::Instance().GoState("MainMenu", 0.0f);
    if (!m_LoadingScreenshot.empty()) {
        if (Graphics* graphics = Graphics::Instance()) graphics->RequestScreenshot(m_LoadingScreenshot, false);
        PumpLoading(0);
    }
}

std::string SampleGame::GetSaveFileName() const { return m_SaveFileName; }

bool SampleGame::AllowFullscreen() { return GetConfig().GetBool("Config", "Fullscreen", true); }

std::string SampleGame::GetLocalizationPath(const std::string& language) const
{
    const auto made = m_MadeElsewhere.find(language);
    if (made != m_MadeElsewhere.end()) return made->second;
    const std::string shipped = GameApp::GetLocalizationPath(language);
    if (m_OwnData && IsTableFile(shipped)) return shipped;
    const std::string built = m_Build.tables + "/" + shipped;
    return IsTableFile(built) ? built : shipped;
}

}  // namespace sample
