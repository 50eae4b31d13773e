// The machine side of the Win32 window handler: display modes, the window
// frame, cursors, the save folder and the interface language.
#include <cstring>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "util/file_io.h"
#include "util/log.h"

bool WindowHandlerWin32::ReadDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits)
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    // Windows reads dmSize to learn which layout of the structure it may fill, so it has to be set
    // before the call.
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    width = mode.dmPelsWidth;
    height = mode.dmPelsHeight;
    bits = mode.dmBitsPerPel;
    return true;
}

bool WindowHandlerWin32::DetectWidescreen()
{
    // The mode read here is kept in the members: ChangeResolution compares with it and
    // RestoreResolution goes back to it. Calling this after a switch would make the switched mode
    // the one restored.
    ReadDesktopMode(m_DesktopWidth, m_DesktopHeight, m_DesktopBits);
    // Both limits are exclusive. 1920 x 1080 gives 1.78 and is wide, 1280 x 1024 gives 1.25 and is
    // not, and 800 x 480 gives 1.67 but fails on its width. The height is tested first so that a
    // zero never reaches the division.
    const bool wide = m_DesktopHeight != 0 &&
                      static_cast<double>(m_DesktopWidth) / static_cast<double>(m_DesktopHeight) > 1.5 &&
                      m_DesktopWidth > 800;
    LOG_MSG(util::MSG_COMMENT) << (wide ? "Wide screen Detected !" : "Regular screen Detected !");
    return wide;
}

bool WindowHandlerWin32::ChangeResolution(uint32_t width, uint32_t height, uint32_t bits)
{
    // Only the size is compared: asking for the current size at another colour depth ends here,
    // with no switch and m_ResolutionChanged left as it was.
    if (width == static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)) &&
        height == static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN))) {
        return true;
    }
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    // CDS_FULLSCREEN makes the mode a temporary one, which is not saved as the user's setting.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        LOG_MSG(util::MSG_WARNING) << "Failed to change desktop resolution";
        return false;
    }
    LOG_MSG(util::MSG_COMMENT) << "Successfully switched desktop resolution to " << width << " x " << height;
    // Measured against the stored desktop mode, not the mode before this call, so a switch back by
    // RestoreResolution clears the flag.
    m_ResolutionChanged = width != m_DesktopWidth || height != m_DesktopHeight || bits != m_DesktopBits;
    return true;
}

bool WindowHandlerWin32::RestoreResolution() { return ChangeResolution(m_DesktopWidth, m_DesktopHeight, m_DesktopBits); }

void WindowHandlerWin32::GetFrameSize(uint32_t& width, uint32_t& height)
{
    // These are the pixels the frame adds, not the window's size. With borders of 1, a caption of
    // 23 and a menu line of 20 the answer is 2 by 45.
    width = static_cast<uint32_t>(2 * GetSystemMetrics(SM_CXBORDER));
    height = static_cast<uint32_t>(GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER) +
                                   GetSystemMetrics(SM_CYMENU));
}

bool WindowHandlerWin32::SetCursor(const std::string& fileName)
{
    CursorData* data = m_Cursors.GetElement(fileName);
    // Each file is loaded once and its entry kept under its name, even when the load gave null, so
    // a bad file is not tried again.
    if (!data) {
        data = new CursorData();
        data->fileName = fileName;
        data->cursor = LoadCursorFromFileA(fileName.c_str());
        m_Cursors.AddElement(fileName, data);
    }
    ::SetCursor(data->cursor);
    return true;
}

std::string WindowHandlerWin32::GetSaveFolder()
{
    char appData[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, TRUE)) {
        OnFocusLost();
        MessageBoxA(nullptr, "Unable to get SpecialFolderPathA", "Unable to find Save Folder", MB_OK);
        appData[0] = '\0';
    }
    std::string folder = std::string(appData) + "\\Fennlow\\";
    // CreateDirectoryA makes only the last folder of a path, so this shared folder has to exist
    // before the game's own folder inside it.
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        // Read at once, because later Windows calls may overwrite the error code.
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            OnFocusLost();
            std::string text = "Unable to create path using CreateDirectory to create path \n";
            if (error == ERROR_PATH_NOT_FOUND) {
                text += folder;
            } else {
                char* system = nullptr;
                // Windows allocates the text and stores its address in system, hence the cast; it
                // is copied before LocalFree. If no text is found, system stays null and the
                // general message is kept.
                FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                               reinterpret_cast<LPSTR>(&system), 0, nullptr);
                text = system ? std::string(system) : text;
                if (system) LocalFree(system);
            }
            MessageBoxA(nullptr, text.c_str(), "Unable to Create Save Folder", MB_OK);
        }
    }
    const std::string game = GetGameName();
    if (!game.empty()) {
        folder = std::string(appData) + "\\Fennlow\\" + game + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    return folder;
}

std::string WindowHandlerWin32::GetUserLanguage()
{
    std::string language = "english";
    const LANGID id = GetUserDefaultUILanguage();
    // The low ten bits are the primary language, the rest the regional variant: 0x0407 and 0x0C07
    // both give 0x07, German.
    switch (id & 0x3FF) {
    case 0x04: language = "chinese"; break;
    case 0x07: language = "german"; break;
    case 0x09: language = "english"; break;
    case 0x0A: language = "spanish"; break;
    case 0x0C: language = "french"; break;
    case 0x11: language = "japanese"; break;
    case 0x12: language = "korean"; break;
    case 0x13: language = "dutch"; break;
    case 0x16: language = "portuguese"; break;
    case 0x1D: language = "swedish"; break;
    default:
        if (g_pApp) language = g_pApp->GetDefaultLanguage();
        break;
    }
    // A language without a localization file gives way to the application's default, which is not
    // checked in turn.
    if (g_pApp && !util::FileExists(g_pApp->GetLocalizationPath(language))) {
        language = g_pApp->GetDefaultLanguage();
    }
    return language;
}
