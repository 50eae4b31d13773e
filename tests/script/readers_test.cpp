/*
 * Reads values out of Lua tables through the script readers and checks what each gives for the
 * right kind, the wrong kind and nothing at all. The Readers fixture runs one chunk of data and
 * keeps its table D in m_D for the tests. A reader answers the caller's default when it cannot use
 * a value, and a value of the wrong kind is also noted on the Lua state until ReportWrongKinds
 * says it and forgets it. The last two tests load their own files and measure the reads against
 * the state's budget, which has to be set before the read and asked about after it.
 */
#include "script_fixture.h"
#include "support/fault_recorder.h"

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

using script_test::Captured;
using script_test::ScriptTest;

namespace {

// Each field is there for an edge: a text of digits, fractions of both signs, numbers beyond 32
// bits, a text with a NUL inside, and tables whose count or keys do not fit a vector. The doubled
// backslash leaves the escape for Lua to read. N is a global that is no table, for reads of a
// field where there can be none.
const char* const DATA =
    "D = { five = '5', n = 5.9, neg = -5.9, big = 0xFF336699, wrap = 2^32 + 7, huge = -2^40 - 3,"
    "      num = 5, nul = 'a\\0b', two = 2, half = 0.5, one = 1, onep = 1.7, zero = 0, yes = true, no = false,"
    "      v3 = {1, 2, 3}, v4 = {1, 2, 3, 4}, v4x = {1, 2, 3, 4, k = 5}, mixed = {1, 'x'},"
    "      named = {a = 1, b = 2}, v2 = {7, 8}, fn = print, Sub = {pos = {3, 4}, col = {1, 0, 0, 1}} }"
    "N = 5";

// Shares D among the tests and, at the end of each, checks that nothing was logged. A test that
// logs on purpose has to clear the captured text itself.
class Readers : public ScriptTest {
protected:
    void SetUp() override
    {
        // The base comes first, as Run and Global need the Lua state.
        ScriptTest::SetUp();
        ASSERT_TRUE(Run(DATA));
        m_D = Global("D");
    }
    void TearDown() override
    {
        // The object refers to a value in the Lua state, so it is let go before the base tears
        // down.
        m_D.Reset();
        ScriptTest::TearDown();
        EXPECT_EQ("", Captured()) << "readers never log";
    }
    LuaPlus::LuaObject m_D;
};

// Fractions are cut toward zero, so 5.9 gives 5 and -5.9 gives -5. Larger numbers keep their low
// 32 bits: 2^32 + 7 gives 7, and -2^40 - 3 gives -3. The default of -1 differs from every number
// expected here, so it cannot be mistaken for a value read.
TEST_F(Readers, IntTruncatesAndWrapsButNeverConverts)
{
    struct { const char* key; int expected; } cases[] = {
        {"five", -1},            // a string of digits is no number
        {"n", 5}, {"neg", -5},
        {"big", static_cast<int>(0xFF336699u)},  // colours keep their bits
        {"wrap", 7}, {"huge", -3},
        {"yes", -1}, {"v2", -1}, {"missing", -1}, {"fn", -1}};
    for (const auto& c : cases) EXPECT_EQ(c.expected, script::GetInt(m_D, c.key, -1)) << c.key;
    EXPECT_EQ(-1, script::GetInt(Global("N"), "n", -1)) << "a number has no fields";
    // An empty object, bound to no state, also answers the default.
    EXPECT_EQ(-1, script::GetInt(LuaPlus::LuaObject(), "n", -1));
}

// Both rules cut the number to an integer first: 0.5 counts as 0 and 1.7 as 1. After that GetBool
// takes anything but 0 as true, while ToBool takes 1 alone, so 2 is where they part.
TEST_F(Readers, BoolRulesDifferBetweenFieldAndValue)
{
    // The field is read with both defaults. Where the two columns differ, as for "five" and "v2",
    // the reader has fallen back; where they agree, the value itself decided.
    struct { const char* key; bool fieldDefaultFalse; bool fieldDefaultTrue; bool valueDefaultFalse; } cases[] = {
        {"yes", true, true, true},   {"no", false, false, false},
        {"two", true, true, false},  // GetBool: not 0; ToBool: exactly 1
        {"half", false, false, false}, {"one", true, true, true}, {"onep", true, true, true},
        {"zero", false, false, false}, {"five", false, true, false}, {"missing", false, true, false},
        {"v2", false, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.fieldDefaultFalse, script::GetBool(m_D, c.key, false)) << c.key;
        EXPECT_EQ(c.fieldDefaultTrue, script::GetBool(m_D, c.key, true)) << c.key;
        EXPECT_EQ(c.valueDefaultFalse, script::ToBool(script::GetField(m_D, c.key), false)) << c.key;
    }
    // GetGlobalBool follows the stricter rule of ToBool: D.two is false here, although GetBool
    // reads the same field as true.
    EXPECT_TRUE(script::GetGlobalBool(m_pState, "D", "one", false));
    EXPECT_FALSE(script::GetGlobalBool(m_pState, "D", "two", false));
}

TEST_F(Readers, FloatAndString)
{
    EXPECT_FLOAT_EQ(5.9f, script::GetFloat(m_D, "n", -1.0f));
    // Lua itself would turn '5' into a number in arithmetic; the reader does not. Nor does
    // GetString below turn the number 5 into a text.
    EXPECT_FLOAT_EQ(-1.0f, script::GetFloat(m_D, "five", -1.0f));
    EXPECT_FLOAT_EQ(-1.0f, script::GetFloat(Global("N"), "n", -1.0f));
    EXPECT_EQ("5", script::GetString(m_D, "five", "d"));
    EXPECT_EQ("d", script::GetString(m_D, "num", "d"));
    EXPECT_EQ("a", script::GetString(m_D, "nul", "d")) << "text stops at the first NUL";
    EXPECT_EQ("d", script::GetString(m_D, "missing", "d"));
    EXPECT_EQ("d", script::GetString(Global("N"), "five", "d"));
    EXPECT_EQ("d", script::ToString(script::GetField(m_D, "v2"), "d"));
}

// The count is checked before any component is read, and a table of another size gives the whole
// default. Once the count fits, each component is judged by itself.
TEST_F(Readers, VectorsNeedExactlyTheirComponentCount)
{
    const math::Vec2 d2(5, 6);
    const math::Vec4 d4(9, 9, 9, 9);
    math::Vec2 v = script::GetVec2(m_D, "v2", d2);
    EXPECT_EQ(7.0f, v.x);
    EXPECT_EQ(8.0f, v.y);
    // Two entries, so the count fits: the first gives 1, and the text in second place leaves the
    // default's 6.
    v = script::GetVec2(m_D, "mixed", d2);
    EXPECT_EQ(1.0f, v.x);
    EXPECT_EQ(6.0f, v.y) << "each component falls back on its own";
    // It also counts two entries, but they stand under names and not at positions 1 and 2, so both
    // components fall back.
    v = script::GetVec2(m_D, "named", d2);
    EXPECT_EQ(5.0f, v.x);
    EXPECT_EQ(6.0f, v.y);
    EXPECT_EQ(9.0f, script::GetVec4(m_D, "v3", d4).x);
    // The entry k raises the count to five, so four good numbers are not enough and x stays the
    // default's 9.
    EXPECT_EQ(9.0f, script::GetVec4(m_D, "v4x", d4).x);
    math::Vec4 c = script::GetVec4(m_D, "v4", d4);
    EXPECT_EQ(1.0f, c.x);
    EXPECT_EQ(4.0f, c.w);
    math::Vec3 v3 = script::GetVec3(m_D, "v3", math::Vec3());
    EXPECT_EQ(3.0f, v3.z);
    EXPECT_EQ(9.0f, script::GetVec4(m_D, "v2", d4).x);
}

// Covers the forms that take a global table's name or a sub-table's name and do both lookups. A
// missing table on the way, a null state or an empty object leads to the default.
TEST_F(Readers, GlobalAndSubTableForms)
{
    EXPECT_EQ(5, script::GetGlobalInt(m_pState, "D", "num", -1));
    EXPECT_FLOAT_EQ(-1.0f, script::GetGlobalFloat(m_pState, "Nowhere", "num", -1.0f));
    EXPECT_EQ("5", script::GetGlobalString(m_pState, "D", "five", "d"));
    EXPECT_EQ(-1, script::GetGlobalInt(nullptr, "D", "num", -1));
    EXPECT_EQ("d", script::GetGlobalString(nullptr, "D", "five", "d"));
    math::Vec2 p = script::GetSubVec2(m_D, "Sub", "pos", math::Vec2(0, 0));
    EXPECT_EQ(3.0f, p.x);
    EXPECT_EQ(4.0f, p.y);
    EXPECT_EQ(1.0f, script::GetSubVec4(m_D, "Sub", "col", math::Vec4()).w);
    EXPECT_EQ(2.0f, script::GetSubVec3(m_D, "Nope", "pos", math::Vec3(2, 2, 2)).x);
    EXPECT_EQ(2.0f, script::GetSubVec2(LuaPlus::LuaObject(), "Sub", "pos", math::Vec2(2, 2)).x);
    // Two kinds of nothing: a global that is absent comes back as nil, while a field asked of a
    // number comes back as an empty object.
    EXPECT_TRUE(script::GetGlobal(m_pState, "Absent").IsNil());
    EXPECT_TRUE(script::GetField(Global("N"), "x").IsEmpty());
}

// A value that is there but of another kind than a reader reads gives the
// default and is noted on its state: how many, and the first by its key.
// Absent values and the kinds read are not. A loader's report says them
// once through the file fault handler, and forgets them.
TEST_F(Readers, ValuesOfTheWrongKindAreNotedUntilTheLoaderReportsThem)
{
    const math::Vec2 v0(0, 0);
    struct Case {
        // `read` makes the calls and drops their results, since only the notes matter here.
        // `noted` is the description expected afterwards, empty where nothing should be noted.
        const char* name;
        std::function<void()> read;
        const char* noted;
    } cases[] = {
        {"the kinds read, and absent keys",
         [&] {
             script::GetInt(m_D, "num", 0);
             script::GetString(m_D, "five", "");
             script::GetVec2(m_D, "v2", v0);
             script::GetBool(m_D, "yes", false);
             script::GetBool(m_D, "two", false);
             script::GetTable(m_D, "Sub");
             script::GetInt(m_D, "missing", 0);
             script::GetTable(m_D, "missing");
             script::IsTableEntry(m_D["missing"], "List");
         },
         ""},
        {"a string for a number", [&] { script::GetInt(m_D, "five", 0); }, "its five is a string, not a number"},
        {"a number for a text", [&] { script::GetString(m_D, "num", ""); }, "its num is a number, not a text"},
        {"a table for a flag", [&] { script::GetBool(m_D, "v2", false); }, "its v2 is a table, not true or false"},
        {"three numbers for two", [&] { script::GetVec2(m_D, "v3", v0); }, "its v3 is a table, not 2 numbers"},
        {"a text among the numbers", [&] { script::GetVec2(m_D, "mixed", v0); },
         "its mixed is a table, not 2 numbers"},
        {"a number for a table", [&] { script::GetTable(m_D, "num"); }, "its num is a number, not a table"},
        {"a list's value", [&] { script::ToString(m_D["fn"], ""); }, "one of its values is a function, not a text"},
        {"an entry that is no table", [&] { script::IsTableEntry(m_D["five"], "List"); },
         "an entry of its List is a string, not a table"},
        {"a global table's value", [&] { script::GetGlobalFloat(m_pState, "D", "yes", 0); },
         "its D.yes is true or false, not a number"},
        {"a sub-table's vector", [&] { script::GetSubVec2(m_D, "Sub", "col", v0); },
         "its Sub.col is a table, not 2 numbers"},
        {"the first of three",
         [&] {
             // Three wrong kinds in one go: the first is described in full and the other two are
             // only counted.
             script::GetInt(m_D, "five", 0);
             script::GetString(m_D, "num", "");
             script::GetBool(m_D, "v2", false);
         },
         "its five is a string, not a number (and 2 more values of the wrong kind)"},
    };
    faults::FaultRecorder faults;
    for (const Case& c : cases) {
        faults.Clear();
        c.read();
        // Asked before the report, because reporting clears the notes.
        EXPECT_EQ(c.noted, script::DescribeWrongKinds(m_pState)) << c.name;
        script::ReportWrongKinds(m_pState, std::string("data_") + c.name);
        // The sentence is built from the file's name, the note and a fixed ending, for instance
        // "data_a number for a text is not used whole: its num is a number, not a text; the game
        // uses the default in its place". An empty note must raise no fault at all.
        const std::vector<std::string> said = *c.noted ? std::vector<std::string>{std::string("data_") + c.name +
                                                                                   " is not used whole: " + c.noted +
                                                                                   "; the game uses the default in "
                                                                                   "its place"}
                                                       : std::vector<std::string>{};
        EXPECT_EQ(said, faults.Said()) << c.name;
        // The cases share one state, so a note left behind would be counted in the next case.
        EXPECT_EQ("", script::DescribeWrongKinds(m_pState)) << c.name << ": forgotten once reported";
    }
    // The report is logged as well; the readers themselves log nothing.
    EXPECT_NE(std::string::npos, Captured().find("data_a number for a text is not used whole: its num is a number"));
    // The reports were logged on purpose; left in place, they would fail the fixture's check that
    // nothing is logged.
    Captured().clear();
}

// Every read takes from the state's read budget. A reader the budget cuts
// (at any point of its read: the lookups, a text's bytes, a vector's
// components) answers its default, never an empty or partly read value,
// and the cut is an error: one line naming the file and the budget, and
// ReadWithinBudget false for the loader to fail on.
TEST_F(ScriptTest, ReadersTheBudgetCutsAnswerTheirDefaultAndTheCutIsAnError)
{
    // The data goes through a file because the error for a cut read names the file that was
    // loaded.
    script_test::WriteFile("readers_budget.lua", "D = { text = 'abcdefgh', num = 5, yes = true, v2 = {7, 8},"
                                                 "      v3 = {1, 2, 3}, Sub = {col = {1, 0, 0, 1}} }");
    ASSERT_TRUE(script::LoadScriptFile(m_pState, "readers_budget.lua"));
    const LuaPlus::LuaObject d = Global("D");
    // Joins the components into one text, a space after each, so that a vector can be compared in
    // the same way as the other readers' answers: {7, 8} becomes "7 8 ".
    const auto text = [](std::initializer_list<float> components) {
        std::ostringstream out;
        for (float component : components) out << component << " ";
        return out.str();
    };
    // `whole` is the answer with budget enough and `fallback` the default. For the vectors the two
    // differ in each component, so a half-read one such as "7 6 " matches neither.
    const struct {
        const char* name;
        std::function<std::string()> read;
        std::string whole;
        std::string fallback;
    } cases[] = {
        {"GetString", [&] { return script::GetString(d, "text", "none"); }, "abcdefgh", "none"},
        {"ToString", [&] { return script::ToString(d["text"], "none"); }, "abcdefgh", "none"},
        {"GetGlobalString", [&] { return script::GetGlobalString(m_pState, "D", "text", "none"); }, "abcdefgh",
         "none"},
        {"GetInt", [&] { return std::to_string(script::GetInt(d, "num", -1)); }, "5", "-1"},
        {"GetGlobalInt", [&] { return std::to_string(script::GetGlobalInt(m_pState, "D", "num", -1)); }, "5", "-1"},
        {"GetFloat", [&] { return std::to_string(script::GetFloat(d, "num", -1.0f)); }, std::to_string(5.0f),
         std::to_string(-1.0f)},
        {"GetBool", [&] { return std::to_string(script::GetBool(d, "yes", false)); }, "1", "0"},
        {"GetGlobalBool", [&] { return std::to_string(script::GetGlobalBool(m_pState, "D", "yes", false)); }, "1",
         "0"},
        {"GetVec2",
         [&] {
             const math::Vec2 v = script::GetVec2(d, "v2", math::Vec2(5, 6));
             return text({v.x, v.y});
         },
         "7 8 ", "5 6 "},
        {"GetVec3",
         [&] {
             const math::Vec3 v = script::GetVec3(d, "v3", math::Vec3(9, 9, 9));
             return text({v.x, v.y, v.z});
         },
         "1 2 3 ", "9 9 9 "},
        {"GetSubVec4",
         [&] {
             const math::Vec4 v = script::GetSubVec4(d, "Sub", "col", math::Vec4(9, 9, 9, 9));
             return text({v.x, v.y, v.z, v.w});
         },
         "1 0 0 1 ", "9 9 9 9 "},
    };
    // Raises the budget from 0 by one until the reader gets through, so the cut falls at each
    // point of the read in turn. Every try before that must give the default.
    for (const auto& c : cases) {
        // Every budget short of what the reader needs cuts it somewhere.
        for (uint64_t budget = 0;; ++budget) {
            // Stops the search if a reader never gets through, where the loop would otherwise have
            // no end.
            ASSERT_LT(budget, 100u) << c.name;
            m_pState->SetReadBudget(budget);
            // Drops the previous try's error, so the comparison below sees only the line of this
            // budget.
            logcap::Clear();
            const std::string value = c.read();
            // Asked after the read, when it is known whether the budget was overrun. The first
            // budget that suffices must give the whole value with no error, and ends the search
            // for this reader.
            if (script::ReadWithinBudget(m_pState)) {
                EXPECT_EQ(value, c.whole) << c.name;
                EXPECT_EQ(logcap::MessagesAt("MSG_ERROR"), "") << c.name;
                break;
            }
            EXPECT_EQ(value, c.fallback) << c.name << " cut at a budget of " << budget;
            // The whole captured text is compared, so a second error line for the same cut would
            // fail as well.
            EXPECT_EQ(logcap::MessagesAt("MSG_ERROR"), "Unable to load readers_budget.lua! Reading it ran out of "
                                                       "its read budget of " +
                                                           std::to_string(budget) + " elements and string bytes\n")
                << c.name << " cut at a budget of " << budget;
        }
    }
}

// A vector's read takes from the budget what a loader reading it by hand
// takes: its field, its count and each component once. Read twice, the
// components of a file of vectors would run out of the budget at half the
// file's size.
TEST_F(ScriptTest, AVectorTakesEachOfItsComponentsOnceFromTheBudget)
{
    script_test::WriteFile("vectors.lua", "D = { v2 = {7, 8}, v3 = {1, 2, 3}, v4 = {1, 0, 0, 1} }");
    ASSERT_TRUE(script::LoadScriptFile(m_pState, "vectors.lua"));
    const LuaPlus::LuaObject d = Global("D");
    // Gives what one read costs. The budget of 1000 is far more than these small vectors need, so
    // nothing is cut short, and setting it anew has to start the count again for two costs to be
    // comparable.
    const auto spentBy = [&](const std::function<void()>& read) {
        m_pState->SetReadBudget(1000);
        read();
        return m_pState->GetReadSpent();
    };
    const struct {
        const char* key;
        int components;
        std::function<void()> read;
    } cases[] = {
        {"v2", 2, [&] { script::GetVec2(d, "v2", math::Vec2()); }},
        {"v3", 3, [&] { script::GetVec3(d, "v3", math::Vec3()); }},
        {"v4", 4, [&] { script::GetVec4(d, "v4", math::Vec4()); }},
    };
    for (const auto& c : cases) {
        // The same steps in plain calls: the field, its count, then each component by its
        // position, which in Lua starts at 1. The values are thrown away, as only their cost is
        // wanted.
        const uint64_t byHand = spentBy([&] {
            const LuaPlus::LuaObject v = script::GetField(d, c.key);
            v.GetTableCount();
            for (int i = 1; i <= c.components; ++i) script::ToFloat(v.GetByIndex(i), 0.0f);
        });
        // Equality checks both directions: a component read twice would cost more than by hand,
        // and a step not charged to the budget would cost less.
        EXPECT_EQ(spentBy(c.read), byHand) << c.key;
    }
}

}  // namespace
