#pragma once
#include <cstdint>
#include <string>

#include "script/state_holder.h"
#include "ui/widget_ref.h"

class GameRMS;
class GameScript;
class WindowHandler;

namespace camera {
class FbCamera;
}
namespace ui {
class UIWidget;
class UIProgress;
}  // namespace ui
namespace gameflow {
class UIPopup;
class GameTransition;
}  // namespace gameflow

// The application: a game derives from it, constructs it with its window
// handler and drives it from its host - Init once, Tick every frame while it
// answers true, then Shutdown. It fixes the order of start-up, the content
// of a frame and the order of shutdown; the game fills in input, content and
// its screens through the hooks. It is reached through g_pApp.
//
// Only the accessors the device and input layers use live in the small core
// target; everything virtual (and so the class's vtable) is built with the
// application module above every other engine module.
class GameApp {
public:
    // The game's constructor: takes ownership of the handler, loads the
    // string table of the user's language and opens the log.
    GameApp(WindowHandler* handler, void* unused, const std::string& logFile);
    // An application object and nothing more: the handler is borrowed (it
    // may be null), no log is opened and no string table loaded. For tools
    // and tests that need an application to exist around the part they run.
    explicit GameApp(WindowHandler* handler);
    virtual ~GameApp();

    virtual bool Init();
    virtual bool Shutdown();
    virtual bool Tick();
    // Draws one loading frame; the argument is not used.
    virtual void PumpLoading(int unused);
    virtual bool Quit();
    // The window handler's device reset; asked for by the game flow when the
    // current screen could not be drawn. Always true, as the next frame
    // tries again whatever the reset did.
    virtual bool ResetDevice();
    virtual bool CustomCheck() { return true; }
    // Shutdown saves the store only when this is true.
    virtual bool ShouldSaveOnExit() { return true; }
    // After Shutdown: why the save at the end of the game did not reach its
    // file (GameRMS::GetSaveFailure of the last save), or empty when it did
    // or none was due. The host tells its user, who would otherwise lose the
    // session unawares.
    const std::string& GetExitSaveFailure() const { return m_ExitSaveFailure; }

    // The game's hooks, in the order start-up runs them: PreStartUp,
    // InitInput, PostInitInput (inside OnStartUp), PostStartUp, LoadContent.
    // They do nothing here, so an application made only to exist (tests,
    // tools) needs none of them.
    virtual void PostInitInput() {}
    virtual void InitInput() {}
    virtual void PostStartUp() {}
    virtual void LoadContent() {}
    // The save file's name inside the save folder.
    virtual std::string GetSaveFileName() const { return m_SaveFileName; }
    virtual void PreStartUp() {}
    virtual void CustomHook1() {}
    virtual void CustomHook2() {}

    // False keeps the display in a window; true starts it full screen.
    // AllowFullscreen wins over ForceFullscreen.
    virtual bool AllowFullscreen() { return true; }
    virtual bool ForceFullscreen() { return false; }
    // A profile created under this name, letter case ignored, is a cheater.
    virtual std::string GetCheatProfileName() const { return "we_play_unfair"; }
    // The current profile's cheat flag; true when there is no store at all.
    virtual bool IsCheating();
    // The string table of a language: "localization/" + name + ".bin".
    virtual std::string GetLocalizationPath(const std::string& language) const;
    virtual std::string GetDefaultLanguage() const;
    // SetupStates makes the main menu and credits screens only when true.
    virtual bool UseDefaultMainMenu() { return true; }
    virtual bool IsQuitting();
    // Fills the settings popup from the store and the display; with bind it
    // also binds the popup's widgets. Nothing without a loaded panel.
    virtual void SetupSettingsPanel(gameflow::UIPopup* popup, bool bind);
    // The profile-creation popup when there is room for another profile,
    // else the prompt "TOO_MANY_PROFILES".
    virtual void SetupProfilePanel();
    virtual bool OnStartUp();
    virtual GameScript* CreateScript();
    // A game with more to save returns its own store here; the caller keeps it.
    virtual GameRMS* CreateRMS();
    virtual void LoadConfig(const std::string& file);
    // The default popups and screens; the application never calls it
    // itself, a game does when it wants them (game_app_screens.cpp).
    virtual void SetupStates();
    // The profile list from the scroll offset; with bind it also binds the
    // entries and the list's buttons. Nothing without a store or a panel.
    virtual void RefreshProfileList(gameflow::UIPopup* popup, bool bind);
    // While the popup shows: an empty, focused name field and the default
    // location. With bind, its OK and cancel buttons are bound.
    virtual void SetupCreateProfilePanel(gameflow::UIPopup* popup, bool bind);

    WindowHandler* GetWindowHandler() const { return m_pHandler; }
    GameScript* GetScript() const { return m_pScript; }
    // The save store, null until LoadConfig has created it.
    GameRMS* GetRMS() const { return m_pRMS; }
    camera::FbCamera* GetCamera() const { return m_pCamera; }
    // The paused flag of the window handler; false while there is none.
    bool IsPaused() const;
    bool GetFullscreen() const { return m_Fullscreen; }
    bool ReleaseDevice();

    // Display start-up and the loading screen (game_app_display.cpp).
    bool InitGraphics();
    bool BeginLoadingFrame();
    bool EndLoadingFrame();
    // One loading frame with the progress bar one step further; false when
    // no frame was drawn or the window handler is quitting.
    static bool LoadingCallback(GameApp* app);
    // One loading frame showing the formatted text (cut to 1023 characters).
    static bool DrawLoadingText(GameApp* app, const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t GetLoadingStep() const { return m_LoadingStep; }
    // Null once a script has deleted them.
    ui::UIWidget* GetLoadingPanel() const { return m_pLoadingPanel; }
    ui::UIProgress* GetLoadingProgress() const;

    // Binds the widget's click to hiding every popup and going to "MainMenu".
    void BindReturnToMainMenu(ui::UIWidget* widget);
    // The scroll offset every profile list shares.
    int32_t GetProfileListOffset() const { return m_ProfileListOffset; }

    // The callbacks of the default screens (game_app_screens.cpp): the
    // main menu's buttons,
    void OnSettingsClicked(int event, ui::UIWidget* widget);
    // (the click of the credits screen's way back)
    void ShowSettings(gameflow::GameTransition* transition);
    void OnChangeUserClicked(int event, ui::UIWidget* widget);
    void OnQuitClicked(int event, ui::UIWidget* widget);
    void OnQuitConfirmed();
    void ReturnToMainMenu(int event, ui::UIWidget* widget);
    // the settings panel's check boxes and sliders,
    void OnHintsClicked(int event, ui::UIWidget* widget);
    void OnFullscreenClicked(int event, ui::UIWidget* widget);
    void OnMusicVolumeChanged(int event, ui::UIWidget* slider);
    void OnSoundVolumeChanged(int event, ui::UIWidget* slider);
    void OnLanguageClicked(gameflow::UIPopup* popup);
    // the profile list,
    void OnProfileEntryClicked(int event, ui::UIWidget* widget);
    void OnProfileOkClicked(int event, ui::UIWidget* widget);
    void OnNewProfileClicked(int event, ui::UIWidget* widget);
    void OnDeleteProfileClicked(int event, ui::UIWidget* widget);
    void OnDeleteProfileConfirmed(int event, ui::UIWidget* widget);
    void OnProfileListUp(int event, ui::UIWidget* widget);
    void OnProfileListDown(int event, ui::UIWidget* widget);
    // and the profile-creation panel.
    void OnCreateProfileOk(int event, ui::UIWidget* widget);
    void OnCreateProfileCancel(int event, ui::UIWidget* widget);

protected:
    // The Lua state of "config.ini"; a game reads its own keys from it.
    script::StateHolder& GetConfig() { return m_Config; }

    camera::FbCamera* m_pCamera = nullptr;
    WindowHandler* m_pHandler = nullptr;
    script::StateHolder m_Config;
    // Scripts may delete the loading panel or its bar (ReloadGame does);
    // the loading frames then learn of it and draw without them.
    ui::WidgetRef m_pLoadingPanel;
    ui::WidgetRef m_pLoadingProgress;
    int32_t m_LoadingStep = 0;
    int32_t m_LoadingSteps = 1000;
    GameScript* m_pScript = nullptr;
    GameRMS* m_pRMS = nullptr;
    std::string m_SaveFileName = "fnw";
    bool m_Fullscreen = false;

private:
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    static void OnLoadingStep(void* user);

    bool m_OwnsHandler = false;
    bool m_LoadingHookInstalled = false;
    std::string m_ExitSaveFailure;
    int32_t m_ProfileListOffset = 0;
};

// The one application object, or null when none exists (always so in the
// command-line tool).
extern GameApp* g_pApp;
