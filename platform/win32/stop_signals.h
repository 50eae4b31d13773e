#pragma once
// The stop signals of the terminal and the session while a game's frames
// run: SIGINT (Ctrl+C in the terminal that started it) and SIGTERM (a logout,
// `timeout`, a service manager). Windows tells a program to end through its
// message queue; so do we: from CatchStopSignals on, the first of them posts
// WM_QUIT to the thread's queue (as PostQuitMessage(0) does), which the next
// PeekMessageA gives out, so the game quits the way it quits itself, saving
// and shutting down in order. A second one means the user will not wait for
// that: it ends the process at once, by that signal, as if nothing had caught
// it. ReleaseStopSignals gives both signals back what they did before, so one
// that comes once the frames have ended (while the game shuts down) ends the
// process at once too. A signal the process was started ignoring (SIGINT of a
// job a script started in the background) stays ignored.
namespace win32 {
void CatchStopSignals();
void ReleaseStopSignals();
}  // namespace win32
