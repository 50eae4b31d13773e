#include "win32/window.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/display.h"
#include "win32/display_loss.h"
#include "win32/files.h"
#include "win32/internal.h"
#include "win32/sdl_video.h"
#include "win32/sdl_window.h"
#include "win32/system.h"

namespace win32 {
namespace detail {

namespace {
// How long after a show a focus loss counts as the window manager's echo.
const DWORD FOCUS_ECHO_MS = 1000;

std::string Upper(const char* s)
{
    std::string out(s ? s : "");
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool CoversScreen(const Window& w)
{
    if (w.parent || w.minimized || (w.style & (WS_CAPTION | WS_THICKFRAME | WS_CHILD))) return false;
    return w.rect.left <= 0 && w.rect.top <= 0 && w.rect.right >= GetSystemMetrics(SM_CXSCREEN) &&
           w.rect.bottom >= GetSystemMetrics(SM_CYSCREEN);
}

void SyncSDLGeometry(Window& w)
{
    if (!w.sdl) return;
    if (CoversScreen(w)) {
        // The window manager places a full-screen window on the display
        // whole, whatever frame it gave the window before.
        if (!w.fillsScreen) {
            if (WindowManagerRuns()) {
                w.fillsScreen = sdl::SetWindowFullscreen(w.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
            } else {
                // Nobody would carry SDL's full screen out: SDL would take
                // the window for the display's size while it kept its own,
                // and the picture would be drawn cropped. The window is put
                // over the display as it is.
                SDL_DisplayMode desktop;
                if (sdl::GetDesktopDisplayMode(&desktop) && desktop.w > 0 && desktop.h > 0) {
                    sdl::SetWindowSize(w.sdl, desktop.w, desktop.h);
                    sdl::SetWindowPosition(w.sdl, 0, 0);
                    sdl::RaiseWindow(w.sdl);
                    w.fillsScreen = w.coversAlone = true;
                }
            }
            w.shownAt = TickMs();
        }
        if (w.fillsScreen) return;
    }
    const bool leftScreen = w.fillsScreen;
    if (leftScreen) {
        if (!w.coversAlone) sdl::SetWindowFullscreen(w.sdl, 0);
        w.fillsScreen = w.coversAlone = false;
    }
    // Only what SDL does not have yet is asked for, the size before the
    // place. A window manager may still be sliding a restored window back
    // from its icon when the window reports itself restored (openbox does);
    // a move asked for then makes SDL take a step of the slide for the
    // window's place, and a resize of a window of fixed size asks for SDL's
    // place again, which sent the window further off the screen at each
    // restore. A window restored where it was asks for nothing.
    const RECT c = ClientRectScreen(w);
    const int cw = std::max<LONG>(1, c.right - c.left);
    const int ch = std::max<LONG>(1, c.bottom - c.top);
    int x = 0, y = 0, width = 0, height = 0;
    sdl::GetWindowPosition(w.sdl, &x, &y);
    sdl::GetWindowSize(w.sdl, &width, &height);
    if (leftScreen || width != cw || height != ch) sdl::SetWindowSize(w.sdl, cw, ch);
    if (leftScreen || x != c.left || y != c.top) sdl::SetWindowPosition(w.sdl, c.left, c.top);
}

SDL_Rect ClientArea(const Window& w, int width, int height)
{
    SDL_Rect area{0, 0, width, height};
    const RECT c = ClientRectScreen(w);
    const int64_t cw = c.right - c.left, ch = c.bottom - c.top;
    if (!w.fillsScreen || cw <= 0 || ch <= 0 || width <= 0 || height <= 0) return area;
    if (width * ch <= height * cw) {
        area.h = static_cast<int>(width * ch / cw);
    } else {
        area.w = static_cast<int>(height * cw / ch);
    }
    area.x = (width - area.w) / 2;
    area.y = (height - area.h) / 2;
    return area;
}

POINT ClientPoint(const Window& w, int x, int y)
{
    if (!w.fillsScreen || !w.sdl) return POINT{x, y};
    int width = 0, height = 0;
    sdl::GetWindowSize(w.sdl, &width, &height);
    const SDL_Rect area = ClientArea(w, width, height);
    const RECT c = ClientRectScreen(w);
    if (area.w <= 0 || area.h <= 0) return POINT{x, y};
    const double sx = static_cast<double>(c.right - c.left) / area.w;
    const double sy = static_cast<double>(c.bottom - c.top) / area.h;
    return POINT{static_cast<LONG>(std::floor((x - area.x) * sx)), static_cast<LONG>(std::floor((y - area.y) * sy))};
}

void SyncFullScreenWindows()
{
    for (auto& entry : GetState().windows) {
        Window& w = *entry.second;
        if (w.sdl && w.fillsScreen != CoversScreen(w)) SyncSDLGeometry(w);
    }
}

namespace {

LPARAM ClientSizeParam(const Window& w)
{
    const RECT c = ClientRectScreen(w);
    return MAKELPARAM(c.right - c.left, c.bottom - c.top);
}

LPARAM ClientPosParam(const Window& w)
{
    const RECT c = ClientRectScreen(w);
    return MAKELPARAM(c.left, c.top);
}

void SetFocusTo(HWND hwnd)
{
    State& s = GetState();
    if (s.focus == hwnd) return;
    HWND old = s.focus;
    s.focus = hwnd;
    if (old && FindWindowRecord(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && FindWindowRecord(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}
}  // namespace

State& GetState()
{
    static State state;
    return state;
}

Window* FindWindowRecord(HWND hwnd)
{
    State& s = GetState();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == s.windows.end() ? nullptr : it->second.get();
}

HWND HandleOf(const Window* w)
{
    for (auto& entry : GetState().windows)
        if (entry.second.get() == w) return reinterpret_cast<HWND>(entry.first);
    return nullptr;
}

HWND WindowFromSDL(uint32_t windowId)
{
    State& s = GetState();
    SDL_Window* window = windowId ? sdl::GetWindowFromID(windowId) : nullptr;
    if (window) {
        for (auto& entry : s.windows)
            if (entry.second->sdl == window) return reinterpret_cast<HWND>(entry.first);
    }
    return s.active;
}

DWORD TickMs()
{
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

RECT FrameInsets(DWORD style, DWORD exStyle, bool menu)
{
    LONG side = 0;
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) side += GetSystemMetrics(SM_CXBORDER);
    if (style & WS_THICKFRAME)
        side += GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        side += GetSystemMetrics(SM_CXDLGFRAME);
    if (exStyle & WS_EX_CLIENTEDGE) side += GetSystemMetrics(SM_CXEDGE);
    LONG top = side;
    if ((style & WS_CAPTION) == WS_CAPTION) top += GetSystemMetrics(SM_CYCAPTION);
    if (menu) top += GetSystemMetrics(SM_CYMENU);
    return RECT{side, top, side, side};
}

RECT ClientRectScreen(const Window& w)
{
    const RECT f = FrameInsets(w.style, w.exStyle, w.menu != nullptr);
    RECT c{w.rect.left + f.left, w.rect.top + f.top, w.rect.right - f.right, w.rect.bottom - f.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

namespace {
bool Append(std::deque<MSG>& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (queue.size() >= MAX_QUEUE) return false;
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = TickMs();
    m.pt = GetState().cursor;
    queue.push_back(m);
    return true;
}
}  // namespace

bool PostRaw(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Append(GetState().queue, hwnd, message, wParam, lParam);
}

bool PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Append(GetState().input, hwnd, message, wParam, lParam);
}

// Activation as Windows sends it: the window losing it first, then the one
// gaining it; the high word tells whether the window is minimised.
void Activate(HWND hwnd, WORD how)
{
    State& s = GetState();
    Window* w = FindWindowRecord(hwnd);
    if (!w || s.active == hwnd) return;
    HWND old = s.active;
    s.active = hwnd;
    if (Window* ow = FindWindowRecord(old))
        SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, ow->minimized ? 1 : 0),
                     reinterpret_cast<LPARAM>(hwnd));
    else
        SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    if (!FindWindowRecord(hwnd)) return;
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(how, w->minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
    if (FindWindowRecord(hwnd) && s.active == hwnd) SetFocusTo(hwnd);
}

void Deactivate(HWND hwnd)
{
    State& s = GetState();
    Window* w = FindWindowRecord(hwnd);
    if (!w || s.active != hwnd) return;
    s.active = nullptr;
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, w->minimized ? 1 : 0), 0);
    if (FindWindowRecord(hwnd)) SendMessageA(hwnd, WM_ACTIVATEAPP, FALSE, 0);
    if (s.focus == hwnd) SetFocusTo(nullptr);
}

namespace {
// A focus change waiting among the input: never handed to a window
// procedure (past the range of message numbers a program can use).
const UINT FOCUS_CHANGE = 0x10000u;

bool IsFocusChange(const MSG& m) { return m.message == FOCUS_CHANGE; }
}  // namespace

void ChangeFocusInOrder(HWND hwnd, bool gained)
{
    State& s = GetState();
    // At the queue's bound the change is made at once: a focus change is
    // never lost.
    if (!s.input.empty() && Append(s.input, hwnd, FOCUS_CHANGE, gained ? TRUE : FALSE, 0)) return;
    if (gained)
        Activate(hwnd, WA_ACTIVE);
    else
        Deactivate(hwnd);
}

bool MakeFocusChangeAtFront()
{
    State& s = GetState();
    if (s.input.empty() || !IsFocusChange(s.input.front())) return false;
    const MSG m = s.input.front();
    s.input.pop_front();
    if (m.wParam)
        Activate(m.hwnd, WA_ACTIVE);
    else
        Deactivate(m.hwnd);
    return true;
}

void SetMinimized(HWND hwnd, bool activate)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w) return;
    const bool was = w->minimized;
    w->minimized = true;
    w->maximized = false;
    if (w->sdl) sdl::MinimizeWindow(w->sdl);
    if (!was) SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    if (!FindWindowRecord(hwnd)) return;
    if (activate)
        Activate(hwnd, WA_ACTIVE);
    else
        Deactivate(hwnd);
}

void NoteMinimized(HWND hwnd)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || w->minimized) return;
    w->minimized = true;
    w->maximized = false;
    SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    if (FindWindowRecord(hwnd)) ChangeFocusInOrder(hwnd, false);
}

void NoteRestored(HWND hwnd)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || (!w->minimized && !w->maximized)) return;
    w->minimized = false;
    w->maximized = false;
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, ClientSizeParam(*w));
}

void SetRestored(HWND hwnd)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || (!w->minimized && !w->maximized)) return;
    if (w->maximized) w->rect = w->restoreRect;
    w->minimized = false;
    w->maximized = false;
    if (w->sdl) {
        sdl::RestoreWindow(w->sdl);
        SyncSDLGeometry(*w);
    }
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, ClientSizeParam(*w));
}

void SetVisible(HWND hwnd, bool visible)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || w->visible == visible) return;
    w->visible = visible;
    if (visible) w->shownAt = TickMs();
    if (visible)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    SendMessageA(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    if (!FindWindowRecord(hwnd)) return;
    if (w->sdl) {
        if (visible)
            sdl::ShowWindow(w->sdl);
        else
            sdl::HideWindow(w->sdl);
    }
    if (!visible) Deactivate(hwnd);
}

void PumpEvents()
{
    State& s = GetState();
    if (!s.videoOk) return;
    // SDL reads what the server sent; a server that ended shows as the end
    // of the connection, and SDL would go on to take the answers that never
    // came for real events: the pump is left there.
    sdl::PumpEvents();
    if (DisplayLost()) return;
    SDL_Event e;
    while (sdl::PollEvent(&e)) {
        uint32_t id = 0;
        switch (e.type) {
        case SDL_WINDOWEVENT: id = e.window.windowID; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: id = e.key.windowID; break;
        case SDL_TEXTINPUT: id = e.text.windowID; break;
        case SDL_MOUSEMOTION: id = e.motion.windowID; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
        case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
        case SDL_DROPFILE:
        case SDL_DROPCOMPLETE:
        case SDL_DROPBEGIN: id = e.drop.windowID; break;
        default: break;
        }
        HWND hwnd = WindowFromSDL(id);
        if (hwnd) HandleEvent(hwnd, e);
    }
}

void HandleEvent(HWND hwnd, const SDL_Event& e)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w) return;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKeyEvent(hwnd, e.key); break;
    case SDL_TEXTINPUT: HandleTextEvent(hwnd, e.text.text); break;
    case SDL_MOUSEMOTION: {
        const POINT p = ClientPoint(*w, e.motion.x, e.motion.y);
        HandleMouseMotion(hwnd, p.x, p.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const POINT p = ClientPoint(*w, e.button.x, e.button.y);
        HandleMouseButton(hwnd, e.button.button, e.type == SDL_MOUSEBUTTONDOWN, p.x, p.y, e.button.clicks);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int steps = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        if (steps) HandleMouseWheel(hwnd, steps);
        break;
    }
    case SDL_DROPFILE:
        if (e.drop.file) HandleDropFile(hwnd, e.drop.file);
        break;
    case SDL_DROPCOMPLETE: HandleDropComplete(hwnd); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: ChangeFocusInOrder(hwnd, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Hidden, made full screen and shown again (a switch of display
            // mode), the window loses the window manager's focus and gets it
            // back a moment later; a loss reported that soon is that echo,
            // not the user leaving.
            if (w->fillsScreen && w->visible && TickMs() - w->shownAt < FOCUS_ECHO_MS) break;
            ChangeFocusInOrder(hwnd, false);
            break;
        case SDL_WINDOWEVENT_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        // What the window manager did is taken as done: asked back of it, a
        // minimise reported late would come after the user's restore and
        // minimise the window again. The place and size it gave come as
        // moves and size changes of their own.
        case SDL_WINDOWEVENT_MINIMIZED: NoteMinimized(hwnd); break;
        case SDL_WINDOWEVENT_RESTORED: NoteRestored(hwnd); break;
        case SDL_WINDOWEVENT_ENTER: HandleMouseEnter(hwnd); break;
        case SDL_WINDOWEVENT_LEAVE: HandleMouseLeave(hwnd); break;
        case SDL_WINDOWEVENT_MOVED: {
            // A window filling the display has the display's place and size
            // in SDL; its own rectangle stays the one given to it.
            if (w->fillsScreen) break;
            const RECT c = ClientRectScreen(*w);
            const LONG dx = e.window.data1 - c.left, dy = e.window.data2 - c.top;
            if (dx || dy) {
                w->rect.left += dx;
                w->rect.right += dx;
                w->rect.top += dy;
                w->rect.bottom += dy;
                SendMessageA(hwnd, WM_MOVE, 0, ClientPosParam(*w));
            }
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            if (w->fillsScreen) break;
            const RECT c = ClientRectScreen(*w);
            if (e.window.data1 != c.right - c.left || e.window.data2 != c.bottom - c.top) {
                w->rect.right += e.window.data1 - (c.right - c.left);
                w->rect.bottom += e.window.data2 - (c.bottom - c.top);
                SendMessageA(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, ClientSizeParam(*w));
            }
            break;
        }
        default: break;
        }
        break;
    default: break;
    }
}

namespace {

// Starting SDL's video tries its drivers in turn, and each that finds no
// desktop says so on standard error (Wayland's without XDG_RUNTIME_DIR, for
// one). A headless run, forced or with no display named, shows no window, so
// it starts none of them; a driver named in SDL_VIDEODRIVER is asked for,
// and started whatever the display variables say.
bool VideoWanted()
{
    if (HeadlessForced()) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true;
    return DisplayNamed();
}

}  // namespace

}  // namespace detail

bool HeadlessForced()
{
    // "0" and an empty value are the switch turned off, as a script that
    // hands the variable on without setting it would leave it.
    const char* headless = std::getenv("TARVIK_HEADLESS");
    return headless && *headless && std::strcmp(headless, "0") != 0;
}

bool DisplayNamed()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

bool HeadlessForLackOfDisplay() { return !HeadlessForced() && !detail::VideoWanted(); }

namespace {
// Why SDL's video did not start, kept for DisplayFailure; and whether the
// program says it itself, so the window layer does not say it too.
std::string s_VideoError;
bool s_CallerSaysVideoError = false;
}  // namespace

// The display the environment names, as a user would recognise it.
std::string detail::NamedDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string named;
    if (x && *x) named = std::string("the display ") + x + " (DISPLAY)";
    else if (wayland && *wayland) named = std::string("the display ") + wayland + " (WAYLAND_DISPLAY)";
    if (driver && *driver) named += (named.empty() ? "the display of " : " through ") + std::string(driver) +
                                    " (SDL_VIDEODRIVER)";
    return named;
}

std::string DisplayFailure()
{
    if (!detail::VideoWanted()) return std::string();
    s_CallerSaysVideoError = true;
    // A display that went away while SDL opened it is said as any loss.
    if (!EnsureVideo())
        return DisplayLost() ? std::string() : detail::NamedDisplay() + " cannot be opened (" + s_VideoError + ")";
    // Started, but on a driver that shows nothing, and not the one asked for.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (detail::HasDisplay() || (asked && *asked) || !driver) return std::string();
    return detail::NamedDisplay() + " cannot be opened (SDL found no driver for it but " + driver + ")";
}

bool EnsureVideo()
{
    detail::State& s = detail::GetState();
    if (!s.videoTried) {
        s.videoTried = true;
        if (!detail::VideoWanted()) return false;
        if (!loader::SdlAvailable()) {
            s_VideoError = "the SDL2 library could not be loaded";
            return false;
        }
        // Without a driver named, SDL tries its drivers in turn: one for the
        // display named alone is the one wanted, and another that finds no
        // desktop would say so on standard error, or start one that shows
        // nothing.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || !*driver) {
            const char* x = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            const bool xNamed = x && *x;
            const bool waylandNamed = wayland && *wayland;
            SDL_SetHint("SDL_VIDEODRIVER", xNamed == waylandNamed ? nullptr : xNamed ? "x11" : "wayland");
        }
        // From here to the end the display's loss is the window layer's,
        // whenever it comes: while SDL opens the display too.
        detail::CatchDisplayLoss();
        bool started = false;
        WithDisplay([&started] {
            started = sdl::InitVideo();
            if (started) detail::WatchOpenedDisplay();
        });
        s.videoOk = started && !DisplayLost();
        if (DisplayLost()) return false;
        if (!s.videoOk) {
            s_VideoError = SDL_GetError();
            if (!s_CallerSaysVideoError)
                std::fprintf(stderr, "win32: no video driver (%s); windows run without a display\n",
                             s_VideoError.c_str());
        } else {
            // Keys reach the engine as messages; SDL must not quit on its own.
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
            sdl::EnableEvent(SDL_DROPFILE);
            sdl::StartTextInput();
        }
    }
    return s.videoOk;
}

SDL_Window* GetSDLWindow(HWND hwnd)
{
    detail::Window* w = detail::FindWindowRecord(hwnd);
    return w ? w->sdl : nullptr;
}

bool GetClientViewport(SDL_Window* window, SDL_Rect* viewport)
{
    if (!window || !viewport) return false;
    for (auto& entry : detail::GetState().windows) {
        if (entry.second->sdl != window) continue;
        int width = 0, height = 0;
        sdl::GL_GetDrawableSize(window, &width, &height);
        *viewport = detail::ClientArea(*entry.second, width, height);
        return true;
    }
    return false;
}

}  // namespace win32

using win32::detail::FindWindowRecord;
using win32::detail::GetState;
using win32::detail::State;
using win32::detail::Window;

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    State& s = GetState();
    const std::string key = win32::detail::Upper(wc->lpszClassName);
    if (s.classes.count(key)) {
        SetLastError(1410);  // the class already exists
        return 0;
    }
    win32::detail::WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.iconSmall = wc->hIconSm;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    s.classes[key] = c;
    static ATOM next = 0xC000;
    return next++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    State& s = GetState();
    const std::string key = win32::detail::Upper(className);
    for (auto& entry : s.windows)
        if (win32::detail::Upper(entry.second->className.c_str()) == key) return FALSE;
    return s.classes.erase(key) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    State& s = GetState();
    auto cit = s.classes.find(win32::detail::Upper(className));
    if (cit == s.classes.end()) {
        SetLastError(1407);  // no such window class
        return nullptr;
    }
    win32::EnsureVideo();

    std::unique_ptr<Window> w(new Window());
    w->className = cit->second.name;
    w->classStyle = cit->second.style;
    w->proc = cit->second.proc;
    w->title = title ? title : "";
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = parent;
    w->menu = menu;
    w->instance = instance;
    w->iconBig = cit->second.icon;
    w->iconSmall = cit->second.iconSmall;
    if (x == CW_USEDEFAULT) {
        x = 32;
        y = 32;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->restoreRect = w->rect;

    if (s.videoOk) {
        const RECT c = win32::detail::ClientRectScreen(*w);
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME))) flags |= SDL_WINDOW_BORDERLESS;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        const int cw = std::max<LONG>(1, c.right - c.left), ch = std::max<LONG>(1, c.bottom - c.top);
        // An OpenGL-capable window lets the Direct3D stand-in render into it;
        // drivers without OpenGL get a plain one. Choosing the window's GL
        // visual loads the GL driver, which would read through the replies
        // of a display gone meanwhile: a window whose display went away while
        // it was made is never called again.
        SDL_Window* made = nullptr;
        const char* name = w->title.c_str();
        win32::WithDisplay([&] {
            made = win32::sdl::CreateWindow(name, c.left, c.top, cw, ch, flags | SDL_WINDOW_OPENGL);
            if (!made) made = win32::sdl::CreateWindow(name, c.left, c.top, cw, ch, flags);
            win32::detail::WatchDisplay(made);
        });
        w->sdl = win32::DisplayLost() ? nullptr : made;
        win32::detail::ApplyIcon(w->sdl, w->iconBig);
    }

    const uintptr_t id = s.nextHandle;
    s.nextHandle += 4;
    HWND hwnd = reinterpret_cast<HWND>(id);
    Window* raw = w.get();
    s.windows[id] = std::move(w);

    CREATESTRUCTA cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!FindWindowRecord(hwnd) || SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!FindWindowRecord(hwnd)) return nullptr;
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, win32::detail::ClientSizeParam(*raw));
    if (!FindWindowRecord(hwnd)) return nullptr;
    SendMessageA(hwnd, WM_MOVE, 0, win32::detail::ClientPosParam(*raw));
    if (!FindWindowRecord(hwnd)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return FindWindowRecord(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    State& s = GetState();
    Window* w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    if (w->visible) {
        w->visible = false;
        if (w->sdl) win32::sdl::HideWindow(w->sdl);
    }
    win32::detail::Deactivate(hwnd);
    if (s.capture == hwnd) s.capture = nullptr;
    if (s.focus == hwnd) s.focus = nullptr;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == s.windows.end()) return TRUE;
    if (it->second->sdl) {
        win32::detail::ForgetWindow(it->second->sdl);
        win32::sdl::DestroyWindow(it->second->sdl);
    }
    s.windows.erase(it);
    for (std::deque<MSG>* queue : {&s.queue, &s.input})
        queue->erase(std::remove_if(queue->begin(), queue->end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                     queue->end());
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) ? TRUE : FALSE; }

HWND FindWindowA(LPCSTR className, LPCSTR title)
{
    const std::string key = className ? win32::detail::Upper(className) : std::string();
    for (auto& entry : GetState().windows) {
        const Window& w = *entry.second;
        if (className && win32::detail::Upper(w.className.c_str()) != key) continue;
        if (title && w.title != title) continue;
        if (w.parent) continue;
        return reinterpret_cast<HWND>(entry.first);
    }
    return nullptr;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    using namespace win32::detail;
    Window* w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    const BOOL wasVisible = w->visible ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE: SetVisible(hwnd, false); break;
    case SW_SHOWMINIMIZED:
        SetVisible(hwnd, true);
        SetMinimized(hwnd, true);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SetVisible(hwnd, true);
        SetMinimized(hwnd, false);
        break;
    case SW_SHOWMAXIMIZED: {
        SetVisible(hwnd, true);
        if (!FindWindowRecord(hwnd)) break;
        if (!w->maximized) {
            if (!w->minimized) w->restoreRect = w->rect;
            w->minimized = false;
            w->maximized = true;
            const RECT f = FrameInsets(w->style, w->exStyle, w->menu != nullptr);
            // The side frames go past the screen's edges; the caption stays on it.
            w->rect = RECT{-f.left, -f.bottom, GetSystemMetrics(SM_CXSCREEN) + f.right,
                           GetSystemMetrics(SM_CYSCREEN) + f.bottom};
            if (w->sdl) win32::sdl::MaximizeWindow(w->sdl);
            SendMessageA(hwnd, WM_SIZE, SIZE_MAXIMIZED, ClientSizeParam(*w));
        }
        Activate(hwnd, WA_ACTIVE);
        break;
    }
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        SetVisible(hwnd, true);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        SetVisible(hwnd, true);
        SetRestored(hwnd);
        Activate(hwnd, WA_ACTIVE);
        break;
    default:  // SW_SHOW, SW_SHOWDEFAULT
        SetVisible(hwnd, true);
        if (w->minimized && FindWindowRecord(hwnd)) SetRestored(hwnd);
        Activate(hwnd, WA_ACTIVE);
        break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) { return FindWindowRecord(hwnd) ? TRUE : FALSE; }
BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = FindWindowRecord(hwnd);
    return w && w->visible ? TRUE : FALSE;
}
BOOL IsIconic(HWND hwnd)
{
    Window* w = FindWindowRecord(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd)
{
    Window* w = FindWindowRecord(hwnd);
    return w && w->maximized ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    using namespace win32::detail;
    Window* w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        r.right = x + (r.right - r.left);
        r.bottom = y + (r.bottom - r.top);
        r.left = x;
        r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    const bool moved = r.left != w->rect.left || r.top != w->rect.top;
    const bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                       (r.bottom - r.top) != (w->rect.bottom - w->rect.top) || (flags & SWP_FRAMECHANGED);
    w->rect = r;
    if (moved || sized) SyncSDLGeometry(*w);
    if (flags & SWP_HIDEWINDOW) SetVisible(hwnd, false);
    if (!FindWindowRecord(hwnd)) return TRUE;
    if (sized && !w->minimized) SendMessageA(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                                            ClientSizeParam(*w));
    if (!FindWindowRecord(hwnd)) return TRUE;
    if (moved) SendMessageA(hwnd, WM_MOVE, 0, ClientPosParam(*w));
    if (!FindWindowRecord(hwnd)) return TRUE;
    if (flags & SWP_SHOWWINDOW) {
        SetVisible(hwnd, true);
        if (!(flags & SWP_NOACTIVATE)) Activate(hwnd, WA_ACTIVE);
    } else if (!(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW) && w->visible) {
        Activate(hwnd, WA_ACTIVE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || !rect) return FALSE;
    *rect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || !rect) return FALSE;
    const RECT c = win32::detail::ClientRectScreen(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect) return FALSE;
    const RECT f = win32::detail::FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || !point) return FALSE;
    const RECT c = win32::detail::ClientRectScreen(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || !point) return FALSE;
    const RECT c = win32::detail::ClientRectScreen(*w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0) |
                                             (w->minimized ? WS_MINIMIZE : 0) | (w->maximized ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_USERDATA: return w->userData;
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w) return 0;
    const LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWL_STYLE: {
        const DWORD style = static_cast<DWORD>(value);
        // The outer rectangle stays; the client area follows the new frame.
        w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        if (w->sdl) win32::sdl::SetWindowBordered(w->sdl, (style & (WS_CAPTION | WS_BORDER)) != 0);
        break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_WNDPROC:
        if (value) w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_USERDATA: w->userData = value; break;
    default: return 0;
    }
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    w->title = text ? text : "";
    if (w->sdl) win32::sdl::SetWindowTitle(w->sdl, win32::detail::CodePageToUtf8(w->title, 1252).c_str());
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int size)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || !text || size <= 0) return 0;
    const int n = std::min<int>(size - 1, static_cast<int>(w->title.size()));
    std::memcpy(text, w->title.data(), static_cast<size_t>(n));
    text[n] = 0;
    return n;
}

HWND GetActiveWindow() { return GetState().active; }
HWND GetForegroundWindow() { return GetState().active; }
HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetState().active;
    win32::detail::Activate(hwnd, WA_ACTIVE);
    return old;
}
BOOL SetForegroundWindow(HWND hwnd)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    if (w->sdl) win32::sdl::RaiseWindow(w->sdl);
    win32::detail::Activate(hwnd, WA_ACTIVE);
    return TRUE;
}
HWND GetFocus() { return GetState().focus; }
HWND SetFocus(HWND hwnd)
{
    HWND old = GetState().focus;
    if (hwnd && !FindWindowRecord(hwnd)) return nullptr;
    win32::detail::SetFocusTo(hwnd);
    return old;
}

namespace {
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi)
{
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (hwnd && m.hwnd != hwnd) {
        return false;
    }
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}
}  // namespace

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    State& s = GetState();
    if (const win32::testing::PumpHook hook = win32::detail::PumpHook()) hook();
    win32::detail::PumpEvents();
    win32::detail::PostCaughtStopSignal();
    win32::detail::PostQuitForLostDisplay();
    const UINT kinds = removeFlags & 0xFFFF0000u;
    const bool posted = !kinds || (kinds & (PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE));
    const bool input = !kinds || (kinds & PM_QS_INPUT);
    auto take = [&](std::deque<MSG>& queue) {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (win32::detail::IsFocusChange(*it) || !Matches(*it, hwnd, filterMin, filterMax)) continue;
            const MSG m = *it;
            if (removeFlags & PM_REMOVE) {
                queue.erase(it);
                win32::detail::ApplyKeyMessage(m);
            }
            s.messageTime = m.time;
            if (msg) *msg = m;
            return true;
        }
        return false;
    };
    for (;;) {
        if (posted && take(s.queue)) return TRUE;
        if (!input) return FALSE;
        // A focus change whose turn has come among the input is made now,
        // after the posted messages (the characters of the keys before it):
        // what it sends may post more, looked for again first.
        if (win32::detail::MakeFocusChangeAtFront()) continue;
        return take(s.input) ? TRUE : FALSE;
    }
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    State& s = GetState();
    for (;;) {
        if (PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!s.videoOk) {
            // Nothing can ever arrive without a display: waiting would hang.
            std::fprintf(stderr, "win32: GetMessage on an empty queue without a display\n");
            return -1;
        }
        win32::sdl::WaitEventTimeout(10);
    }
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg) return 0;
    Window* w = FindWindowRecord(msg->hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !FindWindowRecord(hwnd)) return FALSE;
    return win32::detail::PostRaw(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { win32::detail::PostRaw(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

DWORD GetMessageTime() { return GetState().messageTime; }

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SETTEXT: return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(lParam));
    case WM_SETICON: {
        HICON icon = reinterpret_cast<HICON>(lParam);
        HICON old;
        if (wParam == ICON_BIG) {
            old = w->iconBig;
            w->iconBig = icon;
            win32::detail::ApplyIcon(w->sdl, icon);
        } else {
            old = w->iconSmall;
            w->iconSmall = icon;
        }
        return reinterpret_cast<LRESULT>(old);
    }
    default: return 0;
    }
}
