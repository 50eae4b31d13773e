#pragma once
// Shared state of the window layer's translation units (not for the engine).
#include "loader/sdl.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32/input.h"
#include "win32/testing.h"
#include "win32/window.h"

namespace win32 {
namespace detail {

// The tests' hook at the start of every PeekMessage (testing.h); empty
// outside them.
testing::PumpHook& PumpHook();

// Windows refuses posts past 10000 waiting messages; so do we, so a window
// nobody pumps cannot grow the queue without end. The input waits within the
// same bound, and so do the texts of its keys.
const size_t MAX_QUEUE = 10000;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

struct Window {
    std::string className;
    UINT classStyle = 0;
    WNDPROC proc = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect = {0, 0, 0, 0};  // outer rectangle, screen pixels
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    RECT restoreRect = {0, 0, 0, 0};
    bool mouseInside = false;
    bool trackLeave = false;
    SDL_Window* sdl = nullptr;
    // Shown full screen: the SDL window has the real display's size and the
    // client area shows inside it scaled (see ClientArea).
    bool fillsScreen = false;
    // Filling it without a window manager: the window layer placed the
    // borderless window over the display itself, SDL's full screen being a
    // request only a manager carries out.
    bool coversAlone = false;
    DWORD shownAt = 0;  // TickMs of the last show or switch to filling the screen
};

// A key-down waiting for TranslateMessage, with the text SDL reported for it.
struct PendingKey {
    UINT vk = 0;
    UINT scan = 0;
    std::string text;  // code page 1252
    bool open = true;  // still takes the text event that follows the key
};

struct DropData {
    std::vector<std::string> paths;
    POINT point = {0, 0};
};

struct State {
    std::map<std::string, WindowClass> classes;  // key: upper-case name
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    uintptr_t nextHandle = 0x1000;
    // Posted messages (PostMessage, and the characters TranslateMessage
    // posts), and apart from them the devices' input (keys, the mouse,
    // drops) in the order it happened. A message is taken from the posted
    // ones first, as Windows reads a thread's posted messages before its
    // waiting input: the character of a key comes before the next key,
    // however many keys waited for the frame.
    std::deque<MSG> queue;
    std::deque<MSG> input;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    BYTE syncKeys[256] = {};   // as of the messages taken from the queue
    BYTE asyncKeys[256] = {};  // as of the events turned into messages
    bool altAlone = false;
    std::deque<PendingKey> pendingKeys;
    POINT cursor = {0, 0};  // screen pixels
    DWORD messageTime = 0;
    std::map<uintptr_t, std::unique_ptr<DropData>> drops;
    uintptr_t nextDrop = 0x1000;
    std::vector<std::string> dropBuffer;  // files of a drop still arriving
    HWND dropWindow = nullptr;
    bool videoTried = false;
    bool videoOk = false;
};

State& GetState();
Window* FindWindowRecord(HWND hwnd);
HWND HandleOf(const Window* w);
HWND WindowFromSDL(uint32_t windowId);
DWORD TickMs();

// Frame insets of a style: left, top, right, bottom.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
RECT ClientRectScreen(const Window& w);

// A popup that covers the whole display mode is a full-screen window. The
// real display never changes its size under the desktop, so such a window is
// shown filling the display, and its client area appears there scaled to the
// largest centred rectangle of its own shape, as a monitor shows a mode of
// another size. ClientArea is that rectangle within a window of width x
// height (SDL's points or its drawable's pixels): the whole window for one
// on the desktop. ClientPoint turns a point of the SDL window into client
// pixels; points outside the picture fall outside the client area.
bool CoversScreen(const Window& w);
void SyncSDLGeometry(Window& w);
SDL_Rect ClientArea(const Window& w, int width, int height);
POINT ClientPoint(const Window& w, int x, int y);
// After a display mode change: windows that came to cover the screen, or no
// longer do, are shown accordingly.
void SyncFullScreenWindows();

// Both answer false when the message was dropped at the queue's bound.
bool PostRaw(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A message of the devices, behind the input already waiting.
bool PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The user moving the focus to the window or away (the window manager's
// focus given or taken) is an event of the devices too: it comes behind the
// input already waiting, so a key typed while the window had the focus is
// taken, and judged, as typed while it had it, however late it is taken;
// one typed after the focus went is taken after the window has lost it.
// With no input waiting, the window is activated or deactivated at once.
void ChangeFocusInOrder(HWND hwnd, bool gained);
// Makes the focus change at the front of the waiting input, if one is
// there; true when it made one (PeekMessage, before it takes input).
bool MakeFocusChangeAtFront();
// The window manager's minimise and restore, reported by SDL: the record
// follows what was done and nothing is asked of the manager. The minimised
// window loses the focus in order with the waiting input, as when the user
// moves the focus away.
void NoteMinimized(HWND hwnd);
void NoteRestored(HWND hwnd);
void PumpEvents();
void HandleEvent(HWND hwnd, const SDL_Event& e);
// Posts WM_QUIT for a stop signal caught since CatchStopSignals, once
// (stop_signals.cpp).
void PostCaughtStopSignal();
// The clock the stop signals' window is measured on (stop_signals.cpp).
long long AwakeMilliseconds();
// In a child just forked: the stop signals do again what they did before
// CatchStopSignals (stop_signals.cpp). Safe after a fork of a process with
// threads.
void RestoreStopSignalsInChild();
// For testing::SetHeartbeatStartHook (stop_signals.cpp).
void SetHeartbeatStartHook(void (*hook)());
// For testing::SetChooserStartHook (dialogs.cpp).
void SetChooserStartHook(void (*hook)());
// Sets Xlib's handlers of lost connections and refused requests, before
// SDL opens the display (display_loss.cpp).
void CatchDisplayLoss();
// Has Xlib tell the window layer when the display under `window` goes
// away, in place of ending the process, and takes an error about `window`
// as its loss (display_loss.cpp). Every window made on a display calls it.
void WatchDisplay(SDL_Window* window);
// Has Xlib tell the window layer when the display SDL's video has just
// opened goes away (display_loss.cpp): called by EnsureVideo, before any
// window is made.
void WatchOpenedDisplay();
// `window` is about to be destroyed by the program itself (display_loss.cpp).
void ForgetWindow(SDL_Window* window);
// SDL's video stopped, its display closed (testing::Reset).
void ForgetWatchedDisplay();
// Posts WM_QUIT once the display has gone away, once (display_loss.cpp).
void PostQuitForLostDisplay();
// The display named as a user would recognise it (window.cpp).
std::string NamedDisplay();
// A stop signal was caught since CatchStopSignals: the game is quitting.
bool StopSignalCaught();
// Ends the process a message box is shown in, if one is shown: the game is
// quitting on a stop signal (system.cpp). Safe in a signal handler.
void EndShownBox();
// In the process a box is shown in (SDL's copy of the game), when its
// window was destroyed or its connection to the display ended: the box is
// answered as closed, and the process ends (system.cpp). Elsewhere nothing.
void EndBoxAsClosed();

// Input side (input.cpp).
void HandleKeyEvent(HWND hwnd, const SDL_KeyboardEvent& e);
void HandleTextEvent(HWND hwnd, const char* utf8);
void HandleMouseMotion(HWND hwnd, int x, int y);
void HandleMouseButton(HWND hwnd, int button, bool down, int x, int y, int clicks);
void HandleMouseWheel(HWND hwnd, int steps);
void HandleMouseEnter(HWND hwnd);
void HandleMouseLeave(HWND hwnd);
void HandleDropFile(HWND hwnd, const char* path);
void HandleDropComplete(HWND hwnd);
void ApplyKeyMessage(const MSG& msg);
void ResetInput();

// Text conversions (system.cpp).
std::string Utf8ToCodePage(const std::string& utf8, int codePage);  // 1252 or 437
std::string CodePageToUtf8(const std::string& bytes, int codePage);
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& text);
void ResetSystem();
void ResetDisplay();

bool HasDisplay();
// Shows an icon loaded from a file as the SDL window's icon.
void ApplyIcon(SDL_Window* window, HICON icon);

}  // namespace detail
}  // namespace win32
