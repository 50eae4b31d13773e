/*
 * Builds SDL events by hand and passes them straight to the window layer's event handler, so tests
 * drive the same message translation as real input without SDL's own queue. Each feeder zeroes an
 * event, fills the fields the handler reads and names its target by handle; resulting input waits
 * in the shared state until PeekMessage takes it. Reset tears that state down between tests, and
 * the rest reads it or installs hooks.
 */
#include "win32/testing.h"

#include <cstring>

#include "win32/internal.h"
#include "win32/sdl_video.h"
#include "win32/sdl_window.h"

namespace win32 {
namespace testing {

using detail::GetState;
using detail::HandleEvent;

namespace {
// Gives 0 for a window without an SDL window, as in a headless run. The event still arrives,
// because HandleEvent goes by the handle it is passed, not by this id.
uint32_t SDLId(HWND hwnd)
{
    SDL_Window* w = GetSDLWindow(hwnd);
    return w ? sdl::GetWindowID(w) : 0;
}

void Key(HWND hwnd, int scancode, bool down, bool repeat)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDLId(hwnd);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    // Where SDL's keymap names no key, letters get their lower-case code by offset: scancode 6 is
    // two past SDL_SCANCODE_A, so it becomes 'c'.
    if (e.key.keysym.sym == SDLK_UNKNOWN && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        e.key.keysym.sym = 'a' + (scancode - SDL_SCANCODE_A);
    HandleEvent(hwnd, e);
}

void Window(HWND hwnd, SDL_WindowEventID id, int a = 0, int b = 0)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDLId(hwnd);
    e.window.event = static_cast<Uint8>(id);
    e.window.data1 = a;
    e.window.data2 = b;
    HandleEvent(hwnd, e);
}
}  // namespace

void SetPumpHook(PumpHook hook) { detail::PumpHook() = hook; }

// Drops the records directly, so no window procedure sees WM_DESTROY.
void Reset()
{
    detail::PumpHook() = nullptr;
    detail::State& s = GetState();
    for (auto& entry : s.windows) {
        // A window made without a display has nothing in SDL to destroy.
        if (!entry.second->sdl) continue;
        detail::ForgetWindow(entry.second->sdl);
        sdl::DestroyWindow(entry.second->sdl);
    }
    s.windows.clear();
    s.classes.clear();
    s.queue.clear();
    s.input.clear();
    s.active = nullptr;
    s.focus = nullptr;
    detail::ResetInput();
    detail::ResetSystem();
    detail::ResetDisplay();
    // SDL windows must be gone before video shuts down. Text input was started by EnsureVideo only
    // when video came up, hence the same condition here.
    if (s.videoOk) {
        sdl::StopTextInput();
        sdl::QuitVideo();
        detail::ForgetWatchedDisplay();
    }
    // Cleared even when video never started: a failed attempt also sets videoTried, and
    // EnsureVideo would otherwise not read the environment again.
    s.videoTried = false;
    s.videoOk = false;
}

bool HasDisplay() { return detail::HasDisplay(); }

void FeedKeyDown(HWND hwnd, int scancode, bool repeat, const char* text)
{
    Key(hwnd, scancode, true, repeat);
    // The text follows the key press as an event of its own; with null text only the key event is
    // fed.
    if (text) FeedText(hwnd, text);
}

void FeedKeyUp(HWND hwnd, int scancode) { Key(hwnd, scancode, false, false); }

void FeedText(HWND hwnd, const char* utf8)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDLId(hwnd);
    // Copies at most one byte less than the field holds; the zeroed event supplies the terminator.
    // Null counts as empty text.
    std::strncpy(e.text.text, utf8 ? utf8 : "", sizeof(e.text.text) - 1);
    HandleEvent(hwnd, e);
}

void FeedMouseMove(HWND hwnd, int x, int y)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDLId(hwnd);
    e.motion.x = x;
    e.motion.y = y;
    HandleEvent(hwnd, e);
}

void FeedMouseButton(HWND hwnd, int button, bool down, int x, int y, int clicks)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDLId(hwnd);
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = static_cast<Uint8>(clicks);
    e.button.x = x;
    e.button.y = y;
    HandleEvent(hwnd, e);
}

void FeedMouseWheel(HWND hwnd, int steps)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDLId(hwnd);
    e.wheel.y = steps;
    // With the normal direction HandleEvent keeps the sign of the steps; zero steps produce no
    // message.
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    HandleEvent(hwnd, e);
}

void FeedMouseEnter(HWND hwnd) { Window(hwnd, SDL_WINDOWEVENT_ENTER); }
void FeedMouseLeave(HWND hwnd) { Window(hwnd, SDL_WINDOWEVENT_LEAVE); }
// The change queues behind input already waiting, and is made at once when there is none. A loss
// is ignored for a visible window filling the screen that was shown less than 1000 ms ago.
void FeedFocus(HWND hwnd, bool gained)
{
    Window(hwnd, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}
void FeedClose(HWND hwnd) { Window(hwnd, SDL_WINDOWEVENT_CLOSE); }
void FeedMinimized(HWND hwnd) { Window(hwnd, SDL_WINDOWEVENT_MINIMIZED); }
void FeedRestored(HWND hwnd) { Window(hwnd, SDL_WINDOWEVENT_RESTORED); }
// Has no effect on a window filling the screen, or when the client area already has this size.
void FeedResized(HWND hwnd, int clientWidth, int clientHeight)
{
    Window(hwnd, SDL_WINDOWEVENT_SIZE_CHANGED, clientWidth, clientHeight);
}

void FeedDropFiles(HWND hwnd, const std::vector<std::string>& paths, int x, int y)
{
    FeedMouseMove(hwnd, x, y);
    // The move only placed the cursor; a drop is not a move for the window.
    detail::State& s = GetState();
    if (!s.input.empty() && s.input.back().message == WM_MOUSEMOVE) s.input.pop_back();
    for (const std::string& p : paths) detail::HandleDropFile(hwnd, p.c_str());
    detail::HandleDropComplete(hwnd);
}

// On false the outputs are left untouched.
bool FillsScreen(HWND hwnd, int* width, int* height)
{
    detail::Window* w = detail::FindWindowRecord(hwnd);
    if (!w || !w->sdl || !w->fillsScreen) return false;
    int sw = 0, sh = 0;
    sdl::GetWindowSize(w->sdl, &sw, &sh);
    if (width) *width = sw;
    if (height) *height = sh;
    return true;
}

// Focus changes waiting among the input count too, though PeekMessage never hands them out as
// messages.
size_t QueuedMessageCount() { return GetState().queue.size() + GetState().input.size(); }

long long StopSignalsAwakeMilliseconds() { return detail::AwakeMilliseconds(); }

void SetHeartbeatStartHook(void (*hook)()) { detail::SetHeartbeatStartHook(hook); }

void SetChooserStartHook(void (*hook)()) { detail::SetChooserStartHook(hook); }

}  // namespace testing
namespace detail {
// Returned by reference so that SetPumpHook and Reset can assign to it. PeekMessage calls a copy,
// so a hook may replace or remove itself while running.
testing::PumpHook& PumpHook()
{
    static testing::PumpHook hook;
    return hook;
}
}  // namespace detail

}  // namespace win32
