/*
 * Turns SDL keyboard, mouse and file-drop events into queued Win32 messages, and answers the Win32
 * calls a game makes about keys, cursor, capture and dropped files. Shared data sits in the State
 * from GetState. An arriving event changes asyncKeys at once, while syncKeys follows when
 * ApplyKeyMessage is given the matching message, so GetAsyncKeyState can run ahead of GetKeyState.
 * A key press also leaves an entry in pendingKeys; the SDL text event that follows fills it, and
 * TranslateMessage later takes it out to post the characters. Dropped paths gather in dropBuffer
 * until the drop completes, then live in drops under an id that serves as the HDROP.
 */
#include "win32/input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "win32/internal.h"
#include "win32/sdl_video.h"

namespace win32 {
namespace detail {

namespace {

// What a key message needs about a key: vk becomes its wParam, scan and extended go into its
// lParam.
struct KeyInfo {
    UINT vk;
    UINT scan;  // set-1 scan code
    // Becomes bit 24 of lParam. It tells apart keys that share a scan code, such as the arrow
    // block and the keypad.
    bool extended;
};

// SDL scancode -> virtual key and the scan code Windows would report.
bool LookupKey(int sc, SDL_Keycode sym, KeyInfo* out)
{
    // Indexed by physical position, A to Z. The scan code stays with the position while the
    // virtual key follows the layout: on a French keyboard the key at SDL's Q position has sym
    // 'a', so it yields vk 'A' with scan 0x10.
    static const UINT LETTER_SCAN[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        UINT vk = 'A' + static_cast<UINT>(sc - SDL_SCANCODE_A);
        // Letters follow the keyboard layout, as Windows' virtual keys do.
        if (sym >= 'a' && sym <= 'z') vk = 'A' + static_cast<UINT>(sym - 'a');
        *out = KeyInfo{vk, LETTER_SCAN[sc - SDL_SCANCODE_A], false};
        return true;
    }
    // SDL orders the digits 1 to 9 and then 0, as set 1 does, but the character codes put '0'
    // first. So 1 to 9 can be computed (9 gives 0x02 + 8 = 0x0A) and 0 has its own table row with
    // 0x0B.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        *out = KeyInfo{'1' + static_cast<UINT>(sc - SDL_SCANCODE_1), 0x02 + static_cast<UINT>(sc - SDL_SCANCODE_1),
                       false};
        return true;
    }
    // F1 to F10 run without a gap from 0x3B to 0x44. F11 and F12 have scan codes elsewhere and
    // come from the table.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        *out = KeyInfo{VK_F1 + static_cast<UINT>(sc - SDL_SCANCODE_F1), 0x3B + static_cast<UINT>(sc - SDL_SCANCODE_F1),
                       false};
        return true;
    }
    // Bit 0 is the toggle that SetKey flips on each fresh press; bit 7 would say whether Num Lock
    // is held. The async array is read because the event is being translated as it arrives, before
    // its message is handled.
    const bool numLock = (GetState().asyncKeys[VK_NUMLOCK] & 1) != 0;
    struct Entry {
        int sc;
        UINT vk;
        UINT scan;
        bool ext;
    };
    // Several rows differ in the extended flag alone: Return and keypad Enter are both VK_RETURN
    // with 0x1C, and the left and right Ctrl are both VK_CONTROL with 0x1D. The two Shift keys are
    // told apart by scan code instead. Modifiers use the generic virtual key here; SidedKey finds
    // the side again from lParam.
    static const Entry TABLE[] = {
        {SDL_SCANCODE_0, '0', 0x0B, false},
        {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
        {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
        {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
        {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
        {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
        {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
        {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
        {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
        {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
        {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
        {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false},
        {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
        {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
        {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
        {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
        {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
        {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
        {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
        {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
        {SDL_SCANCODE_F11, VK_F11, 0x57, false},
        {SDL_SCANCODE_F12, VK_F12, 0x58, false},
        {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
        {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
        {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
        {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
        {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
        {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
        {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
        {SDL_SCANCODE_END, VK_END, 0x4F, true},
        {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
        {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
        {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
        {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
        {SDL_SCANCODE_UP, VK_UP, 0x48, true},
        {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
        {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
        {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
        {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
        {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
        {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
        {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
        {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
        {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
        {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
        {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
        {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
        {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
        {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
        {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    };
    for (const Entry& e : TABLE) {
        if (e.sc == sc) {
            *out = KeyInfo{e.vk, e.scan, e.ext};
            return true;
        }
    }
    // The keypad's digits turn into cursor keys while Num Lock is off.
    struct Pad {
        int sc;
        UINT on;
        UINT off;
        UINT scan;
    };
    // These rows stay non-extended in both Num Lock states. Keypad 7 with Num Lock off is
    // therefore VK_HOME, scan 0x47, without the flag, while the separate Home key has the same vk
    // and scan with it.
    static const Pad PAD[] = {
        {SDL_SCANCODE_KP_1, VK_NUMPAD1, VK_END, 0x4F},    {SDL_SCANCODE_KP_2, VK_NUMPAD2, VK_DOWN, 0x50},
        {SDL_SCANCODE_KP_3, VK_NUMPAD3, VK_NEXT, 0x51},   {SDL_SCANCODE_KP_4, VK_NUMPAD4, VK_LEFT, 0x4B},
        {SDL_SCANCODE_KP_5, VK_NUMPAD5, VK_CLEAR, 0x4C},  {SDL_SCANCODE_KP_6, VK_NUMPAD6, VK_RIGHT, 0x4D},
        {SDL_SCANCODE_KP_7, VK_NUMPAD7, VK_HOME, 0x47},   {SDL_SCANCODE_KP_8, VK_NUMPAD8, VK_UP, 0x48},
        {SDL_SCANCODE_KP_9, VK_NUMPAD9, VK_PRIOR, 0x49},  {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT, 0x52},
        {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE, 0x53},
    };
    for (const Pad& p : PAD) {
        if (p.sc == sc) {
            *out = KeyInfo{numLock ? p.on : p.off, p.scan, false};
            return true;
        }
    }
    // HandleKeyEvent ignores a key that has no mapping: no message is posted and no key state
    // changes.
    return false;
}

// The sided key behind a generic modifier message.
UINT SidedKey(UINT vk, LPARAM lParam)
{
    // Reads back the fields HandleKeyEvent packed: scan code in bits 16 to 23, extended flag in
    // bit 24. Both Shift keys are non-extended, so their side must come from the scan code; Ctrl
    // and Alt share a scan code, so theirs comes from the flag.
    const UINT scan = static_cast<UINT>((lParam >> 16) & 0xFF);
    const bool ext = (lParam & (1 << 24)) != 0;
    switch (vk) {
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return ext ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return ext ? VK_RMENU : VK_LMENU;
    // Zero means the key has no left and right forms, and SetKey then touches the one entry.
    default: return 0;
    }
}

// Updates one 256-entry key array, either asyncKeys or syncKeys. In each byte bit 7 means held and
// bit 0 is the toggle.
void SetKey(BYTE* keys, UINT vk, LPARAM lParam, bool down)
{
    // The vk may come from the wParam of a message a game posted itself, so it is checked before
    // it is used as an index.
    if (vk > 255) return;
    // Must run before bit 7 is set below, since the old bit tells a fresh press from an
    // auto-repeat. Holding Caps Lock thus flips its toggle once: 0x00 becomes 0x81, repeats leave
    // 0x81, and release gives 0x01.
    if (down && !(keys[vk] & 0x80)) keys[vk] ^= 1;  // toggle on each press, as Num Lock does
    keys[vk] = static_cast<BYTE>(down ? (keys[vk] | 0x80) : (keys[vk] & ~0x80));
    const UINT sided = SidedKey(vk, lParam);
    if (sided) {
        keys[sided] = static_cast<BYTE>(down ? (keys[sided] | 0x80) : (keys[sided] & ~0x80));
        // The generic key is down while either side is.
        const UINT other = sided ^ 1;
        // The left and right codes are neighbours that differ in bit 0 (VK_LSHIFT 0xA0, VK_RSHIFT
        // 0xA1), hence the XOR above. With both Shifts held, releasing the left clears VK_SHIFT a
        // few lines up and this sets it again because 0xA1 is still down.
        if (!down && (keys[other] & 0x80)) keys[vk] |= 0x80;
    }
}

// Builds the MK_ flags from the async state, so they describe the moment the event arrived.
// HandleMouseButton has to record its button first, or a press would lack its own flag and a
// release would still carry it.
WPARAM MouseKeyFlags()
{
    const BYTE* k = GetState().asyncKeys;
    WPARAM f = 0;
    if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

// Mouse events go to the capturing window as long as it still has a record. A capture handle whose
// window is gone falls back to the window SDL named.
HWND MouseTarget(HWND hwnd)
{
    State& s = GetState();
    return s.capture && FindWindowRecord(s.capture) ? s.capture : hwnd;
}

// Characters of a key are posted by TranslateMessage; text that came
// without a key (an input method) is input, in its place among the keys.
void PostChars(HWND hwnd, const std::string& bytes, bool sys, bool input)
{
    // One message per code page byte. The unsigned type matters: é is 0xE9 in code page 1252 and
    // must arrive as 233, not as a negative value widened into wParam.
    for (unsigned char c : bytes) {
        if (input)
            PostInput(hwnd, sys ? WM_SYSCHAR : WM_CHAR, c, 1);
        else
            PostRaw(hwnd, sys ? WM_SYSCHAR : WM_CHAR, c, 1);
    }
}

// Keeps the shared cursor in screen coordinates. If the conversion fails, the last known position
// stays.
void UpdateCursor(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    if (ClientToScreen(hwnd, &p)) GetState().cursor = p;
}

void LeaveIfTracked(HWND hwnd, Window* w)
{
    // The request is good for one notification: it is cleared before the message is posted, and a
    // game must call TrackMouseEvent again to get another.
    w->mouseInside = false;
    if (w->trackLeave) {
        w->trackLeave = false;
        PostInput(hwnd, WM_MOUSELEAVE, 0, 0);
    }
}

}  // namespace

void HandleKeyEvent(HWND hwnd, const SDL_KeyboardEvent& e)
{
    State& s = GetState();
    KeyInfo k;
    if (!LookupKey(e.keysym.scancode, e.keysym.sym, &k)) return;
    const bool down = e.type == SDL_KEYDOWN;
    // Has to be read before SetKey below changes the array, or every press would look like a
    // repeat.
    const bool wasDown = (s.asyncKeys[k.vk] & 0x80) != 0;
    const bool repeat = down && (e.repeat || wasDown);

    // Tracks whether Alt was pressed and released by itself. The first Alt press sets the flag, a
    // press of a different key clears it, and Alt's own auto-repeat leaves it alone.
    if (down && k.vk == VK_MENU && !wasDown) s.altAlone = true;
    else if (down && k.vk != VK_MENU) s.altAlone = false;

    // SetKey has not run yet, so Alt's own first press must be added by hand for it to count as a
    // system key.
    const bool altDown = (s.asyncKeys[VK_MENU] & 0x80) != 0 || (down && k.vk == VK_MENU);
    const bool ctrlDown = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
    bool sys;
    if (k.vk == VK_F10) {
        sys = true;
    } else if (k.vk == VK_MENU && !down) {
        sys = s.altAlone;  // Alt released with no key in between
    } else {
        sys = altDown && !ctrlDown;  // Ctrl+Alt is AltGr: plain keys
    }
    // Packs lParam the Win32 way: repeat count 1 in the low word, then scan code, extended flag,
    // Alt context (bit 29), previous state (bit 30) and release (bit 31). Pressing A gives
    // 0x001E0001, holding it 0x401E0001, releasing it 0xC01E0001, and pressing it with Alt held
    // 0x201E0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(k.scan & 0xFF) << 16);
    if (k.extended) lp |= 1 << 24;
    if (sys && altDown && !(k.vk == VK_MENU && !down)) lp |= 1 << 29;
    if (down) {
        if (repeat) lp |= 1 << 30;
    } else {
        lp |= (1 << 30) | (static_cast<LPARAM>(1) << 31);
    }
    // Where LPARAM is 64 bits wide, this keeps the upper half zero.
    lp &= 0xFFFFFFFF;

    SetKey(s.asyncKeys, k.vk, lp, down);
    if (down) {
        // Text belongs to the newest press. Closing the older entries keeps a late text event from
        // being attached to a key that produced none, such as an arrow key.
        for (PendingKey& p : s.pendingKeys) p.open = false;
        // A key dropped at the queue's bound never reaches TranslateMessage;
        // a text kept for it would be handed to the next press of that key
        // in place of its own. Its text, SDL's next event, finds no open key
        // and meets the same full queue: nothing is taken off the queue
        // while PumpEvents hands the two over.
        if (!PostInput(hwnd, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, k.vk, lp)) return;
        PendingKey p;
        p.vk = k.vk;
        p.scan = k.scan;
        s.pendingKeys.push_back(p);
        // The text waits as long as its key can wait in the queue: a burst
        // of keys in one busy frame keeps every key's character. Keys whose
        // messages were never translated go at the next translation, and
        // the bound holds those of a window that translates none.
        while (s.pendingKeys.size() > MAX_QUEUE) s.pendingKeys.pop_front();
    } else {
        PostInput(hwnd, sys ? WM_SYSKEYUP : WM_KEYUP, k.vk, lp);
    }
}

void HandleTextEvent(HWND hwnd, const char* utf8)
{
    State& s = GetState();
    // A null pointer counts as empty text. Characters are converted to code page 1252 because they
    // are delivered as single bytes.
    const std::string bytes = Utf8ToCodePage(utf8 ? utf8 : "", 1252);
    // Closing the entry after one text event means that a second one without a new key press goes
    // down the other path, as input of its own.
    if (!s.pendingKeys.empty() && s.pendingKeys.back().open) {
        s.pendingKeys.back().text += bytes;
        s.pendingKeys.back().open = false;
        return;
    }
    PostChars(hwnd, bytes, false, true);  // text with no key (an input method)
}

// Advances the state behind GetKeyState and GetKeyboardState to match a message. Kept apart from
// the async state so that a game working through a backlog sees the modifiers as they were for
// that message: for a queued Shift+A, Shift still reads as down even if it has since been
// released.
void ApplyKeyMessage(const MSG& m)
{
    State& s = GetState();
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: SetKey(s.syncKeys, static_cast<UINT>(m.wParam), m.lParam, true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: SetKey(s.syncKeys, static_cast<UINT>(m.wParam), m.lParam, false); break;
    case WM_LBUTTONDOWN: s.syncKeys[VK_LBUTTON] |= 0x80; break;
    case WM_LBUTTONUP: s.syncKeys[VK_LBUTTON] &= 0x7F; break;
    case WM_RBUTTONDOWN: s.syncKeys[VK_RBUTTON] |= 0x80; break;
    case WM_RBUTTONUP: s.syncKeys[VK_RBUTTON] &= 0x7F; break;
    case WM_MBUTTONDOWN: s.syncKeys[VK_MBUTTON] |= 0x80; break;
    case WM_MBUTTONUP: s.syncKeys[VK_MBUTTON] &= 0x7F; break;
    default: break;
    }
}

void HandleMouseMotion(HWND hwnd, int x, int y)
{
    HWND target = MouseTarget(hwnd);
    Window* w = FindWindowRecord(target);
    if (!w) return;
    // Done before posting, so the stored position is already current when the message is handled.
    UpdateCursor(target, x, y);
    RECT c;
    GetClientRect(target, &c);
    // The right and bottom edges are exclusive: in a client area 640 wide, x = 639 is inside and x
    // = 640 is not.
    const bool inside = x >= 0 && y >= 0 && x < c.right && y < c.bottom;
    // Moves outside the client area only come while the mouse is captured;
    // the leave notification waits for the cursor to really leave.
    w->mouseInside = inside;
    PostInput(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(x, y));
}

void HandleMouseButton(HWND hwnd, int button, bool down, int x, int y, int clicks)
{
    State& s = GetState();
    HWND target = MouseTarget(hwnd);
    Window* w = FindWindowRecord(target);
    if (!w) return;
    UpdateCursor(target, x, y);
    UINT msg = 0;
    WPARAM extra = 0;
    UINT vk = 0;
    // SDL numbers the buttons left, middle, right, so 2 is the middle one. The two extra buttons
    // share one message and are told apart by the high word of wParam.
    switch (button) {
    case 1: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; vk = VK_LBUTTON; break;
    case 2: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; vk = VK_MBUTTON; break;
    case 3: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; vk = VK_RBUTTON; break;
    case 4:
    case 5:
        msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        extra = static_cast<WPARAM>(button == 4 ? XBUTTON1 : XBUTTON2) << 16;
        vk = button == 4 ? 0x05 : 0x06;
        break;
    default: return;
    }
    if (down)
        s.asyncKeys[vk] |= 0x80;
    else
        s.asyncKeys[vk] &= 0x7F;
    // A second click turns into the double-click message only for classes
    // that ask for it.
    if (down && clicks >= 2 && (w->classStyle & CS_DBLCLKS) && button <= 3) msg += 2;
    PostInput(target, msg, MouseKeyFlags() | extra, MAKELPARAM(x, y));
}

void HandleMouseWheel(HWND hwnd, int steps)
{
    State& s = GetState();
    // The wheel goes to the window with the focus, not the one under the cursor; the event's own
    // window is the fallback.
    HWND target = s.focus && FindWindowRecord(s.focus) ? s.focus : hwnd;
    // The delta travels in the signed high word of wParam. Two steps give 240; 274 steps would
    // give 32880, which would wrap to a negative value, so it is held at 32767.
    const int delta = std::max(-32768, std::min(32767, steps * WHEEL_DELTA));
    // Unlike the other mouse messages here, this one carries screen coordinates.
    PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), delta), MAKELPARAM(s.cursor.x, s.cursor.y));
}

void HandleMouseEnter(HWND hwnd)
{
    if (Window* w = FindWindowRecord(hwnd)) w->mouseInside = true;
}

void HandleMouseLeave(HWND hwnd)
{
    Window* w = FindWindowRecord(hwnd);
    // A window holding the capture still receives mouse messages from outside its area, so it is
    // not told that the mouse left.
    if (w && GetState().capture != hwnd) LeaveIfTracked(hwnd, w);
}

void HandleDropFile(HWND hwnd, const char* path)
{
    State& s = GetState();
    // Paths gathered for another window whose drop never completed are discarded rather than mixed
    // in. The path must not be null, since it is made into a string.
    if (s.dropWindow != hwnd) s.dropBuffer.clear();
    s.dropWindow = hwnd;
    s.dropBuffer.push_back(path);
}

void HandleDropComplete(HWND hwnd)
{
    State& s = GetState();
    Window* w = FindWindowRecord(hwnd);
    std::vector<std::string> paths;
    // Emptied before the checks below, so a drop that is refused leaves nothing behind for the
    // next one.
    paths.swap(s.dropBuffer);
    s.dropWindow = nullptr;
    if (!w || paths.empty() || !(w->exStyle & WS_EX_ACCEPTFILES)) return;
    std::unique_ptr<DropData> d(new DropData());
    d->paths = paths;
    POINT p = s.cursor;
    ScreenToClient(hwnd, &p);
    // The point is stored in client coordinates now, as DragQueryPoint may be called after the
    // cursor has moved on.
    d->point = p;
    // Drops are released by DragFinish; the oldest ones go when a game never
    // calls it, so forgotten handles cannot pile up.
    while (s.drops.size() >= 16) s.drops.erase(s.drops.begin());
    // The id is posted as wParam, and the game passes it back as the HDROP. Ids count upward and
    // are not reused after DragFinish, so a finished handle does not turn up a newer drop.
    const uintptr_t id = s.nextDrop;
    s.nextDrop += 4;
    s.drops[id] = std::move(d);
    PostInput(hwnd, WM_DROPFILES, id, 0);
}

// Forgets held keys, toggles, unfinished text, drops and capture. The drop counter is left
// running, so a handle kept from before the reset does not match a later drop.
void ResetInput()
{
    State& s = GetState();
    std::memset(s.syncKeys, 0, sizeof(s.syncKeys));
    std::memset(s.asyncKeys, 0, sizeof(s.asyncKeys));
    s.altAlone = false;
    s.pendingKeys.clear();
    s.drops.clear();
    s.dropBuffer.clear();
    s.dropWindow = nullptr;
    s.cursor = POINT{0, 0};
    s.capture = nullptr;
}

}  // namespace detail
}  // namespace win32

using win32::detail::FindWindowRecord;
using win32::detail::GetState;
using win32::detail::State;
using win32::detail::Window;

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        // Releases count as translated but produce no character.
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    }
    State& s = GetState();
    const UINT vk = static_cast<UINT>(msg->wParam);
    const UINT scan = static_cast<UINT>((msg->lParam >> 16) & 0xFF);
    const bool sys = msg->message == WM_SYSKEYDOWN;
    // The key's own text event, when SDL reported one.
    for (auto it = s.pendingKeys.begin(); it != s.pendingKeys.end(); ++it) {
        // Matching the scan code as well as the virtual key ties the message to the key that was
        // pressed, since two keys can share a vk.
        if (it->vk != vk || it->scan != scan) continue;
        // Copied because the erase below destroys the entry. The erase also takes every older
        // entry: with A, B and C pending, translating B removes A and B and leaves C for its own
        // message.
        const std::string text = it->text;
        s.pendingKeys.erase(s.pendingKeys.begin(), it + 1);
        if (!text.empty()) {
            win32::detail::PostChars(msg->hwnd, text, sys, false);
            return TRUE;
        }
        // The key was found but has no text, as with most Ctrl combinations, so the character is
        // worked out below.
        break;
    }
    // Keys SDL gives no text for, and messages posted by hand.
    const bool shift = (s.syncKeys[VK_SHIFT] & 0x80) != 0;
    const bool caps = (s.syncKeys[VK_CAPITAL] & 1) != 0;
    const bool ctrl = (s.syncKeys[VK_CONTROL] & 0x80) != 0;
    // Stays at -1 for keys that make no character, such as arrows and function keys, and then
    // nothing is posted.
    int c = -1;
    switch (vk) {
    case VK_BACK: c = 8; break;
    case VK_TAB: c = 9; break;
    case VK_RETURN: c = 13; break;
    case VK_ESCAPE: c = 27; break;
    case VK_SPACE: c = ' '; break;
    default:
        if (vk >= 'A' && vk <= 'Z') {
            // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
            if (ctrl)
                c = static_cast<int>(vk - 'A' + 1);
            else
                c = (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
        } else if (vk >= '0' && vk <= '9' && !shift) {
            c = static_cast<int>(vk);
        } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
            c = static_cast<int>('0' + vk - VK_NUMPAD0);
        }
        break;
    }
    if (c >= 0) win32::detail::PostRaw(msg->hwnd, sys ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), msg->lParam & 0xFFFFFFFF);
    return TRUE;
}

// Reports the state as of the messages applied so far. A held key returns 0xFF80, which is
// negative as a SHORT, and bit 0 adds the toggle: Caps Lock switched on but not held returns 1.
// Codes outside 0 to 255 return 0.
SHORT GetKeyState(int vk)
{
    if (vk < 0 || vk > 255) return 0;
    const BYTE b = GetState().syncKeys[vk];
    return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 1));
}

// Reports the state as of the latest event, even if its message is still queued. Just the held bit
// is given; the toggle is not.
SHORT GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 255) return 0;
    return (GetState().asyncKeys[vk] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(BYTE* state)
{
    if (!state) return FALSE;
    // The caller's buffer must hold 256 bytes.
    std::memcpy(state, GetState().syncKeys, 256);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point) return FALSE;
    *point = GetState().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    State& s = GetState();
    // Stored even when no window contains the point, so GetCursorPos returns what was set.
    s.cursor = POINT{x, y};
    for (auto& entry : s.windows) {
        Window& w = *entry.second;
        if (!w.sdl || !w.visible) continue;
        const RECT c = win32::detail::ClientRectScreen(w);
        // Passing this test also proves the client area is at least one pixel wide and high, so
        // the divisions below cannot be by zero.
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            int px = x - c.left, py = y - c.top;
            if (w.fillsScreen) {
                // A window filling the display shows its client area scaled.
                int width = 0, height = 0;
                win32::sdl::GetWindowSize(w.sdl, &width, &height);
                const SDL_Rect area = win32::detail::ClientArea(w, width, height);
                // Maps a client position to the scaled picture: with a 640-wide client shown 1920
                // wide from area.x = 0, px 320 becomes 320 * 1920 / 640 = 960. The 64-bit product
                // avoids overflow before the division.
                px = area.x + static_cast<int>(static_cast<int64_t>(px) * area.w / (c.right - c.left));
                py = area.y + static_cast<int>(static_cast<int64_t>(py) * area.h / (c.bottom - c.top));
            }
            win32::sdl::WarpMouseInWindow(w.sdl, px, py);
            break;
        }
    }
    return TRUE;
}

// Returns the previous holder. A handle without a window record ends the capture, which is how
// ReleaseCapture works. SDL is told just when videoOk is set.
HWND SetCapture(HWND hwnd)
{
    State& s = GetState();
    HWND old = s.capture;
    s.capture = FindWindowRecord(hwnd) ? hwnd : nullptr;
    if (s.videoOk) win32::sdl::CaptureMouse(s.capture != nullptr);
    return old;
}

BOOL ReleaseCapture()
{
    SetCapture(nullptr);
    return TRUE;
}

HWND GetCapture() { return GetState().capture; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
    Window* w = FindWindowRecord(track->hwndTrack);
    if (!w) return FALSE;
    // A query overwrites the caller's dwFlags with the current request and changes nothing else,
    // so it is handled before the other flags.
    if (track->dwFlags & TME_QUERY) {
        track->dwFlags = w->trackLeave ? TME_LEAVE : 0;
        return TRUE;
    }
    if (!(track->dwFlags & TME_LEAVE)) return TRUE;
    if (track->dwFlags & TME_CANCEL) {
        w->trackLeave = false;
        return TRUE;
    }
    // The mouse is already outside, so no later leave event would come; the message is posted at
    // once and no request stays open.
    if (!w->mouseInside) {
        win32::detail::PostRaw(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        w->trackLeave = false;
    } else {
        w->trackLeave = true;
    }
    return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) { return TrackMouseEvent(track); }

// Sets the style bit that HandleDropComplete tests, so it is the setting at the end of a drop that
// counts.
void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    Window* w = FindWindowRecord(hwnd);
    if (!w) return;
    if (accept)
        w->exStyle |= WS_EX_ACCEPTFILES;
    else
        w->exStyle &= ~WS_EX_ACCEPTFILES;
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size)
{
    State& s = GetState();
    auto it = s.drops.find(reinterpret_cast<uintptr_t>(drop));
    if (it == s.drops.end()) return 0;
    const std::vector<std::string>& paths = it->second->paths;
    // This index asks for the number of files rather than a name.
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
    if (index >= paths.size()) return 0;
    const std::string& p = paths[index];
    // The length leaves out the terminator, so a caller sizing a buffer must add one.
    if (!file) return static_cast<UINT>(p.size());
    if (size == 0) return 0;
    // Keeps room for the terminator and cuts a longer path: with size 5, an 8-byte path yields its
    // first 4 bytes plus the zero, and 4 is returned.
    const UINT n = std::min<UINT>(size - 1, static_cast<UINT>(p.size()));
    std::memcpy(file, p.data(), n);
    file[n] = 0;
    return n;
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point)
{
    State& s = GetState();
    auto it = s.drops.find(reinterpret_cast<uintptr_t>(drop));
    if (it == s.drops.end() || !point) return FALSE;
    *point = it->second->point;
    return TRUE;
}

// Frees the paths; queries with this handle afterwards find nothing and return 0 or FALSE.
void DragFinish(HDROP drop) { GetState().drops.erase(reinterpret_cast<uintptr_t>(drop)); }
