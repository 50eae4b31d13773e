#include "d3d8/gl_context.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d8/window_bridge.h"
#include "d3d8/debug_line.h"
#include "loader/osmesa.h"
#include "loader/sdl.h"
#include "win32/display_loss.h"
#include "win32/sdl_video.h"
#include "win32/sdl_window.h"

namespace d3d8 {

GLApi gl;

namespace {

struct Context {
    bool made = false;
    bool failed = false;
    OSMesaContext osmesa = nullptr;
    std::vector<uint8_t> osmesaBuffer;
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
    bool s3tc = false;
};

Context& Ctx()
{
    static Context c;
    return c;
}

typedef void* (*ProcLoader)(const char* name);

void* LoadOSMesa(const char* name) { return reinterpret_cast<void*>(OSMesaGetProcAddress(name)); }
void* LoadSDL(const char* name) { return SDL_GL_GetProcAddress(name); }

bool LoadAll(ProcLoader loader)
{
    bool ok = true;
#define TARVIK_GL_LOAD(ret, name, args)                                          \
    gl.name = reinterpret_cast<ret(APIENTRY*) args>(loader("gl" #name));         \
    if (!gl.name) {                                                              \
        ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "OpenGL entry point gl" #name " is missing"; \
        ok = false;                                                              \
    }
    TARVIK_GL_FUNCTIONS(TARVIK_GL_LOAD)
#undef TARVIK_GL_LOAD
    return ok;
}

bool DisplayAvailable()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
    return !win32::HeadlessForced() && win32::DisplayNamed();
}

bool MakeWindowContext(Context& c, SDL_Window* window)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The GL driver asks the display for the context and reads through a
    // reply that never came: a display that goes away meanwhile leaves the
    // call, and the context half made is never called again. A window
    // destroyed by another program (under a box shown before the context,
    // say) gets none: SDL would hand the driver the visual the server never
    // sent.
    SDL_GLContext made = nullptr;
    if (win32::WindowStands(window)) {
        made = win32::sdl::GL_CreateContext(window);
        if (made) win32::sdl::GL_MakeCurrent(window, made);
    }
    if (win32::DisplayLost()) {
        ::d3d8::DebugLine(::d3d8::DEBUG_WARNING)
            << "The display or the window went away before the window's OpenGL context was made, drawing headless";
        return false;
    }
    c.sdlContext = made;
    if (!c.sdlContext) {
        ::d3d8::DebugLine(::d3d8::DEBUG_WARNING) << "No OpenGL context for the window (" << SDL_GetError() << "), drawing headless";
        return false;
    }
    if (!LoadAll(&LoadSDL)) {
        win32::sdl::GL_DeleteContext(c.sdlContext);
        c.sdlContext = nullptr;
        return false;
    }
    c.window = window;
    return true;
}

bool MakeOSMesaContext(Context& c)
{
    c.osmesa = loader::OSMesaAvailable() ? OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr) : nullptr;
    if (!c.osmesa) {
        ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Unable to create the OSMesa context";
        return false;
    }
    // We draw into framebuffer objects; the context's own buffer only has
    // to exist.
    const int side = 16;
    c.osmesaBuffer.assign(side * side * 4, 0);
    if (!OSMesaMakeCurrent(c.osmesa, c.osmesaBuffer.data(), GL_UNSIGNED_BYTE, side, side)) {
        ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Unable to select the OSMesa context";
        OSMesaDestroyContext(c.osmesa);
        c.osmesa = nullptr;
        return false;
    }
    return LoadAll(&LoadOSMesa);
}

WindowLookup& Lookup()
{
    static WindowLookup lookup = nullptr;
    return lookup;
}

}  // namespace

void SetWindowLookup(WindowLookup lookup) { Lookup() = lookup; }

bool EnsureContext(SDL_Window* window)
{
    Context& c = Ctx();
    if (c.made) return true;
    if (c.failed) return false;
    bool ok = false;
    // A display that went away (during start-up, say) leaves the device
    // headless.
    if (window && DisplayAvailable() && !win32::DisplayLost()) ok = MakeWindowContext(c, window);
    if (!ok) ok = MakeOSMesaContext(c);
    if (!ok) {
        c.failed = true;
        return false;
    }
    const char* ext = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    c.s3tc = ext && std::strstr(ext, "GL_EXT_texture_compression_s3tc") != nullptr;
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.Disable(GL_DITHER);
    c.made = true;
    return true;
}

// A window whose display went away shows nothing more: the frames go on
// into our framebuffers and no further, as on a headless device. Nothing
// touches the window's own framebuffer then (the driver would ask the dead
// display for its size): win32::WithDisplay makes no call after the loss.
SDL_Window* ContextWindow() { return Ctx().window; }

void SwapWindow()
{
    if (SDL_Window* window = ContextWindow()) win32::sdl::GL_SwapWindow(window);
}

bool HasS3TC() { return Ctx().s3tc; }

SDL_Window* ResolveWindow(HWND window)
{
    if (!window) return nullptr;
    return Lookup() ? Lookup()(window) : win32::GetSDLWindow(window);
}

bool IsHeadless() { return Ctx().window == nullptr; }

}  // namespace d3d8
