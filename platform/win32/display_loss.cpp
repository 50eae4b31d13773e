// The display going away under the windows: an X server that ends (killed,
// crashed, the session closed) is an input like any other. Xlib's own
// answer is to end the process with exit() from inside whatever call found
// the connection gone: inside a frame, its objects alive, the exit handlers
// and static destructors running under it, the save never written. Here
// Xlib only tells the window layer, and the call returns: the windows go on
// without their SDL windows (as windows of a headless run), a WM_QUIT is
// posted as for a stop signal, and the program quits its own way.
//
// After the loss SDL must not be asked to do anything with its windows:
// Xlib answers every call on the dead connection at once, but SDL waits in
// a loop for the X server to confirm a shown, hidden or destroyed window,
// and that loop would never end. So the windows forget their SDL windows
// the moment Xlib says the display is gone, and SDL's video is never
// started again in this process (SDL keeps the dead connection).

// Before the loader's names for SDL's functions, which would rename the
// declarations in it.
#include <SDL_syswm.h>

#include <unistd.h>

#include "loader/x11.h"
#include "win32/display_loss.h"
#include "win32/internal.h"

namespace win32 {
namespace detail {

namespace {

// Set by Xlib's handler, on the thread whose call found the display gone:
// the one that pumps the messages, as SDL's video runs on no other.
bool s_Lost = false;
bool s_QuitPosted = false;
bool s_HandlerSet = false;
// The process that set the handler: a forked copy of it (the one SDL shows
// a box in) shares the handler but not the game.
pid_t s_Process = 0;
// The display whose loss the program lives through: SDL keeps one for all
// its windows.
Display* s_Watched = nullptr;

// Windows refer to their SDL windows only through their records, so the
// records forget them, and SDL's video counts as stopped.
void ForgetDisplay()
{
    State& s = GetState();
    for (auto& entry : s.windows) entry.second->sdl = nullptr;
    s.videoOk = false;
}

// Xlib calls this whenever a call finds a connection gone (the same one
// again on later calls), then that connection's exit handler: the
// windows' one returns (LiveOn); SDL's others would still end the process,
// and nothing here has SDL use them once the display is gone. The loss is
// taken once.
int OnConnectionLost(Display*)
{
    // A copy of the game that shows a box ends as SDL ends it once the box
    // is answered, without running the exit handlers of the game it copies;
    // the game learns of the loss from its own connection.
    if (getpid() != s_Process) _exit(1);
    if (!s_Lost) {
        s_Lost = true;
        ForgetDisplay();
    }
    return 0;
}

// Xlib's default ends the process here. Returning lets the call that found
// the display gone return; later calls on that connection return without
// waiting for the server.
void LiveOn(Display*, void*) {}

}  // namespace

void WatchDisplay(SDL_Window* window)
{
    if (!window) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    Display* display = info.info.x11.display;
    if (display == s_Watched || !loader::X11Available()) return;
    if (!s_HandlerSet) {
        s_Process = getpid();
        XSetIOErrorHandler(&OnConnectionLost);
        s_HandlerSet = true;
    }
    XSetIOErrorExitHandler(display, &LiveOn, nullptr);
    s_Watched = display;
}

void NoticeLostDisplay()
{
    // Reads what the server sent, without waiting: a server that ended
    // shows as the end of the connection.
    if (s_Watched && !s_Lost) XEventsQueued(s_Watched, QueuedAfterReading);
}

void PostQuitForLostDisplay()
{
    if (!s_Lost || s_QuitPosted) return;
    // A queue full to its bound refuses the post; the next pump tries again.
    s_QuitPosted = PostRaw(nullptr, WM_QUIT, 0, 0);
}

}  // namespace detail

bool DisplayLost() { return detail::s_Lost; }

bool DisplayAnswers()
{
    if (detail::s_Watched && !detail::s_Lost) XSync(detail::s_Watched, False);
    return !detail::s_Lost;
}

std::string DisplayLoss() { return detail::s_Lost ? detail::NamedDisplay() + " went away" : std::string(); }

}  // namespace win32
