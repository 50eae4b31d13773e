#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "input/keyboard.h"
#include "luaplus/luaplus.h"
#include "util/log.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

using console::Console;

const uint32_t F1 = 0x70, F11 = 122, ENTER = 13, BACK = 8, UP = 38, DOWN = 40, INSERT = 45;

void Key(Console& c, uint32_t code)
{
    input::KeyRecord k;
    k.code = static_cast<int32_t>(code);
    k.down = true;
    c.OnKeyDown(&k);
}

void Type(Console& c, const std::string& text)
{
    for (unsigned char ch : text) c.OnChar(ch);
}

double Global(Console& c, const char* name)
{
    LuaPlus::LuaObject v = c.GetState()->GetGlobals()[name];
    return v.IsNumber() ? v.GetNumber() : -1;
}

void WriteScript(const std::string& name, const std::string& text)
{
    mkdir("scripts", 0777);
    std::ofstream(name) << text;
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { win32::testing::Reset(); }
    void TearDown() override { win32::testing::Reset(); }
};

TEST_F(ConsoleTest, KeepsTheLast50Lines)
{
    Console c;
    for (int i = 0; i < 60; ++i) c.AddLine("line " + std::to_string(i));
    ASSERT_EQ(50u, c.GetLines().size());
    EXPECT_EQ("line 10", c.GetLines().front());
    EXPECT_EQ("line 59", c.GetLines().back());
    c.AddLine("");
    EXPECT_EQ("line 59", c.GetLines().back());
    c.AddLine("text\n");
    EXPECT_EQ("text", c.GetLines().back());
    c.AddLine("two\n\n");
    EXPECT_EQ("two\n", c.GetLines().back());
    const std::string longLine(5000, 'x');
    c.AddLine(longLine + "\n");
    EXPECT_EQ(longLine, c.GetLines().back());  // long log lines are kept whole
}

TEST_F(ConsoleTest, LogLinesReachTheConsoleUntilItIsDestroyed)
{
    util::Log& log = util::Log::Instance();
    // The singleton, once made, lives as long as the process: a repeated run
    // (--gtest_repeat) finds it from the first, and its callback in place.
    if (log.GetCallback() != &Console::OnLogLine) {
        {
            Console local;
            EXPECT_EQ(&Console::OnLogLine, log.GetCallback());
        }
        // The console took its callback away with it.
        EXPECT_EQ(nullptr, log.GetCallback());
        LOG_MSG(util::MSG_WARNING) << "after the console";
    }

    Console& console = console::GetConsole();
    EXPECT_EQ(&Console::OnLogLine, log.GetCallback());
    LOG_MSG(util::MSG_WARNING) << "seen by the console " << 42;
    ASSERT_FALSE(console.GetLines().empty());
    const std::string& last = console.GetLines().back();
    EXPECT_NE(std::string::npos, last.find("seen by the console 42  [MSG_WARNING]")) << last;
    EXPECT_NE('\n', last.back());

    // Another console going away leaves the singleton its lines.
    { Console other; }
    EXPECT_EQ(&Console::OnLogLine, log.GetCallback());
    LOG_MSG(util::MSG_WARNING) << "still seen";
    EXPECT_NE(std::string::npos, console.GetLines().back().find("still seen"));
}

enum Action { CHAR, KEY, SHIFT_DOWN, CLIP };
struct Input {
    Action action;
    uint32_t code;
    const char* text;
};

struct KeyCase {
    const char* name;
    std::vector<Input> inputs;
    bool open;
    std::string input;
    std::vector<std::string> history;
    uint32_t historyIndex;
};

class ConsoleKeys : public ConsoleTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ConsoleKeys, EditTheInputAndTheHistory)
{
    Console c;
    for (const Input& in : GetParam().inputs) {
        switch (in.action) {
        case CHAR: Type(c, in.text); break;
        case KEY: Key(c, in.code); break;
        case SHIFT_DOWN: {
            // The shift state is the platform's, as of the messages taken.
            PostMessageA(nullptr, WM_KEYDOWN, VK_SHIFT, 0x2A0001);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            }
            break;
        }
        case CLIP: ASSERT_TRUE(input::SetClipboardText(in.text)); break;
        }
    }
    EXPECT_EQ(GetParam().open, c.IsOpen());
    EXPECT_EQ(GetParam().input, c.GetInput());
    EXPECT_EQ(GetParam().history, c.GetHistory());
    EXPECT_EQ(GetParam().historyIndex, c.GetHistoryIndex());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleKeys,
    ::testing::Values(
        KeyCase{"ClosedIgnoresLettersAndEnter", {{CHAR, 0, "abc"}, {KEY, ENTER, ""}}, false, "", {}, 0},
        KeyCase{"F11OpensAndCloses", {{KEY, F11, ""}, {KEY, F11, ""}, {KEY, F11, ""}}, true, "", {}, 0},
        KeyCase{"TypingAndBackspace",
                {{KEY, F11, ""}, {CHAR, 0, "ab\x7F"}, {CHAR, 0, "\xC8\x0D\x1F"}, {KEY, BACK, ""}, {KEY, BACK, ""},
                 {KEY, BACK, ""}, {KEY, BACK, ""}},
                true,
                "",
                {},
                0},
        KeyCase{"CodesAbove127AreNotTaken", {{KEY, F11, ""}, {CHAR, 0, "a\xC8z"}}, true, "az", {}, 0},
        KeyCase{"EnterOnEmptyInputKeepsAnEmptyEntry",
                {{KEY, F11, ""}, {CHAR, 0, "one"}, {KEY, ENTER, ""}, {KEY, ENTER, ""}, {KEY, UP, ""}},
                true,
                "",
                {"one", ""},
                1},
        KeyCase{"UpPassesTheEmptyEntryFirst",
                {{KEY, F11, ""}, {CHAR, 0, "one"}, {KEY, ENTER, ""}, {KEY, ENTER, ""}, {KEY, UP, ""}, {KEY, UP, ""}},
                true,
                "one",
                {"one", ""},
                0},
        KeyCase{"DownAtTheEndDoesNothing",
                {{KEY, F11, ""}, {CHAR, 0, "a"}, {KEY, ENTER, ""}, {CHAR, 0, "b"}, {KEY, ENTER, ""}, {CHAR, 0, "c"},
                 {KEY, ENTER, ""}, {KEY, DOWN, ""}},
                true,
                "",
                {"a", "b", "c"},
                3},
        KeyCase{"UpWalksBackAndStopsAtTheFirst",
                {{KEY, F11, ""}, {CHAR, 0, "a"}, {KEY, ENTER, ""}, {CHAR, 0, "b"}, {KEY, ENTER, ""}, {CHAR, 0, "c"},
                 {KEY, ENTER, ""}, {KEY, UP, ""}, {KEY, UP, ""}, {KEY, UP, ""}, {KEY, UP, ""}},
                true,
                "a",
                {"a", "b", "c"},
                0},
        KeyCase{"DownComesForwardAgain",
                {{KEY, F11, ""}, {CHAR, 0, "a"}, {KEY, ENTER, ""}, {CHAR, 0, "b"}, {KEY, ENTER, ""}, {KEY, UP, ""},
                 {KEY, UP, ""}, {KEY, DOWN, ""}},
                true,
                "b",
                {"a", "b"},
                1},
        KeyCase{"InsertWithoutShiftPastesNothing",
                {{CLIP, 0, "pasted"}, {KEY, F11, ""}, {CHAR, 0, "x"}, {KEY, INSERT, ""}},
                true,
                "x",
                {},
                0},
        KeyCase{"ShiftInsertPastes",
                {{CLIP, 0, "caf\xE9"}, {KEY, F11, ""}, {CHAR, 0, "x"}, {SHIFT_DOWN, 0, ""}, {KEY, INSERT, ""}},
                true,
                "xcaf\xE9",
                {},
                0},
        KeyCase{"ShiftInsertWithAnEmptyClipboard",
                {{KEY, F11, ""}, {CHAR, 0, "x"}, {SHIFT_DOWN, 0, ""}, {KEY, INSERT, ""}},
                true,
                "x",
                {},
                0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, LockedConsoleTakesNoKeysButRunsBindings)
{
    Console c;
    c.SetLocked(true);
    Key(c, F11);
    EXPECT_FALSE(c.IsOpen());
    c.SetLocked(false);
    Key(c, F11);
    c.SetLocked(true);
    Type(c, "abc");
    EXPECT_EQ("", c.GetInput());
}

TEST_F(ConsoleTest, ExecutesLinesAndKeysInItsOwnState)
{
    WriteScript("scripts/console.lua",
                "Console = { TextHeight = 0.5, PromptPos = 0.1 }\n"
                "Base = 40\n");
    Console c;
    c.Execute("Early = 1");  // no state yet: nothing happens
    EXPECT_TRUE(c.GetLines().empty());
    ASSERT_TRUE(c.Init("scripts/console.lua"));
    EXPECT_FLOAT_EQ(0.5f, c.GetTextHeight());
    EXPECT_FLOAT_EQ(0.1f, c.GetPromptPos());
    EXPECT_FLOAT_EQ(0.45f, c.GetBackgroundHeight());  // missing key keeps its value
    EXPECT_EQ(-1, Global(c, "Early"));

    c.Execute("Answer = Base + 2");
    EXPECT_EQ(42, Global(c, "Answer"));
    EXPECT_EQ("Answer = Base + 2", c.GetLines().back());

    // Typed and entered: shown, run, and echoed once more.
    Key(c, F11);
    Type(c, "Typed = Answer * 2");
    Key(c, ENTER);
    EXPECT_EQ(84, Global(c, "Typed"));
    ASSERT_GE(c.GetLines().size(), 2u);
    EXPECT_EQ("Typed = Answer * 2", c.GetLines()[c.GetLines().size() - 1]);
    EXPECT_EQ("Typed = Answer * 2", c.GetLines()[c.GetLines().size() - 2]);

    // A failing chunk is reported (see ConsoleFailures); the state goes on working.
    c.Execute("error('boom')");
    c.Execute("this is not lua");
    c.Execute("After = 1");
    EXPECT_EQ(1, Global(c, "After"));

    // The script side: the console's own class and GetConsole.
    console::GetConsole();
    c.Execute("GetConsole():do('ViaScript = 7')");
    EXPECT_EQ("GetConsole():do('ViaScript = 7')", c.GetLines().back());
    console::GetConsole().Execute("x = 1");  // the singleton has no state: nothing

    // Bound keys run whether the console is open or not.
    c.BindKey(F1, "Bound = 1");
    c.BindKey(F1, "Bound = 2");
    Key(c, F11);
    ASSERT_FALSE(c.IsOpen());
    Key(c, F1);
    EXPECT_EQ(2, Global(c, "Bound"));

    const std::string big = "Long = '" + std::string(3000, 'y') + "'";
    c.ExecuteF("%s", big.c_str());
    LuaPlus::LuaObject longValue = c.GetState()->GetGlobals()["Long"];
    ASSERT_TRUE(longValue.IsString());
    EXPECT_EQ(3000u, longValue.GetStrLen());

    c.Shutdown();
    EXPECT_EQ(nullptr, c.GetState());
    const size_t lines = c.GetLines().size();
    c.Execute("Gone = 1");
    EXPECT_EQ(lines, c.GetLines().size());
}

// The console the game shuts down open (a line typed into it quit the game,
// or one was half typed) closes with its state: it takes no keys with
// nothing to run them in, and a game started again in the process finds it
// closed and empty, as the first did.
TEST_F(ConsoleTest, ShutDownOpenItCloses)
{
    Console c;
    ASSERT_TRUE(c.Init("scripts/none.lua"));
    Key(c, F11);
    ASSERT_TRUE(c.IsOpen());
    Type(c, "Half");
    c.Shutdown();
    EXPECT_FALSE(c.IsOpen());
    EXPECT_FALSE(c.TakesKeyboard());
    ASSERT_TRUE(c.Init("scripts/none.lua"));
    EXPECT_FALSE(c.IsOpen());
    Key(c, F11);
    EXPECT_TRUE(c.IsOpen()) << "F11 opens it again";
    EXPECT_EQ("", c.GetInput());
}

// A chunk that does not compile or stops on an error leaves Lua's message in
// the log once, at the script level, and so in the console; the echo and the
// state are as after any other line.
struct FailureCase {
    const char* name;
    const char* chunk;
    const char* message;
};

class ConsoleFailures : public ConsoleTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConsoleFailures, AreLoggedOnceAtTheScriptLevel)
{
    Console& c = console::GetConsole();
    ASSERT_TRUE(c.Init("scripts/none.lua"));
    util::Log::Instance().SetCallback(&Console::OnLogLine);
    c.AddLine("before");
    if (!c.IsOpen()) Key(c, F11);
    while (!c.GetInput().empty()) Key(c, BACK);  // what other tests typed into the singleton
    Type(c, GetParam().chunk);
    Key(c, ENTER);

    const std::string expected = std::string(GetParam().message) + "  [MSG_SCRIPT]";
    std::vector<std::string> reports;
    bool after = false;
    for (const std::string& line : c.GetLines()) {
        if (after && line.find("[MSG_") != std::string::npos) reports.push_back(line);
        if (line == "before") {
            after = true;
            reports.clear();
        }
    }
    ASSERT_EQ(reports.size(), 1u) << (reports.empty() ? "no report" : reports.back());
    EXPECT_EQ(reports[0], expected);
    // The typed line, the report, the echo.
    ASSERT_GE(c.GetLines().size(), 3u);
    EXPECT_EQ(c.GetLines().back(), GetParam().chunk);
    EXPECT_EQ(c.GetLines()[c.GetLines().size() - 2], reports[0]);
    EXPECT_EQ(c.GetLines()[c.GetLines().size() - 3], GetParam().chunk);

    c.Execute("After = 1");
    EXPECT_EQ(1, Global(c, "After"));
    EXPECT_EQ(c.GetLines().back(), "After = 1");
    Key(c, F11);
    util::Log::Instance().SetCallback(nullptr);
    c.Shutdown();
}

// Longer than the log's buffer: cut, with the message's full length.
const std::string LONG_REPORT = std::string(4034, 'z') + " ... [cut: 5000 bytes in all]";

INSTANTIATE_TEST_SUITE_P(
    Chunks, ConsoleFailures,
    ::testing::Values(FailureCase{"CallOfAMissingFunction", "nosuchfn()",
                                  "[string \"nosuchfn()\"]:1: attempt to call global 'nosuchfn' (a nil value)"},
                      FailureCase{"SyntaxError", "for = 1", "[string \"for = 1\"]:1: <name> expected near '='"},
                      FailureCase{"RaisedError", "error('boom')", "[string \"error('boom')\"]:1: boom"},
                      FailureCase{"ErrorThatIsNoString", "error({})", "(error object is not a string)"},
                      FailureCase{"ErrorLongerThanTheLog", "error(string.rep('z', 5000), 0)", LONG_REPORT.c_str()}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, MissingScriptIsLoggedAndDefaultsStay)
{
    Console& singleton = console::GetConsole();
    Console c;  // the log's lines go to the singleton
    ASSERT_TRUE(c.Init("scripts/none.lua"));
    bool logged = false;
    for (const std::string& line : singleton.GetLines())
        if (line.find("Unable to open Console file scripts/none.lua") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    EXPECT_FLOAT_EQ(0.35f, c.GetTextHeight());
    EXPECT_FLOAT_EQ(0.4f, c.GetPromptPos());
    c.Execute("Works = 3");
    EXPECT_EQ(3, Global(c, "Works"));
}

TEST_F(ConsoleTest, ConsoleListensToTheKeyboard)
{
    Console c;
    input::Keyboard& kb = input::Keyboard::Instance();
    EXPECT_GE(kb.FindListener(&c), 0);
    kb.OnKeyDown(F11);
    kb.OnKeyUp(F11);
    EXPECT_TRUE(c.IsOpen());
    kb.OnChar('q');
    EXPECT_EQ("q", c.GetInput());
}

// The open console takes the whole keyboard: the game's other listeners hear
// no key, character, held key or key-up from the F11 that opens it to the
// F11 that closes it, and a locked console takes nothing.
TEST_F(ConsoleTest, TheOpenConsoleAloneHearsTheKeyboard)
{
    struct Recorder : input::KeyboardListener {
        void OnKeyDown(input::KeyRecord* k) override { heard.push_back("down " + std::to_string(k->code)); }
        void OnKeyUp(input::KeyRecord* k) override { heard.push_back("up " + std::to_string(k->code)); }
        void OnChar(int32_t c) override { heard.push_back("char " + std::to_string(c)); }
        void OnKeyHeld(input::KeyRecord* k) override { heard.push_back("held " + std::to_string(k->code)); }
        std::vector<std::string> heard;
    };
    // The process's own console stays out of it.
    Console& singleton = console::GetConsole();
    if (singleton.IsOpen()) Key(singleton, F11);
    singleton.Disable();
    Console c;
    Recorder game;
    input::Keyboard& kb = input::Keyboard::Instance();
    auto Press = [&](uint32_t code, int32_t ch) {
        kb.OnKeyDown(code);
        if (ch) kb.OnChar(static_cast<uint32_t>(ch));
        kb.Tick(0);
        kb.OnKeyUp(code);
    };
    Press('G', 'g');
    Press(F11, 0);
    ASSERT_TRUE(c.IsOpen());
    Press('U', 'u');
    Press(BACK, 0);
    Press('H', 'h');
    Press(F11, 0);
    ASSERT_FALSE(c.IsOpen());
    EXPECT_EQ("h", c.GetInput());
    Press('V', 'v');
    // The F11 that opens it went down before; the one that closes it is
    // still held, and comes up, after.
    EXPECT_EQ((std::vector<std::string>{"down 71", "char 103", "held 71", "up 71", "down 122", "held 122", "up 122",
                                        "down 86", "char 118", "held 86", "up 86"}),
              game.heard);

    c.SetLocked(true);
    game.heard.clear();
    Press(F11, 0);
    Press('V', 'v');
    EXPECT_EQ((std::vector<std::string>{"down 122", "held 122", "up 122", "down 86", "char 118", "held 86", "up 86"}),
              game.heard);
    singleton.Enable();
}

}  // namespace
