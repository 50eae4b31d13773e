#pragma once
#include <string>

class GameRMS;
class WindowHandler;

// The application: a game derives from it and its host drives it. It keeps
// the window handler it was given and is reached through g_pApp.
class GameApp {
public:
    explicit GameApp(WindowHandler* windowHandler);
    virtual ~GameApp();

    WindowHandler* GetWindowHandler() const { return m_pWindowHandler; }
    // The save store, null until the application has created it.
    GameRMS* GetRMS() const { return m_pRMS; }
    // The paused flag of the window handler; false while there is none.
    bool IsPaused() const;
    // The window handler's device reset; asked for by the game flow when the
    // current screen could not be drawn. Always true, as the next frame
    // tries again whatever the reset did.
    virtual bool ResetDevice();

    // The string table of a language: "localization/" + name + ".bin".
    virtual std::string GetLocalizationPath(const std::string& language) const;
    virtual std::string GetDefaultLanguage() const;
    // The save file's name inside the save folder.
    virtual std::string GetSaveFileName() const { return m_SaveFileName; }
    // A profile created under this name, letter case ignored, is a cheater.
    virtual std::string GetCheatProfileName() const { return "we_play_unfair"; }
    // A game with more to save returns its own store here; the caller keeps it.
    virtual GameRMS* CreateRMS();

protected:
    GameRMS* m_pRMS = nullptr;
    std::string m_SaveFileName = "fnw";

private:
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    WindowHandler* m_pWindowHandler;
};

// The one application object, or null when none exists (always so in the
// command-line tool).
extern GameApp* g_pApp;
