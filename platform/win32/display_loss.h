#pragma once
// The display going away under a program's windows: its X server ended or
// was killed, or the session closed. From the loss on the windows run on
// without it, as windows of a headless run do, and the message queue gives
// a WM_QUIT once, as for a stop signal (win32/stop_signals.h), so the
// program quits its own way, saving; what is drawn after it goes nowhere.
#include <string>

namespace win32 {
// "the display :99 (DISPLAY) went away" once it has, else "".
std::string DisplayLoss();
// The same as a flag, for the other stand-ins: no SDL window may be drawn
// to or called after the loss, as a call that waits for the X server would
// wait for ever.
bool DisplayLost();
// Asks the X server for an answer and waits for it: false once the display
// has gone away, this or any earlier time. Called before work that trusts
// the server to answer: the GL driver, making a window's context, takes a
// reply that never came for one that did.
bool DisplayAnswers();
}  // namespace win32
