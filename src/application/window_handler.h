#pragma once
#include <cstdint>
#include <string>

#include "math/vector.h"

// The application's window: opens it, starts the graphics device, pumps its
// messages, idles, switches between windowed and full-screen operation with
// the one device-reset protocol, and keeps the flags the rest of the engine
// reads. WindowHandlerWin32 is the implementation on the Win32 window manager.
class WindowHandler {
public:
    WindowHandler();
    virtual ~WindowHandler();

    virtual bool CreateAppWindow(const std::string& className, const std::string& title, uint32_t, uint32_t,
                                 uint32_t width, uint32_t height) = 0;
    virtual bool InitGraphics() = 0;
    // Asks the window to close; sets the quitting and paused flags.
    virtual bool Quit() = 0;
    virtual bool PumpMessages(float delta) = 0;
    // The pump of a loading frame: keeps the window alive (its drawing, its
    // size, the quit, a stop signal, the loss of the display) while the input
    // that came meanwhile - keys, characters, the mouse, dropped files, the
    // window's close - waits, to be handled in order by the next
    // PumpMessages, once the load has ended. Input handled inside a load
    // could start the very load that is running.
    virtual bool PumpLoadingMessages() = 0;
    virtual bool OnRender(bool) { return true; }
    // Fonts and the UI are told of the loss, the device's own objects are
    // released and the device reset; only a successful reset restores them.
    virtual bool ResetDevice() = 0;
    virtual bool OnFocusGained() = 0;
    virtual bool OnFocusLost() = 0;
    // Gives up the rest of the frame; mirrors the activation into the
    // paused flag.
    virtual bool Idle() = 0;
    virtual bool Shutdown() { return true; }
    virtual void GetFrameSize(uint32_t& width, uint32_t& height) {}
    virtual bool Minimize() = 0;
    virtual bool Show() = 0;
    virtual void SetFullscreen(uint32_t width, uint32_t height) = 0;
    virtual void SetWindowed(uint32_t width, uint32_t height) = 0;
    virtual std::string GetUserLanguage() = 0;
    virtual std::string GetSaveFolder() = 0;
    virtual bool SetCursor(const std::string& fileName) = 0;
    virtual bool GetDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits);
    virtual bool ReadDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits) = 0;
    virtual bool ChangeResolution(uint32_t width, uint32_t height, uint32_t bits) = 0;
    virtual bool RestoreResolution() = 0;
    virtual bool DetectWidescreen() = 0;
    virtual uint32_t GetWidth() { return m_GameWidth; }
    virtual uint32_t GetHeight() { return m_GameHeight; }
    virtual bool IsAvailable() { return true; }
    virtual std::string GetGameName() { return std::string(); }
    // Client pixels of the window to normalised units of the game area and
    // normalised units to screen pixels; the mouse places and reads the
    // system cursor through them.
    virtual math::Vec2 ClientToNormalized(int32_t x, int32_t y) = 0;
    virtual void NormalizedToScreen(const math::Vec2& position, int32_t& x, int32_t& y) = 0;

    uint32_t GetBackBufferWidth() const { return m_BackBufferWidth; }
    uint32_t GetBackBufferHeight() const { return m_BackBufferHeight; }
    // These two set the back-buffer size.
    void SetWidth(uint32_t width) { m_BackBufferWidth = width; }
    void SetHeight(uint32_t height) { m_BackBufferHeight = height; }
    bool IsFullscreen() const { return m_Fullscreen; }
    void SetFullscreenFlag(bool fullscreen) { m_Fullscreen = fullscreen; }
    bool IsQuitting() const { return m_Quitting; }
    bool IsPaused() const { return m_Paused; }
    bool IsActive() const { return m_Active; }
    bool IsResolutionSwitchEnabled() const { return m_ResolutionSwitch; }
    bool IsResolutionChanged() const { return m_ResolutionChanged; }
    bool IsNativeWidescreen() const { return m_NativeWidescreen; }
    void SetNativeWidescreen(bool native) { m_NativeWidescreen = native; }
    uint32_t GetDesktopWidth() const { return m_DesktopWidth; }
    uint32_t GetDesktopHeight() const { return m_DesktopHeight; }
    uint32_t GetDesktopBits() const { return m_DesktopBits; }
    bool IsHardQuit() const { return m_HardQuit; }
    void SetHardQuit(bool hardQuit) { m_HardQuit = hardQuit; }
    const std::string& GetClassName() const { return m_ClassName; }
    const std::string& GetTitle() const { return m_Title; }
    bool IsMouseInside() const { return m_MouseInside; }
    float GetMouseX() const { return m_MouseX; }
    float GetMouseY() const { return m_MouseY; }
    int32_t GetMousePixelX() const { return m_MousePixelX; }
    int32_t GetMousePixelY() const { return m_MousePixelY; }
    int32_t GetWindowX() const { return m_WindowX; }
    int32_t GetWindowY() const { return m_WindowY; }

protected:
    std::string m_ClassName;
    std::string m_Title;
    uint32_t m_BackBufferWidth = 0;
    uint32_t m_BackBufferHeight = 0;
    uint32_t m_GameWidth = 0;
    uint32_t m_GameHeight = 0;
    uint32_t m_DesktopWidth = 0;
    uint32_t m_DesktopHeight = 0;
    uint32_t m_DesktopBits = 0;
    int32_t m_WindowX = 0;
    int32_t m_WindowY = 0;
    bool m_Paused = false;
    bool m_Quitting = false;
    bool m_Fullscreen = false;
    bool m_ResolutionSwitch = false;
    bool m_NativeWidescreen = false;
    bool m_ResolutionChanged = false;
    bool m_Active = false;
    bool m_HardQuit = false;
    float m_MouseX = 0.0f;
    float m_MouseY = 0.0f;
    int32_t m_MousePixelX = 0;
    int32_t m_MousePixelY = 0;
    bool m_MouseInside = true;

private:
    WindowHandler(const WindowHandler&) = delete;
    WindowHandler& operator=(const WindowHandler&) = delete;
};
