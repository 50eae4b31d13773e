// The display going away under the windows: an X server that ends (killed,
// crashed, the session closed) is an input like any other. Xlib's own
// answer is to end the process with exit() from inside whatever call found
// the connection gone: inside a frame, its objects alive, the exit handlers
// and static destructors running under it, the save never written. Here
// Xlib only tells the window layer, and the call returns: the windows go on
// without their SDL windows (as windows of a headless run), a WM_QUIT is
// posted as for a stop signal, and the program quits its own way.
//
// Xlib's handlers are the program's from before SDL opens the display to
// the end, so no moment of start-up runs with Xlib's defaults. SDL sets
// handlers of its own around a few calls and puts the one before back, and
// its safety net hands every error on to the one it found.
//
// After the loss SDL must not be asked to do anything with its windows:
// Xlib answers every call on the dead connection at once, but SDL waits in
// a loop for the X server to confirm a shown, hidden or destroyed window,
// and that loop would never end. So the windows forget their SDL windows
// the moment Xlib says the display is gone, and SDL's video is never
// started again in this process (SDL keeps the dead connection). The calls
// that make windows and GL contexts run guarded (WithDisplay): the GL
// driver goes on inside them after Xlib has said the connection ended, and
// reads through the replies that never came.

// Before the loader's names for SDL's functions, which would rename the
// declarations in it.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "loader/x11.h"
#include "win32/display_loss.h"
#include "win32/internal.h"
#include "win32/sdl_video.h"

namespace win32 {
namespace detail {

namespace {

// Set by Xlib's handlers, on the thread whose call found the display gone:
// the one that pumps the messages, as SDL's video runs on no other.
bool s_Lost = false;
// A window of the program's destroyed by another program (xdotool
// windowclose, a window manager's kill): the display is still there.
bool s_WindowGone = false;
bool s_QuitPosted = false;
bool s_HandlersSet = false;
// The process that set the handlers: a forked copy of it (the one SDL shows
// a box in) shares them but not the game.
pid_t s_Process = 0;
// The display whose loss the program lives through: SDL keeps one for all
// its windows.
Display* s_Watched = nullptr;
// The X windows of the program's SDL windows, for the error handler, which
// may neither allocate nor ask the server. More windows than this are not
// told from others'.
const size_t MAX_WINDOWS = 64;
unsigned long s_Windows[MAX_WINDOWS];
size_t s_WindowCount = 0;
// X errors said on standard error, at most this many a run.
const int MAX_ERRORS_SAID = 10;
int s_ErrorsSaid = 0;
// Errors about a window not known as one of the program's, held until the
// next pump: the GL library's look for the screen of a window another
// program destroyed is refused so (naming another window, or none), before
// any request names the window itself. Said only when no window of the
// program's turns out to be gone.
char s_HeldErrors[MAX_ERRORS_SAID][160];
int s_ErrorsHeld = 0;

// The call WithDisplay guards, and where leaving it lands.
sigjmp_buf s_Landing;
volatile sig_atomic_t s_Guarded = 0;
pthread_t s_GuardThread;
// A look of the window layer's own at the server, inside a guarded call
// (the fork of a box's process): it returns whatever it finds, as a call
// that is left there could leave a lock held.
volatile sig_atomic_t s_Looking = 0;
struct sigaction s_FaultBefore[2];  // SIGSEGV's and SIGBUS's

// Windows refer to their SDL windows only through their records, so the
// records forget them, and SDL's video counts as stopped.
void ForgetDisplay()
{
    State& s = GetState();
    for (auto& entry : s.windows) entry.second->sdl = nullptr;
    s.videoOk = false;
}

void TakeLoss()
{
    if (s_Lost) return;
    s_Lost = true;
    ForgetDisplay();
}

// A forked copy of the game (the one SDL shows a box in) has the guard's
// thread and landing too, but none of the game to land in.
bool InGuard() { return s_Guarded && pthread_equal(pthread_self(), s_GuardThread) && getpid() == s_Process; }

// Whether the server has closed the display's connection, without asking
// it anything: the socket shows its end. Safe in a signal handler.
bool ConnectionEnded()
{
    if (!s_Watched) return false;
    pollfd p;
    p.fd = XConnectionNumber(s_Watched);
    p.events = POLLRDHUP;
    p.revents = 0;
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

// Xlib calls this whenever a call finds a connection gone (the same one
// again on later calls), then that connection's exit handler: the
// display's one returns (LiveOn). The loss is taken once. Inside a guarded
// call the call is left here: the library that made it would go on.
// Outside one the call returns, and every later call on the connection
// returns at once: every SDL call that can reach the server goes through
// sdl_video.h, the device draws into the window only inside a guard, and
// the window layer's own looks at the server wait for no event.
int OnConnectionLost(Display*)
{
    // A copy of the game that shows a box ends as SDL ends it once the box
    // is answered, without running the exit handlers of the game it copies
    // (which would write the game's buffered output and log a second time);
    // the game learns of the loss from its own connection. Its connection
    // may also have been ended alone, by another program (xkill): the box
    // is closed then.
    if (getpid() != s_Process) {
        EndBoxAsClosed();
        _exit(1);
    }
    TakeLoss();
    if (InGuard() && !s_Looking) siglongjmp(s_Landing, 1);
    return 0;
}

// Xlib's default ends the process here. Returning lets the call that found
// the display gone return; later calls on that connection return without
// waiting for the server.
void LiveOn(Display*, void*) {}

bool IsOwnWindow(unsigned long xid)
{
    for (size_t i = 0; i < s_WindowCount; ++i)
        if (s_Windows[i] == xid) return true;
    return false;
}

// Xlib's default ends the process on any error the server answers a
// request with. One about a window of the program's that is no longer there
// (an extension's too: GLX's drawable, the shared-memory image put into
// it) is that window's loss, taken as the display's; any other is said.
// No request may be made here.
int OnXError(Display* display, XErrorEvent* error)
{
    // In the copy of the game a box is shown in, the box's window is the
    // only one: another program destroyed it, and the box draws into it.
    if (getpid() != s_Process) {
        if (error->error_code == BadWindow || error->error_code == BadDrawable) EndBoxAsClosed();
        return 0;
    }
    const bool aboutTheWindow =
        error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code >= FirstExtensionError;
    if (display == s_Watched && aboutTheWindow && IsOwnWindow(error->resourceid)) {
        if (!s_Lost && !s_WindowGone) {
            s_WindowGone = true;
            ForgetDisplay();
        }
        return 0;
    }
    if (s_ErrorsSaid >= MAX_ERRORS_SAID) return 0;
    ++s_ErrorsSaid;
    char* text = s_HeldErrors[s_ErrorsHeld];
    std::snprintf(text, sizeof(s_HeldErrors[0]),
                  "win32: the X server refused a request (error %d, request %d.%d, resource 0x%lx)\n",
                  error->error_code, error->request_code, error->minor_code, error->resourceid);
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && display == s_Watched) {
        ++s_ErrorsHeld;
        return 0;
    }
    std::fputs(text, stderr);
    return 0;
}

// A fault inside a guarded call while the display's connection has ended
// is SDL or the driver reading a reply that never came: the call is left.
// Any other fault (on another thread, or with the display still there)
// comes again under the action from before, and ends the process as it
// would have. A window another program destroyed is no such fault: nothing
// is made for a window before WindowStands has found it there.
void OnFault(int signal, siginfo_t*, void*)
{
    if (InGuard() && !s_Looking && ConnectionEnded()) siglongjmp(s_Landing, 2);
    ::sigaction(signal, &s_FaultBefore[signal == SIGSEGV ? 0 : 1], nullptr);
}

// A write to a connection the server closed raises SIGPIPE, which would end
// the process; with a handler that does nothing the write fails and Xlib
// sees the end. A handler, not SIG_IGN, as programs the game starts get the
// default back. A run started ignoring SIGPIPE keeps ignoring it.
void OnBrokenPipe(int) {}

void CatchBrokenPipes()
{
    struct sigaction now;
    if (::sigaction(SIGPIPE, nullptr, &now) != 0) return;
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction quiet;
    std::memset(&quiet, 0, sizeof(quiet));
    quiet.sa_handler = &OnBrokenPipe;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &quiet, nullptr);
}

}  // namespace

void CatchDisplayLoss()
{
    if (s_HandlersSet || !loader::X11Available()) return;
    s_HandlersSet = true;
    s_Process = getpid();
    XSetIOErrorHandler(&OnConnectionLost);
    XSetErrorHandler(&OnXError);
    CatchBrokenPipes();
}

void WatchDisplay(SDL_Window* window)
{
    if (!window) return;
    SDL_SysWMinfo info;
    if (!sdl::GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    if (!loader::X11Available()) return;
    if (s_WindowCount < MAX_WINDOWS && !IsOwnWindow(info.info.x11.window))
        s_Windows[s_WindowCount++] = info.info.x11.window;
    Display* display = info.info.x11.display;
    if (display == s_Watched) return;
    XSetIOErrorExitHandler(display, &LiveOn, nullptr);
    s_Watched = display;
}

void WatchOpenedDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || !loader::X11Available()) return;
    // SDL names its display only through one of its windows: a hidden one,
    // without GL, made and destroyed at once (the window manager never sees
    // a window that is not shown). Known from here, the display's end tells
    // the GL driver's fault while the first window is made (it chooses the
    // window's GL visual) from any other, and Xlib's exit on a lost
    // connection is turned off before the game's first request.
    SDL_Window* probe = sdl::CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!probe) return;
    WatchDisplay(probe);
    ForgetWindow(probe);
    sdl::DestroyWindow(probe);
}

void ForgetWindow(SDL_Window* window)
{
    if (!window || !s_Watched) return;
    SDL_SysWMinfo info;
    if (!sdl::GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    for (size_t i = 0; i < s_WindowCount; ++i) {
        if (s_Windows[i] != info.info.x11.window) continue;
        s_Windows[i] = s_Windows[--s_WindowCount];
        return;
    }
}

void ForgetWatchedDisplay()
{
    if (s_Lost) return;
    s_Watched = nullptr;
    s_WindowCount = 0;
}

void PostQuitForLostDisplay()
{
    if (s_ErrorsHeld > 0) {
        // The windows are asked about: one that is gone takes the errors
        // for its loss.
        for (auto& entry : GetState().windows)
            if (entry.second->sdl) WindowStands(entry.second->sdl);
        for (int i = 0; i < s_ErrorsHeld && !DisplayLost(); ++i) std::fputs(s_HeldErrors[i], stderr);
        s_ErrorsHeld = 0;
    }
    if (!DisplayLost() || s_QuitPosted) return;
    // A queue full to its bound refuses the post; the next pump tries again.
    s_QuitPosted = PostRaw(nullptr, WM_QUIT, 0, 0);
}

}  // namespace detail

bool DisplayLost() { return detail::s_Lost || detail::s_WindowGone; }

bool DisplayAnswers()
{
    if (detail::s_Watched && !detail::s_Lost) {
        detail::s_Looking = 1;
        XSync(detail::s_Watched, False);
        detail::s_Looking = 0;
    }
    return !DisplayLost();
}

bool WindowManagerRuns()
{
    using namespace detail;
    if (!s_Watched || DisplayLost()) return true;
    // A manager that follows the desktop's conventions names a window of its
    // own on the root window, for as long as it runs.
    bool runs = false;
    WithDisplay([&runs] {
        s_Looking = 1;
        const Atom check = XInternAtom(s_Watched, "_NET_SUPPORTING_WM_CHECK", True);
        if (check != 0) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(s_Watched, DefaultRootWindow(s_Watched), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data) == Success &&
                data) {
                runs = type == XA_WINDOW && format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data);
            }
            if (data) XFree(data);
        }
        s_Looking = 0;
    });
    return runs && !DisplayLost();
}

bool WindowStands(SDL_Window* window)
{
    using namespace detail;
    if (DisplayLost()) return false;
    SDL_SysWMinfo info;
    if (!window || !s_Watched || !sdl::GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return !DisplayLost();
    }
    // The server answers about a window no longer there with an error,
    // which the handler takes for the window's loss.
    XWindowAttributes attributes;
    s_Looking = 1;
    XGetWindowAttributes(s_Watched, info.info.x11.window, &attributes);
    s_Looking = 0;
    return !DisplayLost();
}

bool WithDisplay(void (*call)(void*), void* data)
{
    using namespace detail;
    if (DisplayLost()) return false;
    // Nested, or on another thread while one is guarded: the guard there
    // stands.
    if (s_Guarded || !s_HandlersSet) {
        call(data);
        return !DisplayLost();
    }
    struct sigaction fault;
    std::memset(&fault, 0, sizeof(fault));
    fault.sa_sigaction = &OnFault;
    sigemptyset(&fault.sa_mask);
    fault.sa_flags = SA_SIGINFO;
    ::sigaction(SIGSEGV, &fault, &s_FaultBefore[0]);
    ::sigaction(SIGBUS, &fault, &s_FaultBefore[1]);
    s_GuardThread = pthread_self();
    if (sigsetjmp(s_Landing, 1) == 0) {
        s_Guarded = 1;
        call(data);
    } else {
        TakeLoss();
    }
    s_Guarded = 0;
    ::sigaction(SIGSEGV, &s_FaultBefore[0], nullptr);
    ::sigaction(SIGBUS, &s_FaultBefore[1], nullptr);
    return !DisplayLost();
}

std::string DisplayLoss()
{
    // The window's loss may be the first sign of the display's: the server
    // is asked whether it is still there.
    if (detail::s_WindowGone) DisplayAnswers();
    if (detail::s_Lost) return detail::NamedDisplay() + " went away";
    if (detail::s_WindowGone) return "the window on " + detail::NamedDisplay() + " was destroyed by another program";
    return std::string();
}

}  // namespace win32
