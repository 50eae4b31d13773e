#include "application/window_handler_win32.h"

#include "application/game_app.h"
#include "util/file_io.h"
#include "util/log.h"

WindowHandlerWin32* WindowHandlerWin32::s_pWindowHandler = nullptr;

WindowHandlerWin32::CursorData::~CursorData()
{
    if (m_Cursor) DestroyCursor(m_Cursor);
}

WindowHandlerWin32::WindowHandlerWin32(HINSTANCE instance)
    : m_hWnd(nullptr), m_hInstance(instance), m_Style(0), m_ExStyle(0), m_Cursors(true, true), m_TrackingMouse(false)
{
    s_pWindowHandler = this;
    m_ResolutionSwitch = DetectWidescreen();
}

WindowHandlerWin32::~WindowHandlerWin32()
{
    if (s_pWindowHandler == this) s_pWindowHandler = nullptr;
}

void WindowHandlerWin32::GetFrameSize(uint32_t& width, uint32_t& height)
{
    width = static_cast<uint32_t>(2 * GetSystemMetrics(SM_CXBORDER));
    height = static_cast<uint32_t>(GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER) +
                                   GetSystemMetrics(SM_CYMENU));
}

bool WindowHandlerWin32::ReadDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    width = mode.dmPelsWidth;
    height = mode.dmPelsHeight;
    bits = mode.dmBitsPerPel;
    return true;
}

bool WindowHandlerWin32::DetectWidescreen()
{
    ReadDesktopMode(m_DesktopWidth, m_DesktopHeight, m_DesktopBits);
    const bool wide = m_DesktopHeight > 0 &&
                      static_cast<double>(m_DesktopWidth) / static_cast<double>(m_DesktopHeight) > 1.5 &&
                      m_DesktopWidth > 800;
    LOG_MSG(util::MSG_COMMENT) << (wide ? "Wide screen Detected !" : "Regular screen Detected !");
    return wide;
}

bool WindowHandlerWin32::ChangeResolution(uint32_t width, uint32_t height, uint32_t bits)
{
    if (width == static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)) &&
        height == static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN)))
        return true;
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        LOG_MSG(util::MSG_WARNING) << "Failed to change desktop resolution";
        return false;
    }
    LOG_MSG(util::MSG_COMMENT) << "Successfully switched desktop resolution to " << width << " x " << height;
    m_ResolutionChanged = width != m_DesktopWidth || height != m_DesktopHeight || bits != m_DesktopBits;
    return true;
}

bool WindowHandlerWin32::RestoreResolution() { return ChangeResolution(m_DesktopWidth, m_DesktopHeight, m_DesktopBits); }

HCURSOR WindowHandlerWin32::LoadCursorFile(const std::string& fileName) { return LoadCursorFromFileA(fileName.c_str()); }

bool WindowHandlerWin32::SetCursor(const std::string& fileName)
{
    CursorData* data = m_Cursors.GetElement(fileName);
    if (!data) {
        // A file that fails to load keeps its null handle: it is not tried
        // again, and selecting it hides the cursor.
        data = new CursorData(fileName);
        data->m_Cursor = LoadCursorFile(fileName);
        if (!m_Cursors.AddElement(fileName, data)) {
            delete data;
            data = m_Cursors.GetElement(fileName);
        }
    }
    ::SetCursor(data ? data->m_Cursor : nullptr);
    return true;
}

HICON WindowHandlerWin32::GetIconBig() { return LoadIconA(nullptr, IDI_APPLICATION); }
HICON WindowHandlerWin32::GetIconSmall() { return LoadIconA(nullptr, IDI_WINLOGO); }

std::string WindowHandlerWin32::GetSaveFolder()
{
    char appData[MAX_PATH] = {0};
    if (!SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, TRUE)) {
        OnFocusLost();
        MessageBoxA(nullptr, "Unable to get SpecialFolderPathA", "Unable to find Save Folder", MB_OK);
        // Going on with an empty path would put the saves at the root of the
        // disk: there is no save folder, and the caller is told so.
        LOG_MSG(util::MSG_ERROR) << "Unable to find the per-user folder; there is no save folder";
        return std::string();
    }
    const std::string root = appData;
    std::string folder = root + "\\Fennlow\\";
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            OnFocusLost();
            std::string text;
            if (error == ERROR_PATH_NOT_FOUND) {
                text = "Unable to create path using CreateDirectory to create path \n" + folder;
            } else {
                char* system = nullptr;
                if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<LPSTR>(&system), 0, nullptr) &&
                    system) {
                    text = system;
                    LocalFree(system);
                }
            }
            MessageBoxA(nullptr, text.c_str(), "Unable to Create Save Folder", MB_OK);
        }
    }
    const std::string game = GetGameName();
    if (!game.empty()) {
        folder = root + "\\Fennlow\\" + game + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    return folder;
}

std::string WindowHandlerWin32::GetUserLanguage()
{
    struct Language {
        WORD primary;
        const char* name;
    };
    static const Language LANGUAGES[] = {{0x04, "chinese"}, {0x07, "german"},   {0x09, "english"},
                                         {0x0A, "spanish"}, {0x0C, "french"},   {0x11, "japanese"},
                                         {0x12, "korean"},  {0x13, "dutch"},    {0x16, "portuguese"},
                                         {0x1D, "swedish"}};
    std::string name = "english";
    const WORD primary = PRIMARYLANGID(GetUserDefaultUILanguage());
    bool known = false;
    for (const Language& l : LANGUAGES) {
        if (l.primary == primary) {
            name = l.name;
            known = true;
        }
    }
    // Without an application there is no default to fall back on but English.
    if (!known && g_pApp) name = g_pApp->GetDefaultLanguage();
    if (g_pApp && !util::FileExists(g_pApp->GetLocalizationPath(name))) name = g_pApp->GetDefaultLanguage();
    return name;
}
