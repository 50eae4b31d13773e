#pragma once
// The stop signals of the terminal and the session while a game's frames
// run: SIGINT (Ctrl+C in the terminal that started it) and SIGTERM (a logout,
// `timeout`, a service manager). Windows tells a program to end through its
// message queue; so do we: from CatchStopSignals on, the first of them posts
// WM_QUIT to the thread's queue (as PostQuitMessage(0) does), which the next
// PeekMessageA gives out, so the game quits the way it quits itself, saving
// and shutting down in order.
//
// Those that come within STOP_SIGNALS_TOGETHER_MS of the first are the same
// request: `timeout` signals the game and then its whole process group, a
// service manager and a shell may each send their own. They change nothing,
// before ReleaseStopSignals or after it, so the quit the first began runs
// to its end. One that comes later means the user will not wait for that
// quit: it ends the process at once, by that signal, as if nothing had
// caught it. ReleaseStopSignals gives both signals back what they did before
// when none was caught, so one that comes once the frames have ended (while
// the game shuts down) ends the process at once too; once one was caught the
// catcher stays for the rest of the process, ending it at once for any that
// comes after the window. A signal the process was started ignoring (SIGINT
// of a job a script started in the background) stays ignored.
//
// The process cannot see when a signal was sent, only when its handler
// runs, and the machine may hold it back in between (stopped, or starved on
// a busy machine): a pair sent together would look a second apart. So the
// window is counted in time the process was seen running: from
// CatchStopSignals on, a heartbeat thread adds up the steps of the monotonic
// clock it sees, each step far longer than its beat counting as one beat
// (a process that catches neither signal, both ignored, has no heartbeat). A
// quit that is stuck while the process runs still ages the first signal, so
// a second Ctrl+C a second later ends it.
namespace win32 {
// A second, well after the first, is a person telling a quit that seems
// stuck to end; the game's own quit takes well under a second of running,
// and the signals that come together are sent within milliseconds.
const int STOP_SIGNALS_TOGETHER_MS = 1000;

void CatchStopSignals();
void ReleaseStopSignals();
}  // namespace win32
