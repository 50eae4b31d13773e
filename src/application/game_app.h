#pragma once
#include <string>

class WindowHandler;

// The application: a game derives from it and its host drives it. It keeps
// the window handler it was given and is reached through g_pApp.
class GameApp {
public:
    explicit GameApp(WindowHandler* windowHandler);
    virtual ~GameApp();

    WindowHandler* GetWindowHandler() const { return m_pWindowHandler; }
    // The paused flag of the window handler; false while there is none.
    bool IsPaused() const;

    // The string table of a language: "localization/" + name + ".bin".
    virtual std::string GetLocalizationPath(const std::string& language) const;
    virtual std::string GetDefaultLanguage() const;

private:
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    WindowHandler* m_pWindowHandler;
};

// The one application object, or null when none exists (always so in the
// command-line tool).
extern GameApp* g_pApp;
