// The one door to SDL's calls that reach the display (win32/sdl_video.h).
// An SDL function is named here only as the first argument of Guarded or
// GuardedCall, which run it inside WithDisplay: scripts/check_sdl_calls.py
// holds this file to that.
#include <SDL_syswm.h>

#include "win32/sdl_video.h"

#include <utility>

#include "win32/display_loss.h"

namespace win32 {
namespace sdl {

namespace {

// The type of `failed` follows the function's.
template <typename T>
struct Exactly {
    using Type = T;
};

// Runs `function` guarded; `failed` when it could not run or the display
// went (or a window was destroyed) while it ran.
template <typename R, typename... P, typename... A>
R Guarded(R (*function)(P...), typename Exactly<R>::Type failed, A&&... args)
{
    // A null function pointer answers `failed` too, before WithDisplay is entered.
    if (!function) return failed;
    R result = failed;
    // The lambda holds the arguments by reference, which works because it runs inside this call.
    // When WithDisplay says false the function may have been left halfway, so `result` is not read
    // and `failed` is returned instead.
    if (!WithDisplay([&] { result = function(std::forward<A>(args)...); })) return failed;
    return result;
}

// For functions that return void, for which Guarded cannot declare a result. Nothing tells the
// caller whether the call ran, so wrappers with output parameters fill them beforehand.
template <typename... P, typename... A>
void GuardedCall(void (*function)(P...), A&&... args)
{
    if (function) WithDisplay([&] { function(std::forward<A>(args)...); });
}

}  // namespace

// SDL answers 0 for success, so the -1 given as `failed` makes a guarded failure compare as false.
bool InitVideo() { return Guarded(SDL_InitSubSystem, -1, SDL_INIT_VIDEO) == 0; }
void QuitVideo() { GuardedCall(SDL_QuitSubSystem, SDL_INIT_VIDEO); }

SDL_Window* CreateWindow(const char* title, int x, int y, int width, int height, Uint32 flags)
{
    // Exactly keeps this nullptr out of template deduction: R comes from SDL_CreateWindow alone,
    // where a bare R parameter would be deduced as two different types and not compile.
    return Guarded(SDL_CreateWindow, nullptr, title, x, y, width, height, flags);
}
void DestroyWindow(SDL_Window* window) { GuardedCall(SDL_DestroyWindow, window); }
void ShowWindow(SDL_Window* window) { GuardedCall(SDL_ShowWindow, window); }
void HideWindow(SDL_Window* window) { GuardedCall(SDL_HideWindow, window); }
void RaiseWindow(SDL_Window* window) { GuardedCall(SDL_RaiseWindow, window); }
void MinimizeWindow(SDL_Window* window) { GuardedCall(SDL_MinimizeWindow, window); }
void MaximizeWindow(SDL_Window* window) { GuardedCall(SDL_MaximizeWindow, window); }
void RestoreWindow(SDL_Window* window) { GuardedCall(SDL_RestoreWindow, window); }
int SetWindowFullscreen(SDL_Window* window, Uint32 flags)
{
    // -1 is SDL's own failure value, so callers need a single test against 0.
    return Guarded(SDL_SetWindowFullscreen, -1, window, flags);
}
void SetWindowSize(SDL_Window* window, int width, int height) { GuardedCall(SDL_SetWindowSize, window, width, height); }
void SetWindowPosition(SDL_Window* window, int x, int y) { GuardedCall(SDL_SetWindowPosition, window, x, y); }

// Both pointers must be valid, as they are written here before SDL sees them. The zeros are what
// remains when the guarded call does not run.
void GetWindowSize(SDL_Window* window, int* width, int* height)
{
    *width = *height = 0;
    GuardedCall(SDL_GetWindowSize, window, width, height);
}

// A failure reads as 0, 0, which is also a real position, so the caller cannot tell the two apart
// from the result.
void GetWindowPosition(SDL_Window* window, int* x, int* y)
{
    *x = *y = 0;
    GuardedCall(SDL_GetWindowPosition, window, x, y);
}

void SetWindowTitle(SDL_Window* window, const char* title) { GuardedCall(SDL_SetWindowTitle, window, title); }
void SetWindowBordered(SDL_Window* window, bool bordered)
{
    // SDL_bool is an enum, to which a C++ bool does not convert by itself.
    GuardedCall(SDL_SetWindowBordered, window, bordered ? SDL_TRUE : SDL_FALSE);
}
void SetWindowIcon(SDL_Window* window, SDL_Surface* icon) { GuardedCall(SDL_SetWindowIcon, window, icon); }
// 0 is SDL's answer for "no such window", so a failure cannot be taken for a real id.
Uint32 GetWindowID(SDL_Window* window) { return Guarded(SDL_GetWindowID, 0, window); }
SDL_Window* GetWindowFromID(Uint32 id) { return Guarded(SDL_GetWindowFromID, nullptr, id); }
bool GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info)
{
    // SDL reads the version the caller was built with from `info` and refuses the request when it
    // does not fit, so it must be filled in before the call.
    SDL_VERSION(&info->version);
    return Guarded(SDL_GetWindowWMInfo, SDL_FALSE, window, info) == SDL_TRUE;
}

void PumpEvents() { GuardedCall(SDL_PumpEvents); }
// SDL pumps the server's events at each poll.
bool PollEvent(SDL_Event* event) { return Guarded(SDL_PollEvent, 0, event) > 0; }
void WaitEventTimeout(int milliseconds)
{
    // With a null event SDL waits but leaves what arrived in its queue, so a later PollEvent still
    // gets it. The result is dropped: a timeout and an arrival look the same to the caller.
    Guarded(SDL_WaitEventTimeout, 0, static_cast<SDL_Event*>(nullptr), milliseconds);
}
// Turning on the dropping of files tells the server the windows take them.
void EnableEvent(Uint32 type) { Guarded(SDL_EventState, 0, type, SDL_ENABLE); }
void StartTextInput() { GuardedCall(SDL_StartTextInput); }
void StopTextInput() { GuardedCall(SDL_StopTextInput); }

SDL_Cursor* CreateSystemCursor(SDL_SystemCursor id) { return Guarded(SDL_CreateSystemCursor, nullptr, id); }
SDL_Cursor* CreateColorCursor(SDL_Surface* surface, int hotX, int hotY)
{
    return Guarded(SDL_CreateColorCursor, nullptr, surface, hotX, hotY);
}
void FreeCursor(SDL_Cursor* cursor) { GuardedCall(SDL_FreeCursor, cursor); }
void SetCursor(SDL_Cursor* cursor) { GuardedCall(SDL_SetCursor, cursor); }
// SDL_ShowCursor returns a value, so it has to go through Guarded although the answer is dropped;
// GuardedCall takes void functions only.
void ShowCursor(bool shown) { Guarded(SDL_ShowCursor, 0, shown ? SDL_ENABLE : SDL_DISABLE); }
void WarpMouseInWindow(SDL_Window* window, int x, int y) { GuardedCall(SDL_WarpMouseInWindow, window, x, y); }
void CaptureMouse(bool captured) { Guarded(SDL_CaptureMouse, -1, captured ? SDL_TRUE : SDL_FALSE); }

bool HasClipboardText() { return Guarded(SDL_HasClipboardText, SDL_FALSE) == SDL_TRUE; }
// Null when the guarded call failed, so the caller must test the pointer before reading the text.
char* GetClipboardText() { return Guarded(SDL_GetClipboardText, nullptr); }
bool SetClipboardText(const char* utf8) { return Guarded(SDL_SetClipboardText, -1, utf8) == 0; }

// The -1 is the failure answer; the 0 after it is the first argument SDL receives, the index of
// the display.
bool GetDesktopDisplayMode(SDL_DisplayMode* mode) { return Guarded(SDL_GetDesktopDisplayMode, -1, 0, mode) == 0; }

int ShowMessageBox(const SDL_MessageBoxData* data, int* pressed)
{
    // `pressed` may stay unwritten on failure, so a caller that reads it should set it beforehand,
    // as ShowBox does with -1.
    return Guarded(SDL_ShowMessageBox, -1, data, pressed);
}

SDL_GLContext GL_CreateContext(SDL_Window* window) { return Guarded(SDL_GL_CreateContext, nullptr, window); }
bool GL_MakeCurrent(SDL_Window* window, SDL_GLContext context)
{
    // Turns SDL's 0 for success into true; a call that could not run gives -1 and so false.
    return Guarded(SDL_GL_MakeCurrent, -1, window, context) == 0;
}
void GL_DeleteContext(SDL_GLContext context) { GuardedCall(SDL_GL_DeleteContext, context); }
void GL_SwapWindow(SDL_Window* window) { GuardedCall(SDL_GL_SwapWindow, window); }

// The size in pixels, which can differ from GetWindowSize on a high-density display. It is zeroed
// first for the same reason as there.
void GL_GetDrawableSize(SDL_Window* window, int* width, int* height)
{
    *width = *height = 0;
    GuardedCall(SDL_GL_GetDrawableSize, window, width, height);
}

}  // namespace sdl
}  // namespace win32
