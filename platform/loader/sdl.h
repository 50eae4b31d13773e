/*
 * Lets code call SDL by its usual names while the library is opened at run time. One list of
 * functions gives SdlApi its slots and is expanded again in sdl.cpp to fill them; the macros at
 * the end then turn each listed name into a lookup in the table Sdl() returns. The first such
 * lookup loads the library, later ones reuse the same constant table. Callers ask SdlAvailable()
 * before anything else, since a failed load yields a default-built table whose slots must not be
 * called. SDL.h has to be read before the macros exist, or its own declarations would be
 * rewritten.
 */
#pragma once
// SDL 2: windows, input, the clipboard and message boxes, GL contexts
// for windows, and sound output.
#include <SDL.h>

#include "loader/library.h"

// SDL_syswm.h would bring Xlib's names into every file that uses SDL; the
// one call that needs its record takes it by pointer (win32/display_loss.cpp).
struct SDL_SysWMinfo;
// The record stays an incomplete type here: passing a pointer to it compiles, but code that
// creates one or reads its fields needs the full definition from SDL_syswm.h.
extern "C" DECLSPEC SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

// A new function needs an entry here and a macro of the same name below. Without the macro, a call
// bypasses the table and refers to SDL's symbol directly; without the entry, the macro names a
// member SdlApi lacks and its use does not compile. The list cannot be expanded once those macros
// are on, since each name would be replaced before X saw it. That is why sdl.cpp, which expands it
// in Load, defines TARVIK_LOADER_DEFINITIONS first.
#define TARVIK_SDL_FUNCTIONS(X) \
    X(SDL_CaptureMouse) \
    X(SDL_CloseAudioDevice) \
    X(SDL_CreateColorCursor) \
    X(SDL_CreateRGBSurfaceWithFormatFrom) \
    X(SDL_CreateSystemCursor) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_EventState) \
    X(SDL_FreeCursor) \
    X(SDL_FreeSurface) \
    X(SDL_GL_CreateContext) \
    X(SDL_GL_DeleteContext) \
    X(SDL_GL_GetDrawableSize) \
    X(SDL_GL_GetProcAddress) \
    X(SDL_GL_MakeCurrent) \
    X(SDL_GL_SetAttribute) \
    X(SDL_GL_SwapWindow) \
    X(SDL_GetAudioDeviceName) \
    X(SDL_GetClipboardText) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDesktopDisplayMode) \
    X(SDL_GetError) \
    X(SDL_GetKeyFromScancode) \
    X(SDL_GetNumAudioDevices) \
    X(SDL_GetWindowFromID) \
    X(SDL_GetWindowFlags) \
    X(SDL_GetWindowID) \
    X(SDL_GetWindowPosition) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowWMInfo) \
    X(SDL_HasClipboardText) \
    X(SDL_HideWindow) \
    X(SDL_InitSubSystem) \
    X(SDL_MaximizeWindow) \
    X(SDL_MinimizeWindow) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
    X(SDL_PumpEvents) \
    X(SDL_QuitSubSystem) \
    X(SDL_RaiseWindow) \
    X(SDL_RestoreWindow) \
    X(SDL_SetClipboardText) \
    X(SDL_SetCursor) \
    X(SDL_SetHint) \
    X(SDL_SetWindowBordered) \
    X(SDL_SetWindowFullscreen) \
    X(SDL_SetWindowIcon) \
    X(SDL_SetWindowPosition) \
    X(SDL_SetWindowSize) \
    X(SDL_SetWindowTitle) \
    X(SDL_ShowCursor) \
    X(SDL_ShowMessageBox) \
    X(SDL_ShowWindow) \
    X(SDL_StartTextInput) \
    X(SDL_StopTextInput) \
    X(SDL_WaitEventTimeout) \
    X(SDL_WarpMouseInWindow) \
    X(SDL_free) \
    X(SDL_memset)

namespace loader {

struct SdlApi {
    // Load sets this last, after the functions are resolved and the signal hint is given, so true
    // means the table is ready for use.
    bool loaded = false;
    TARVIK_SDL_FUNCTIONS(TARVIK_LOADER_SLOT)
};

// The table, the library opened on the first call (from any thread).
const SdlApi& Sdl();
// Opens the library when it is not open yet; false when it cannot be used.
inline bool SdlAvailable() { return Sdl().loaded; }

}  // namespace loader

#ifndef TARVIK_LOADER_DEFINITIONS
// For example, SDL_CaptureMouse(SDL_TRUE) becomes (::loader::Sdl().SDL_CaptureMouse)(SDL_TRUE).
// The preprocessor does not expand a name again inside its own expansion, so the member name
// survives, and the leading :: makes the lookup work from inside other namespaces.
#define SDL_CaptureMouse (::loader::Sdl().SDL_CaptureMouse)
#define SDL_CloseAudioDevice (::loader::Sdl().SDL_CloseAudioDevice)
#define SDL_CreateColorCursor (::loader::Sdl().SDL_CreateColorCursor)
#define SDL_CreateRGBSurfaceWithFormatFrom (::loader::Sdl().SDL_CreateRGBSurfaceWithFormatFrom)
#define SDL_CreateSystemCursor (::loader::Sdl().SDL_CreateSystemCursor)
#define SDL_CreateWindow (::loader::Sdl().SDL_CreateWindow)
#define SDL_DestroyWindow (::loader::Sdl().SDL_DestroyWindow)
#define SDL_EventState (::loader::Sdl().SDL_EventState)
#define SDL_FreeCursor (::loader::Sdl().SDL_FreeCursor)
#define SDL_FreeSurface (::loader::Sdl().SDL_FreeSurface)
#define SDL_GL_CreateContext (::loader::Sdl().SDL_GL_CreateContext)
#define SDL_GL_DeleteContext (::loader::Sdl().SDL_GL_DeleteContext)
#define SDL_GL_GetDrawableSize (::loader::Sdl().SDL_GL_GetDrawableSize)
#define SDL_GL_GetProcAddress (::loader::Sdl().SDL_GL_GetProcAddress)
#define SDL_GL_MakeCurrent (::loader::Sdl().SDL_GL_MakeCurrent)
#define SDL_GL_SetAttribute (::loader::Sdl().SDL_GL_SetAttribute)
#define SDL_GL_SwapWindow (::loader::Sdl().SDL_GL_SwapWindow)
#define SDL_GetAudioDeviceName (::loader::Sdl().SDL_GetAudioDeviceName)
#define SDL_GetClipboardText (::loader::Sdl().SDL_GetClipboardText)
#define SDL_GetCurrentVideoDriver (::loader::Sdl().SDL_GetCurrentVideoDriver)
#define SDL_GetDesktopDisplayMode (::loader::Sdl().SDL_GetDesktopDisplayMode)
// This goes through the table as well, so it cannot tell why SDL itself failed to load; check
// SdlAvailable() first.
#define SDL_GetError (::loader::Sdl().SDL_GetError)
#define SDL_GetKeyFromScancode (::loader::Sdl().SDL_GetKeyFromScancode)
#define SDL_GetNumAudioDevices (::loader::Sdl().SDL_GetNumAudioDevices)
#define SDL_GetWindowFromID (::loader::Sdl().SDL_GetWindowFromID)
#define SDL_GetWindowFlags (::loader::Sdl().SDL_GetWindowFlags)
#define SDL_GetWindowID (::loader::Sdl().SDL_GetWindowID)
#define SDL_GetWindowPosition (::loader::Sdl().SDL_GetWindowPosition)
#define SDL_GetWindowSize (::loader::Sdl().SDL_GetWindowSize)
// A file that needs SDL_syswm.h has to include it before this header: afterwards this macro would
// rewrite the declaration of the function there and break it.
#define SDL_GetWindowWMInfo (::loader::Sdl().SDL_GetWindowWMInfo)
#define SDL_HasClipboardText (::loader::Sdl().SDL_HasClipboardText)
#define SDL_HideWindow (::loader::Sdl().SDL_HideWindow)
// Fetching this slot completes Load first, so the hint that keeps SDL's signal handlers off is in
// place before any subsystem starts through the table.
#define SDL_InitSubSystem (::loader::Sdl().SDL_InitSubSystem)
#define SDL_MaximizeWindow (::loader::Sdl().SDL_MaximizeWindow)
#define SDL_MinimizeWindow (::loader::Sdl().SDL_MinimizeWindow)
#define SDL_OpenAudioDevice (::loader::Sdl().SDL_OpenAudioDevice)
#define SDL_PauseAudioDevice (::loader::Sdl().SDL_PauseAudioDevice)
#define SDL_PollEvent (::loader::Sdl().SDL_PollEvent)
#define SDL_PumpEvents (::loader::Sdl().SDL_PumpEvents)
#define SDL_QuitSubSystem (::loader::Sdl().SDL_QuitSubSystem)
#define SDL_RaiseWindow (::loader::Sdl().SDL_RaiseWindow)
#define SDL_RestoreWindow (::loader::Sdl().SDL_RestoreWindow)
#define SDL_SetClipboardText (::loader::Sdl().SDL_SetClipboardText)
#define SDL_SetCursor (::loader::Sdl().SDL_SetCursor)
#define SDL_SetHint (::loader::Sdl().SDL_SetHint)
#define SDL_SetWindowBordered (::loader::Sdl().SDL_SetWindowBordered)
#define SDL_SetWindowFullscreen (::loader::Sdl().SDL_SetWindowFullscreen)
#define SDL_SetWindowIcon (::loader::Sdl().SDL_SetWindowIcon)
#define SDL_SetWindowPosition (::loader::Sdl().SDL_SetWindowPosition)
#define SDL_SetWindowSize (::loader::Sdl().SDL_SetWindowSize)
#define SDL_SetWindowTitle (::loader::Sdl().SDL_SetWindowTitle)
#define SDL_ShowCursor (::loader::Sdl().SDL_ShowCursor)
#define SDL_ShowMessageBox (::loader::Sdl().SDL_ShowMessageBox)
#define SDL_ShowWindow (::loader::Sdl().SDL_ShowWindow)
#define SDL_StartTextInput (::loader::Sdl().SDL_StartTextInput)
#define SDL_StopTextInput (::loader::Sdl().SDL_StopTextInput)
#define SDL_WaitEventTimeout (::loader::Sdl().SDL_WaitEventTimeout)
#define SDL_WarpMouseInWindow (::loader::Sdl().SDL_WarpMouseInWindow)
#define SDL_free (::loader::Sdl().SDL_free)
// SDL's own SDL_zero macros expand to SDL_memset, so code that clears a struct with them also
// reaches the table, though it never names this function.
#define SDL_memset (::loader::Sdl().SDL_memset)
#endif
