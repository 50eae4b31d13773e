#include "sample_game.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "font/font_manager.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_popup_manager.h"
#include "graphics/graphics_util.h"
#include "ui/ui_manager.h"
#include "util/file_io.h"
#include "util/log.h"
#include "language_table.h"

namespace sample {

namespace {

namespace fs = std::filesystem;

// The game runs inside its data folder.
bool OnTheBuildsData()
{
    std::error_code error;
    return fs::equivalent(fs::current_path(error), fs::path(SAMPLEGAME_SOURCE_DIR) / "data", error);
}

// At most this many Lua tables of a copy are made into binary ones.
const int MAX_OWN_TABLES = 32;

}  // namespace

SampleGame::SampleGame(WindowHandler* handler, const std::string& logFile)
    : GameApp(handler, nullptr, logFile), m_OwnData(!OnTheBuildsData())
{
}

void SampleGame::PreStartUp()
{
    LOG_MSG(util::MSG_INIT) << "Sample game starting";
    if (m_OwnData) MakeOwnTables();
}

void SampleGame::MakeOwnTables()
{
    std::error_code error;
    int made = 0;
    for (fs::directory_iterator it("localization", error), end; !error && it != end; it.increment(error)) {
        const fs::path lua = it->path();
        std::error_code kindError;
        if (lua.extension() != ".lua" || !it->is_regular_file(kindError)) continue;
        fs::path bin = lua;
        bin.replace_extension(".bin");
        std::error_code luaError, binError;
        const fs::file_time_type luaTime = fs::last_write_time(lua, luaError);
        const fs::file_time_type binTime = fs::last_write_time(bin, binError);
        if (luaError || (!binError && binTime >= luaTime)) continue;
        if (++made > MAX_OWN_TABLES) break;
        const std::string failure = MakeLanguageTable(lua.generic_string(), bin.generic_string());
        if (failure.empty()) {
            LOG_MSG(util::MSG_INIT) << "Language table " << bin.generic_string() << " made from "
                                    << lua.generic_string();
            continue;
        }
        // The modder changed this file and expects to see the change: where
        // they look (the terminal) and in the log, it is said which file
        // failed, where, and what the game shows in its place.
        std::error_code absoluteError;
        const std::string where = fs::absolute(lua, absoluteError).generic_string();
        const std::string instead = ShownInstead(lua.stem().string(), !binError);
        LOG_MSG(util::MSG_ERROR) << "Language table " << lua.generic_string() << " did not load: " << failure
                                 << "; " << instead;
        std::fprintf(stderr, "samplegame: the language table %s did not load: %s\nsamplegame: %s\n", where.c_str(),
                     failure.c_str(), instead.c_str());
    }
}

std::string SampleGame::ShownInstead(const std::string& language, bool ownTable) const
{
    const std::string bin = GameApp::GetLocalizationPath(language);
    if (ownTable) return "the game shows the " + language + " texts of this data folder's older " + bin + " instead";
    const std::string path = GetLocalizationPath(language);
    if (util::FileExists(path))
        return "this data folder has no " + bin + " of its own: the game shows the sample's own " + language +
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

void SampleGame::LoadContent()
{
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
    const std::string shipped = GameApp::GetLocalizationPath(language);
    if (m_OwnData && util::FileExists(shipped)) return shipped;
    const std::string built = std::string(SAMPLEGAME_BUILD_DIR) + "/" + shipped;
    return util::FileExists(built) ? built : shipped;
}

}  // namespace sample
