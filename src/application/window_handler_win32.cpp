/*
 * Runs the game's Win32 window from class registration to quit and turns its messages into calls
 * on the mouse, the keyboard, the game flow and the graphics device. Messages come in two ways:
 * the pumps take queued ones and call WindowProc directly, while the system delivers sent ones
 * through StaticWindowProc and the shared s_pWindowHandler pointer. CreateAppWindow has to succeed
 * before InitGraphics, which needs its window handle. Mode switches set the back-buffer size, the
 * draw offsets and the full-screen flag first and then reset the device from them. The same
 * offsets later map mouse positions to and from the game area.
 */
#include "application/window_handler_win32.h"

#include "application/game_app.h"
#include "audio/audio.h"
#include "font/font_manager.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_popup_manager.h"
#include "graphics/dx8_graphics.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "lang/lang_util.h"
#include "lang/tables/strman.h"
#include "ui/ui_manager.h"
#include "util/delegate.h"
#include "util/file_io.h"
#include "util/frame_timer.h"
#include "util/log.h"

namespace {

// The visible bit is not among them, so the window stays hidden after creation until Show or a
// mode switch shows it. There is no sizing frame either.
const DWORD WINDOW_STYLE = 0x82CA0000;  // popup, caption, system menu, minimise box, clip children
const UINT VK_ALT = 0x12;
const UINT VK_F10_KEY = 0x79;

// Half the difference, signed: a game area larger than the desktop or back
// buffer starts at 0 instead of wrapping to a huge unsigned offset.
int32_t CentreOffset(uint32_t outer, uint32_t inner)
{
    // Widened to 64 bits so that the subtraction can go negative: 1920 and 1024 give 448, while
    // 800 and 1024 give -112, which becomes 0.
    const int64_t offset = (static_cast<int64_t>(outer) - static_cast<int64_t>(inner)) / 2;
    return offset < 0 ? 0 : static_cast<int32_t>(offset);
}

// The window is an ANSI one: a character message carries a byte of the ANSI
// code page, which becomes the UTF-16 unit the keyboard hands on ("\x80" is
// the euro sign, not U+0080).
uint32_t AnsiCharToUnicode(WPARAM code)
{
    // Below 0x80 the code page and Unicode agree, and a value above 0xFF is not a single byte;
    // both pass unchanged.
    if (code < 0x80 || code > 0xFF) return static_cast<uint32_t>(code);
    const char byte = static_cast<char>(code);
    WCHAR unit = 0;
    // A byte that cannot be converted is handed on as its raw code rather than dropped.
    return MultiByteToWideChar(CP_ACP, 0, &byte, 1, &unit, 1) == 1 ? static_cast<uint32_t>(unit)
                                                                   : static_cast<uint32_t>(code);
}

// What a player does to the game, which a loading frame leaves for after
// the load: the keys and characters, the mouse, dropped files, and the
// window's close (its question is a popup, a panel added mid-load).
bool IsHeldWhileLoading(UINT message)
{
    // Sizing, activation and painting are not listed, so WindowProc still handles them at once
    // during a load.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           message == WM_NCMOUSEMOVE || message == WM_NCMOUSELEAVE || message == WM_MOUSELEAVE ||
           message == WM_DROPFILES || message == WM_CLOSE;
}

}  // namespace

// Where StaticWindowProc finds the object. The constructor sets it; Quit and the destructor clear
// it, after which sent messages get default handling.
WindowHandlerWin32* WindowHandlerWin32::s_pWindowHandler = nullptr;

WindowHandlerWin32::CursorData::~CursorData()
{
    // The entry owns its cursor handle, which is null when the file failed to load.
    if (m_Cursor) DestroyCursor(m_Cursor);
}

WindowHandlerWin32::WindowHandlerWin32(HINSTANCE instance)
    : m_hWnd(nullptr), m_hInstance(instance), m_Style(0), m_ExStyle(0), m_Cursors(true, true), m_TrackingMouse(false)
{
    // Set before any window exists, because CreateWindowExA already sends messages to
    // StaticWindowProc before it returns.
    s_pWindowHandler = this;
    // Besides giving the flag, this call fills the cached desktop mode that ChangeResolution
    // compares with and RestoreResolution goes back to.
    m_ResolutionSwitch = DetectWidescreen();
}

WindowHandlerWin32::~WindowHandlerWin32()
{
    // The check leaves the pointer alone if a handler built later has taken it over.
    if (s_pWindowHandler == this) s_pWindowHandler = nullptr;
    // A device that outlives its window must not ask a freed handler.
    Dx8Graphics* graphics = dynamic_cast<Dx8Graphics*>(Graphics::Instance());
    if (graphics && graphics->GetWindowHandler() == this) graphics->SetWindowHandler(nullptr);
}

void WindowHandlerWin32::GetFrameSize(uint32_t& width, uint32_t& height)
{
    width = static_cast<uint32_t>(2 * GetSystemMetrics(SM_CXBORDER));
    height = static_cast<uint32_t>(GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER) +
                                   GetSystemMetrics(SM_CYMENU));
}

bool WindowHandlerWin32::ReadDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits)
{
    // Zeroed first, so a failed query reports zeros instead of stack garbage; DetectWidescreen
    // tests the height for 0 before it divides.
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
    // This overwrites the mode that RestoreResolution returns to, so it belongs before any
    // resolution switch, as in the constructor.
    ReadDesktopMode(m_DesktopWidth, m_DesktopHeight, m_DesktopBits);
    // Both limits are strict: 1920 x 1080 (1.78) is wide, 1280 x 1024 (1.25) and 1440 x 960
    // (exactly 1.5) are not, and 800 x 480 fails on its width despite a ratio of 1.67.
    const bool wide = m_DesktopHeight > 0 &&
                      static_cast<double>(m_DesktopWidth) / static_cast<double>(m_DesktopHeight) > 1.5 &&
                      m_DesktopWidth > 800;
    LOG_MSG(util::MSG_COMMENT) << (wide ? "Wide screen Detected !" : "Regular screen Detected !");
    return wide;
}

bool WindowHandlerWin32::ChangeResolution(uint32_t width, uint32_t height, uint32_t bits)
{
    // Only the size is compared with the current screen, not the colour depth. When it matches, no
    // switch is made and m_ResolutionChanged keeps its value.
    if (width == static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)) &&
        height == static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN)))
        return true;
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    // Only the members named here count; the refresh rate is not named, so the system chooses it.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    // CDS_FULLSCREEN makes the change temporary: it is not written to the registry as the user's
    // setting.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        LOG_MSG(util::MSG_WARNING) << "Failed to change desktop resolution";
        return false;
    }
    LOG_MSG(util::MSG_COMMENT) << "Successfully switched desktop resolution to " << width << " x " << height;
    // Compared with the cached desktop mode instead of simply set to true, so that the same method
    // serves both ways: switching 1920 x 1080 to 1024 x 768 sets the flag, and restoring clears
    // it.
    m_ResolutionChanged = width != m_DesktopWidth || height != m_DesktopHeight || bits != m_DesktopBits;
    return true;
}

bool WindowHandlerWin32::RestoreResolution() { return ChangeResolution(m_DesktopWidth, m_DesktopHeight, m_DesktopBits); }

HCURSOR WindowHandlerWin32::LoadCursorFile(const std::string& fileName) { return LoadCursorFromFileA(fileName.c_str()); }

// Cursors are kept by file name, so each file is loaded at its first use and later selections
// reuse the handle.
bool WindowHandlerWin32::SetCursor(const std::string& fileName)
{
    CursorData* data = m_Cursors.GetElement(fileName);
    if (!data) {
        // A file that fails to load keeps its null handle: it is not tried
        // again, and selecting it hides the cursor.
        data = new CursorData(fileName);
        data->m_Cursor = LoadCursorFile(fileName);
        // If the container refuses the entry, the new one is deleted together with its cursor, and
        // whatever is stored under that name is used instead.
        if (!m_Cursors.AddElement(fileName, data)) {
            delete data;
            data = m_Cursors.GetElement(fileName);
        }
    }
    ::SetCursor(data ? data->m_Cursor : nullptr);
    return true;
}

// m_hIcon only ever holds an icon loaded from a file. The stock icon is returned without being
// stored there, because SetIconFromFile destroys the old m_hIcon and a shared system icon must not
// be destroyed.
HICON WindowHandlerWin32::GetIconBig() { return m_hIcon ? m_hIcon : LoadIconA(nullptr, IDI_APPLICATION); }

// The name becomes a file on disk, not an embedded resource: "game" loads game.ico.
HICON WindowHandlerWin32::SetIconFromResource(const std::string& name) { return SetIconFromFile(name + ".ico"); }

HICON WindowHandlerWin32::SetIconFromId(int id) { return SetIconFromFile(std::to_string(id) + ".ico"); }

HICON WindowHandlerWin32::SetIconFromFile(const std::string& fileName)
{
    // With a size of 0 x 0, LR_DEFAULTSIZE picks the system's standard icon size.
    HICON icon = static_cast<HICON>(
        LoadImageA(nullptr, fileName.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_LOADTRANSPARENT));
    // Returns before any field is touched, so the icon in use stays valid after a failed load.
    if (!icon) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load icon " << fileName;
        return nullptr;
    }
    // A class registered later takes it through GetIconBig; a window that
    // exists already is given it directly.
    HICON previous = m_hIcon;
    m_hIcon = icon;
    m_WindowClass.hIcon = icon;
    if (m_hWnd) SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    // Destroyed last, once the window has been given the new icon; the other order would leave it
    // holding a dead handle for a moment.
    if (previous) DestroyIcon(previous);
    return icon;
}
HICON WindowHandlerWin32::GetIconSmall() { return LoadIconA(nullptr, IDI_WINLOGO); }

// The result ends in a backslash, so a file name can be appended directly; it is empty when the
// per-user folder cannot be found.
std::string WindowHandlerWin32::GetSaveFolder()
{
    char appData[MAX_PATH] = {0};
    // The last argument asks the system to create the folder if it does not exist yet.
    if (!SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, TRUE)) {
        // A message box blocks the game, so sound and the current state are paused first, and a
        // changed screen resolution is put back.
        OnFocusLost();
        MessageBoxA(nullptr, "Unable to get SpecialFolderPathA", "Unable to find Save Folder", MB_OK);
        // Going on with an empty path would put the saves at the root of the
        // disk: there is no save folder, and the caller is told so.
        LOG_MSG(util::MSG_ERROR) << "Unable to find the per-user folder; there is no save folder";
        return std::string();
    }
    const std::string root = appData;
    std::string folder = root + "\\Fennlow\\";
    // CreateDirectoryA makes one level at a time, so this parent has to exist before the game's
    // own folder is created below.
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        // Read at once, since OnFocusLost and the other calls that follow can replace the thread's
        // last error.
        const DWORD error = GetLastError();
        // An existing folder is the normal case from the second run on.
        if (error != ERROR_ALREADY_EXISTS) {
            OnFocusLost();
            std::string text;
            if (error == ERROR_PATH_NOT_FOUND) {
                text = "Unable to create path using CreateDirectory to create path \n" + folder;
            } else {
                char* system = nullptr;
                // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its
                // address through the cast pointer, hence the LocalFree. Inserts are ignored
                // because no arguments are passed for them.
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

// Picks a language name from the user's Windows interface language and falls back on the
// application's default when the language is not listed or its localization path does not exist.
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
    // The primary part drops the regional variant: 0x0409 and 0x0809 both reduce to 0x09,
    // "english".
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
    // Also applies to a language found in the table: being known is not enough if the game ships
    // no file for it.
    if (g_pApp && !util::FileExists(g_pApp->GetLocalizationPath(name))) name = g_pApp->GetDefaultLanguage();
    return name;
}

// Shows a blocking box for an error given by its string-table key. Returns false only when there
// is no name to show.
bool WindowHandlerWin32::OnSystemError(int, const char* name, int severity, uint32_t)
{
    if (!name || !*name) {
        return false;
    }
    // Errors can come before the application exists or after it is gone:
    // the box is shown all the same, only the window steps need the handler.
    WindowHandler* handler = g_pApp ? g_pApp->GetWindowHandler() : nullptr;
    if (handler) {
        // Done before the box opens, so that sound and game state are paused while it waits for
        // the user.
        handler->OnFocusLost();
    }
    const lang::StrMan& table = lang::StrMan::Instance();
    std::u16string caption = table.GetString("SYSTEM_ERROR");
    std::u16string text = table.GetString(name);
    // A name that is not a key in the table is shown as it stands.
    if (text.empty()) {
        text = lang::ToUnicode(name);
    }
    if (caption.empty()) {
        caption = u"System Error!";
    }
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
    // Severity 0 or 1 only informs; from 2 on the game quits, after the user has closed the box.
    if (severity > 1 && handler) {
        handler->Quit();
    }
    return true;
}

// Win32 needs a plain function as window procedure, so this static one forwards to the object.
LRESULT CALLBACK WindowHandlerWin32::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (s_pWindowHandler) return s_pWindowHandler->WindowProc(hwnd, message, wParam, lParam);
    // After Quit the shutdown still uses the window: a close request must
    // not destroy it underneath.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void WindowHandlerWin32::ShowWindowsError()
{
    // Taken before anything else here, since the calls below can change it.
    const DWORD error = GetLastError();
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                       nullptr);
    // A code without a system text is neither logged nor shown.
    if (!length || !text) return;
    char caption[64];
    snprintf(caption, sizeof(caption), "Windows Error: %d", static_cast<int>(error));
    LOG_MSG(util::MSG_ERROR) << caption;
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
    LocalFree(text);
}

// Registers the class and creates the hidden window, centred on the desktop. Returns false if
// another instance runs or if either step fails. The two unnamed parameters are not used.
bool WindowHandlerWin32::CreateAppWindow(const std::string& className, const std::string& title, uint32_t, uint32_t,
                                         uint32_t width, uint32_t height)
{
    m_Title = title;
    m_ClassName = className;
    LOG_MSG(util::MSG_COMMENT) << "Starting up application " << className;

    // The class name is the key for the single-instance check, so it has to be unique to this
    // game. The running window is brought to the front, and restored if minimised, before this
    // start gives up.
    HWND other = FindWindowA(className.c_str(), nullptr);
    if (other) {
        LOG_MSG(util::MSG_FATAL) << "Already one instance of game running!";
        SetForegroundWindow(other);
        if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
        return false;
    }

    m_WindowClass = WNDCLASSEXA{};
    m_WindowClass.cbSize = 48;
    m_WindowClass.style = 0;
    m_WindowClass.lpfnWndProc = &WindowHandlerWin32::StaticWindowProc;
    m_WindowClass.hInstance = m_hInstance;
    m_WindowClass.hIcon = GetIconBig();
    m_WindowClass.hIconSm = GetIconSmall();
    // With a class cursor, the system would put that one back at every mouse move over the client
    // area and undo the choice made by SetCursor.
    m_WindowClass.hCursor = nullptr;
    m_WindowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    m_WindowClass.lpszMenuName = nullptr;
    m_WindowClass.lpszClassName = m_ClassName.c_str();
    if (!RegisterClassExA(&m_WindowClass)) {
        LOG_MSG(util::MSG_FATAL) << "Unable to create class!";
        ShowWindowsError();
        return false;
    }

    m_ExStyle = 0;
    m_Style = WINDOW_STYLE;
    uint32_t desktopW = 0, desktopH = 0, bits = 0;
    // Read into locals, so the cached desktop mode that RestoreResolution needs stays untouched.
    ReadDesktopMode(desktopW, desktopH, bits);
    // Centres the client size without its frame: 1024 x 768 on a 1920 x 1080 desktop starts at
    // 448, 156.
    m_WindowX = CentreOffset(desktopW, width);
    m_WindowY = CentreOffset(desktopH, height);
    // Back buffer and game area start out equal. SetFullscreen may enlarge only the back buffer,
    // and SetWindowed brings it back to the game size.
    m_BackBufferWidth = width;
    m_BackBufferHeight = height;
    m_GameWidth = width;
    m_GameHeight = height;
    SetScreenSize(width, height);

    RECT rect;
    rect.left = m_WindowX;
    rect.top = m_WindowY;
    // CreateWindowExA takes outer sizes, so the frame on both sides is added to the client width:
    // with a border of 1 and a dialog frame of 3, 1024 becomes 1024 + 2 + 6 = 1032.
    rect.right = m_WindowX + static_cast<LONG>(width) + 2 * GetSystemMetrics(SM_CXBORDER) +
                 2 * GetSystemMetrics(SM_CXDLGFRAME);
    rect.bottom = m_WindowY + static_cast<LONG>(height) + GetSystemMetrics(SM_CYCAPTION) +
                  2 * GetSystemMetrics(SM_CYBORDER) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    // Messages sent during this call reach WindowProc while m_hWnd is still null.
    m_hWnd = CreateWindowExA(m_ExStyle, m_ClassName.c_str(), m_Title.c_str(), m_Style, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, m_hParent, m_hMenu, m_hInstance, this);
    if (!m_hWnd) {
        LOG_MSG(util::MSG_FATAL) << "Unable to create window!";
        ShowWindowsError();
        return false;
    }
    UpdateWindow(m_hWnd);
    ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // Replaces the requested position in m_WindowX and m_WindowY with the client area's actual
    // origin.
    UpdateClientRect();
    return true;
}

bool WindowHandlerWin32::InitGraphics()
{
    CreateGraphics();
    Dx8Graphics* graphics = Dx8Graphics::Instance();
    if (!graphics) return false;
    // The device gets its window and handler before Init runs. The destructor takes the handler
    // back if it is still this one.
    graphics->SetWindowHandle(m_hWnd);
    graphics->SetWindowHandler(this);
    if (!graphics->Init()) {
        MessageBoxA(m_hWnd,
                    "Unable to initialize graphics. Is DX8 installed?\n"
                    "Please install the latest DirectX runtime from Microsoft (www.microsoft.com/directx).",
                    "Failed to init graphics. Exiting", MB_OK);
        return false;
    }
    LOG_MSG(util::MSG_ERROR) << "DX8 initialized ok!";
    return true;
}

// Handles everything that waits, held input first, and returns when both queues are empty. The
// frame time is not used.
bool WindowHandlerWin32::PumpMessages(float)
{
    MSG msg;
    for (;;) {
        // What a loading frame held back came before anything still queued;
        // a load started by one of them may hold back more, behind it.
        if (!m_HeldInput.empty()) {
            // Copied and removed before it is handled, because the handler may start a load that
            // appends to this same queue.
            msg = m_HeldInput.front();
            m_HeldInput.pop_front();
        } else if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            break;
        }
        // The system tells the program to end (the session closing, the
        // terminal's Ctrl+C): it quits as the confirmed close does, without
        // the question, since nobody may be there to answer it.
        if (msg.message == WM_QUIT) Quit();
        // Called directly instead of through DispatchMessage, so queued messages reach this object
        // even after Quit has cleared s_pWindowHandler. TranslateMessage is not called here
        // either; the key cases of WindowProc do that.
        WindowProc(m_hWnd, msg.message, msg.wParam, msg.lParam);
    }
    return true;
}

bool WindowHandlerWin32::PumpLoadingMessages()
{
    // The input queue is left as it is, so the keys' state the system keeps
    // (Ctrl held, say) is still the one of each key when it is handled.
    // Messages sent or posted meanwhile are handled now; input among them (a
    // translated character, the window's close) is held by WindowProc.
    ++m_LoadingPumps;
    MSG msg;
    // PM_QS_INPUT is the flag left out: keyboard and mouse input stays in the system's queue.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE)) {
        if (msg.message == WM_QUIT) Quit();
        WindowProc(m_hWnd, msg.message, msg.wParam, msg.lParam);
    }
    // A counter rather than a flag, so that a nested loading pump does not end the holding for the
    // outer one.
    --m_LoadingPumps;
    return true;
}

void WindowHandlerWin32::OnMouseMove(LPARAM lParam)
{
    const bool wasInside = m_MouseInside;
    m_MouseInside = true;
    // These macros keep the sign: a pixel left of the client area reads as -1, where LOWORD would
    // give 65535.
    m_MousePixelX = GET_X_LPARAM(lParam);
    m_MousePixelY = GET_Y_LPARAM(lParam);
    math::Vec2 pos = ClientToNormalized(m_MousePixelX, m_MousePixelY);
    // Full screen, the bars beside the game area count as outside. With a 1920-pixel client and
    // back buffer and an offset of 448, pixel 100 gives about -0.34, which is clamped to 0. The
    // pixel fields keep the unclamped position.
    if (pos.x < 0.0f || pos.x > 1.0f || pos.y < 0.0f || pos.y > 1.0f) {
        m_MouseInside = false;
        pos.x = pos.x < 0.0f ? 0.0f : (pos.x > 1.0f ? 1.0f : pos.x);
        pos.y = pos.y < 0.0f ? 0.0f : (pos.y > 1.0f ? 1.0f : pos.y);
    }
    m_MouseX = pos.x;
    m_MouseY = pos.y;
    input::Mouse::Instance().OnMove(pos);
    // Enter and leave are reported only when the state changes, and after OnMove, so the mouse
    // already has its new position.
    if (m_MouseInside && !wasInside) {
        input::Mouse::Instance().OnEnterWindow();
    } else if (!m_MouseInside && wasInside) {
        input::Mouse::Instance().OnLeaveWindow();
    }
    // A leave request serves once, so it is made again at the first move inside after each leave.
    if (m_MouseInside && !m_TrackingMouse) TrackMouseLeave();
}

// Cases that break go on to DefWindowProcA; those that return 0 keep the message from it.
LRESULT WindowHandlerWin32::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_LoadingPumps > 0 && IsHeldWhileLoading(message)) {
        // Returning 0 counts as handled, so a held close does not reach the default procedure,
        // which would destroy the window. A held drop stays usable because DragFinish runs only
        // when it is replayed.
        m_HeldInput.push_back(MSG{hwnd, message, wParam, lParam, GetMessageTime(), {0, 0}});
        return 0;
    }
    switch (message) {
    case WM_SIZE: {
        const WPARAM type = wParam;
        if (type != 0 && static_cast<int32_t>(lParam) > 0 && hwnd == m_hWnd) {
            if (type == SIZE_MAXIMIZED) return 0;
            if (type != SIZE_MAXSHOW && type != SIZE_MAXHIDE && Graphics::Instance()) {
                Graphics::Instance()->SetSize(LOWORD(lParam), HIWORD(lParam));
            }
        }
        break;
    }
    case WM_ACTIVATE: {
        const WORD state = LOWORD(wParam);
        // A nonzero high word means the window is minimised; being activated in that state still
        // counts as losing focus.
        if (HIWORD(wParam) != 0 || (state != WA_ACTIVE && state != WA_CLICKACTIVE)) {
            LOG_MSG(util::MSG_WARNING) << "LOST FOCUS";
            OnFocusLost();
            m_Active = false;
        } else {
            LOG_MSG(util::MSG_WARNING) << "GAINED FOCUS";
            OnFocusGained();
            gameflow::GameFlowManager::Instance().SetFocusTime(util::FrameTimer::Instance().GetTotalTime());
            m_Active = true;
        }
        break;
    }
    case WM_CLOSE: {
        gameflow::AnswerCallback yes(this, &WindowHandlerWin32::OnQuitConfirmed);
        gameflow::AnswerCallback no;
        // If the question cannot be shown, the game quits at once, so the close request is not
        // lost. Either way the window itself is not destroyed here.
        if (!gameflow::UIPopupManager::Instance().ShowYesNo("QUIT_YESNO", yes, no, false, "YES", "NO")) Quit();
        return 0;
    }
    // Moving onto the title bar or frame counts as leaving too, since the pointer is no longer
    // over the client area.
    case WM_NCMOUSEMOVE:
    case WM_NCMOUSELEAVE:
    case WM_MOUSELEAVE: {
        const bool wasInside = m_MouseInside;
        m_MouseInside = false;
        m_TrackingMouse = false;
        if (wasInside) input::Mouse::Instance().OnLeaveWindow();
        break;
    }
    case WM_MOUSEMOVE: OnMouseMove(lParam); break;
    case WM_LBUTTONDOWN: input::Mouse::Instance().OnButtonDown(0); break;
    case WM_LBUTTONUP: input::Mouse::Instance().OnButtonUp(0); break;
    case WM_RBUTTONDOWN: input::Mouse::Instance().OnButtonDown(1); break;
    case WM_RBUTTONUP: input::Mouse::Instance().OnButtonUp(1); break;
    case WM_MBUTTONDOWN: input::Mouse::Instance().OnButtonDown(2); break;
    case WM_MBUTTONUP: input::Mouse::Instance().OnButtonUp(2); break;
    case WM_MOUSEWHEEL: input::Mouse::Instance().OnWheel(GET_WHEEL_DELTA_WPARAM(wParam)); break;
    case WM_KEYDOWN:
        if (m_Active) {
            MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
            // Posts the matching WM_CHAR, which arrives later as a message of its own, after
            // OnKeyDown has seen the key.
            TranslateMessage(&msg);
            input::Keyboard::Instance().OnKeyDown(static_cast<uint32_t>(wParam));
        }
        break;
    case WM_KEYUP:
        if (m_Active) input::Keyboard::Instance().OnKeyUp(static_cast<uint32_t>(wParam));
        break;
    case WM_CHAR:
        if (m_Active) input::Keyboard::Instance().OnChar(AnsiCharToUnicode(wParam));
        break;
    case WM_SYSKEYDOWN:
        // Bit 29 says that Alt is down. Swallowing the key keeps a lone Alt press from the default
        // handling that leads to the window menu; Alt+F4 still passes and comes back as WM_CLOSE.
        if (wParam == VK_ALT && (lParam & (1 << 29))) return 0;
        // Windows sends F10 as a system key because it opens the menu. Here it is handed on as an
        // ordinary key, and returning 0 prevents the menu.
        if (wParam == VK_F10_KEY && m_Active) {
            MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
            TranslateMessage(&msg);
            input::Keyboard::Instance().OnKeyDown(VK_F10_KEY);
            return 0;
        }
        break;
    case WM_SYSKEYUP:
        if (wParam == VK_F10_KEY && m_Active) input::Keyboard::Instance().OnKeyUp(VK_F10_KEY);
        break;
    case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char path[512];
            if (DragQueryFileA(drop, i, path, sizeof(path))) OnDropFile(path);
        }
        // Frees the drop's memory, so every path has to be read before this.
        DragFinish(drop);
        break;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void WindowHandlerWin32::TrackMouseLeave()
{
    if (m_TrackingMouse) return;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = HOVER_DEFAULT;
    // If the request fails the flag stays false, and the next move inside tries again.
    m_TrackingMouse = _TrackMouseEvent(&track) == 1;
}

void WindowHandlerWin32::OnQuitConfirmed(int, ui::UIWidget*) { Quit(); }

// Destroys nothing: it only sets the flags the rest of the engine reads and detaches
// StaticWindowProc, so the window remains usable during shutdown.
bool WindowHandlerWin32::Quit()
{
    if (s_pWindowHandler == this) s_pWindowHandler = nullptr;
    m_Paused = true;
    m_Quitting = true;
    return true;
}

bool WindowHandlerWin32::Idle()
{
    // An active game gives up about a millisecond a frame; an inactive one sleeps 100 ms, which
    // limits it to roughly ten frames a second.
    if (m_Active) {
        Sleep(1);
        m_Paused = false;
    } else {
        Sleep(100);
        m_Paused = true;
    }
    return true;
}

bool WindowHandlerWin32::OnFocusGained()
{
    audio::Audio::Instance().Resume();
    gameflow::GameState* state = gameflow::GameFlowManager::Instance().GetCurrentState();
    // There may be no current state yet, for instance when the window is activated during
    // start-up.
    if (state) state->OnFocusGained();
    return true;
}

bool WindowHandlerWin32::OnFocusLost()
{
    audio::Audio::Instance().Pause();
    gameflow::GameState* state = gameflow::GameFlowManager::Instance().GetCurrentState();
    if (state) state->OnFocusLost();
    // Only a display mode the game itself changed is put back. A successful restore clears
    // m_ResolutionChanged, so a later loss of focus does not repeat it.
    if (m_ResolutionSwitch && m_Fullscreen && !m_NativeWidescreen && m_ResolutionChanged) {
        LOG_MSG(util::MSG_COMMENT) << "Resolution was changed. Restoring...";
        Minimize();
        RestoreResolution();
    }
    return true;
}

bool WindowHandlerWin32::Minimize()
{
    if (m_hWnd) ShowWindow(m_hWnd, SW_MINIMIZE);
    return true;
}

bool WindowHandlerWin32::Show()
{
    // The handle is null until CreateAppWindow succeeds; before that the call does nothing.
    if (m_hWnd) ShowWindow(m_hWnd, SW_SHOW);
    return true;
}

// The sizes passed in are not used; the back-buffer fields decide, adjusted by GetWidescreenSize
// when resolution switching is on.
void WindowHandlerWin32::SetFullscreen(uint32_t, uint32_t)
{
    Graphics* graphics = Graphics::Instance();
    if (m_ResolutionSwitch && graphics) {
        unsigned w = m_BackBufferWidth, h = m_BackBufferHeight;
        graphics->GetWidescreenSize(w, h, true);
        m_BackBufferWidth = w;
        m_BackBufferHeight = h;
    }
    // Centres the game area in the back buffer: 1024 x 768 in 1366 x 768 gives offsets 171 and 0,
    // leaving a bar on each side.
    g_DrawOffsetX = CentreOffset(m_BackBufferWidth, m_GameWidth);
    g_DrawOffsetY = CentreOffset(m_BackBufferHeight, m_GameHeight);
    if (graphics) graphics->SetDrawOffset(g_DrawOffsetX, g_DrawOffsetY);
    // Set before ResetDevice, which passes the flag to the device.
    m_Fullscreen = true;
    if (m_hWnd) {
        m_Style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
        m_ExStyle = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE));
        ShowWindow(m_hWnd, SW_HIDE);
    }
    ResetDevice();
    if (m_hWnd) ShowWindow(m_hWnd, SW_SHOW);
}

void WindowHandlerWin32::SetWindowed(uint32_t, uint32_t)
{
    // Back buffer and game area are equal again, so no offset is needed, and ClientToNormalized
    // skips its correction for the bars.
    m_BackBufferWidth = m_GameWidth;
    m_BackBufferHeight = m_GameHeight;
    g_DrawOffsetX = 0;
    g_DrawOffsetY = 0;
    m_Fullscreen = false;
    if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
    ResetDevice();
    if (m_hWnd) ShowWindow(m_hWnd, SW_SHOW);
}

bool WindowHandlerWin32::ResetDevice()
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics) {
        LOG_MSG(util::MSG_ERROR) << "Unable to reset the device: no graphics device";
        return false;
    }
    FontManager::Instance().OnDeviceLost();
    ui::GetUIMan().ShutdownFlash();
    // Direct3D 8 refuses a reset while resources in the default memory pool are still alive, so
    // the release has to come first.
    graphics->ReleaseResources();
    const bool reset = graphics->Reset(m_BackBufferWidth, m_BackBufferHeight, m_Fullscreen);
    if (reset) {
        ui::GetUIMan().RestoreDevice();
        FontManager::Instance().OnDeviceReset();
    }
    return reset;
}

void WindowHandlerWin32::UpdateClientRect()
{
    // The rectangle the window really gives its client, in every mode: the
    // pointer's pixels are the client's, and the picture fills the client.
    // In a window the frame has a dialog edge as well as the border; full
    // screen the client is the screen only when the display took the game's
    // mode, which a display that keeps its own size does not.
    if (m_hWnd) {
        RECT client{};
        POINT origin{0, 0};
        // Both calls have to succeed; otherwise the last known rectangle is kept.
        if (GetClientRect(m_hWnd, &client) && ClientToScreen(m_hWnd, &origin)) {
            m_ClientRect.left = origin.x;
            m_ClientRect.top = origin.y;
            // GetClientRect starts at 0, 0, so its right and bottom are the size. A 1024 x 768
            // client at 451, 178 ends at 1475, 946 on the screen.
            m_ClientRect.right = origin.x + client.right;
            m_ClientRect.bottom = origin.y + client.bottom;
        }
    }
    m_WindowX = m_ClientRect.left;
    m_WindowY = m_ClientRect.top;
}

math::Vec2 WindowHandlerWin32::ClientToNormalized(int32_t x, int32_t y)
{
    // Read afresh on each call, because the window may have moved or changed size since the last
    // one.
    UpdateClientRect();
    const float w = static_cast<float>(m_ClientRect.right - m_ClientRect.left);
    const float h = static_cast<float>(m_ClientRect.bottom - m_ClientRect.top);
    // A minimised window can have an empty client area; 0 is returned then instead of dividing by
    // zero.
    float u = w != 0.0f ? static_cast<float>(x) / w : 0.0f;
    float v = h != 0.0f ? static_cast<float>(y) / h : 0.0f;
    if ((g_DrawOffsetX != 0 || g_DrawOffsetY != 0) && m_BackBufferWidth && m_BackBufferHeight) {
        // The bar is taken as a fraction of the back buffer, so it also fits a client of another
        // size. With 171 of 1366, pixel 171 maps to 0, 683 to 0.5 and 1195 to 1.
        const float fx = static_cast<float>(g_DrawOffsetX) / static_cast<float>(m_BackBufferWidth);
        const float fy = static_cast<float>(g_DrawOffsetY) / static_cast<float>(m_BackBufferHeight);
        u = (u - fx) / (1.0f - 2.0f * fx);
        v = (v - fy) / (1.0f - 2.0f * fy);
    }
    // Not clamped: OnMouseMove recognises a pointer outside the game area by values below 0 or
    // above 1.
    return math::Vec2(u, v);
}

void WindowHandlerWin32::NormalizedToScreen(const math::Vec2& position, int32_t& x, int32_t& y)
{
    UpdateClientRect();
    const float w = static_cast<float>(m_ClientRect.right - m_ClientRect.left - 2 * g_DrawOffsetX);
    const float h = static_cast<float>(m_ClientRect.bottom - m_ClientRect.top - 2 * g_DrawOffsetY);
    // Adds the client's origin, since the result is in screen pixels while ClientToNormalized
    // takes client pixels. For a 1366-pixel client at 0 with an offset of 171, 0.5 gives 171 + 512
    // = 683.
    x = static_cast<int32_t>(static_cast<float>(m_ClientRect.left + g_DrawOffsetX) + w * position.x);
    y = static_cast<int32_t>(static_cast<float>(m_ClientRect.top + g_DrawOffsetY) + h * position.y);
}

// Called once for each dropped file; this version accepts the path and does nothing with it.
bool WindowHandlerWin32::OnDropFile(const std::string&) { return true; }
