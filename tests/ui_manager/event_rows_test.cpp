// The event keys of docs/panels.md held against the engine: each row below
// names an event, the kind of widget that carries its text, what the player
// does, and whether the text runs. The player's doing is fed to the window
// layer and pumped through the keyboard and the mouse to the UI manager, as
// a game gets it. The page's own rows must agree with the table: a row that
// says "never runs" may have no row of the table that runs, and any other
// row needs one that does.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "font/font_manager.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "support/app_window.h"
#include "support/files.h"
#include "support/test_font.h"
#include "support/ui_manager_fixture.h"
#include "support/ui_window_input.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

// What the player does. Some need a step first (a click into the text box
// to edit it, a click that opens the list); the text's count starts after it.
enum Trigger {
    LOADING,
    MOVE_IN,
    MOVE_OUT,
    LEFT_CLICK,
    RIGHT_CLICK,
    MIDDLE_CLICK,
    LEFT_DOUBLE_CLICK,
    RIGHT_DOUBLE_CLICK,
    LEFT_HOLD,
    RIGHT_HOLD,
    LEFT_DRAG,
    REST,
    CLICK_ELSEWHERE,
    CHOOSE_OPTION,
    CLICK_BESIDE_OPEN_LIST,
    DRAG_BESIDE_OPEN_LIST,
    // While the widget's text is edited (the widget clicked first).
    TYPED_LETTER,
    RETURN_KEY,
    UP_KEY,
    DOWN_KEY,
    LEFT_KEY,
    RIGHT_KEY,
    TAB_KEY,
    RIGHT_CLICK_WHILE_TYPED,
    // Keys while nothing is edited.
    UP_KEY_NOT_EDITING,
    LETTER_NOT_EDITING,
};

// The widget "W" that carries the event text, in a panel over the window.
// %s stands for the event's key and text.
enum Kind {
    PLAIN,
    BLOCK_ALL,
    DRAGGABLE,
    TEXT_BOX,
    TEXT_BOX_WITH_NEXT,
    CHECK_BOX,
    SLIDER,
    VER_SLIDER,
    DROP_DOWN,
    DRAG_GRIP,
    UNDER_A_LIST,
    VER_SLIDER_UNDER_A_LIST,
    DRAGGABLE_UNDER_A_LIST,
};

const char* KindTable(Kind kind)
{
    switch (kind) {
    case PLAIN: return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    case BLOCK_ALL: return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, BlockAll = 1, %s }";
    case DRAGGABLE: return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, CanDrag = 1, %s }";
    case TEXT_BOX: return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, CanEdit = 1, Text = 'abc', %s }";
    case TEXT_BOX_WITH_NEXT:
        return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, CanEdit = 1, Next = 'Other', %s },"
               "{ Name = 'Other', Pos = { 0.2, 0.6 }, Size = { 0.4, 0.1 }, CanEdit = 1 }";
    case CHECK_BOX: return "{ Type = 'checkbox', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    case SLIDER: return "{ Type = 'slider', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    case VER_SLIDER: return "{ Type = 'verslider', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    case DROP_DOWN:
        return "{ Type = 'dropdown', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, "
               "Options = { 'one', 'two' }, %s }";
    case DRAG_GRIP: return "{ Type = 'drag', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    // The list of 'List' opens over 0.2..0.35 down; W lies below it.
    case UNDER_A_LIST:
        return "{ Type = 'dropdown', Name = 'List', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.05 }, "
               "Options = { 'one', 'two' } },"
               "{ Name = 'W', Pos = { 0.2, 0.6 }, Size = { 0.4, 0.1 }, %s }";
    case VER_SLIDER_UNDER_A_LIST:
        return "{ Type = 'dropdown', Name = 'List', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.05 }, "
               "Options = { 'one', 'two' } },"
               "{ Type = 'verslider', Name = 'W', Pos = { 0.2, 0.6 }, Size = { 0.4, 0.1 }, %s }";
    case DRAGGABLE_UNDER_A_LIST:
        return "{ Type = 'dropdown', Name = 'List', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.05 }, "
               "Options = { 'one', 'two' } },"
               "{ Name = 'W', Pos = { 0.2, 0.6 }, Size = { 0.4, 0.1 }, CanDrag = 1, %s }";
    }
    return "";
}

struct EventRow {
    const char* event;
    Kind kind;
    Trigger trigger;
    bool runs;
    const char* name;
};

void PrintTo(const EventRow& row, std::ostream* os) { *os << row.name; }

// The table. Every event whose page row says it runs has a row here that
// runs; the conditions the page gives have rows of their own.
const EventRow ROWS[] = {
    {"on_load", PLAIN, LOADING, true, "OnLoadRunsAsThePanelLoads"},
    {"mouse_over", PLAIN, MOVE_IN, true, "MouseOverRunsOnEntering"},
    {"mouse_off", PLAIN, MOVE_OUT, true, "MouseOffRunsOnLeaving"},
    {"lmb_click", PLAIN, LEFT_CLICK, true, "LmbClickRunsOnALeftPress"},
    {"lmb_click", VER_SLIDER, LEFT_CLICK, true, "LmbClickRunsOnAVerticalSlider"},
    {"lmb_click", SLIDER, LEFT_CLICK, false, "LmbClickNeverOnAHorizontalSlider"},
    {"lmb_click", DRAG_GRIP, LEFT_CLICK, false, "LmbClickNeverOnADragGrip"},
    {"lmb_release", PLAIN, LEFT_CLICK, true, "LmbReleaseRunsOnALeftRelease"},
    {"lmb_release", TEXT_BOX, RETURN_KEY, true, "LmbReleaseRunsOnReturnInTheTextBox"},
    {"lmb_release", CHECK_BOX, RIGHT_CLICK, true, "LmbReleaseRunsOnACheckBoxForAnyButton"},
    {"lmb_release", SLIDER, LEFT_CLICK, false, "LmbReleaseNotOnAHorizontalSliderClicked"},
    {"lmb_release", SLIDER, LEFT_DRAG, true, "LmbReleaseRunsWhenASliderDragEnds"},
    {"lmb_release", VER_SLIDER, LEFT_CLICK, true, "LmbReleaseRunsOnAVerticalSliderClicked"},
    {"lmb_release", DROP_DOWN, LEFT_CLICK, false, "LmbReleaseNeverOnADropDown"},
    {"lmb_release", UNDER_A_LIST, CLICK_BESIDE_OPEN_LIST, false, "LmbReleaseNotByTheClickThatClosesAList"},
    {"slider_change", VER_SLIDER_UNDER_A_LIST, CLICK_BESIDE_OPEN_LIST, false, "SliderChangeNotByTheClickThatClosesAList"},
    {"drop", DRAGGABLE_UNDER_A_LIST, DRAG_BESIDE_OPEN_LIST, false, "DropNotByTheDragThatClosesAList"},
    {"lmb_dbl_click", PLAIN, LEFT_DOUBLE_CLICK, false, "LmbDblClickNeverRuns"},
    {"lmb_repeat", PLAIN, LEFT_HOLD, false, "LmbRepeatNeverRuns"},
    {"rmb_click", PLAIN, RIGHT_CLICK, true, "RmbClickRunsOnARightPress"},
    {"rmb_click", PLAIN, MIDDLE_CLICK, true, "RmbClickRunsOnAMiddlePress"},
    {"rmb_click", SLIDER, RIGHT_CLICK, false, "RmbClickNeverOnAHorizontalSlider"},
    {"rmb_click", DRAG_GRIP, RIGHT_CLICK, false, "RmbClickNeverOnADragGrip"},
    {"rmb_click", TEXT_BOX, RIGHT_CLICK_WHILE_TYPED, false, "RmbClickNotOnTheTextBoxBeingTyped"},
    {"rmb_release", PLAIN, RIGHT_CLICK, true, "RmbReleaseRunsOnARightRelease"},
    {"rmb_release", PLAIN, MIDDLE_CLICK, true, "RmbReleaseRunsOnAMiddleRelease"},
    {"rmb_release", TEXT_BOX, RIGHT_CLICK_WHILE_TYPED, true, "RmbReleaseRunsOnTheTextBoxBeingTyped"},
    {"rmb_release", BLOCK_ALL, RIGHT_CLICK, false, "RmbReleaseNotOnAWidgetThatBlocksAll"},
    {"rmb_release", CHECK_BOX, RIGHT_CLICK, false, "RmbReleaseNotOnACheckBox"},
    {"rmb_release", SLIDER, RIGHT_CLICK, false, "RmbReleaseNeverOnAHorizontalSlider"},
    {"rmb_release", DROP_DOWN, RIGHT_CLICK, false, "RmbReleaseNeverOnADropDown"},
    {"rmb_dbl_click", PLAIN, RIGHT_DOUBLE_CLICK, false, "RmbDblClickNeverRuns"},
    {"rmb_repeat", PLAIN, RIGHT_HOLD, false, "RmbRepeatNeverRuns"},
    {"drop", DRAGGABLE, LEFT_DRAG, true, "DropRunsOnTheDraggedWidget"},
    {"slider_change", SLIDER, LEFT_DRAG, true, "SliderChangeRunsWhileTheKnobIsDragged"},
    {"slider_change", VER_SLIDER, LEFT_HOLD, true, "SliderChangeRunsWhileAVerticalSliderIsHeld"},
    {"selected", DROP_DOWN, CHOOSE_OPTION, true, "SelectedRunsOnChoosingAnOption"},
    {"text_enter", TEXT_BOX, RETURN_KEY, false, "TextEnterNeverRuns"},
    {"text_input", TEXT_BOX, TYPED_LETTER, true, "TextInputRunsOnATypedLetter"},
    {"text_input", TEXT_BOX, RETURN_KEY, true, "TextInputRunsOnReturn"},
    {"text_input", TEXT_BOX, UP_KEY, true, "TextInputRunsOnUp"},
    {"text_input", TEXT_BOX, TAB_KEY, true, "TextInputRunsOnTab"},
    {"text_input", TEXT_BOX, LETTER_NOT_EDITING, false, "TextInputNotWhileTheTextIsNotEdited"},
    {"up_key", TEXT_BOX, UP_KEY, true, "UpKeyRunsWhileTheTextIsEdited"},
    {"up_key", PLAIN, UP_KEY_NOT_EDITING, false, "UpKeyNotWhileNoTextIsEdited"},
    {"down_key", TEXT_BOX, DOWN_KEY, true, "DownKeyRunsWhileTheTextIsEdited"},
    {"left_key", TEXT_BOX, LEFT_KEY, false, "LeftKeyNeverRuns"},
    {"right_key", TEXT_BOX, RIGHT_KEY, false, "RightKeyNeverRuns"},
    {"tab_key", TEXT_BOX, TAB_KEY, false, "TabKeyNeverRuns"},
    {"tab_key", TEXT_BOX_WITH_NEXT, TAB_KEY, false, "TabKeyNeverRunsWithNext"},
    {"gain_focus", PLAIN, LEFT_CLICK, false, "GainFocusNeverRuns"},
    {"loose_focus", PLAIN, CLICK_ELSEWHERE, false, "LooseFocusNeverRuns"},
    {"drag", DRAGGABLE, LEFT_DRAG, false, "DragNeverRuns"},
    {"hoover", PLAIN, REST, false, "HooverNeverRuns"},
};

// Events no input of the player sets off, so no row of the table can try:
// a clip's end and a graph's curve.
const std::set<std::string> NOT_FROM_INPUT = {"clip_ended", "graph_risen", "graph_dropped"};

// SDL scancodes.
const int SC_A = 4, SC_RETURN = 40, SC_TAB = 43, SC_RIGHT = 79, SC_LEFT = 80, SC_DOWN = 81, SC_UP = 82;
// SDL buttons.
const int LEFT = 1, MIDDLE = 2, RIGHT = 3;

class EventRows : public uimantest::UIManagerTest, public ::testing::WithParamInterface<EventRow> {
protected:
    void SetUp() override
    {
        UIManagerTest::SetUp();
        m_pHandler = scratch::OpenAppWindow("TarvikEventRows", &m_pApp);
        ASSERT_NE(m_pHandler, nullptr);
        FontManager::Instance().AddFont("SmallFont", new testfont::FixedFont("SmallFont", 8, 16));
        Frame(0.0f);
    }
    void TearDown() override
    {
        if (m_pHandler) {
            for (int button : {LEFT, MIDDLE, RIGHT}) win32::testing::FeedMouseButton(Hwnd(), button, false, m_X, m_Y);
            Frame(0.0f);
            Frame(0.0f);
        }
        Man().ClearPanels();
        FontManager::Instance().RenderQueue();
        FontManager::Instance().RemoveFont("SmallFont", true);
        scratch::CloseAppWindow(m_pHandler, m_pApp);
        SetScreenSize(800, 600);
        UIManagerTest::TearDown();
    }

    HWND Hwnd() { return m_pHandler->GetHandle(); }
    void Frame(float dt) { uiwindow::Frame(*m_pHandler, dt); }
    void MoveTo(float u, float v) { uiwindow::MoveTo(*m_pHandler, u, v, m_X, m_Y); }
    void Button(int button, bool down, int clicks = 1)
    {
        win32::testing::FeedMouseButton(Hwnd(), button, down, m_X, m_Y, clicks);
        Frame(0.016f);
    }
    void Click(int button, int clicks = 1)
    {
        Button(button, true, clicks);
        Button(button, false, clicks);
    }
    void Key(int scancode, const char* text = nullptr)
    {
        win32::testing::FeedKeyDown(Hwnd(), scancode, false, text);
        Frame(0.016f);
        win32::testing::FeedKeyUp(Hwnd(), scancode);
        Frame(0.016f);
    }
    // The widget's middle, and a point beside every widget.
    void MoveToW() { MoveTo(0.4f, 0.25f); }
    void MoveAway() { MoveTo(0.9f, 0.9f); }

    // How many times the event's text ran after the player did `trigger` to
    // a panel holding the kind of widget with that text.
    int Count(const std::string& event, Kind kind, Trigger trigger)
    {
        Run("ran = 0");
        const std::string text = event + " = \"ran = ran + 1\"";
        char widget[1024];
        std::snprintf(widget, sizeof widget, KindTable(kind), text.c_str());
        if (!Load("rows.ui", std::string("Panel = { Name = 'Rows', Pos = { 0, 0 }, Size = { 1, 1 }, Children = { ") +
                                 widget + " } }"))
            return -1;
        if (trigger == LOADING) return GlobalInt("ran");
        MoveAway();
        // Steps before the trigger itself.
        if (trigger >= TYPED_LETTER && trigger <= RIGHT_CLICK_WHILE_TYPED) {
            MoveToW();
            Click(LEFT);
            if (!Man().GetEditText()) return -2;
        }
        if (trigger == MOVE_OUT) MoveToW();
        if (trigger == CHOOSE_OPTION || trigger == CLICK_BESIDE_OPEN_LIST || trigger == DRAG_BESIDE_OPEN_LIST) {
            MoveTo(0.3f, 0.22f);
            Click(LEFT);
            if (!Man().GetOpenDropDown()) return -3;
            // The rows answer where the last frame drew them.
            Man().GetOpenDropDown()->Render(false);
        }
        Run("ran = 0");

        switch (trigger) {
        case LOADING: break;
        case MOVE_IN: MoveToW(); break;
        case MOVE_OUT: MoveAway(); break;
        case LEFT_CLICK: MoveToW(); Click(LEFT); break;
        case RIGHT_CLICK: MoveToW(); Click(RIGHT); break;
        case MIDDLE_CLICK: MoveToW(); Click(MIDDLE); break;
        case LEFT_DOUBLE_CLICK: MoveToW(); Click(LEFT); Click(LEFT, 2); break;
        case RIGHT_DOUBLE_CLICK: MoveToW(); Click(RIGHT); Click(RIGHT, 2); break;
        case LEFT_HOLD:
        case RIGHT_HOLD: {
            const int button = trigger == LEFT_HOLD ? LEFT : RIGHT;
            MoveToW();
            Button(button, true);
            for (int i = 0; i < 150; ++i) Frame(1.0f / 60.0f);  // 2.5 s
            Button(button, false);
            break;
        }
        case LEFT_DRAG:
            MoveTo(0.25f, 0.25f);
            Button(LEFT, true);
            MoveTo(0.35f, 0.25f);
            MoveTo(0.5f, 0.25f);
            Button(LEFT, false);
            Frame(0.016f);
            break;
        case REST:
            MoveToW();
            for (int i = 0; i < 60; ++i) Frame(1.0f / 30.0f);
            break;
        case CLICK_ELSEWHERE: MoveToW(); Click(LEFT); MoveAway(); Click(LEFT); break;
        case CHOOSE_OPTION:  // the second row: 0.4..0.5 down
            MoveTo(0.3f, 0.45f);
            Click(LEFT);
            break;
        case DRAG_BESIDE_OPEN_LIST:
            MoveTo(0.25f, 0.65f);
            Button(LEFT, true);
            MoveTo(0.35f, 0.65f);
            MoveTo(0.5f, 0.65f);
            Button(LEFT, false);
            Frame(0.016f);
            break;
        case CLICK_BESIDE_OPEN_LIST: MoveTo(0.4f, 0.65f); Click(LEFT); break;
        case TYPED_LETTER: Key(SC_A, "a"); break;
        case RETURN_KEY: Key(SC_RETURN); break;
        case UP_KEY: Key(SC_UP); break;
        case DOWN_KEY: Key(SC_DOWN); break;
        case LEFT_KEY: Key(SC_LEFT); break;
        case RIGHT_KEY: Key(SC_RIGHT); break;
        case TAB_KEY: Key(SC_TAB); break;
        case RIGHT_CLICK_WHILE_TYPED: Click(RIGHT); break;
        case UP_KEY_NOT_EDITING: MoveToW(); Key(SC_UP); break;
        case LETTER_NOT_EDITING: MoveToW(); Key(SC_A, "a"); break;
        }
        return GlobalInt("ran");
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    int m_X = 0, m_Y = 0;
};

TEST_P(EventRows, RunOrNotAsTheRowSays)
{
    const EventRow& row = GetParam();
    const int ran = Count(row.event, row.kind, row.trigger);
    ASSERT_GE(ran, 0) << "the row's panel or its first step failed (" << ran << ")";
    if (row.runs)
        EXPECT_GT(ran, 0) << row.event << " did not run";
    else
        EXPECT_EQ(ran, 0) << row.event << " ran";
}

INSTANTIATE_TEST_SUITE_P(Table, EventRows, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<EventRow>& info) { return std::string(info.param.name); });

// ---- the page ----

// The rows of the page's event-key table: key -> what it does.
std::map<std::string, std::string> PageEventRows(const std::string& page)
{
    std::map<std::string, std::string> rows;
    const size_t start = page.find("### Event keys");
    if (start == std::string::npos) return rows;
    const size_t end = page.find("\n## ", start);
    size_t at = start;
    while (true) {
        at = page.find("\n| `", at);
        if (at == std::string::npos || at > end) break;
        const size_t lineEnd = page.find('\n', at + 1);
        const std::string line = page.substr(at + 1, lineEnd - at - 1);
        at = lineEnd;
        const size_t keyEnd = line.find('`', 3);
        if (keyEnd == std::string::npos) continue;
        const std::string key = line.substr(3, keyEnd - 3);
        // The last cell: "What it does".
        const size_t lastBar = line.rfind('|', line.size() - 2);
        std::string what = line.substr(lastBar + 1);
        while (!what.empty() && (what.back() == '|' || what.back() == ' ')) what.pop_back();
        while (!what.empty() && what.front() == ' ') what.erase(0, 1);
        rows[key] = what;
    }
    return rows;
}

// Where the page and the table disagree: a row that says "never runs" for
// an event the table has run, a row that says it runs for an event no row
// of the table runs, and events on one side only.
std::vector<std::string> PageFaults(const std::string& page)
{
    std::vector<std::string> faults;
    const std::map<std::string, std::string> rows = PageEventRows(page);
    std::map<std::string, bool> anyRuns;
    for (const EventRow& row : ROWS) anyRuns[row.event] = anyRuns[row.event] || row.runs;
    for (const auto& entry : anyRuns)
        if (!rows.count(entry.first)) faults.push_back("`" + entry.first + "` has no row on the page");
    for (const auto& row : rows) {
        const auto found = anyRuns.find(row.first);
        if (found == anyRuns.end()) {
            if (!NOT_FROM_INPUT.count(row.first)) faults.push_back("`" + row.first + "` is tried by no row");
            continue;
        }
        const bool saysNever = row.second.compare(0, 10, "never runs") == 0;
        if (saysNever && found->second) faults.push_back("`" + row.first + "` says it never runs, but it runs");
        if (!saysNever && !found->second)
            faults.push_back("`" + row.first + "` says it runs (\"" + row.second + "\"), but it never runs");
    }
    return faults;
}

std::string PageText() { return testfiles::ReadText(std::string(TARVIK_SOURCE_DIR) + "/docs/panels.md"); }

TEST(EventPage, SaysOfEachEventWhatTheTableFinds)
{
    const std::string page = PageText();
    ASSERT_GE(PageEventRows(page).size(), 28u);
    EXPECT_EQ(PageFaults(page), std::vector<std::string>());
}

// The check catches a page row changed either way.
TEST(EventPage, CatchesARowThatDisagrees)
{
    const std::string page = PageText();
    const std::map<std::string, std::string> rows = PageEventRows(page);
    ASSERT_TRUE(rows.count("text_enter") && rows.count("lmb_release"));
    std::string says = page;
    says.replace(says.find(rows.at("text_enter")), rows.at("text_enter").size(), "runs when Enter is pressed");
    EXPECT_EQ(PageFaults(says), std::vector<std::string>({"`text_enter` says it runs (\"runs when Enter is pressed\"), "
                                                          "but it never runs"}));
    std::string never = page;
    never.replace(never.find(rows.at("lmb_release")), rows.at("lmb_release").size(), "never runs");
    EXPECT_EQ(PageFaults(never), std::vector<std::string>({"`lmb_release` says it never runs, but it runs"}));
}

}  // namespace
