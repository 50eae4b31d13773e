#pragma once
// Every call into SDL that can reach the display: its video (windows,
// events, text input, the desktop's mode), its cursors, its clipboard, its
// message boxes and its GL contexts. Each runs guarded (WithDisplay,
// win32/display_loss.h): a display that goes away inside one, or a window
// destroyed under it, leaves the call, which never runs again. SDL waits in
// loops of its own for the X server's answers (a shown window's mapping, a
// full screen's configuration, the clipboard's owner), and a dead
// connection would keep such a loop spinning for ever.
//
// No other file of platform/ calls these SDL functions:
// scripts/check_sdl_calls.py fails the tests' run on one that does, and on
// an SDL function it does not know. After the loss, or once the window layer
// stopped trusting its windows, each answers as SDL answers a failure
// (null, false, 0, nothing done).
#include "loader/sdl.h"

struct SDL_SysWMinfo;

namespace win32 {
namespace sdl {

// The video subsystem: started (true) while the display opens, stopped.
bool InitVideo();
void QuitVideo();

// Windows.
SDL_Window* CreateWindow(const char* title, int x, int y, int width, int height, Uint32 flags);
void DestroyWindow(SDL_Window* window);
void ShowWindow(SDL_Window* window);
void HideWindow(SDL_Window* window);
void RaiseWindow(SDL_Window* window);
void MinimizeWindow(SDL_Window* window);
void MaximizeWindow(SDL_Window* window);
void RestoreWindow(SDL_Window* window);
// SDL's 0 on success.
int SetWindowFullscreen(SDL_Window* window, Uint32 flags);
void SetWindowSize(SDL_Window* window, int width, int height);
void SetWindowPosition(SDL_Window* window, int x, int y);
// Zeros where nothing can be asked.
void GetWindowSize(SDL_Window* window, int* width, int* height);
void GetWindowPosition(SDL_Window* window, int* x, int* y);
void SetWindowTitle(SDL_Window* window, const char* title);
void SetWindowBordered(SDL_Window* window, bool bordered);
void SetWindowIcon(SDL_Window* window, SDL_Surface* icon);
Uint32 GetWindowID(SDL_Window* window);
SDL_Window* GetWindowFromID(Uint32 id);
bool GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

// Events and text input.
void PumpEvents();
bool PollEvent(SDL_Event* event);
void WaitEventTimeout(int milliseconds);
void EnableEvent(Uint32 type);
void StartTextInput();
void StopTextInput();

// The pointer.
SDL_Cursor* CreateSystemCursor(SDL_SystemCursor id);
SDL_Cursor* CreateColorCursor(SDL_Surface* surface, int hotX, int hotY);
void FreeCursor(SDL_Cursor* cursor);
void SetCursor(SDL_Cursor* cursor);
void ShowCursor(bool shown);
void WarpMouseInWindow(SDL_Window* window, int x, int y);
void CaptureMouse(bool captured);

// The clipboard. GetClipboardText's text is SDL's, freed with SDL_free.
bool HasClipboardText();
char* GetClipboardText();
bool SetClipboardText(const char* utf8);

// The desktop's mode of the first display; false when it cannot be read.
bool GetDesktopDisplayMode(SDL_DisplayMode* mode);

// SDL's 0 once the box was answered, `pressed` the button's id.
int ShowMessageBox(const SDL_MessageBoxData* data, int* pressed);

// GL contexts of windows.
SDL_GLContext GL_CreateContext(SDL_Window* window);
bool GL_MakeCurrent(SDL_Window* window, SDL_GLContext context);
void GL_DeleteContext(SDL_GLContext context);
void GL_SwapWindow(SDL_Window* window);
void GL_GetDrawableSize(SDL_Window* window, int* width, int* height);

}  // namespace sdl
}  // namespace win32
