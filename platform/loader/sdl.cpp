#define TARVIK_LOADER_DEFINITIONS
#include "loader/sdl.h"

namespace loader {

namespace {

SdlApi Load()
{
    static const char* const SONAMES[] = {"libSDL2-2.0.so.0", nullptr};
    Library library(SONAMES);
    SdlApi api;
    bool ok = library.IsOpen();
    TARVIK_SDL_FUNCTIONS(TARVIK_LOADER_RESOLVE)
    if (!ok) return SdlApi();
    // SIGINT and SIGTERM are the window layer's to catch, and only while a
    // game's frames run (win32/stop_signals.h); SDL's own handlers would turn
    // them into a quit event that nothing reads once the game has left its
    // frame loop (in its exit handlers, say), so they stay off.
    api.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    api.loaded = true;
    return api;
}

}  // namespace

const SdlApi& Sdl()
{
    static const SdlApi api = Load();
    return api;
}

}  // namespace loader
