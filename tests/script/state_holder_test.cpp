/*
 * Checks how a holder loads a script file, answers settings from its tables, looks entries up by
 * name and gives up its Lua state. Before each test the fixture writes the same config.ini and
 * routes the log into the shared buffer Captured(), which a test clears just before the calls
 * whose messages it wants to see. Load runs before the questions, and BuildIndex before FindIndex
 * and GetEntry.
 */
#include <gtest/gtest.h>

#include "script/scripthelper.h"
#include "script/state_holder.h"
#include "script_fixture.h"

using script_test::Captured;
using script_test::WriteFile;

namespace {

class StateHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Captured().clear();
        util::Log::Instance().SetCallback(script_test::Capture);
        // Items holds the awkward cases for an index: 'A' repeats 'a' in another letter case, the
        // fourth entry is a plain number and the fifth has no Name.
        WriteFile("config.ini", "Config = { SaveFile = 'save.dat', Volume = 0.5, Level = 3, Full = true }\n"
                                "Items = { {Name = 'a', v = 1}, {Name = 'b', v = 2}, {Name = 'A', v = 3}, 4, {v = 5} }\n"
                                "Other = { {Name = 'c'} }\n");
    }
    void TearDown() override { util::Log::Instance().SetCallback(nullptr); }
};

TEST_F(StateHolderTest, ReadsTheSettingsOfItsScript)
{
    script::StateHolder holder;
    ASSERT_TRUE(holder.Load("config.ini"));
    EXPECT_TRUE(holder.IsLoaded());
    EXPECT_EQ("save.dat", holder.GetString("Config", "SaveFile", "x"));
    EXPECT_FLOAT_EQ(0.5f, holder.GetFloat("Config", "Volume", 0));
    EXPECT_EQ(3, holder.GetInt("Config", "Level", 0));
    EXPECT_TRUE(holder.GetBool("Config", "Full", false));
    Captured().clear();
    EXPECT_EQ("x", holder.GetString("Config", "Absent", "x"));
    EXPECT_EQ("x", holder.GetString("NoTable", "Absent", "x"));
    EXPECT_EQ("", Captured()) << "a missing key is no failure";
}

// A holder lives for the game and is asked again and again; each question
// reads on a budget of its own, so a long game's questions never add up to
// one file's worth and start answering with defaults.
TEST_F(StateHolderTest, AnswersEveryQuestionOfALongGame)
{
    // Ten rounds of two reads fetch 20,000,000 characters. With one shared budget of the 4,194,304
    // named in the next test, the fifth read, in the third round, would already answer the
    // default.
    WriteFile("long.ini", "Config = { Motto = string.rep('m', 1000000) }\nItems = { {Name = 'a', Text = Config.Motto} }\n");
    script::StateHolder holder;
    ASSERT_TRUE(holder.Load("long.ini"));
    holder.BuildIndex("Items", "Name");
    Captured().clear();
    for (int question = 0; question < 10; ++question) {
        ASSERT_EQ(1000000u, holder.GetString("Config", "Motto", "").size()) << "question " << question;
        ASSERT_EQ(1000000u, script::GetString(holder.GetEntry("a"), "Text", "").size()) << "question " << question;
    }
    EXPECT_EQ("", Captured());
}

// A setting or an index the budget cuts is an error: the setting answers its
// default (not an empty text), the index finds nothing (not the entries
// before the cut), each with the line naming the file and the budget.
TEST_F(StateHolderTest, WhatTheReadBudgetCutsAnswersItsDefaultWithTheLineNamingIt)
{
    // Load still succeeds, because the budget counts what is read from the state afterwards. One
    // value of 5,000,000 characters is over the limit by itself, and as the second name it cuts
    // the index after 'a'.
    WriteFile("cut.ini", "local big = string.rep('x', 5000000)\n"
                         "Config = { SaveFile = big, Level = 3 }\n"
                         "Items = { {Name = 'a'}, {Name = big}, {Name = 'c'} }\n");
    script::StateHolder holder;
    ASSERT_TRUE(holder.Load("cut.ini"));
    const std::string line =
        "Unable to load cut.ini! Reading it ran out of its read budget of 4,194,304 elements and string bytes  "
        "[MSG_ERROR]\n";
    Captured().clear();
    EXPECT_EQ("save.dat", holder.GetString("Config", "SaveFile", "save.dat"));
    EXPECT_NE(std::string::npos, Captured().find(line)) << Captured();
    EXPECT_EQ(3, holder.GetInt("Config", "Level", 0)) << "the next question has a budget of its own";
    // Without this the line logged for SaveFile would still satisfy the search after BuildIndex.
    Captured().clear();
    holder.BuildIndex("Items", "Name");
    EXPECT_EQ(-1, holder.FindIndex("a"));
    EXPECT_NE(std::string::npos, Captured().find(line)) << Captured();
}

TEST_F(StateHolderTest, FailedLoadLeavesNoStateAndWarnsOnReads)
{
    script::StateHolder holder;
    EXPECT_FALSE(holder.Load("missing.ini"));
    EXPECT_FALSE(holder.IsLoaded());
    EXPECT_NE(std::string::npos, Captured().find("> Unable to load Script from missing.ini!  [MSG_ERROR]\n"));
    Captured().clear();
    EXPECT_EQ(7, holder.GetInt("Config", "Level", 7));
    EXPECT_NE(std::string::npos, Captured().find("> Unable to find Object Config : Invalid script file  [MSG_WARNING]\n"))
        << Captured();
}

TEST_F(StateHolderTest, IndexKeepsFirstPositionAndStartsOverOnRebuild)
{
    script::StateHolder holder;
    ASSERT_TRUE(holder.Load("config.ini"));
    holder.BuildIndex("Items", "Name");
    // Positions count from 1 as in Lua, and -1 means not found.
    EXPECT_EQ(1, holder.FindIndex("a"));
    EXPECT_EQ(1, holder.FindIndex("A")) << "letter case is ignored; the first position stays";
    EXPECT_EQ(2, holder.FindIndex("b"));
    EXPECT_EQ(2, script::GetInt(holder.GetEntry("b"), "v", 0));

    holder.BuildIndex("Other", "Name");
    EXPECT_EQ(-1, holder.FindIndex("a")) << "the old index is cleared first";
    EXPECT_EQ(1, holder.FindIndex("c"));

    Captured().clear();
    EXPECT_TRUE(holder.GetEntry("zz").IsEmpty());
    EXPECT_NE(std::string::npos, Captured().find("> Unable to find Object zz :  cannot find object   [MSG_WARNING]\n"))
        << Captured();

    // The index is not rebuilt: c still stands for position 1 of Other, while GetEntry looks at
    // the table as it is now, so the script's change gives a warning and an empty object.
    ASSERT_EQ(0, holder.GetState()->DoString("Other = 5"));
    Captured().clear();
    EXPECT_TRUE(holder.GetEntry("c").IsEmpty());
    EXPECT_NE(std::string::npos, Captured().find("Unable to find Object c :  Invalid Script Table : Other  [MSG_WARNING]"));

    // Position 1 exists again but holds 7, not a table, which gives a different warning.
    ASSERT_EQ(0, holder.GetState()->DoString("Other = {7}"));
    Captured().clear();
    EXPECT_TRUE(holder.GetEntry("c").IsEmpty());
    EXPECT_NE(std::string::npos, Captured().find("Unable to find Object c :  Invalid table entry  [MSG_WARNING]"));
}

class CountingHolder : public script::StateHolder {
public:
    void OnUnload() override
    {
        // The object refers into the holder's Lua state, so it has to be let go while that state
        // still exists.
        m_Settings.Reset();
        ++m_Unloads;
    }
    LuaPlus::LuaObject m_Settings;
    int m_Unloads = 0;
};

TEST_F(StateHolderTest, ReleaseAllUnloadsListedHoldersAfterTheirHook)
{
    CountingHolder holder;
    ASSERT_TRUE(holder.Load("config.ini"));
    holder.m_Settings = holder.GetObject("Config");
    script::StateHolder::GetHolderList().Add(&holder);
    script::StateHolder::ReleaseAll();
    EXPECT_EQ(1, holder.m_Unloads);
    EXPECT_FALSE(holder.IsLoaded());
    // The list was given the address of a local. It is taken out before the next ASSERT, which
    // could return early and leave the list pointing at a dead holder.
    script::StateHolder::GetHolderList().Remove(&holder);

    // Loading again over a held state lets the hook release first.
    ASSERT_TRUE(holder.Load("config.ini"));
    holder.m_Settings = holder.GetObject("Config");
    ASSERT_TRUE(holder.Load("config.ini"));
    // One from ReleaseAll and one from the last Load; the Load in between found no state to give
    // up and ran no hook.
    EXPECT_EQ(2, holder.m_Unloads);
}

}  // namespace
