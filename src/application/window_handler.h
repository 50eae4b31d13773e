#pragma once
#include <cstdint>
#include <string>

// The application's window: opens it, pumps its messages, idles, switches the
// display for full-screen play and answers for the machine (desktop mode,
// save folder, interface language, cursors). WindowHandlerWin32 is the
// implementation on the Win32 window manager.
class WindowHandler {
public:
    WindowHandler();
    virtual ~WindowHandler();

    // Asks the window to close; sets the quitting and paused flags.
    virtual bool Quit() = 0;
    virtual bool OnFocusLost() = 0;
    // Gives up the rest of the frame; mirrors the activation into the
    // paused flag.
    virtual bool Idle() = 0;

    // The extra size of a window frame around the game area.
    virtual void GetFrameSize(uint32_t& width, uint32_t& height) {}
    virtual std::string GetUserLanguage() = 0;
    virtual std::string GetSaveFolder() = 0;
    virtual bool SetCursor(const std::string& fileName) = 0;
    // The desktop mode stored at construction.
    virtual bool GetDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits);
    // The display's mode now.
    virtual bool ReadDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits) = 0;
    virtual bool ChangeResolution(uint32_t width, uint32_t height, uint32_t bits) = 0;
    virtual bool RestoreResolution() = 0;
    virtual bool DetectWidescreen() = 0;
    // The game's folder under the maker's folder; a game overrides it.
    virtual std::string GetGameName() { return std::string(); }

    bool IsPaused() const { return m_Paused; }
    bool IsQuitting() const { return m_Quitting; }
    bool IsActive() const { return m_Active; }
    bool IsFullscreen() const { return m_Fullscreen; }
    bool IsResolutionSwitchEnabled() const { return m_ResolutionSwitch; }
    bool IsResolutionChanged() const { return m_ResolutionChanged; }
    bool IsNativeWidescreen() const { return m_NativeWidescreen; }
    void SetNativeWidescreen(bool native) { m_NativeWidescreen = native; }
    uint32_t GetDesktopWidth() const { return m_DesktopWidth; }
    uint32_t GetDesktopHeight() const { return m_DesktopHeight; }
    uint32_t GetDesktopBits() const { return m_DesktopBits; }

protected:
    uint32_t m_DesktopWidth;
    uint32_t m_DesktopHeight;
    uint32_t m_DesktopBits;
    bool m_Paused;
    bool m_Quitting;
    bool m_Fullscreen;
    bool m_ResolutionSwitch;
    bool m_NativeWidescreen;
    bool m_ResolutionChanged;
    bool m_Active;

private:
    WindowHandler(const WindowHandler&) = delete;
    WindowHandler& operator=(const WindowHandler&) = delete;
};
