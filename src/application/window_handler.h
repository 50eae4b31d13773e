#pragma once

// The application's window: opens it, pumps its messages, idles, and keeps
// the flags the rest of the engine reads. WindowHandlerWin32 is the
// implementation on the Win32 window manager.
class WindowHandler {
public:
    WindowHandler();
    virtual ~WindowHandler();

    // Asks the window to close; sets the quitting and paused flags.
    virtual bool Quit() = 0;
    // Gives up the rest of the frame; mirrors the activation into the
    // paused flag.
    virtual bool Idle() = 0;

    bool IsPaused() const { return m_Paused; }
    bool IsQuitting() const { return m_Quitting; }
    bool IsActive() const { return m_Active; }

protected:
    bool m_Paused;
    bool m_Quitting;
    bool m_Active;

private:
    WindowHandler(const WindowHandler&) = delete;
    WindowHandler& operator=(const WindowHandler&) = delete;
};
