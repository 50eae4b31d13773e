#pragma once
// Test hooks of the window layer: events fed as SDL would deliver them (they
// go through the same translation into messages as real ones), the layer's
// state reset between tests, and message boxes answered by a test.
#include <functional>
#include <string>
#include <vector>

#include "win32/window.h"

namespace win32 {
namespace testing {

// Drops every window, class, queued message, key state, capture, clipboard
// content and message-box hook, and shuts SDL's video down so the next use
// starts it again (with the environment of that moment).
void Reset();

// True when SDL runs a video driver that shows windows (not dummy/offscreen).
bool HasDisplay();

// Keyboard. `scancode` is SDL's scancode number (e.g. 4 for A, 225 left
// shift, 230 right alt); `text` is the UTF-8 text SDL would report with it.
void FeedKeyDown(HWND hwnd, int scancode, bool repeat = false, const char* text = nullptr);
void FeedKeyUp(HWND hwnd, int scancode);
void FeedText(HWND hwnd, const char* utf8);

// Mouse, in the SDL window's pixels: the client's own for a window on the
// desktop, the display's for one filling it (see FillsScreen). `button`: 1
// left, 2 middle, 3 right, 4 and 5 the extra buttons. Wheel steps: +1 away
// from the user.
void FeedMouseMove(HWND hwnd, int x, int y);
void FeedMouseButton(HWND hwnd, int button, bool down, int x, int y, int clicks = 1);
void FeedMouseWheel(HWND hwnd, int steps);
void FeedMouseEnter(HWND hwnd);
void FeedMouseLeave(HWND hwnd);

// True while the window is shown filling the display (a popup covering the
// whole display mode), with the SDL window's size, which is the display's.
bool FillsScreen(HWND hwnd, int* width = nullptr, int* height = nullptr);

// Window manager events.
void FeedFocus(HWND hwnd, bool gained);
void FeedClose(HWND hwnd);
void FeedMinimized(HWND hwnd);
void FeedRestored(HWND hwnd);
void FeedResized(HWND hwnd, int clientWidth, int clientHeight);
void FeedDropFiles(HWND hwnd, const std::vector<std::string>& paths, int x = 0, int y = 0);

// Answers MessageBoxA/W instead of SDL or stderr; nullptr removes it.
typedef std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>
    MessageBoxHook;
void SetMessageBoxHook(MessageBoxHook hook);

// The box as it is handed to the display: its caption, its text laid out
// in lines as shown, and its buttons' labels. A hook set here answers in
// place of the display's box, on a display only (MessageBoxHook, when set,
// answers first); nullptr removes it.
struct ShownBox {
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;
};
typedef std::function<int(const ShownBox& box)> ShownBoxHook;
void SetShownBoxHook(ShownBoxHook hook);

// Number of messages waiting in the queue.
size_t QueuedMessageCount();

// Called as every PeekMessage starts, where the display's events are read:
// what it feeds comes as a player's input would, in that pump (a loading
// frame's, say). nullptr removes it; Reset removes it too.
typedef std::function<void()> PumpHook;
void SetPumpHook(PumpHook hook);

// The time the stop-signal catcher has seen the process running, in
// milliseconds: the clock its window between two signals is measured on
// (the monotonic clock while it has no heartbeat).
long long StopSignalsAwakeMilliseconds();
// Called first thing on the heartbeat's thread, before it looks at any
// clock: a test holds it there as a busy machine holds back a new thread.
// nullptr removes it.
void SetHeartbeatStartHook(void (*hook)());
// Called first thing in the file dialog's chooser process, before it ties
// its end to the game's: a test holds it there as a busy machine holds back
// a new process. Only async-signal-safe calls may be made in it. nullptr
// removes it.
void SetChooserStartHook(void (*hook)());

// The font file a GDI font draws its main face from; "" for no font.
std::string FontFileOf(HGDIOBJ font);

}  // namespace testing
}  // namespace win32
