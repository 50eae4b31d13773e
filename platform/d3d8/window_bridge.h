#pragma once
// How the device finds the SDL window behind a window handle: the window
// layer's own lookup unless another is set here (tools and tests). Without a
// window, or when no display exists, the device renders headless.
#include "d3d8/d3d8types.h"

struct SDL_Window;

namespace d3d8 {
typedef SDL_Window* (*WindowLookup)(HWND window);
void SetWindowLookup(WindowLookup lookup);
}  // namespace d3d8
