/*
 * Follows keys from fed platform input through Pump and DriverProc to the keyboard's listeners,
 * and checks key records, the listener list, pausing, modifier helpers and the clipboard.
 * LoggingListener turns each callback into a string in one shared log, so tests compare the order
 * of events as lists of strings. Downs, ups and characters are logged as soon as the keyboard is
 * told of them, held keys only from Tick. The log outlives a test, so each test that reads it
 * clears it first.
 */
#include <SDL_scancode.h>

#include <functional>
#include <memory>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "driver.h"

namespace {

using input::Keyboard;
using input::KeyRecord;

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Creating one registers it with the keyboard and destroying it takes it out again, so tests need
// no AddListener call.
class LoggingListener : public input::KeyboardListener {
public:
    explicit LoggingListener(const std::string& name = "") : m_Name(name) {}
    void OnKeyDown(KeyRecord* k) override { Add("down", k->code); }
    void OnKeyUp(KeyRecord* k) override { Add("up", k->code); }
    void OnChar(int32_t c) override { Add("char", c); }
    void OnKeyHeld(KeyRecord* k) override { Add("held", k->code); }

    // Runs after the entry is logged, still inside the callback, so a test can change the listener
    // list in the middle of a dispatch.
    std::function<void(const char*)> m_After;

private:
    void Add(const char* what, int code)
    {
        // A listener named "a." told of key 90 going down logs "a.down:90".
        Log().push_back(m_Name + what + ":" + std::to_string(code));
        if (m_After) m_After(what);
    }
    std::string m_Name;
};

enum StepKind { DOWN, REPEAT, UP, FRAME, BLUR, FOCUS };
// scancode is SDL's number for the key. text is what the key types, in UTF-8, and stays null for a
// key that types nothing.
struct Step {
    StepKind kind;
    int scancode = 0;
    const char* text = nullptr;
};

// events is the complete log in order, so an event too many fails the case just as a missing one
// does.
struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
};

class KeySequence : public InputTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(KeySequence, ReachesListenersAsDescribed)
{
    LoggingListener listener;
    Log().clear();
    for (const Step& s : GetParam().steps) {
        switch (s.kind) {
        case DOWN: win32::testing::FeedKeyDown(Hwnd(), s.scancode, false, s.text); break;
        case REPEAT: win32::testing::FeedKeyDown(Hwnd(), s.scancode, true, s.text); break;
        case UP: win32::testing::FeedKeyUp(Hwnd(), s.scancode); break;
        case BLUR: win32::testing::FeedFocus(Hwnd(), false); break;
        case FOCUS: win32::testing::FeedFocus(Hwnd(), true); break;
        case FRAME:
            // Draining the queue before the tick means that a key fed in this frame is already
            // reported as held in the same frame.
            Pump();
            Keyboard::Instance().Tick(1.0f / 60);
            break;
        }
    }
    // Delivers steps that follow the last FRAME. There is no tick after it, so such keys log no
    // held entry.
    Pump();
    EXPECT_EQ(GetParam().events, Log());
}

// This is the scancode that is fed. The keyboard reports the virtual key instead, which is 65.
const int A = SDL_SCANCODE_A;

// Numbers after down, held and up are virtual keys, those after char are code page 1252
// characters: the accented e is key 69 and character 233. In the first case the second frame
// brings two repeats, hence two char entries but a single held.
INSTANTIATE_TEST_SUITE_P(
    Sequences, KeySequence,
    ::testing::Values(
        // Repeats of the platform give characters but no further key-downs.
        SequenceCase{"HeldThreeFramesWithRepeats",
                     {{DOWN, A, "a"}, {FRAME}, {REPEAT, A, "a"}, {REPEAT, A, "a"}, {FRAME}, {FRAME}, {UP, A}, {FRAME}},
                     {"down:65", "char:97", "held:65", "char:97", "char:97", "held:65", "held:65", "up:65"}},
        SequenceCase{"EnterAndBackspaceAreKeysOnly",
                     {{DOWN, SDL_SCANCODE_RETURN}, {UP, SDL_SCANCODE_RETURN}, {DOWN, SDL_SCANCODE_BACKSPACE}},
                     {"down:13", "up:13", "down:8"}},
        SequenceCase{"SpaceIsACharacter", {{DOWN, SDL_SCANCODE_SPACE, " "}}, {"down:32", "char:32"}},
        SequenceCase{"AccentedLetterInCodePage1252", {{DOWN, SDL_SCANCODE_E, "\xC3\xA9"}}, {"down:69", "char:233"}},
        SequenceCase{"AltAloneReachesNothing", {{DOWN, SDL_SCANCODE_LALT}, {UP, SDL_SCANCODE_LALT}, {FRAME}}, {}},
        SequenceCase{"AltCombinationsReachNothing",
                     {{DOWN, SDL_SCANCODE_LALT}, {DOWN, SDL_SCANCODE_X, "x"}, {UP, SDL_SCANCODE_X}},
                     {}},
        SequenceCase{"F10IsKeptAsASystemKey",
                     {{DOWN, SDL_SCANCODE_F10}, {FRAME}, {UP, SDL_SCANCODE_F10}},
                     {"down:121", "held:121", "up:121"}},
        SequenceCase{"ModifiersArriveAsGenericKeys",
                     {{DOWN, SDL_SCANCODE_RSHIFT}, {DOWN, SDL_SCANCODE_A, "A"}},
                     {"down:16", "down:65", "char:65"}},
        SequenceCase{"KeysTypedWhileInactiveAreDropped",
                     {{BLUR}, {DOWN, A, "a"}, {UP, A}, {FRAME}, {FOCUS}, {DOWN, SDL_SCANCODE_B, "b"}},
                     {"down:66", "char:98"}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, KeyRecordsAgeOncePerTick)
{
    Keyboard& kb = Keyboard::Instance();
    // Codes run from 0 to 511. One past the end gives null or false instead of a record.
    EXPECT_EQ(511, kb.GetKey(511)->code);
    EXPECT_EQ(nullptr, kb.GetKey(512));
    EXPECT_FALSE(kb.IsDown(512));

    win32::testing::FeedKeyDown(Hwnd(), A);
    Pump();
    EXPECT_TRUE(kb.IsPressed('A'));
    EXPECT_TRUE(kb.IsDown('A'));
    // The tick ends the pressed state, which lasts only until the first tick after the change,
    // while down lasts until the key-up. Released behaves like pressed.
    kb.Tick(0);
    EXPECT_FALSE(kb.IsPressed('A'));
    EXPECT_TRUE(kb.IsDown('A'));
    win32::testing::FeedKeyUp(Hwnd(), A);
    Pump();
    EXPECT_TRUE(kb.IsReleased('A'));
    kb.Tick(0);
    EXPECT_FALSE(kb.IsReleased('A'));
}

TEST_F(InputTest, KeyUpOfAKeyThatIsNotDownChangesNothing)
{
    LoggingListener listener;
    Log().clear();
    Keyboard& kb = Keyboard::Instance();
    // Neither the record's time nor its changed flag may move. SetUp relies on this when it sends
    // a key-up for every code.
    const float before = kb.GetKey('Q')->time;
    kb.OnKeyUp('Q');
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(before, kb.GetKey('Q')->time);
    EXPECT_FALSE(kb.GetKey('Q')->changed);
}

TEST_F(InputTest, ListenersRegisterOnceAndDisabledOnesKeepTheirPlace)
{
    LoggingListener a("a."), b("b.");
    Keyboard& kb = Keyboard::Instance();
    // Both listeners are already counted here, so adding a again must leave the number as it is.
    const size_t count = kb.GetListenerCount();
    kb.AddListener(&a);
    EXPECT_EQ(count, kb.GetListenerCount());
    a.Disable();
    Log().clear();
    kb.OnKeyDown('Z');
    EXPECT_EQ((std::vector<std::string>{"b.down:90"}), Log());
    // A disabled listener is skipped but keeps its position, so a is called before b again once
    // enabled.
    EXPECT_LT(kb.FindListener(&a), kb.FindListener(&b));
    a.Enable();
    Log().clear();
    kb.OnChar('z');
    EXPECT_EQ((std::vector<std::string>{"a.char:122", "b.char:122"}), Log());
}

TEST_F(InputTest, ListenersAddedAndRemovedDuringAKeyDispatch)
{
    Keyboard& kb = Keyboard::Instance();
    LoggingListener a("a."), b("b."), c("c.");
    std::unique_ptr<LoggingListener> late;
    // a removes itself: b moves into its place and is skipped this time.
    a.m_After = [&](const char*) { kb.RemoveListener(&a); };
    // c appends a new listener, which is called in the same dispatch.
    c.m_After = [&](const char* what) {
        if (!late) late.reset(new LoggingListener("late."));
    };
    Log().clear();
    // The dispatch walks by position. At 0, a removes itself and b slides into 0; position 1 is
    // now c, which appends late; position 2 is late. So b misses the key-down but gets the key-up
    // below.
    kb.OnKeyDown('K');
    EXPECT_EQ((std::vector<std::string>{"a.down:75", "c.down:75", "late.down:75"}), Log());
    Log().clear();
    kb.OnKeyUp('K');
    EXPECT_EQ((std::vector<std::string>{"b.up:75", "c.up:75", "late.up:75"}), Log());
}

TEST_F(InputTest, AListenerRemovedAndDeletedDuringTheTickIsNotCalled)
{
    Keyboard& kb = Keyboard::Instance();
    LoggingListener first("first.");
    LoggingListener* doomed = new LoggingListener("doomed.");
    LoggingListener last("last.");
    // The keys go down before m_After is set, so the deletion happens inside Tick and not in these
    // calls.
    kb.OnKeyDown('A');
    kb.OnKeyDown('B');
    first.m_After = [&](const char* what) {
        if (doomed) {
            delete doomed;  // leaves the keyboard in its destructor
            doomed = nullptr;
        }
    };
    Log().clear();
    kb.Tick(0);  // under AddressSanitizer a call into the deleted one would stop here
    // The tick goes key by key and tells every listener about 65 before it turns to 66. doomed
    // dies during the first call and appears for neither key.
    EXPECT_EQ((std::vector<std::string>{"first.held:65", "last.held:65", "first.held:66", "last.held:66"}), Log());
    // A listener added during the tick waits for the next one.
    std::unique_ptr<LoggingListener> added;
    last.m_After = [&](const char*) {
        if (!added) added.reset(new LoggingListener("added."));
    };
    Log().clear();
    kb.Tick(0);
    // added exists from last's first held call on, yet it is passed over for key 66 too: the tick
    // keeps to the listeners it started with.
    EXPECT_EQ((std::vector<std::string>{"first.held:65", "last.held:65", "first.held:66", "last.held:66"}), Log());
    Log().clear();
    kb.OnKeyUp('A');
    kb.OnKeyUp('B');
    // Both keys are up by now, so this tick adds no held entries.
    kb.Tick(0);
    EXPECT_EQ((std::vector<std::string>{"first.up:65", "last.up:65", "added.up:65", "first.up:66", "last.up:66",
                                        "added.up:66"}),
              Log());
}

// Stands in for the window handler without a message loop. Idle derives the paused flag from the
// active one, so SetActive(false) pauses nothing until Idle is called.
class TestHandler : public WindowHandlerWin32 {
public:
    TestHandler() : WindowHandlerWin32(nullptr) {}
    bool OnFocusLost() override { return true; }
    bool Quit() override
    {
        m_Quitting = m_Paused = true;
        return true;
    }
    bool Idle() override
    {
        m_Paused = !m_Active;
        return true;
    }
    void SetActive(bool active) { m_Active = active; }
};

class TestApp : public GameApp {
public:
    explicit TestApp(WindowHandler* handler) : GameApp(handler) {}
};

TEST_F(InputTest, PausingReleasesEveryKeyWithoutUpEvents)
{
    TestHandler handler;
    TestApp app(&handler);
    // Constructing the application sets g_pApp, and the keyboard's tick depends on whether that
    // application is paused.
    ASSERT_EQ(&app, g_pApp);
    LoggingListener listener;
    Keyboard& kb = Keyboard::Instance();
    handler.SetActive(true);
    handler.Idle();
    win32::testing::FeedKeyDown(Hwnd(), A, false, "a");
    Pump();
    EXPECT_TRUE(kb.Tick(0));
    handler.SetActive(false);
    handler.Idle();
    ASSERT_TRUE(app.IsPaused());
    Log().clear();
    // The paused tick returns false and clears the keys without telling listeners or marking a
    // change. The real key-up that follows then finds the key already up and is dropped too.
    EXPECT_FALSE(kb.Tick(0));
    EXPECT_FALSE(kb.IsDown('A'));
    EXPECT_FALSE(kb.GetKey('A')->changed);
    win32::testing::FeedKeyUp(Hwnd(), A);
    Pump();
    EXPECT_TRUE(Log().empty());
}

TEST_F(InputTest, WithoutAnApplicationTheTickRuns)
{
    // Holds only if applications made by earlier tests cleared g_pApp when they were destroyed.
    // With none, the tick runs as if not paused.
    ASSERT_EQ(nullptr, g_pApp);
    Keyboard::Instance().OnKeyDown('A');
    EXPECT_TRUE(Keyboard::Instance().Tick(0));
    EXPECT_TRUE(Keyboard::Instance().IsDown('A'));
}

TEST_F(InputTest, ModifierHelpersAskThePlatform)
{
    EXPECT_FALSE(input::IsShiftDown());
    // The right-hand keys are fed on purpose: the Shift and Ctrl helpers must accept either side,
    // while IsKeyDown tells left from right.
    win32::testing::FeedKeyDown(Hwnd(), SDL_SCANCODE_RSHIFT);
    win32::testing::FeedKeyDown(Hwnd(), SDL_SCANCODE_RCTRL);
    win32::testing::FeedKeyDown(Hwnd(), SDL_SCANCODE_NUMLOCKCLEAR);
    Pump();
    EXPECT_TRUE(input::IsShiftDown());
    EXPECT_TRUE(input::IsCtrlDown());
    EXPECT_FALSE(input::IsAltDown());
    EXPECT_TRUE(input::IsKeyDown(VK_RSHIFT));
    EXPECT_FALSE(input::IsKeyDown(VK_LSHIFT));
    EXPECT_TRUE(input::IsNumLockOn());
    win32::testing::FeedKeyUp(Hwnd(), SDL_SCANCODE_NUMLOCKCLEAR);
    win32::testing::FeedKeyUp(Hwnd(), SDL_SCANCODE_RSHIFT);
    win32::testing::FeedKeyDown(Hwnd(), SDL_SCANCODE_LALT);
    Pump();
    EXPECT_TRUE(input::IsNumLockOn());  // a toggle, not a key
    EXPECT_FALSE(input::IsShiftDown());
    EXPECT_TRUE(input::IsAltDown());
}

TEST_F(InputTest, ClipboardRoundTripWithTextBeyondAscii)
{
    // A value to recognise, so that a failed read which touched the string would show.
    std::string text = "kept";
    // Nothing on the clipboard: nothing new read, and the string stays.
    EXPECT_FALSE(input::GetClipboardText(text));
    EXPECT_EQ("kept", text);

    // The literal is split after \xDF because a hexadecimal escape takes in every hex digit that
    // follows, and the e would become part of it.
    const std::string ansi = "Gr\xFC\xDF" "e \x80 caf\xE9";
    EXPECT_TRUE(input::SetClipboardText(ansi));
    EXPECT_TRUE(input::GetClipboardText(text));
    EXPECT_EQ(ansi, text);

    EXPECT_TRUE(input::SetClipboardTextW(u"na\u00EFve \u3042"));
    EXPECT_TRUE(input::GetClipboardText(text));
    EXPECT_EQ("na\xEFve ?", text);

    // A clipboard held open elsewhere cannot be read or written.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(input::GetClipboardText(text));
    EXPECT_FALSE(input::SetClipboardText("x"));
    CloseClipboard();
    EXPECT_TRUE(input::GetClipboardText(text));
    // The refused write of "x" left the earlier text on the clipboard.
    EXPECT_EQ("na\xEFve ?", text);

    // An empty text is taken, but reading it gives nothing new.
    EXPECT_TRUE(input::SetClipboardText(""));
    EXPECT_FALSE(input::GetClipboardText(text));
    EXPECT_EQ("na\xEFve ?", text);
}

}  // namespace
