#pragma once
#include <string>

#include "application/window_handler.h"
#include "num/named_set.h"
#include "win32/windows.h"

// The window handler on the Win32 window manager: here the services that deal
// with the machine rather than the message stream.
class WindowHandlerWin32 : public WindowHandler {
public:
    // A cursor loaded from a cursor file; null when the file failed to load.
    struct CursorData {
        CursorData(const std::string& fileName) : m_Cursor(nullptr), m_FileName(fileName) {}
        ~CursorData();
        HCURSOR m_Cursor;
        std::string m_FileName;
    };

    explicit WindowHandlerWin32(HINSTANCE instance);
    ~WindowHandlerWin32() override;

    void GetFrameSize(uint32_t& width, uint32_t& height) override;
    std::string GetUserLanguage() override;
    std::string GetSaveFolder() override;
    bool SetCursor(const std::string& fileName) override;
    bool ReadDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits) override;
    bool ChangeResolution(uint32_t width, uint32_t height, uint32_t bits) override;
    bool RestoreResolution() override;
    bool DetectWidescreen() override;
    virtual HICON GetIconBig();
    virtual HICON GetIconSmall();

    HWND GetHandle() const { return m_hWnd; }
    int GetCursorCount() const { return m_Cursors.GetElementCount(); }

    // The handler the registered window procedure talks to.
    static WindowHandlerWin32* s_pWindowHandler;

protected:
    virtual HCURSOR LoadCursorFile(const std::string& fileName);

    HWND m_hWnd;
    HINSTANCE m_hInstance;
    DWORD m_Style;
    DWORD m_ExStyle;
    num::NamedSet<CursorData*> m_Cursors;
    bool m_TrackingMouse;
};
