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
    // On the data folder the build was made from, the string table the
    // build made in its own folder, beside the program; without one,
    // "localization/" of the data folder, where a game that ships its tables
    // keeps them. On any other data folder (a copy to mod), that folder's own
    // table, which PreStartUp makes from its Lua table when that is newer;
    // while the copy has none (its Lua table did not load), the build's, and
    // PreStartUp has said so.
    std::string GetLocalizationPath(const std::string& language) const override;

    // When set, the last loading frame of LoadContent is saved as a BMP here.
    void SetLoadingScreenshot(const std::string& path) { m_LoadingScreenshot = path; }

private:
    // Makes the binary table of each Lua table in "localization/" of a copy
    // of the data that has none, or an older one. A Lua table that does not
    // load is an error, said on standard error as well as in the log, with
    // what the game shows in its place.
    void MakeOwnTables();
    // What the copy shows in `language` once its Lua table did not load:
    // its own older binary table when it has one, else the table the build
    // made from the sample's data (GetLocalizationPath).
    std::string ShownInstead(const std::string& language, bool ownTable) const;

    std::string m_LoadingScreenshot;
    bool m_OwnData = false;  // the data folder is not the one the build was made from
};

}  // namespace sample
