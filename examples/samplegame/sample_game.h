#pragma once
#include <string>

#include "application/game_app.h"

namespace sample {

// The sample game: the engine's default screens (loading, main menu,
// settings, profiles, credits) over the data folder beside it. It adds no
// screens of its own; what it shows is what a game gets from GameApp.
class SampleGame : public GameApp {
public:
    SampleGame(WindowHandler* handler, const std::string& logFile);

    void PreStartUp() override;
    void InitInput() override;
    void PostInitInput() override;
    void PostStartUp() override;
    void LoadContent() override;
    // "SaveFile" of "config.ini".
    std::string GetSaveFileName() const override;
    // "Fullscreen" of "config.ini" (default true) allows the full-screen
    // display; the sample's own config turns it off.
    bool AllowFullscreen() override;
    // The string table the build made in its own folder, beside the
    // program; without one, "localization/" of the data folder, where a game
    // that ships its tables keeps them.
    std::string GetLocalizationPath(const std::string& language) const override;

    // When set, the last loading frame of LoadContent is saved as a BMP here.
    void SetLoadingScreenshot(const std::string& path) { m_LoadingScreenshot = path; }

private:
    std::string m_LoadingScreenshot;
};

}  // namespace sample
