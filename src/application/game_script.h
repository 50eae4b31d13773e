#pragma once
#include <string>

struct lua_State;

// The application's script object, and the one operation that fills a Lua
// state with the engine's whole script interface. The tool calls RegisterLua
// on its own state; the application calls it on the console's state.
class GameScript {
public:
    // Registers everything at global scope, in a fixed order; keeps nothing
    // between calls.
    static void RegisterLua(lua_State* L);

    // File dialogs; each gives the full path chosen, or "" when cancelled.
    std::string GetOpenFile(const std::string& defaultExtension, const std::string& title);
    std::string GetSaveFile(const std::string& defaultExtension, const std::string& title);
    std::string GetOpenFileEx(const std::string& defaultExtension, const std::string& title,
                              const std::string& folder, const std::string& unused);
    std::string GetSaveFileEx(const std::string& defaultExtension, const std::string& title,
                              const std::string& folder, const std::string& unused);
};

// The script's GameScript: the application's, or null when there is no
// application (as in the tool).
GameScript* GetScript();

// Rewrites a path to its last folder and file name joined by "/".
void ShortenPath(std::string& path);

namespace script {
// String tables. A bare language name ("german") names the application's
// table of that language, so it needs an application; a path ("x/y.bin")
// loads as it is. After a successful load the UI texts are laid out again.
bool LoadLanguage(const std::string& nameOrPath);
// The application's default language: its table is loaded and its name
// answered; "" and an error line without an application.
std::string LoadDefaultLanguage();

// The application's window (game_script_window.cpp). Without a running
// game they log and do nothing; WindowedMode then answers false.
// Saves, leaves full screen without changing the stored preference, quits.
void HardQuitGame();
// Full screen at the back-buffer size; the store keeps the preference on.
bool FullScreenMode();
// A window when it fits on the desktop (the store keeps the preference off);
// otherwise the prompt "RESOLUTION_TOO_SMALL" and false.
bool WindowedMode();
bool IsFullscreenMode();
// Runs one frame of the application.
void ForceRedraw();

// The script functions that need no application, device or window.
std::string FormatCommaNumber(int value);
// Asks the device for a screenshot at the end of the next frame; without a
// device (as in the tool) only log lines.
void TakeScreenshot(const std::string& name, bool halfSize);
void ReloadImages();
// Writes the application's save store to its file; without an application
// (the tool) it logs and does nothing.
void ForceSave();
void StartPlayTestSound();
// Switches the device's bilinear texture filter to the opposite; without a
// device (the tool) it logs and does nothing.
void ToggleFilter();

// Fonts (game_script_fonts.cpp). A new system font needs the graphics
// device; without one (the tool) the font manager logs one error line.
void CreateFont(const std::string& name, const std::string& face, int width, int height);
// The character set and line spacing follow the locale name.
void ResizeFont(const std::string& name, const std::string& face, int width, int height, int weight,
                bool dropShadow);
void SetFontBorder(const std::string& name, bool border);
void SetFontColorMask(const std::string& name, float r, float g, float b, float a);
// Stores the locale name and hands it to the UI manager.
void SetLocale(const std::string& name);
// Makes the fonts of the file's FONTS table for the language.
void ResetFonts(const std::string& file, const std::string& language);
}  // namespace script
