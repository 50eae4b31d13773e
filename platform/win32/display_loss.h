#pragma once
// The display going away under a program's windows: its X server ended or
// was killed, or the session closed; or the program's own window destroyed
// by another program (any X client may destroy any window). From the loss
// on the windows run on without it, as windows of a headless run do, and
// the message queue gives a WM_QUIT once, as for a stop signal
// (win32/stop_signals.h), so the program quits its own way, saving; what is
// drawn after it goes nowhere.
#include <string>
#include <type_traits>

struct SDL_Window;

namespace win32 {
// "the display :99 (DISPLAY) went away" once it has, "the window on the
// display :99 (DISPLAY) was destroyed by another program" once that has
// happened, else "".
std::string DisplayLoss();
// The same as a flag, for the other stand-ins: no SDL window may be drawn
// to or called after the loss, as a call that waits for the X server would
// wait for ever.
bool DisplayLost();
// Asks the X server for an answer and waits for it: false once the display
// has gone away, this or any earlier time.
bool DisplayAnswers();
// Whether a window manager runs on the display SDL opened (one that says so
// on the root window, as the desktop's conventions ask); true where nothing
// can be asked (no X display, or none any more).
bool WindowManagerRuns();
// Asks the X server about `window`, an SDL window of the program's, and
// waits for the answer: false once the display has gone away or a window of
// the program's has been destroyed by another program (found so now, or
// before). Nothing more may be made for a window before this answers true:
// SDL and the GL driver go on with a destroyed window's attributes that
// never came.
bool WindowStands(SDL_Window* window);

// Runs `call`, a call into SDL's video or the GL driver that may find the
// display gone, and answers whether the display is still there after it.
// Such a library goes on after Xlib has told it the connection ended and
// takes the replies that never came for real ones: Mesa's GLX then reads
// through a null reply. So once Xlib says the display is gone inside the
// call (or the driver faults while the display's connection has ended), the
// call is left there and never returned into: the loss is taken and false
// answered. `call` must hold nothing that needs its destructor run. Calls
// into SDL go through win32/sdl_video.h, which guards each.
bool WithDisplay(void (*call)(void*), void* data);
template <typename F>
bool WithDisplay(F&& call)
{
    using Call = std::remove_reference_t<F>;
    return WithDisplay([](void* f) { (*static_cast<Call*>(f))(); }, &call);
}
}  // namespace win32
