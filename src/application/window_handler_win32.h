#pragma once
#include <deque>
#include <string>

#include "application/window_handler.h"
#include "math/vector.h"
#include "num/named_set.h"
#include "win32/windows.h"

namespace ui {
class UIWidget;
}

// The window handler on the Win32 window manager. Its window procedure is
// where every keyboard and mouse event of the engine enters.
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

    bool CreateAppWindow(const std::string& className, const std::string& title, uint32_t, uint32_t, uint32_t width,
                         uint32_t height) override;
    bool InitGraphics() override;
    bool Quit() override;
    // Hands every waiting message to the window procedure; a WM_QUIT quits
    // at once.
    bool PumpMessages(float delta) override;
    bool PumpLoadingMessages() override;
    bool ResetDevice() override;
    bool OnFocusGained() override;
    bool OnFocusLost() override;
    bool Idle() override;
    void GetFrameSize(uint32_t& width, uint32_t& height) override;
    bool Minimize() override;
    bool Show() override;
    void SetFullscreen(uint32_t width, uint32_t height) override;
    void SetWindowed(uint32_t width, uint32_t height) override;
    std::string GetUserLanguage() override;
    std::string GetSaveFolder() override;
    bool SetCursor(const std::string& fileName) override;
    bool ReadDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits) override;
    bool ChangeResolution(uint32_t width, uint32_t height, uint32_t bits) override;
    bool RestoreResolution() override;
    bool DetectWidescreen() override;
    virtual HICON GetIconBig();
    virtual HICON GetIconSmall();
    // The icon of the window class and of the window, if there is one. This
    // Windows layer has no module resources: the icon is the file named by
    // the resource's name or number with ".ico" in the data folder (the
    // working folder). Null, with a log line, when there is no such icon.
    HICON SetIconFromResource(const std::string& name);
    HICON SetIconFromId(int id);
    virtual bool OnDropFile(const std::string& path);
    // A system error in a message box, localised by its name as string-table
    // key; a severity above 1 quits. Of the shape util::SystemError calls
    // back, for a game's host to register; false without a name.
    static bool OnSystemError(int kind, const char* name, int severity, uint32_t userData);

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The yes of the quit question.
    void OnQuitConfirmed(int event, ui::UIWidget* widget);
    math::Vec2 ClientToNormalized(int32_t x, int32_t y) override;
    void NormalizedToScreen(const math::Vec2& position, int32_t& x, int32_t& y) override;
    void UpdateClientRect();
    void TrackMouseLeave();

    HWND GetHandle() const { return m_hWnd; }
    const RECT& GetClientRectangle() const { return m_ClientRect; }
    bool IsTracking() const { return m_TrackingMouse; }
    int GetCursorCount() const { return m_Cursors.GetElementCount(); }

    // The handler the registered window procedure talks to; null after Quit.
    static WindowHandlerWin32* s_pWindowHandler;

protected:
    virtual HCURSOR LoadCursorFile(const std::string& fileName);

private:
    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void ShowWindowsError();
    HICON SetIconFromFile(const std::string& fileName);
    void OnMouseMove(LPARAM lParam);

    HWND m_hWnd = nullptr;
    HINSTANCE m_hInstance;
    WNDCLASSEXA m_WindowClass{};
    HWND m_hParent = nullptr;
    HMENU m_hMenu = nullptr;
    DWORD m_Style = 0;
    DWORD m_ExStyle = 0;
    RECT m_ClientRect{};
    num::NamedSet<CursorData*> m_Cursors;
    bool m_TrackingMouse = false;
    HICON m_hIcon = nullptr;  // set by the icon setters; the system's icon while null
    // Input that reached the window procedure inside a loading frame, oldest
    // first; the next PumpMessages hands it on before anything newer.
    std::deque<MSG> m_HeldInput;
    int m_LoadingPumps = 0;
};
