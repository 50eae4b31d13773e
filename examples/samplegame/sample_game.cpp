#include "sample_game.h"

#include "font/font_manager.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_popup_manager.h"
#include "graphics/graphics_util.h"
#include "ui/ui_manager.h"
#include "util/file_io.h"
#include "util/log.h"

namespace sample {

SampleGame::SampleGame(WindowHandler* handler, const std::string& logFile) : GameApp(handler, nullptr, logFile) {}

void SampleGame::PreStartUp() { LOG_MSG(util::MSG_INIT) << "Sample game starting"; }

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
    const std::string built = std::string(SAMPLEGAME_BUILD_DIR) + "/" + shipped;
    return util::FileExists(built) ? built : shipped;
}

}  // namespace sample
