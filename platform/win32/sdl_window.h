#pragma once
// For the other stand-ins in platform/ only: the SDL window behind a window
// handle, so a device can render into it. Null when no display exists or the
// handle is not a window.
#include "loader/sdl.h"

#include "win32/window.h"

namespace win32 {
SDL_Window* GetSDLWindow(HWND hwnd);
// Where the window's client area shows in its drawable, in pixels: all of it
// on the desktop; the largest centred rectangle of the client's shape while
// the window fills a display of another size. False for an SDL window that
// is none of ours.
bool GetClientViewport(SDL_Window* window, SDL_Rect* viewport);
// What the environment says about the display: a headless run asked for
// (TARVIK_HEADLESS set to anything but "0" or empty), and a display named (DISPLAY or WAYLAND_DISPLAY, not
// empty).
bool HeadlessForced();
bool DisplayNamed();
// Starts SDL's video subsystem once; false when no driver could start, and
// without trying for a headless run (TARVIK_HEADLESS, or neither a display
// nor SDL_VIDEODRIVER named).
bool EnsureVideo();
}  // namespace win32
