#pragma once
#include <map>
#include <string>

#include "application/game_app.h"

namespace sample {

// Where the build keeps what it made from the sample's data.
struct BuildFolders {
    // The data folder the build was made from (the checkout's).
    std::string data;
    // The build's folder of the sample: its tables are in "localization/"
    // there.
    std::string tables;
};

// This build's folders.
BuildFolders TheBuildsFolders();

// How many data files the last game made has said on standard error that
// did not load (or could not be kept), each said once.
int DataFilesSaid();

// The sample game: the engine's default screens (loading, main menu,
// settings, profiles, credits) over the data folder beside it. It adds no
// screens of its own; what it shows is what a game gets from GameApp.
class SampleGame : public GameApp {
public:
    // `build` names the build's folders (TheBuildsFolders()); what is said
    // of the data files that do not load goes to standard error.
    SampleGame(WindowHandler* handler, const std::string& logFile, const BuildFolders& build = TheBuildsFolders());
    ~SampleGame() override;

    void PreStartUp() override;
    void InitInput() override;
    void PostInitInput() override;
    void PostStartUp() override;
    // Starts the sound (see StartSound), then the screens.
    void LoadContent() override;
    // The game's own shutdown, then the sound's: the output device closes
    // and what was loaded for it is let go.
    bool Shutdown() override;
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
    // PreStartUp has said so. A table PreStartUp could not write where it
    // belongs is read from where it was made instead (the build's folder).
    std::string GetLocalizationPath(const std::string& language) const override;

    // When set, the last loading frame of LoadContent is saved as a BMP here.
    void SetLoadingScreenshot(const std::string& path) { m_LoadingScreenshot = path; }

private:
    // The sound: the bank "sounds/bank.lua" (the interface sounds the engine
    // plays by name), the music segments "sounds/segments.lua", the player's
    // volumes from the save, and the music of the segment "menu", looping.
    // Without a sound output the game runs silent.
    void StartSound();
    // Makes the binary table of each Lua table in "localization/" that has
    // none, or an older one: in a copy of the data, beside it; on the
    // build's own data (the sample edited in place), in the build's folder,
    // as the build makes it, so nothing is written into the source. A table
    // that loads but cannot be written there is made in the build's folder
    // and shown. A Lua table that does not load is an error, said on
    // standard error as well as in the log, with what the game shows in its
    // place. At most MAX_OWN_TABLES are made at a start (the game's own
    // language first, then in name order); one left for a later start is
    // said too, and so is a binary table that did not read as one, made anew.
    void MakeOwnTables();
    // Makes the table of `lua`, which `bin` is older than or missing;
    // `binKept`: `bin` is a table the game can still show. True when `bin`
    // was written.
    bool MakeTable(const std::string& language, const std::string& lua, const std::string& bin, bool binKept);
    // What the game shows in `language` once its Lua table did not load:
    // `bin`, the older binary table, when `binKept`, else the table the
    // build made from the sample's data (GetLocalizationPath).
    std::string ShownInstead(const std::string& language, const std::string& bin, bool binKept) const;

    BuildFolders m_Build;
    std::string m_LoadingScreenshot;
    bool m_OwnData = false;  // the data folder is not the one the build was made from
    // Tables made away from where they belong, by language.
    std::map<std::string, std::string> m_MadeElsewhere;
};

}  // namespace sample
