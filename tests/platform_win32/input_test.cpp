/*
 * Feeds key, text, mouse and file-drop input to a window and checks the messages that its queue
 * then gives out. A test calls Create(), then the Feed functions, and takes the messages either
 * with Drain(), which leaves them untranslated, or in its own PeekMessageA loop, where
 * TranslateMessage adds WM_CHAR. Taking messages matters as much as feeding them: GetKeyState
 * changes when a key's message leaves the queue, so the order of feed, drain and check is part of
 * what is tested.
 */
#include <SDL_scancode.h>

#include <cstring>
#include <functional>
#include <string>

#include "recorder.h"

namespace {

using win32::testing::FeedKeyDown;
using win32::testing::FeedKeyUp;

struct KeyMsg {
    UINT message;
    WPARAM vk;
    UINT scan;
    bool extended;
    bool context;   // bit 29
    bool previous;  // bit 30
    bool up;        // bit 31
};

// EXPECT_EQ on vectors of KeyMsg goes through this, so a new field must be added here or
// differences in it go unnoticed.
bool operator==(const KeyMsg& a, const KeyMsg& b)
{
    return a.message == b.message && a.vk == b.vk && a.scan == b.scan && a.extended == b.extended &&
           a.context == b.context && a.previous == b.previous && a.up == b.up;
}

std::ostream& operator<<(std::ostream& os, const KeyMsg& k)
{
    return os << "{msg 0x" << std::hex << k.message << " vk 0x" << k.vk << " scan 0x" << k.scan << std::dec
              << " ext " << k.extended << " ctx " << k.context << " prev " << k.previous << " up " << k.up << "}";
}

// Unpacks the key data of lParam: 0xC01E0001, for example, gives scan 0x1E from bits 16 to 23,
// with previous and up set by the two top bits. lParam is cut to 32 unsigned bits first, so that
// shifting bit 31 down brings in no sign bits.
KeyMsg Decode(const MSG& m)
{
    const DWORD lp = static_cast<DWORD>(m.lParam);
    return KeyMsg{m.message, m.wParam, (lp >> 16) & 0xFF, ((lp >> 24) & 1) != 0, ((lp >> 29) & 1) != 0,
                  ((lp >> 30) & 1) != 0, ((lp >> 31) & 1) != 0};
}

struct KeyCase {
    const char* name;
    std::vector<std::pair<int, bool>> events;  // scancode, down (a second down is a repeat)
    std::vector<KeyMsg> expected;
};

class KeyMessages : public Win32Test, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyMessages, CarryWindowsKeyData)
{
    HWND hwnd = Create();
    for (const auto& e : GetParam().events) {
        if (e.second)
            FeedKeyDown(hwnd, e.first);
        else
            FeedKeyUp(hwnd, e.first);
    }
    std::vector<KeyMsg> got;
    for (const MSG& m : Drain()) {
        EXPECT_EQ(hwnd, m.hwnd);
        // A held key arrives as separate messages that count 1 each, not as one message with a
        // higher count.
        EXPECT_EQ(1, m.lParam & 0xFFFF);  // repeat count
        got.push_back(Decode(m));
    }
    EXPECT_EQ(GetParam().expected, got);
}

const UINT KD = WM_KEYDOWN, KU = WM_KEYUP, SD = WM_SYSKEYDOWN, SU = WM_SYSKEYUP;

// The flags after the scan code are extended, context, previous and up. Alt pressed and released
// alone ends in WM_SYSKEYUP, but after Alt+X its release is a plain WM_KEYUP. The context bit is
// set on X while Alt is held and clear on Alt's own release. F10 is a system key with that bit
// clear, so the message type does not follow from the bit alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMessages,
    ::testing::Values(
        KeyCase{"LetterWithRepeats",
                {{SDL_SCANCODE_A, true}, {SDL_SCANCODE_A, true}, {SDL_SCANCODE_A, true}, {SDL_SCANCODE_A, false}},
                {{KD, 'A', 0x1E, false, false, false, false},
                 {KD, 'A', 0x1E, false, false, true, false},
                 {KD, 'A', 0x1E, false, false, true, false},
                 {KU, 'A', 0x1E, false, false, true, true}}},
        KeyCase{"AltAloneIsASystemKey",
                {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_LALT, false}},
                {{SD, VK_MENU, 0x38, false, true, false, false}, {SU, VK_MENU, 0x38, false, false, true, true}}},
        KeyCase{"AltWithALetter",
                {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_X, true}, {SDL_SCANCODE_X, false}, {SDL_SCANCODE_LALT, false}},
                {{SD, VK_MENU, 0x38, false, true, false, false},
                 {SD, 'X', 0x2D, false, true, false, false},
                 {SU, 'X', 0x2D, false, true, true, true},
                 {KU, VK_MENU, 0x38, false, false, true, true}}},
        KeyCase{"F10IsASystemKeyWithoutAlt",
                {{SDL_SCANCODE_F10, true}, {SDL_SCANCODE_F10, false}},
                {{SD, VK_F10, 0x44, false, false, false, false}, {SU, VK_F10, 0x44, false, false, true, true}}},
        KeyCase{"RightControlIsExtended",
                {{SDL_SCANCODE_RCTRL, true}, {SDL_SCANCODE_RCTRL, false}},
                {{KD, VK_CONTROL, 0x1D, true, false, false, false}, {KU, VK_CONTROL, 0x1D, true, false, true, true}}},
        // Ctrl+Alt is AltGr on many layouts: its keys are plain keys.
        KeyCase{"ControlAltGivesPlainKeys",
                {{SDL_SCANCODE_LCTRL, true}, {SDL_SCANCODE_RALT, true}, {SDL_SCANCODE_E, true}},
                {{KD, VK_CONTROL, 0x1D, false, false, false, false},
                 {KD, VK_MENU, 0x38, true, false, false, false},
                 {KD, 'E', 0x12, false, false, false, false}}},
        KeyCase{"ArrowsAndF11",
                {{SDL_SCANCODE_UP, true}, {SDL_SCANCODE_F11, true}},
                {{KD, VK_UP, 0x48, true, false, false, false}, {KD, VK_F11, 0x57, false, false, false, false}}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// GetAsyncKeyState sees a key as soon as it is fed, GetKeyState when its message is taken from the
// queue. A Drain() therefore stands between each later feed and its checks.
TEST_F(Win32Test, KeyStateFollowsTheMessagesTakenAndTellsSidesApart)
{
    HWND hwnd = Create();
    FeedKeyDown(hwnd, SDL_SCANCODE_RSHIFT);
    // Not yet taken from the queue.
    EXPECT_EQ(0, GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_NE(0, GetAsyncKeyState(VK_SHIFT) & 0x8000);
    Drain();
    EXPECT_NE(0, GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_NE(0, GetKeyState(VK_RSHIFT) & 0x8000);
    EXPECT_EQ(0, GetKeyState(VK_LSHIFT) & 0x8000);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);  // the high bit makes it negative

    // Left goes down before right goes up, so VK_SHIFT has to follow either side and not just the
    // last event.
    FeedKeyDown(hwnd, SDL_SCANCODE_LSHIFT);
    FeedKeyUp(hwnd, SDL_SCANCODE_RSHIFT);
    Drain();
    EXPECT_NE(0, GetKeyState(VK_SHIFT) & 0x8000);  // the left one is still down
    EXPECT_NE(0, GetKeyState(VK_LSHIFT) & 0x8000);
    EXPECT_EQ(0, GetKeyState(VK_RSHIFT) & 0x8000);
    FeedKeyUp(hwnd, SDL_SCANCODE_LSHIFT);
    Drain();
    EXPECT_EQ(0, GetKeyState(VK_SHIFT) & 0x8000);

    FeedKeyDown(hwnd, SDL_SCANCODE_RALT);
    Drain();
    EXPECT_NE(0, GetKeyState(VK_RMENU) & 0x8000);
    EXPECT_EQ(0, GetKeyState(VK_LMENU) & 0x8000);
}

// Bit 0 of GetKeyState is the toggle, separate from the high bit that says the key is down. With
// Num Lock off, keypad 7 means VK_HOME; with it on, VK_NUMPAD7.
TEST_F(Win32Test, NumLockTogglesAndChangesTheKeypad)
{
    HWND hwnd = Create();
    EXPECT_EQ(0, GetKeyState(VK_NUMLOCK) & 1);
    FeedKeyDown(hwnd, SDL_SCANCODE_KP_7);
    FeedKeyUp(hwnd, SDL_SCANCODE_KP_7);
    for (int i = 0; i < 3; ++i) FeedKeyDown(hwnd, SDL_SCANCODE_NUMLOCKCLEAR);  // repeats do not toggle
    FeedKeyUp(hwnd, SDL_SCANCODE_NUMLOCKCLEAR);
    FeedKeyDown(hwnd, SDL_SCANCODE_KP_7);
    std::vector<MSG> msgs = Drain();
    // Two keypad messages, three Num Lock downs, its release and the last keypad down make 7.
    ASSERT_EQ(7u, msgs.size());
    EXPECT_EQ(static_cast<WPARAM>(VK_HOME), msgs[0].wParam);
    EXPECT_EQ(static_cast<WPARAM>(VK_NUMPAD7), msgs[6].wParam);
    EXPECT_EQ(1, GetKeyState(VK_NUMLOCK) & 1);
    // Num Lock was released above, so this is a new press and toggles back to off.
    FeedKeyDown(hwnd, SDL_SCANCODE_NUMLOCKCLEAR);
    Drain();
    EXPECT_EQ(0, GetKeyState(VK_NUMLOCK) & 1);
}

struct TextCase {
    const char* name;
    std::function<void(HWND)> feed;
    std::vector<WPARAM> chars;
};

class Translate : public Win32Test, public ::testing::WithParamInterface<TextCase> {};

// WM_CHAR comes from TranslateMessage, in code page 1252, right after the
// key that produced it.
TEST_P(Translate, ProducesCharactersInCodePage1252)
{
    HWND hwnd = Create();
    GetParam().feed(hwnd);
    std::vector<WPARAM> chars;
    MSG m;
    // TranslateMessage posts WM_CHAR to this same queue, so the character turns up in a later turn
    // of the loop.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) TranslateMessage(&m);
        if (m.message == WM_CHAR) chars.push_back(m.wParam);
    }
    EXPECT_EQ(GetParam().chars, chars);
}

// The text passed to FeedKeyDown is UTF-8 and the expected values are code page 1252 bytes: C3 A9
// becomes 0xE9, the euro sign's three bytes become 0x80, and U+3042, which the page lacks, becomes
// '?'. The third argument marks a repeat.
INSTANTIATE_TEST_SUITE_P(
    Texts, Translate,
    ::testing::Values(
        TextCase{"Letter", [](HWND h) { FeedKeyDown(h, SDL_SCANCODE_A, false, "a"); }, {'a'}},
        TextCase{"Accented", [](HWND h) { FeedKeyDown(h, SDL_SCANCODE_E, false, "\xC3\xA9"); }, {0xE9}},
        TextCase{"Euro", [](HWND h) { FeedKeyDown(h, SDL_SCANCODE_E, false, "\xE2\x82\xAC"); }, {0x80}},
        TextCase{"OutsideTheCodePage", [](HWND h) { FeedKeyDown(h, SDL_SCANCODE_A, false, "\xE3\x81\x82"); }, {'?'}},
        TextCase{"EnterBackspaceEscape",
                 [](HWND h) {
                     // No text is given for these keys, so their control characters 13, 8 and 27
                     // come from the key itself.
                     FeedKeyDown(h, SDL_SCANCODE_RETURN);
                     FeedKeyDown(h, SDL_SCANCODE_BACKSPACE);
                     FeedKeyDown(h, SDL_SCANCODE_ESCAPE);
                 },
                 {13, 8, 27}},
        TextCase{"TwoKeysKeepTheirOwnText",
                 [](HWND h) {
                     // Both keys wait before either is translated, so text must be kept per key;
                     // one shared last text would give 'i' twice.
                     FeedKeyDown(h, SDL_SCANCODE_H, false, "h");
                     FeedKeyDown(h, SDL_SCANCODE_I, false, "i");
                 },
                 {'h', 'i'}},
        TextCase{"RepeatsGiveCharactersToo",
                 [](HWND h) {
                     FeedKeyDown(h, SDL_SCANCODE_X, false, "x");
                     FeedKeyDown(h, SDL_SCANCODE_X, true, "x");
                 },
                 {'x', 'x'}},
        TextCase{"TextWithoutAKey", [](HWND h) { win32::testing::FeedText(h, "\xC3\xBC"); }, {0xFC}},
        TextCase{"ShiftedLetterPostedByHand",
                 [](HWND h) {
                     // The hand-posted key carries no text, so its character has to come from the
                     // key code and the Shift state. Drain() takes the Shift message first, since
                     // the key state follows the messages taken.
                     FeedKeyDown(h, SDL_SCANCODE_LSHIFT);
                     Drain();
                     PostMessageA(h, WM_KEYDOWN, 'Q', 1);
                 },
                 {'Q'}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Keys that wait together, as in a busy frame: each key's character,
// posted while the key is handled, is read before the keys typed after it;
// the input keeps its own order, the mouse's included.
TEST_F(Win32Test, EachKeysCharacterComesBeforeTheInputTypedAfterIt)
{
    HWND hwnd = Create();
    FeedKeyDown(hwnd, SDL_SCANCODE_H, false, "h");
    FeedKeyUp(hwnd, SDL_SCANCODE_H);
    win32::testing::FeedMouseButton(hwnd, 1, true, 3, 4);
    FeedKeyDown(hwnd, SDL_SCANCODE_I, false, "i");
    FeedKeyDown(hwnd, SDL_SCANCODE_RETURN);
    FeedKeyUp(hwnd, SDL_SCANCODE_I);
    std::vector<std::pair<UINT, WPARAM>> got;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // When 'h' is posted, H's release, the mouse press and the later keys are already waiting,
        // yet it must come out before them.
        if (m.message == WM_KEYDOWN) TranslateMessage(&m);
        got.emplace_back(m.message, m.wParam);
    }
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, 'H'}, {WM_CHAR, 'h'}, {WM_KEYUP, 'H'},         {WM_LBUTTONDOWN, MK_LBUTTON},
        {WM_KEYDOWN, 'I'}, {WM_CHAR, 'i'}, {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13},
        {WM_KEYUP, 'I'}};
    EXPECT_EQ(expected, got);
}

// However many keys wait, each keeps the text SDL gave it, also the
// characters a key's code alone does not tell. Keys past the queue's bound
// are lost with their text: what is typed afterwards on the same key (a
// typing tool gives one spare key every character it lacks) arrives as typed.
struct BurstCase {
    const char* name;
    size_t presses;  // of one key, all waiting in one frame
    size_t kept;     // the presses whose key-down and key-up fit in the queue
};

class KeyBurst : public Win32Test, public ::testing::WithParamInterface<BurstCase> {};

// Translates key-downs and returns the WM_CHAR values as code page 1252 bytes. It also leaves the
// queue empty, which makes room for the keys fed next.
std::string TypedChars()
{
    std::string got;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_KEYDOWN) TranslateMessage(&m);
        if (m.message == WM_CHAR) got.push_back(static_cast<char>(m.wParam));
    }
    return got;
}

TEST_P(KeyBurst, KeepsEachKeysCharacterAndWhatIsTypedAfterIt)
{
    HWND hwnd = Create();
    // Nothing is taken from the queue in this loop, so 5,100 presses offer 10,200 messages to a
    // bound of 10,000 and the last 100 presses are lost.
    for (size_t i = 0; i < GetParam().presses; ++i) {
        FeedKeyDown(hwnd, SDL_SCANCODE_9, false, "(");
        FeedKeyUp(hwnd, SDL_SCANCODE_9);
    }
    EXPECT_EQ(std::string(GetParam().kept, '('), TypedChars());
    // A text left over from a lost press would show here as a '(' or shift the characters by one.
    // The doubled ']' checks that equal neighbours both arrive.
    const std::string later = "BCDEF]]";
    for (char c : later) {
        const char text[2] = {c, 0};
        FeedKeyDown(hwnd, SDL_SCANCODE_9, false, text);
        FeedKeyUp(hwnd, SDL_SCANCODE_9);
    }
    EXPECT_EQ(later, TypedChars());
}

// The input queue holds 10,000 messages: 5,000 presses with their releases.
INSTANTIATE_TEST_SUITE_P(Bursts, KeyBurst,
                         ::testing::Values(BurstCase{"Short", 200, 200}, BurstCase{"FillingTheQueue", 5000, 5000},
                                           BurstCase{"PastTheQueuesBound", 5100, 5000}),
                         [](const ::testing::TestParamInfo<BurstCase>& info) { return std::string(info.param.name); });

// Buttons are numbered as in SDL: 1 left, 2 middle, 3 right. The last argument, where given, is
// the click count; a count of 2 still yields WM_LBUTTONDOWN here, as this class lacks CS_DBLCLKS.
TEST_F(Win32Test, MouseMessagesCarryClientPixelsAndButtons)
{
    HWND hwnd = Create();
    win32::testing::FeedMouseMove(hwnd, 10, 20);
    win32::testing::FeedMouseButton(hwnd, 1, true, 10, 20);
    win32::testing::FeedMouseMove(hwnd, -5, 300);
    win32::testing::FeedMouseButton(hwnd, 1, false, -5, 300);
    win32::testing::FeedMouseButton(hwnd, 3, true, 1, 2);
    win32::testing::FeedMouseButton(hwnd, 3, false, 1, 2);
    win32::testing::FeedMouseButton(hwnd, 2, true, 1, 2);
    win32::testing::FeedMouseButton(hwnd, 2, false, 1, 2);
    win32::testing::FeedMouseButton(hwnd, 1, true, 1, 2, 2);  // no double clicks for this class
    std::vector<MSG> msgs = Drain();
    const std::vector<UINT> expected = {WM_MOUSEMOVE,  WM_LBUTTONDOWN, WM_MOUSEMOVE,  WM_LBUTTONUP,  WM_RBUTTONDOWN,
                                        WM_RBUTTONUP,  WM_MBUTTONDOWN, WM_MBUTTONUP,  WM_LBUTTONDOWN};
    std::vector<UINT> got;
    for (const MSG& m : msgs) got.push_back(m.message);
    ASSERT_EQ(expected, got);
    EXPECT_EQ(10, GET_X_LPARAM(msgs[0].lParam));
    EXPECT_EQ(20, GET_Y_LPARAM(msgs[0].lParam));
    EXPECT_EQ(static_cast<WPARAM>(MK_LBUTTON), msgs[2].wParam);
    // x and y share lParam as two 16-bit halves: -5 and 300 are stored as 0x012CFFFB, and LOWORD
    // would read 65531.
    EXPECT_EQ(-5, GET_X_LPARAM(msgs[2].lParam));  // sign-extended from 16 bits
    EXPECT_EQ(300, GET_Y_LPARAM(msgs[2].lParam));
    // The cursor position is in screen coordinates. Mapping client point (0, 0) to the screen
    // gives the offset to add to the last fed position, (1, 2).
    POINT p;
    GetCursorPos(&p);
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x + 1, p.x);
    EXPECT_EQ(origin.y + 2, p.y);
}

// With CS_DBLCLKS the press with a click count of 2 becomes WM_LBUTTONDBLCLK in place of a second
// WM_LBUTTONDOWN, not in addition to it.
TEST_F(Win32Test, DoubleClicksOnlyForClassesThatAskForThem)
{
    HWND hwnd = Create(WS_POPUP, 0, "DoubleClickClass");
    win32::testing::FeedMouseButton(hwnd, 1, true, 1, 1, 1);
    win32::testing::FeedMouseButton(hwnd, 1, false, 1, 1, 1);
    win32::testing::FeedMouseButton(hwnd, 1, true, 1, 1, 2);
    std::vector<MSG> msgs = Drain();
    ASSERT_EQ(3u, msgs.size());
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDBLCLK), msgs[2].message);
}

// Several steps fed at once stay one message: -2 gives a single delta of -240, the signed high
// word of wParam.
TEST_F(Win32Test, WheelStepsAre120WithTheirSign)
{
    HWND hwnd = Create();
    ShowWindow(hwnd, SW_SHOW);
    win32::testing::FeedMouseWheel(hwnd, 1);
    win32::testing::FeedMouseWheel(hwnd, -2);
    std::vector<MSG> msgs = Drain();
    ASSERT_EQ(2u, msgs.size());
    EXPECT_EQ(static_cast<UINT>(WM_MOUSEWHEEL), msgs[0].message);
    EXPECT_EQ(120, GET_WHEEL_DELTA_WPARAM(msgs[0].wParam));
    EXPECT_EQ(-240, GET_WHEEL_DELTA_WPARAM(msgs[1].wParam));
}

// A request made with _TrackMouseEvent serves for one WM_MOUSELEAVE and is then used up, so a
// second leave posts nothing until the window asks again.
TEST_F(Win32Test, MouseLeaveIsPostedOnceForATrackingRequest)
{
    HWND hwnd = Create();
    TRACKMOUSEEVENT t = {sizeof(t), TME_LEAVE, hwnd, HOVER_DEFAULT};
    // Asked while the cursor is outside: the notification comes at once.
    EXPECT_EQ(1, _TrackMouseEvent(&t));
    std::vector<MSG> msgs = Drain();
    ASSERT_EQ(1u, msgs.size());
    EXPECT_EQ(static_cast<UINT>(WM_MOUSELEAVE), msgs[0].message);

    win32::testing::FeedMouseMove(hwnd, 5, 5);
    EXPECT_EQ(1, _TrackMouseEvent(&t));
    win32::testing::FeedMouseLeave(hwnd);
    win32::testing::FeedMouseLeave(hwnd);
    std::vector<UINT> got;
    for (const MSG& m : Drain()) got.push_back(m.message);
    EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSELEAVE}), got);

    // Without a request nothing is posted.
    win32::testing::FeedMouseMove(hwnd, 5, 5);
    win32::testing::FeedMouseLeave(hwnd);
    got.clear();
    for (const MSG& m : Drain()) got.push_back(m.message);
    EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE}), got);

    t.cbSize = 3;
    EXPECT_FALSE(_TrackMouseEvent(&t));
}

TEST_F(Win32Test, DroppedFilesReachOnlyWindowsThatAcceptThem)
{
    HWND hwnd = Create();
    win32::testing::FeedDropFiles(hwnd, {"/tmp/a.lua"});
    EXPECT_TRUE(Drain().empty());

    DragAcceptFiles(hwnd, TRUE);
    EXPECT_NE(0, GetWindowLongA(hwnd, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_ACCEPTFILES));
    win32::testing::FeedDropFiles(hwnd, {"/tmp/first.lua", "/tmp/second file.txt"}, 12, 34);
    std::vector<MSG> msgs = Drain();
    ASSERT_EQ(1u, msgs.size());
    ASSERT_EQ(static_cast<UINT>(WM_DROPFILES), msgs[0].message);
    HDROP drop = reinterpret_cast<HDROP>(msgs[0].wParam);
    // Index 0xFFFFFFFF asks for the number of files instead of a path.
    EXPECT_EQ(2u, DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));
    char path[512];
    EXPECT_EQ(14u, DragQueryFileA(drop, 0, path, sizeof(path)));
    EXPECT_STREQ("/tmp/first.lua", path);
    EXPECT_EQ(20u, DragQueryFileA(drop, 1, nullptr, 0));
    char small[8];
    // Eight bytes hold seven characters and the terminator, so the path is cut and the copied
    // length is returned, not the full 20.
    EXPECT_EQ(7u, DragQueryFileA(drop, 1, small, sizeof(small)));
    EXPECT_STREQ("/tmp/se", small);
    EXPECT_EQ(0u, DragQueryFileA(drop, 2, path, sizeof(path)));
    POINT p;
    ASSERT_TRUE(DragQueryPoint(drop, &p));
    EXPECT_EQ(12, p.x);
    EXPECT_EQ(34, p.y);
    DragFinish(drop);
    EXPECT_EQ(0u, DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));
}

}  // namespace
