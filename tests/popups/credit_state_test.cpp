// The credits screen in a scratch folder holding its panel and credits file:
// lines handed to the rows in order and again from the first, highlighted
// lines, the rows' scroll and wrap, and a missing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "application/credit_state.h"
#include "script/scripthelper.h"
#include "support/bounded_child.h"
#include "support/log_capture.h"
#include "support/scratch.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

namespace fs = std::filesystem;
typedef std::vector<std::string> Lines;

const uint32_t WHITE = 0xFFFFFFFFu;

class Credits : public scratch::Test {
protected:
    void SetUp() override
    {
        scratch::Test::SetUp();
        ui::GetUIMan().ClearPanels();
        m_Home = fs::current_path();
        fs::current_path(m_Dir);
        fs::create_directories("ui");
        fs::create_directories("scripts");
    }
    void TearDown() override
    {
        m_pState.reset();
        ui::GetUIMan().ClearPanels();
        fs::current_path(m_Home);
        scratch::Test::TearDown();
    }

    static void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // The credits panel with the rows given (all seventeen by default).
    void WritePanel(const std::vector<int>& rows = AllRows())
    {
        std::string children;
        for (int row : rows)
            children += "{ Name = 'Credits" + std::to_string(row) +
                        "', Pos = { 0.1, 0.5 }, Size = { 0.8, 0.05 }, Text = 'panel text' },";
        children += "{ Name = 'ReturnWidget', Pos = { 0.8, 0.9 }, Size = { 0.2, 0.1 } }";
        WriteFile("ui/credits.ui",
                  "Panel = { Name = 'Credits', Pos = { 0, 0 }, Size = { 1, 1 }, Children = { " + children + " } }");
    }
    static std::vector<int> AllRows()
    {
        std::vector<int> rows;
        for (int k = 0; k < CreditState::ROW_COUNT; ++k) rows.push_back(k);
        return rows;
    }
    void WriteCredits(const std::string& table) { WriteFile("scripts/credits.lua", "CREDITS = " + table); }

    CreditState& State()
    {
        if (!m_pState) m_pState.reset(new CreditState(nullptr));
        return *m_pState;
    }
    ui::UIWidget* Row(int k) { return State().GetRow(k).m_pWidget; }
    std::string Text(int k) { return Row(k)->GetText(); }
    float Y(int k) { return Row(k)->GetPosition().y; }
    Lines Texts()
    {
        Lines texts;
        for (int k = 0; k < CreditState::ROW_COUNT; ++k) texts.push_back(Row(k) ? Text(k) : "(none)");
        return texts;
    }

    fs::path m_Home;
    std::unique_ptr<CreditState> m_pState;
};

TEST_F(Credits, HandTheLinesToTheRowsInOrderAndAgainFromTheFirst)
{
    WritePanel();
    WriteCredits("{ 'First', '*Thanks', '' }");
    ASSERT_TRUE(State().OnEnter());
    EXPECT_EQ(Texts(), (Lines{"First", "Thanks", "", "First", "Thanks", "", "First", "Thanks", "", "First", "Thanks",
                              "", "First", "Thanks", "", "First", "Thanks"}));
    EXPECT_EQ(Row(0)->GetTextColor(), WHITE);
    EXPECT_EQ(Row(1)->GetTextColor(), ui::PackColor(1.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(Row(2)->GetTextColor(), WHITE);
    for (int k = 0; k < CreditState::ROW_COUNT; ++k) {
        EXPECT_FLOAT_EQ(Row(k)->GetPosition().x, 0.0f) << k;
        EXPECT_FLOAT_EQ(Y(k), 1.0f) << k;
    }
    EXPECT_EQ(State().GetLineIndex(), 17 % 3);
    // The scroll runs from the top (0) to the bottom (1).
    EXPECT_FLOAT_EQ(State().GetScrollRange().x, 0.0f);
    EXPECT_FLOAT_EQ(State().GetScrollRange().y, 1.0f);
}

TEST_F(Credits, ReadEveryEntryAsALine)
{
    struct Case {
        const char* table;
        Lines texts;
        std::vector<bool> highlighted;
    };
    const Case cases[] = {
        {"{}", {}, {}},
        {"'not a table'", {}, {}},
        {"{ 'a', '*b', '**c', '*' }", {"a", "b", "*c", ""}, {false, true, true, true}},
        // What is no string is an empty line, so the lines keep their rows.
        {"{ 'a', 5, {}, 'd' }", {"a", "", "", "d"}, {false, false, false, false}},
    };
    WritePanel();
    for (const Case& c : cases) {
        WriteCredits(c.table);
        ASSERT_TRUE(State().OnEnter()) << c.table;
        Lines texts;
        std::vector<bool> highlighted;
        for (const CreditState::CreditLine& line : State().GetLines()) {
            texts.push_back(line.m_Text);
            highlighted.push_back(line.m_Highlighted);
        }
        EXPECT_EQ(texts, c.texts) << c.table;
        EXPECT_EQ(highlighted, c.highlighted) << c.table;
        if (c.texts.empty()) {
            // Without lines the rows keep the panel's texts, and still scroll.
            EXPECT_EQ(Text(3), "panel text");
            State().Tick(0.5f);
            EXPECT_LT(Y(3), 1.0f);
        }
        State().OnExit();
    }
}

// Thirty-one entries whose border (#) is 671,088,640: the lines are the
// entries there are, in index order, and no more.
TEST_F(Credits, ASparseTableGivesTheEntriesItHoldsInIndexOrder)
{
    WritePanel();
    WriteCredits("{ } for k = 29, 0, -1 do CREDITS[2 ^ k] = 'L' .. k end CREDITS[671088640] = '*last'"
                 " assert(#CREDITS == 671088640)");
    ASSERT_TRUE(State().OnEnter()) << logcap::Text();
    Lines texts;
    for (const CreditState::CreditLine& line : State().GetLines()) texts.push_back(line.m_Text);
    Lines expected;
    for (int k = 0; k < 30; ++k) expected.push_back("L" + std::to_string(k));
    expected.push_back("last");
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(State().GetLines().back().m_Highlighted);
}

TEST_F(Credits, RowsScrollUpAndWrapToTheBottomOneAfterAnother)
{
    WritePanel();
    WriteCredits("{ 'L0', 'L1', 'L2', 'L3', 'L4' }");
    ASSERT_TRUE(State().OnEnter());
    const float dt = 0.01f;
    // Row 0 starts at the top and wraps at once with line 17.
    State().Tick(dt);
    EXPECT_EQ(Text(0), "L2");
    EXPECT_FLOAT_EQ(Y(0), 1.0f);
    EXPECT_EQ(Text(1), "L1");
    EXPECT_NEAR(Y(1), 1.0f / 17.0f - dt / 7.0f, 1e-5f);
    EXPECT_NEAR(Y(16), 16.0f / 17.0f - dt / 7.0f, 1e-5f);

    // After 7/17 s the second row follows.
    State().Tick(7.0f / 17.0f);
    EXPECT_EQ(Text(1), "L3");
    EXPECT_FLOAT_EQ(Y(1), 1.0f);
    EXPECT_EQ(Text(2), "L2");
    EXPECT_NEAR(Y(0), 1.0f - (7.0f / 17.0f) / 7.0f, 1e-5f);
    EXPECT_NEAR(Y(2), 2.0f / 17.0f - (dt + 7.0f / 17.0f) / 7.0f, 1e-5f);
}

TEST_F(Credits, StartAgainFromTheFirstLineOnReentry)
{
    WritePanel();
    WriteCredits("{ 'L0', 'L1', 'L2', 'L3', 'L4' }");
    ASSERT_TRUE(State().OnEnter());
    for (int i = 0; i < 30; ++i) State().Tick(0.1f);
    ASSERT_TRUE(State().OnExit());
    EXPECT_EQ(State().GetLineIndex(), 0);

    // The file is read again, too.
    WriteCredits("{ 'New0', 'New1' }");
    ASSERT_TRUE(State().OnEnter());
    EXPECT_EQ(Text(0), "New0");
    EXPECT_EQ(Text(1), "New1");
    EXPECT_EQ(Text(2), "New0");
    EXPECT_FLOAT_EQ(Y(5), 1.0f);
}

TEST_F(Credits, RowsThePanelLacksTakeNoLines)
{
    WritePanel({0, 1, 3});
    WriteCredits("{ 'L0', 'L1', 'L2', 'L3' }");
    ASSERT_TRUE(State().OnEnter());
    EXPECT_EQ(Texts(), (Lines{"L0", "L1", "(none)", "L2", "(none)", "(none)", "(none)", "(none)", "(none)", "(none)",
                              "(none)", "(none)", "(none)", "(none)", "(none)", "(none)", "(none)"}));
    State().Tick(0.1f);
    EXPECT_EQ(Text(0), "L3");
}

TEST_F(Credits, AMissingFileIsReportedAndNothingScrolls)
{
    WritePanel();
    ASSERT_FALSE(State().OnEnter());
    EXPECT_TRUE(logcap::Logged("Unable to load Credits !"));
    for (int k = 0; k < CreditState::ROW_COUNT; ++k) EXPECT_EQ(Row(k), nullptr);
    ui::UIWidget* row = ui::GetUIMan().GetPanel("Credits")->GetWidgetByName("Credits4");
    ASSERT_NE(row, nullptr);
    State().Tick(1.0f);
    EXPECT_FLOAT_EQ(row->GetPosition().y, 0.5f);
    EXPECT_EQ(row->GetText(), "panel text");

    logcap::Clear();
    WriteCredits("{ 'broken'");
    EXPECT_FALSE(State().OnEnter());
    EXPECT_TRUE(logcap::Logged("Unable to load Credits !"));
}

// One string of a megabyte named by 100,000 entries: a few dozen bytes that
// would have the screen copy 100 GB. The file fails on its read budget with
// one line naming it, as a broken file fails; the next file reads whole.
// The screen is entered in a child stopped past 60 s or 512 MiB (the
// refusal takes well under one).
TEST_F(Credits, AFileAskingToCopyGigabytesFailsWithOneLineNamingIt)
{
    WritePanel();
    WriteCredits("{} local s = string.rep('x', 1000000) for i = 1, 100000 do CREDITS[i] = s end");
    const bounded::Limits limits{60.0, 512};
    const bounded::Outcome run = bounded::Run([this] {
        logcap::Clear();
        const bool entered = State().OnEnter();
        std::string report = std::string(entered ? "entered " : "refused ") +
                             std::to_string(State().GetLines().size()) + " lines\n" +
                             logcap::MessagesAt("MSG_ERROR", "scripts/credits.lua");
        State().OnExit();
        WriteCredits("{ 'L0', '*L1' }");
        const bool next = State().OnEnter();
        return report + (next ? "next " : "next failed ") + Text(0) + " " + Text(1) + "\n";
    }, limits);
    ASSERT_TRUE(run.finished) << bounded::Describe(run, limits);
    EXPECT_EQ(run.report, "refused 0 lines\nUnable to load scripts/credits.lua! Reading it ran out of its read "
                          "budget of 4,194,304 elements and string bytes\nnext L0 L1\n");
}

TEST_F(Credits, WithoutAPanelEnteringFails)
{
    WriteCredits("{ 'a' }");
    EXPECT_FALSE(State().OnEnter());
    EXPECT_EQ(State().GetLines().size(), 1u);
    EXPECT_TRUE(State().Tick(0.1f));
}

}  // namespace
