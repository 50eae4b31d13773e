// What a player does while a load draws its loading frames - a key pressed
// again whose handler loads a panel, Ctrl with a key, a click, the window's
// close, keys and then the focus given to another window - waits until the
// load has ended and is then handled in the order it came, each key with the
// keyboard's state and the window's focus of its moment; the quit and a stop
// signal still end the load at once. One table of cases, each run in the
// sample game on its main menu: a key whose handler loads a panel starts the
// load, and the case's input comes in that load's first loading frame, where
// the window layer reads the display's events.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <functional>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

const int VK_ONE = 0x31;

// What the game's listeners heard, as lines, and how many loads the key of
// "1" had running at each.
struct Heard : input::KeyboardListener, input::MouseListener {
    void Note(const std::string& what)
    {
        lines.push_back(what + (loads ? " inside a load" : "") + (input::IsCtrlDown() ? " with Ctrl" : ""));
    }
    void OnKeyDown(input::KeyRecord* key) override
    {
        Note("down " + std::to_string(key->code));
        if (key->code != VK_ONE) return;
        ++loads;
        ++started;
        beforeLoad();
        ui::GetUIMan().AddPanel("ui/pause.ui");
        --loads;
        afterLoad();
    }
    void OnKeyUp(input::KeyRecord* key) override { Note("up " + std::to_string(key->code)); }
    void OnChar(int32_t code) override { Note("char " + std::string(1, static_cast<char>(code))); }
    void OnButtonDown(input::MouseButton* button, const math::Vec2*) override
    {
        Note("press " + std::to_string(button->index));
    }
    void OnButtonUp(input::MouseButton* button, const math::Vec2*) override
    {
        Note("release " + std::to_string(button->index));
    }

    std::vector<std::string> lines;
    int loads = 0;
    int started = 0;
    std::function<void()> beforeLoad = [] {};
    std::function<void()> afterLoad = [] {};
};

struct LoadingInputCase {
    const char* name;
    // Fed in the first loading frame of the load the key "1" starts.
    std::function<void(HWND)> during;
    std::vector<std::string> heard;  // after the key "1" went down and its load ended
    bool closeAsked;                 // the quit question shows afterwards
    bool quits;                      // the game is quitting as soon as the load has ended
};

void PrintTo(const LoadingInputCase& c, std::ostream* out) { *out << c.name; }

void Press(HWND hwnd, int scancode, const char* text)
{
    win32::testing::FeedKeyDown(hwnd, scancode, false, text);
    win32::testing::FeedKeyUp(hwnd, scancode);
}

const LoadingInputCase CASES[] = {
    // The same key again: its handler, still running, is not entered again;
    // its second load runs after the first. The first key's character, which
    // the system makes of the key as it is handled, waits with the rest.
    {"TheKeyThatLoadsPressedAgain",
     [](HWND hwnd) {
         Press(hwnd, SDL_SCANCODE_1, "1");
         Press(hwnd, SDL_SCANCODE_G, "g");
     },
     {"char 1", "up 49", "down 49", "char 1", "up 49", "down 71", "char g", "up 71"},
     false,
     false},
    // Ctrl is down for the key pressed with it, and up again after.
    {"CtrlWithAKey",
     [](HWND hwnd) {
         win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_LCTRL);
         Press(hwnd, SDL_SCANCODE_Z, nullptr);
         win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_LCTRL);
         Press(hwnd, SDL_SCANCODE_X, nullptr);
     },
     {"char 1", "up 49", "down 17 with Ctrl", "down 90 with Ctrl", "up 90 with Ctrl", "up 17", "down 88", "char x",
      "up 88"},
     false,
     false},
    {"AClick",
     [](HWND hwnd) {
         win32::testing::FeedMouseButton(hwnd, 1, true, 5, 5);
         win32::testing::FeedMouseButton(hwnd, 1, false, 5, 5);
     },
     {"char 1", "up 49", "press 0", "release 0"},
     false,
     false},
    // The window's close is asked about once the load has ended.
    {"TheWindowsClose", [](HWND hwnd) { win32::testing::FeedClose(hwnd); }, {"char 1", "up 49"}, true, false},
    // Keys typed while the game had the focus are handled, though the focus
    // went before their turn; one typed after it went is not, and one typed
    // once it is back is.
    {"KeysThenTheFocusMoves",
     [](HWND hwnd) {
         Press(hwnd, SDL_SCANCODE_G, "g");
         win32::testing::FeedFocus(hwnd, false);
         Press(hwnd, SDL_SCANCODE_X, "x");
         win32::testing::FeedFocus(hwnd, true);
         Press(hwnd, SDL_SCANCODE_Z, "z");
     },
     {"char 1", "up 49", "down 71", "char g", "up 71", "down 90", "char z", "up 90"},
     false,
     false},
    // The window manager minimises the window (its title bar's button, a
    // task bar) after keys typed with the focus: they are handled; one typed
    // while it lay minimised is not, one typed once it is back is.
    {"KeysThenTheWindowIsMinimised",
     [](HWND hwnd) {
         Press(hwnd, SDL_SCANCODE_G, "g");
         win32::testing::FeedMinimized(hwnd);
         win32::testing::FeedFocus(hwnd, false);
         Press(hwnd, SDL_SCANCODE_X, "x");
         win32::testing::FeedRestored(hwnd);
         win32::testing::FeedFocus(hwnd, true);
         Press(hwnd, SDL_SCANCODE_Z, "z");
     },
     {"char 1", "up 49", "down 71", "char g", "up 71", "down 90", "char z", "up 90"},
     false,
     false},
    // A key still down when the focus goes: its character, made of it as it
    // is handled, is handled too; its release, once the focus is back, also.
    {"AKeyStillDownWhenTheFocusGoes",
     [](HWND hwnd) {
         win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_G, false, "g");
         win32::testing::FeedFocus(hwnd, false);
         win32::testing::FeedFocus(hwnd, true);
         win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_G);
     },
     {"char 1", "up 49", "down 71", "char g", "up 71"},
     false,
     false},
    // The system's quit (a stop signal, the session's end) is not input: it
    // ends the load at once.
    {"TheSystemsQuit",
     [](HWND hwnd) {
         Press(hwnd, SDL_SCANCODE_G, "g");
         PostQuitMessage(0);
     },
     {"char 1", "up 49", "down 71", "char g", "up 71"},
     false,
     true},
};

class LoadingInput : public ShellTest, public ::testing::WithParamInterface<LoadingInputCase> {};

TEST_P(LoadingInput, WaitsForTheLoadAndComesInOrder)
{
    const LoadingInputCase& c = GetParam();
    ASSERT_TRUE(StartWithScreens());
    const HWND hwnd = m_pWindow->GetHandle();
    Heard heard;
    bool quittingAfterLoad = false;
    bool askedInsideLoad = false;
    bool fed = false;
    struct Unhook {
        ~Unhook() { win32::testing::SetPumpHook(nullptr); }
    } unhook;
    // The case's input comes in the first pump after the key of 1 went down:
    // its load's first loading frame.
    heard.beforeLoad = [&] {
        if (heard.started != 1) return;
        win32::testing::SetPumpHook([&] {
            if (fed) return;
            fed = true;
            c.during(hwnd);
        });
    };
    heard.afterLoad = [&] {
        if (heard.started != 1) return;
        quittingAfterLoad = m_pGame->IsQuitting();
        askedInsideLoad = Shown("Yesno");
        win32::testing::SetPumpHook(nullptr);
    };

    win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_1, false, "1");
    win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_1);
    Frame();
    ASSERT_TRUE(fed) << "the key of 1 drew no loading frame";
    ASSERT_FALSE(heard.lines.empty());
    EXPECT_EQ("down 49", heard.lines.front());
    EXPECT_EQ(c.quits, quittingAfterLoad);
    EXPECT_FALSE(askedInsideLoad);
    if (!c.quits) Settle();
    heard.lines.erase(heard.lines.begin());
    EXPECT_EQ(c.heard, heard.lines);
    EXPECT_EQ(c.closeAsked, Shown("Yesno"));
    EXPECT_EQ(c.quits, m_pGame->IsQuitting());
}

// Outside a load the same: the keys of one frame, the focus lost and given
// back between them before the frame handles any.
TEST_F(ShellTest, KeysTypedWithTheFocusAreHandledThoughItMovesBeforeTheirTurn)
{
    ASSERT_TRUE(StartWithScreens());
    const HWND hwnd = m_pWindow->GetHandle();
    Heard heard;
    Press(hwnd, SDL_SCANCODE_G, "g");
    Press(hwnd, SDL_SCANCODE_H, "h");
    win32::testing::FeedFocus(hwnd, false);
    Press(hwnd, SDL_SCANCODE_X, "x");
    win32::testing::FeedFocus(hwnd, true);
    Press(hwnd, SDL_SCANCODE_Z, "z");
    win32::testing::FeedFocus(hwnd, false);
    Frame();
    EXPECT_EQ((std::vector<std::string>{"down 71", "char g", "up 71", "down 72", "char h", "up 72", "down 90",
                                        "char z", "up 90"}),
              heard.lines);
    EXPECT_FALSE(m_pWindow->IsActive()) << "the last focus change was not made";
}

// And the window manager's minimise, outside a load: keys typed before it
// are handled, though the minimise comes before their turn.
TEST_F(ShellTest, KeysTypedBeforeTheWindowManagerMinimisesTheWindowAreHandled)
{
    ASSERT_TRUE(StartWithScreens());
    const HWND hwnd = m_pWindow->GetHandle();
    Heard heard;
    Press(hwnd, SDL_SCANCODE_G, "g");
    win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_H, false, "h");
    win32::testing::FeedMinimized(hwnd);
    win32::testing::FeedFocus(hwnd, false);
    Frame();
    EXPECT_EQ((std::vector<std::string>{"down 71", "char g", "up 71", "down 72", "char h"}), heard.lines);
    EXPECT_FALSE(m_pWindow->IsActive()) << "the minimised window kept the focus";
    EXPECT_TRUE(IsIconic(hwnd));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadingInput, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<LoadingInputCase>& info) { return info.param.name; });

}  // namespace
}  // namespace shelltest
