// What GameScript::RegisterLua puts into a state, and how the script side of
// the math classes behaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>

#include <luabind/luabind.hpp>

#include "application/game_script.h"
#include "support/bcol_writer.h"
#include "support/log_capture.h"
#include "lang/tables/strman.h"
#include "ui/ui_manager.h"
#include "util/log.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"

namespace {

// Returns the string keys of the state's global table. The fixture takes this set before
// registration and the first test takes it again afterwards, so the difference is what
// registration added.
std::set<std::string> Globals(LuaPlus::LuaState* state)
{
    std::set<std::string> names;
    lua_State* L = state->GetCState();
    lua_pushglobaltable(L);
    lua_pushnil(L);
    // lua_next pops a key and pushes the next key with its value, so the table lies at -2 when it
    // is called, and the key lies at -2 inside the loop.
    while (lua_next(L, -2) != 0) {
        // The type is tested first because lua_tostring turns a number key into a string in place,
        // which would confuse the next lua_next.
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
        // Takes off the value alone; the key has to stay, since lua_next continues from it.
        lua_pop(L, 1);
    }
    // The lua_next that returned 0 has already popped the last key, so only the table is left to
    // remove.
    lua_pop(L, 1);
    return names;
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pState = script::CreateState();
        ASSERT_NE(m_pState, nullptr);
        // Taken between creating the state and registering, so that names a new state already has
        // do not count as added.
        m_Before = Globals(m_pState);
        GameScript::RegisterLua(m_pState->GetCState());
    }
    void TearDown() override { LuaPlus::LuaState::Destroy(m_pState); }

    // "" when the chunk ran, else the Lua error text.
    std::string RunLua(const std::string& text)
    {
        // DoString answers 0 on success. A failure without a text is returned as "error", since an
        // empty result would read as success.
        if (m_pState->DoString(text.c_str()) != 0) {
            return m_pState->GetLastError().empty() ? "error" : m_pState->GetLastError();
        }
        return std::string();
    }

    LuaPlus::LuaState* m_pState = nullptr;
    std::set<std::string> m_Before;
};

TEST_F(Registration, AddsExactlyTheGlobalsBuiltSoFar)
{
    std::set<std::string> added;
    // Names are compared, not values: a global that existed before and is merely replaced by
    // registration does not show up here.
    for (const std::string& name : Globals(m_pState)) {
        if (!m_Before.count(name)) added.insert(name);
    }
    const std::set<std::string> expected = {
        "Script", "GetScript", "Vec2", "Vec3", "Vec4", "FloatRamp",
        "LoadLanguage", "LoadDefaultLanguage", "HardQuitGame", "FullScreenMode", "WindowedMode", "IsFullscreenMode",
        "CreateFont", "ResizeFont", "SetFontBorder", "SetFontColorMask",
        "TakeScreenshot", "ToggleFilter", "ReloadImages", "ForceSave", "StartPlayTestSound", "ForceRedraw", "SetLocale",
        "ResetFonts",
        "FormatCommaNumber",
        "ConvertAnimations",
        "FileList", "SearchDir",
        "Widget", "GraphWidget", "ListWidget", "ProgressWidget", "SliderWidget", "VerSliderWidget", "MultiLineWidget",
        "BipedWidget", "Part2DWidget", "PartGroup", "Part2D",
        "UIMover", "AddUIMove", "AddUIPan", "AddUISine", "AddUIXFade", "UIMoveProgress", "UISetImage",
        "AddUIScript", "AddUIHide", "AddUIPartFade", "AddUIPartZoom", "AddNumCounter", "AddUIDelayScript",
        "UIManager", "GetUIMan",
        "Audio",
        "GameFlowManager", "AddGameScreen", "GoState", "JumpState", "GetCurrentState", "GetLastState", "DelayScript",
        "SetTransitionEffect",
        "Archive", "CreateArchive",
    };
    // Equality fails both ways, on a listed name that is gone and on a new global that is not
    // listed, so a new registration needs its name added above.
    EXPECT_EQ(added, expected);
    // No application in the tool: no save store.
    EXPECT_EQ(Globals(m_pState).count("GameRMS"), 0u);
    EXPECT_EQ(Globals(m_pState).count("GetRMS"), 0u);
}

TEST_F(Registration, RunsAgainOnAnotherState)
{
    LuaPlus::LuaState* other = script::CreateState();
    GameScript::RegisterLua(other->GetCState());
    // The assert runs inside the second state, so 0 means that registering once for the fixture
    // did not keep the function from this state.
    EXPECT_EQ(other->DoString("assert(FormatCommaNumber(1000) == '1,000')"), 0);
    LuaPlus::LuaState::Destroy(other);
}

TEST_F(Registration, ScriptFunctions)
{
    // A failed assert raises and RunLua hands back its text, so "" means that every line held. The
    // comparisons with nil also hold for a function that returns nothing, as a call used as an
    // operand is adjusted to one value.
    EXPECT_EQ(RunLua(R"(
        assert(FormatCommaNumber(1234567) == "1,234,567")
        assert(FormatCommaNumber(999) == "999")
        assert(FormatCommaNumber(-1234) == "-1,234")
        assert(ReloadImages() == nil)
        assert(TakeScreenshot("no_device", true) == nil)
        assert(ToggleFilter() == nil)
        assert(StartPlayTestSound() == nil)
        assert(GetScript() == nil)
        assert(ForceSave() == nil)
    )"), "");
}

// Numbers beyond the 32-bit range would reach the formatter wrapped around;
// they are refused with an error that names the function.
TEST_F(Registration, FormatCommaNumberRefusesWhatAnIntCannotHold)
{
    struct RangeCase {
        const char* argument;
        const char* result;  // null: refused
    };
    // Both limits pass, while 2^31, one above the upper limit, is refused. 1234.9 loses its
    // fraction. 0/0 is NaN, for which every ordered comparison is false, so a check that asks only
    // whether a number lies below or above the range would let it through.
    for (const RangeCase& c : {RangeCase{"2^31 - 1", "2,147,483,647"}, RangeCase{"-2^31", "-2,147,483,648"},
                               RangeCase{"1234.9", "1,234"}, RangeCase{"2^31", nullptr}, RangeCase{"1e20", nullptr},
                               RangeCase{"-2^31 - 5", nullptr}, RangeCase{"0/0", nullptr},
                               RangeCase{"1/0", nullptr}}) {
        const std::string call = std::string("return FormatCommaNumber(") + c.argument + ")";
        if (c.result) {
            // substr(7) drops the seven characters of "return ", because the call now stands
            // inside an assert: assert(FormatCommaNumber(2^31 - 1) == '2,147,483,647').
            EXPECT_EQ(RunLua("assert(" + call.substr(7) + " == '" + c.result + "')"), "") << c.argument;
        } else {
            const std::string error = RunLua(call);
            EXPECT_NE(error.find("FormatCommaNumber: "), std::string::npos) << c.argument << ": " << error;
            EXPECT_NE(error.find("outside the 32-bit integer range"), std::string::npos) << error;
        }
    }
}

TEST_F(Registration, Vec2)
{
    // Normalize divides (3, 4) by its length 5 and changes z itself to (0.6, 0.8). Its result is a
    // separate object: n.x = 100 leaves z.x at 0.6. The tolerance is needed because 0.6 and 0.8
    // have no exact binary form.
    EXPECT_EQ(RunLua(R"(
        local a = Vec2(1, 2) + Vec2(3, 4)
        assert(a.x == 4 and a.y == 6)
        local d = Vec2(2, 4) / 2
        assert(d.x == 1 and d.y == 2)
        local m = Vec2(1, -2) * 3
        assert(m.x == 3 and m.y == -6)
        local s = Vec2(5, 5) - Vec2(1, 2)
        assert(s.x == 4 and s.y == 3)
        local z = Vec2()
        assert(z.x == 0 and z.y == 0)
        z.x = 3; z.y = 4
        assert(z:Magnitude() == 5 and z:MagSqr() == 25)
        local n = z:Normalize()
        assert(math.abs(z.x - 0.6) < 1e-6 and math.abs(n.y - 0.8) < 1e-6)
        n.x = 100
        assert(math.abs(z.x - 0.6) < 1e-6)
    )"), "");
    // The number has to be the right operand: Vec2(1, -2) * 3 works above, the reverse order
    // raises.
    EXPECT_NE(RunLua("local v = 2 * Vec2(1, 1)"), "");
}

TEST_F(Registration, Vec3Vec4AndFloatRamp)
{
    EXPECT_EQ(RunLua(R"(
        local v = Vec3(0, 3, 4)
        assert(v.z == 4 and v:Magnitude() == 5 and v:MagSqr() == 25)
        local n = v:Normalize()
        n.y = 7
        assert(math.abs(v.y - 0.6) < 1e-6)
        local c = Vec4(1, 0.5, 0.25, 1)
        local e = Vec4()
    )"), "");
    // Each of these four chunks has to raise, whatever the error says. FloatRamp and Script are
    // globals, yet a script cannot call them without arguments to make an object.
    EXPECT_NE(RunLua("local v = Vec3(1, 1, 1) + Vec3(1, 1, 1)"), "");
    EXPECT_NE(RunLua("local x = Vec4(1, 2, 3, 4).x + 1"), "");
    EXPECT_NE(RunLua("local r = FloatRamp()"), "");
    EXPECT_NE(RunLua("local s = Script()"), "");
}

TEST_F(Registration, FileListFromScripts)
{
    ::mkdir("scan", 0755);
    for (const char* name : {"scan/b2.txt", "scan/a10.txt", "scan/c1.dat"}) {
        FILE* f = std::fopen(name, "w");
        std::fputs("x", f);
        std::fclose(f);
    }
    // Build adds to the list: two .txt files and one .dat make three. SortNumber goes by the
    // numbers 1, 2, 10, so a10 comes last, where sorting by letters would put it first. Index 3 is
    // one past the end and gives an empty name and false, not an error. The second SearchDir
    // returns a list of its own.
    EXPECT_EQ(RunLua(R"(
        local list = SearchDir("scan/*.txt")
        assert(list:GetFileC() == 2)
        list:Build("scan/*.dat")
        assert(list:GetFileC() == 3)
        list:SortNumber()
        assert(list:GetFileName(0) == "scan/c1.dat")
        assert(list:GetFileName(1) == "scan/b2.txt")
        assert(list:GetBaseFileName(2) == "a10" and list:GetExtension(2) == "txt")
        assert(list:GetFileName(3) == "" and not list:IsDirectory(3))
        assert(not list:IsHidden(0) and not list:IsSystem(0) and list:IsArchive(0) and not list:IsReadOnly(0))
        local again = SearchDir("scan/*.txt")
        assert(again ~= list and again:GetFileC() == 2)
        list:Reset()
        assert(list:GetFileC() == 0)
    )"), "");
    EXPECT_NE(RunLua("local l = FileList()"), "");
}

// The tool has no application: a bare language name and the default language
// cannot be found, each with one error line; a path loads as it is.
TEST_F(Registration, LanguagesWithoutAnApplication)
{
    // A local class cannot have static data members, so the text lives in a static inside Text(),
    // which Add and Errors share.
    struct Capture {
        static std::string& Text()
        {
            static std::string text;
            return text;
        }
        static void Add(const char* line) { Text() += line; }
        static int Errors()
        {
            int n = 0;
            for (size_t at = Text().find("[MSG_ERROR]"); at != std::string::npos;
                 at = Text().find("[MSG_ERROR]", at + 1))
                ++n;
            return n;
        }
    };
    lang_test::BcolWriter table;
    table.Record(u"HELLO_TXT", u"Servus");
    ASSERT_TRUE(table.Save("tool_german.bin"));

    util::Log::Instance().SetCallback(Capture::Add);
    // Emptied before each call, so that Errors() counts the lines of that call alone.
    Capture::Text().clear();
    EXPECT_EQ(RunLua("assert(LoadLanguage('german') == false)"), "");
    EXPECT_EQ(Capture::Errors(), 1) << Capture::Text();
    Capture::Text().clear();
    EXPECT_EQ(RunLua("assert(LoadDefaultLanguage() == '')"), "");
    EXPECT_EQ(Capture::Errors(), 1) << Capture::Text();
    Capture::Text().clear();
    EXPECT_EQ(RunLua("assert(LoadLanguage('tool_german.bin') == true)"), "");
    EXPECT_EQ(Capture::Errors(), 0) << Capture::Text();
    // The log outlives this test, so the callback is taken out before later tests write to it.
    util::Log::Instance().SetCallback(nullptr);
    EXPECT_EQ(lang::StrMan::Instance().GetString("HELLO_TXT"), u"Servus");

    EXPECT_EQ(RunLua("SetLocale('German')"), "");
    EXPECT_EQ(ui::GetUIMan().GetLanguage(), "German");
    EXPECT_EQ(RunLua("SetLocale('English')"), "");
}

// A language table that does not read to its end is refused whole, as a
// missing one is: LoadLanguage answers false, names the file and keeps none
// of the records before the damage. The whole table loads.
TEST_F(Registration, LoadLanguageRefusesATableThatDoesNotReadWhole)
{
    lang_test::BcolWriter whole;
    whole.Record(u"ONE", u"1").Record(u"TWO", u"2").Record(u"LAST", u"text");
    // A record is a 4-byte key length, the key in 2-byte units, a 4-byte text length and the text.
    // ONE with "1" takes 4 + 6 + 4 + 2 = 16 bytes, LAST with "text" 4 + 8 + 4 + 8 = 24; with the
    // leading 4 the file has 60.
    const size_t size = whole.Bytes().size();  // 4 + 16 + 16 + 24
    struct Case {
        const char* name;
        lang_test::BcolWriter file;
        bool loads;
    };
    // Takes the number of bytes to leave, while Cut takes the number to remove: keep(4) cuts 56.
    // It works on a copy, so whole stays intact.
    auto keep = [&whole, size](size_t bytes) { return lang_test::BcolWriter(whole).Cut(size - bytes); };
    // Half of the file is 30 bytes, which ends right after the key TWO and before its text length.
    // The last two rows append a broken record to three good ones, so a reader that kept what it
    // had read so far would still answer for ONE.
    const Case cases[] = {
        {"whole", whole, true},
        {"magic_only", keep(4), false},
        {"seven_bytes", keep(7), false},
        {"half", keep(size / 2), false},
        {"one_byte_short", keep(size - 1), false},
        {"after_a_key_length", keep(4 + 16 + 4), false},
        {"key_length_past_the_end", lang_test::BcolWriter(whole).Word(0xFFFFFFFFu).Units(u"KEY"), false},
        {"text_length_past_the_end", lang_test::BcolWriter(whole).Word(3).Units(u"KEY").Word(40).Units(u"t"), false},
    };
    lang_test::BcolWriter good;
    good.Record(u"GOOD", u"yes");
    ASSERT_TRUE(good.Save("good.bin"));
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + ".bin";
        ASSERT_TRUE(c.file.Save(name)) << c.name;
        // Loaded anew for each case, so that GOOD is present beforehand. Its absence afterwards
        // shows that a whole table replaces the old strings and that a refused one leaves them
        // cleared too.
        ASSERT_EQ(RunLua("assert(LoadLanguage('good.bin') == true)"), "") << c.name;
        logcap::Start();
        // The answer goes into a global instead of an assert because it differs by case; an empty
        // ran shows that a refusal is a false, not a raised error.
        const std::string ran = RunLua("loaded = LoadLanguage('" + name + "')");
        logcap::Stop();
        ASSERT_EQ(ran, "") << c.name;
        EXPECT_EQ(m_pState->GetGlobal("loaded").GetBoolean(), c.loads) << c.name << "\n" << logcap::Text();
        EXPECT_EQ(lang::StrMan::Instance().GetString("ONE"), c.loads ? u"1" : u"") << c.name;
        EXPECT_EQ(lang::StrMan::Instance().GetString("GOOD"), u"") << c.name;
        const std::string said = "Unable to load Language file " + name + "! It does not read whole";
        EXPECT_EQ(logcap::Has(said), !c.loads) << c.name << "\n" << logcap::Text();
    }
    lang::StrMan::Instance().ClearSet();
}

// Every call gives the engine's one manager, whichever state asks.
TEST_F(Registration, GetUIManIsTheOneManager)
{
    // Both handles are globals so that they outlive the chunk and can be unwrapped below, where
    // comparing addresses rules out a copy.
    EXPECT_EQ(RunLua("first = GetUIMan() second = GetUIMan() first:EnableInput(false)"), "");
    lua_State* L = m_pState->GetCState();
    EXPECT_EQ(luabind::object_cast<ui::UIManager*>(luabind::globals(L)["first"]), &ui::GetUIMan());
    EXPECT_EQ(luabind::object_cast<ui::UIManager*>(luabind::globals(L)["second"]), &ui::GetUIMan());
    EXPECT_FALSE(ui::GetUIMan().IsInputEnabled());
    LuaPlus::LuaState* other = script::CreateState();
    GameScript::RegisterLua(other->GetCState());
    // Input switched off through the first state is switched on through another, which shows the
    // shared manager and leaves input enabled for later tests.
    EXPECT_EQ(other->DoString("GetUIMan():EnableInput(true)"), 0);
    LuaPlus::LuaState::Destroy(other);
    EXPECT_TRUE(ui::GetUIMan().IsInputEnabled());
}

}  // namespace
