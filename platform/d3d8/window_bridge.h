#pragma once
// How the device finds the SDL window behind a window handle. The window
// layer registers its lookup; without one, or when no display exists, the
// device renders headless.
#include "d3d8/d3d8types.h"

struct SDL_Window;

namespace d3d8 {
typedef SDL_Window* (*WindowLookup)(HWND window);
void SetWindowLookup(WindowLookup lookup);
}  // namespace d3d8
