// The event keys of docs/panels.md held against the engine: each row below
// names an event, the kind of widget that carries its text, what the player
// does, and whether the text runs. The player's doing is fed to the window
// layer and pumped through the keyboard and the mouse to the UI manager, as
// a game gets it. The page's own rows are read as what they say: every part
// of a row's text is a condition this file's reader knows (a button or a key
// pressed or released, on which kind of widget, while a text is typed or
// not), and each is tried on the engine in the same way; a part the reader
// does not know fails too, naming the part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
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
    // The page's doings, with the button or the key of the Doing. What is
    // counted: the press alone; the release alone (the press on the widget
    // before it); the release on the widget of a press beside it; a drag
    // begun on the widget and let go beside it; a key going down, a key
    // coming up (its press before it), a key pressed and released.
    PRESS,
    RELEASE,
    RELEASE_AFTER_PRESS_BESIDE,
    CLICK,
    DOUBLE_CLICK,
    HOLD,
    DRAG_AWAY,
    PRESS_BESIDE_OPEN_LIST,
    PRESS_ON_OPEN_LIST,
    DRAG_END,
    KEY_DOWN,
    KEY_UP,
    KEY_PRESS,
    // The key going down with the caret moved to the start of the text (Home).
    KEY_DOWN_AT_START,
};

// What the player does: a trigger, its button or key, and whether a text is
// typed first (the text box of the widget's kind clicked).
struct Doing {
    Trigger trigger;
    int code = 0;
    bool typed = false;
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
    // A plain widget and a text box, 'Other', below it: the text typed is
    // the other's.
    PLAIN_BESIDE_A_TEXT_BOX,
    // A plain widget with a child whose on_load notes whether W's text had
    // run (child_first).
    WITH_A_CHILD,
};

const char* KindTable(Kind kind)
{
    switch (kind) {
    case PLAIN:
        return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    case BLOCK_ALL:
        return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, BlockAll = 1, %s }";
    case DRAGGABLE:
        return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, CanDrag = 1, %s }";
    case TEXT_BOX:
        return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, CanEdit = 1, Text = 'abc', %s }";
    case TEXT_BOX_WITH_NEXT:
        return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, CanEdit = 1, Next = 'Other', %s },"
               "{ Name = 'Other', Pos = { 0.2, 0.6 }, Size = { 0.4, 0.1 }, CanEdit = 1 }";
    case CHECK_BOX:
        return "{ Type = 'checkbox', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    case SLIDER:
        return "{ Type = 'slider', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    case VER_SLIDER:
        return "{ Type = 'verslider', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
    case DROP_DOWN:
        return "{ Type = 'dropdown', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, "
               "Options = { 'one', 'two' }, %s }";
    case DRAG_GRIP:
        return "{ Type = 'drag', Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s }";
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
    case PLAIN_BESIDE_A_TEXT_BOX:
        return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s },"
               "{ Name = 'Other', Pos = { 0.2, 0.6 }, Size = { 0.4, 0.1 }, CanEdit = 1, Text = 'abc' }";
    case WITH_A_CHILD:
        return "{ Name = 'W', Pos = { 0.2, 0.2 }, Size = { 0.4, 0.1 }, %s, Children = { { Name = 'Child', "
               "Pos = { 0, 0 }, Size = { 0.1, 0.05 }, on_load = 'child_first = (ran == 0)' } } }";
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
    {"slider_change", VER_SLIDER_UNDER_A_LIST, CLICK_BESIDE_OPEN_LIST, false,
     "SliderChangeNotByTheClickThatClosesAList"},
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
const int SC_A = 4, SC_RETURN = 40, SC_BACKSPACE = 42, SC_TAB = 43, SC_HOME = 74, SC_RIGHT = 79, SC_LEFT = 80,
          SC_DOWN = 81, SC_UP = 82;
// SDL buttons.
const int LEFT = 1, MIDDLE = 2, RIGHT = 3;

// The rows' widgets, on a window as a game has it.
class EventWindow : public uimantest::UIManagerTest {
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
            Reset();
            // The pointer where a program starts with it: the next test's
            // first move comes from there.
            MoveTo(0.0f, 0.0f);
        }
        FontManager::Instance().RenderQueue();
        FontManager::Instance().RemoveFont("SmallFont", true);
        scratch::CloseAppWindow(m_pHandler, m_pApp);
        SetScreenSize(800, 600);
        UIManagerTest::TearDown();
    }
    // Every button and key let go and the panel gone, as before the first row.
    void Reset()
    {
        for (int button : {LEFT, MIDDLE, RIGHT}) win32::testing::FeedMouseButton(Hwnd(), button, false, m_X, m_Y);
        for (int key : {SC_A, SC_RETURN, SC_BACKSPACE, SC_TAB, SC_HOME, SC_RIGHT, SC_LEFT, SC_DOWN, SC_UP})
            win32::testing::FeedKeyUp(Hwnd(), key);
        Frame(0.0f);
        Frame(0.0f);
        Man().ClearPanels();
        ResetManager();
        Frame(0.0f);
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
    static const char* Letter(int scancode) { return scancode == SC_A ? "a" : nullptr; }
    // The UI reads a key the frame after the one that takes its message.
    void KeyDown(int scancode)
    {
        win32::testing::FeedKeyDown(Hwnd(), scancode, false, Letter(scancode));
        Frame(0.016f);
        Frame(0.016f);
    }
    void KeyUp(int scancode)
    {
        win32::testing::FeedKeyUp(Hwnd(), scancode);
        Frame(0.016f);
    }
    void Key(int scancode)
    {
        KeyDown(scancode);
        KeyUp(scancode);
    }
    // The widget's middle, and a point beside every widget.
    void MoveToW() { MoveTo(0.4f, 0.25f); }
    void MoveAway() { MoveTo(0.9f, 0.9f); }

    // How many times the event's text ran after the player did `trigger` to
    // a panel holding the kind of widget with that text.
    int Count(const std::string& event, Kind kind, Trigger trigger)
    {
        return Count(event, kind, Doing{trigger, 0, trigger >= TYPED_LETTER && trigger <= RIGHT_CLICK_WHILE_TYPED});
    }
    // `also`: a Lua condition the event's text notes in `seen` (1 or 0)
    // when it runs.
    int Count(const std::string& event, Kind kind, const Doing& doing, const std::string& also = "")
    {
        const Trigger trigger = doing.trigger;
        Run("ran = 0 child_first = nil seen = nil");
        const std::string text =
            event + " = \"ran = ran + 1" + (also.empty() ? "" : " seen = (" + also + ") and 1 or 0") + "\"";
        char widget[1024];
        std::snprintf(widget, sizeof widget, KindTable(kind), text.c_str());
        if (!Load("rows.ui", std::string("Panel = { Name = 'Rows', Pos = { 0, 0 }, Size = { 1, 1 }, Children = { ") +
                                 widget + " } }"))
            return -1;
        if (trigger == LOADING) return GlobalInt("ran");
        MoveAway();
        // Steps before the trigger itself.
        if (doing.typed) {
            if (kind == PLAIN_BESIDE_A_TEXT_BOX)
                MoveTo(0.4f, 0.65f);
            else
                MoveToW();
            Click(LEFT);
            if (!Man().GetEditText()) return -2;
        }
        if (trigger == MOVE_OUT) MoveToW();
        if (trigger == CHOOSE_OPTION || trigger == CLICK_BESIDE_OPEN_LIST || trigger == DRAG_BESIDE_OPEN_LIST ||
            trigger == PRESS_BESIDE_OPEN_LIST || trigger == PRESS_ON_OPEN_LIST) {
            MoveTo(0.3f, 0.22f);
            Click(LEFT);
            if (!Man().GetOpenDropDown()) return -3;
            // The rows answer where the last frame drew them.
            Man().GetOpenDropDown()->Render(false);
        }
        // Keys reach the widget under the pointer when nothing is typed.
        if (!doing.typed && trigger >= KEY_DOWN) MoveToW();
        if (trigger == RELEASE) {
            MoveToW();
            Button(doing.code, true);
        }
        if (trigger == RELEASE_AFTER_PRESS_BESIDE) {
            Button(doing.code, true);
            MoveToW();
        }
        if (trigger == KEY_UP) KeyDown(doing.code);
        if (trigger == KEY_DOWN_AT_START) Key(SC_HOME);
        if (trigger == DRAG_END) {
            MoveTo(0.25f, 0.25f);
            Button(LEFT, true);
            MoveTo(0.35f, 0.25f);
            MoveTo(0.5f, 0.25f);
        }
        Run("ran = 0");

        switch (trigger) {
        case LOADING:
            break;
        case MOVE_IN:
            MoveToW();
            break;
        case MOVE_OUT:
            MoveAway();
            break;
        case LEFT_CLICK:
            MoveToW();
            Click(LEFT);
            break;
        case RIGHT_CLICK:
            MoveToW();
            Click(RIGHT);
            break;
        case MIDDLE_CLICK:
            MoveToW();
            Click(MIDDLE);
            break;
        case LEFT_DOUBLE_CLICK:
            MoveToW();
            Click(LEFT);
            Click(LEFT, 2);
            break;
        case RIGHT_DOUBLE_CLICK:
            MoveToW();
            Click(RIGHT);
            Click(RIGHT, 2);
            break;
        case LEFT_HOLD:
        case RIGHT_HOLD:
            Hold(trigger == LEFT_HOLD ? LEFT : RIGHT);
            break;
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
        case CLICK_ELSEWHERE:
            MoveToW();
            Click(LEFT);
            MoveAway();
            Click(LEFT);
            break;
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
        case CLICK_BESIDE_OPEN_LIST:
            MoveTo(0.4f, 0.65f);
            Click(LEFT);
            break;
        case PRESS_BESIDE_OPEN_LIST:
            MoveTo(0.4f, 0.65f);
            Button(LEFT, true);
            break;
        case PRESS_ON_OPEN_LIST:
            MoveTo(0.3f, 0.45f);
            Button(LEFT, true);
            break;
        case DRAG_END:
            Button(LEFT, false);
            break;
        case TYPED_LETTER:
            Key(SC_A);
            break;
        case RETURN_KEY:
            Key(SC_RETURN);
            break;
        case UP_KEY:
            Key(SC_UP);
            break;
        case DOWN_KEY:
            Key(SC_DOWN);
            break;
        case LEFT_KEY:
            Key(SC_LEFT);
            break;
        case RIGHT_KEY:
            Key(SC_RIGHT);
            break;
        case TAB_KEY:
            Key(SC_TAB);
            break;
        case RIGHT_CLICK_WHILE_TYPED:
            Click(RIGHT);
            break;
        case UP_KEY_NOT_EDITING:
            MoveToW();
            Key(SC_UP);
            break;
        case LETTER_NOT_EDITING:
            MoveToW();
            Key(SC_A);
            break;
        case PRESS:
            MoveToW();
            Button(doing.code, true);
            break;
        case RELEASE:
        case RELEASE_AFTER_PRESS_BESIDE:
            Button(doing.code, false);
            break;
        case CLICK:
            MoveToW();
            Click(doing.code);
            break;
        case DOUBLE_CLICK:
            MoveToW();
            Click(doing.code);
            Click(doing.code, 2);
            break;
        case HOLD:
            Hold(doing.code);
            break;
        case DRAG_AWAY:
            MoveTo(0.25f, 0.25f);
            Button(LEFT, true);
            MoveTo(0.35f, 0.25f);
            MoveTo(0.9f, 0.9f);
            Button(LEFT, false);
            Frame(0.016f);
            break;
        case KEY_DOWN:
        case KEY_DOWN_AT_START:
            KeyDown(doing.code);
            break;
        case KEY_UP:
            KeyUp(doing.code);
            break;
        case KEY_PRESS:
            Key(doing.code);
            break;
        }
        return GlobalInt("ran");
    }
    void Hold(int button)
    {
        MoveToW();
        Button(button, true);
        for (int i = 0; i < 150; ++i) Frame(1.0f / 60.0f);  // 2.5 s
        Button(button, false);
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    int m_X = 0, m_Y = 0;
};

class EventRows : public EventWindow, public ::testing::WithParamInterface<EventRow> {};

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

std::string PageText() { return testfiles::ReadText(std::string(TARVIK_SOURCE_DIR) + "/docs/panels.md"); }

// What a part of a row claims: the event's text (the row's, or one it names)
// on a kind of widget runs, or not, when the player does that; with `also`,
// that Lua condition holds as the text runs.
struct Claim {
    std::string event;
    Kind kind;
    Doing doing;
    bool runs;
    std::string also;
    int times = 0;  // 0: any number
};

// The parts of a row: at ';', ':' and ',' outside parentheses, and each
// parenthesis's own parts after the part that holds it, marked by a "(".
std::vector<std::string> Parts(const std::string& text)
{
    std::vector<std::string> parts, held;
    std::string part, inner;
    int depth = 0;
    auto flush = [&parts, &held](std::string& piece) {
        std::string clean;
        for (char c : piece)
            if (c != ' ' || (!clean.empty() && clean.back() != ' ')) clean += c;
        while (!clean.empty() && clean.back() == ' ') clean.pop_back();
        if (!clean.empty()) parts.push_back(clean);
        for (const std::string& h : held) parts.push_back("(" + h);
        held.clear();
        piece.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            if (depth++ == 0) continue;
        } else if (c == ')') {
            if (--depth == 0) {
                for (const std::string& p : Parts(inner)) held.push_back(p[0] == '(' ? p.substr(1) : p);
                inner.clear();
                continue;
            }
        }
        if (depth > 0) {
            inner += c;
            continue;
        }
        if ((c == ';' || c == ':' || c == ',') && i + 1 < text.size() && text[i + 1] == ' ') {
            flush(part);
            ++i;
            continue;
        }
        part += c;
    }
    flush(part);
    return parts;
}

// The words the reader knows, each with what it stands for.
const std::map<std::string, std::vector<Kind>> WIDGETS = {
    {"the widget", {PLAIN}},
    {"it", {PLAIN}},
    {"every widget", {PLAIN, TEXT_BOX}},
    {"a horizontal slider", {SLIDER}},
    {"a vertical slider", {VER_SLIDER}},
    {"a slider", {SLIDER, VER_SLIDER}},
    {"a drag grip", {DRAG_GRIP}},
    {"a check box", {CHECK_BOX}},
    {"a drop-down", {DROP_DOWN}},
    {"a text box", {TEXT_BOX}},
    {"a dragged widget", {DRAGGABLE}},
};
const std::map<std::string, std::vector<int>> BUTTONS = {
    {"left", {LEFT}},
    {"right", {RIGHT}},
    {"middle", {MIDDLE}},
    {"right or the middle", {RIGHT, MIDDLE}},
    {"any", {LEFT, MIDDLE, RIGHT}},
};
const std::map<std::string, std::vector<int>> KEYS = {
    {"Up", {SC_UP}},
    {"Down", {SC_DOWN}},
    {"Left", {SC_LEFT}},
    {"Right", {SC_RIGHT}},
    {"Tab", {SC_TAB}},
    {"Return", {SC_RETURN}},
    {"letters", {SC_A}},
    {"Backspace", {SC_BACKSPACE}},
    {"the arrows", {SC_UP, SC_DOWN, SC_LEFT, SC_RIGHT}},
    {"the rest", {SC_BACKSPACE}},
};
// While a text is typed: yes, no, or both.
const std::map<std::string, std::vector<bool>> TYPED = {
    {"while the widget's text is typed", {true}},
    {"while its text is typed", {true}},
    {"while its text is being typed", {true}},
    {"while a text is typed", {true}},
    {"while a text is being typed", {true}},
    {"while no text is typed", {false}},
    {"with no text typed", {false}},
    {"typed or not", {true, false}},
};

template <typename T>
std::string Alternatives(const std::map<std::string, std::vector<T>>& words)
{
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : "|") + w.first;
    return "(" + out + ")";
}

// "a horizontal slider or a drag grip", "a check box": the kinds, or none
// when a name is not known.
std::vector<Kind> WidgetList(std::string list)
{
    std::vector<Kind> kinds;
    for (const char* joint : {" or ", " and "}) {
        size_t at;
        while ((at = list.find(joint)) != std::string::npos) list.replace(at, std::strlen(joint), "|");
    }
    size_t from = 0;
    while (from <= list.size()) {
        size_t to = list.find('|', from);
        if (to == std::string::npos) to = list.size();
        const auto found = WIDGETS.find(list.substr(from, to - from));
        if (found == WIDGETS.end()) return {};
        kinds.insert(kinds.end(), found->second.begin(), found->second.end());
        from = to + 1;
    }
    return kinds;
}

// What has been said so far in a row: the parts that follow ("never on a
// check box", "wherever it went down", "typed or not") speak of its doings.
struct Said {
    std::string event;
    bool runs = true;
    std::vector<Kind> kinds;
    std::vector<Doing> doings;
};

struct Reading {
    std::vector<std::pair<std::string, Claim>> claims;  // the part, and what it claims
    std::vector<std::string> unread;                    // parts the reader does not know
};

// The doings the page's "never runs" covers: whatever the player does with
// the mouse on a widget, and the keys on it typed and not.
std::vector<std::pair<Kind, Doing>> Everything()
{
    std::vector<std::pair<Kind, Doing>> all = {
        {PLAIN, {MOVE_IN}},
        {PLAIN, {MOVE_OUT}},
        {PLAIN, {REST}},
        {PLAIN, {CLICK_ELSEWHERE}},
        {DRAGGABLE, {LEFT_DRAG}},
        {DRAGGABLE, {DRAG_AWAY}},
        {TEXT_BOX, {RETURN_KEY, 0, true}},
    };
    for (int button : {LEFT, MIDDLE, RIGHT})
        for (Trigger t : {PRESS, RELEASE, DOUBLE_CLICK, HOLD}) all.push_back({PLAIN, {t, button}});
    for (int key : {SC_UP, SC_DOWN, SC_LEFT, SC_RIGHT, SC_TAB, SC_RETURN, SC_A}) {
        all.push_back({TEXT_BOX_WITH_NEXT, {KEY_DOWN, key, true}});
        all.push_back({TEXT_BOX_WITH_NEXT, {KEY_UP, key, true}});
        all.push_back({PLAIN, {KEY_PRESS, key, false}});
    }
    return all;
}

// Reads a row: each part is one the reader knows, or is unread.
Reading ReadRow(const std::string& event, const std::string& text)
{
    Reading reading;
    Said said;
    said.event = event;
    const std::string W = Alternatives(WIDGETS), B = Alternatives(BUTTONS), K = Alternatives(KEYS),
                      T = Alternatives(TYPED);
    auto claim = [&reading](const std::string& part, const Claim& c) { reading.claims.push_back({part, c}); };
    // Every kind of what was said, with every doing of it.
    auto again = [&](const std::string& part, const std::vector<Kind>& kinds, bool runs) {
        for (Kind kind : kinds)
            for (const Doing& d : said.doings) claim(part, Claim{event, kind, d, runs, ""});
    };
    auto buttonDoings = [](const std::vector<int>& buttons, const std::string& moment) {
        std::vector<Doing> doings;
        for (int b : buttons) doings.push_back({moment == "pressed" ? PRESS : RELEASE, b});
        return doings;
    };
    auto keyDoings = [](const std::vector<int>& keys, const std::string& moment, const std::vector<bool>& typed) {
        std::vector<Doing> doings;
        for (int k : keys)
            for (bool t : typed)
                doings.push_back({moment == "pressed" ? KEY_DOWN : moment == "released" ? KEY_UP : KEY_PRESS, k, t});
        return doings;
    };
    // A key's doing on the row's widget: a text box when its text is typed,
    // else a plain widget, and beside it a typed text box for another's.
    auto keyKinds = [](const std::vector<Kind>& kinds, const Doing& d) {
        std::vector<Kind> out;
        for (Kind kind : kinds) {
            if (kind == PLAIN && d.typed)
                out.push_back(TEXT_BOX);
            else
                out.push_back(kind);
        }
        return out;
    };
    std::smatch m;
    for (std::string part : Parts(text)) {
        const bool remark = part[0] == '(';
        if (remark) part.erase(0, 1);
        const Said before = said;
        bool read = true;
        if (part == "never runs") {
            said.runs = false;
            for (const auto& d : Everything()) claim(part, Claim{event, d.first, d.second, false, ""});
        } else if (part == "runs as the widget is loaded") {
            claim(part, Claim{event, PLAIN, {LOADING}, true, ""});
        } else if (part == "after its children") {
            claim(part, Claim{event, WITH_A_CHILD, {LOADING}, true, "", 0});
            reading.claims.back().second.also = "child_first";
        } else if (std::regex_match(part, m,
                                    std::regex("runs when the mouse (comes over|leaves|rests on) (?:it|the widget)"))) {
            const Trigger t = m[1] == "comes over" ? MOVE_IN : m[1] == "leaves" ? MOVE_OUT : REST;
            claim(part, Claim{event, PLAIN, {t}, true, ""});
        } else if (std::regex_match(part, m,
                                    std::regex("(?:" + W + " )?runs(?: it)?(?: on " + W + ")? when (?:the )?" + B +
                                               " buttons? (?:is|are) (pressed|released) on (?:it|the widget)"))) {
            said.runs = true;
            said.kinds = m[1].matched ? WIDGETS.at(m[1]) : m[2].matched ? WIDGETS.at(m[2]) : std::vector<Kind>{PLAIN};
            said.doings = buttonDoings(BUTTONS.at(m[3]), m[4]);
            again(part, said.kinds, true);
        } else if (part == "wherever it went down") {
            for (Kind kind : said.kinds)
                for (const Doing& d : said.doings)
                    if (d.trigger == RELEASE)
                        claim(part, Claim{event, kind, {RELEASE_AFTER_PRESS_BESIDE, d.code}, true, ""});
        } else if (std::regex_match(
                       part, m,
                       std::regex("(?:and )?(?:runs )?(?:on " + W + " )?when(?:ever)? (?:the )?" + K +
                                  "(?: key)? is (pressed|released|pressed and released)(?: " + T + ")?"))) {
            said.runs = true;
            said.doings = keyDoings(KEYS.at(m[2]), m[3], m[4].matched ? TYPED.at(m[4]) : std::vector<bool>{false});
            said.kinds = m[1].matched ? WIDGETS.at(m[1]) : std::vector<Kind>{PLAIN};
            for (Kind kind : said.kinds)
                for (const Doing& d : said.doings)
                    for (Kind k : keyKinds({kind}, d)) claim(part, Claim{event, k, d, true, ""});
        } else if (std::regex_match(part, m, std::regex(T))) {
            // The doings said, now typed or not as this says.
            std::vector<Doing> doings;
            for (const Doing& d : said.doings)
                for (bool t : TYPED.at(m[1])) doings.push_back({d.trigger, d.code, t});
            said.doings = doings;
            for (Kind kind : said.kinds)
                for (const Doing& d : said.doings) {
                    const Kind k = kind == PLAIN && d.typed && said.kinds.size() > 1 ? PLAIN_BESIDE_A_TEXT_BOX
                                                                                     : keyKinds({kind}, d)[0];
                    claim(part, Claim{event, k, d, said.runs, ""});
                }
        } else if (std::regex_match(part, m, std::regex("runs on every key pressed " + T))) {
            said.runs = true;
            said.kinds = {TEXT_BOX};
            said.doings = keyDoings({SC_A, SC_RETURN, SC_TAB, SC_UP, SC_DOWN, SC_LEFT, SC_RIGHT, SC_BACKSPACE},
                                    "pressed", TYPED.at(m[1]));
            again(part, said.kinds, true);
        } else if (std::regex_match(part, m, std::regex(K + "(?: and " + K + ")?"))) {
            // An entry of a list of keys: as the first key said.
            const auto first = std::find_if(said.doings.begin(), said.doings.end(), [](const Doing& d) {
                return d.trigger == KEY_DOWN || d.trigger == KEY_UP || d.trigger == KEY_PRESS;
            });
            if (first == said.doings.end() || said.kinds.empty()) read = false;
            for (int i : {1, 2})
                if (m[i].matched && read)
                    for (int key : KEYS.at(m[i]))
                        claim(part, Claim{event, said.kinds[0], {first->trigger, key, first->typed}, said.runs, ""});
        } else if (part == "not Backspace with the caret at the start of a text that is not empty") {
            claim(part, Claim{event, TEXT_BOX, {KEY_DOWN_AT_START, SC_BACKSPACE, true}, false, ""});
        } else if (part == "it runs before the key's letter is in the text") {
            claim(part, Claim{event,
                              TEXT_BOX,
                              {KEY_DOWN, SC_A, true},
                              true,
                              "GetUIMan():GetPanel('Rows'):GetWidgetByName('W'):GetText() == 'abc'"});
        } else if (std::regex_match(part, m, std::regex("(?:never|not|nor) on (.*)")) && !WidgetList(m[1]).empty()) {
            said.runs = false;
            said.kinds = WidgetList(m[1]);
            again(part, said.kinds, false);
        } else if (!said.runs && !WidgetList(part).empty()) {
            // The list of "never on ..." goes on.
            said.kinds = WidgetList(part);
            again(part, said.kinds, false);
        } else if (part == "never on another widget") {
            for (const Doing& d : said.doings) {
                claim(part, Claim{event, PLAIN, {d.trigger, d.code, false}, false, ""});
                if (d.typed) claim(part, Claim{event, PLAIN_BESIDE_A_TEXT_BOX, d, false, ""});
            }
        } else if (std::regex_match(part, std::regex("(?:never|not|nor) (?:while the text being typed is under the "
                                                     "mouse|on a text box whose text is (?:being )?typed|on a text box "
                                                     "while its text is (?:being )?typed|on the text being typed)"))) {
            for (const Doing& d : said.doings)
                claim(part, Claim{event, TEXT_BOX, {d.trigger, d.code, true}, false, ""});
        } else if (part == "nor while a drop-down's list is open" || part == "one beside it only closes the list") {
            for (const Doing& d : said.doings)
                if (d.code == LEFT)
                    claim(part, Claim{event,
                                      UNDER_A_LIST,
                                      {d.trigger == PRESS ? PRESS_BESIDE_OPEN_LIST : CLICK_BESIDE_OPEN_LIST},
                                      false,
                                      ""});
        } else if (part == "a press on the list runs the drop-down's own") {
            claim(part, Claim{event, DROP_DOWN, {PRESS_ON_OPEN_LIST}, true, ""});
        } else if (part == "unless it has `BlockAll`") {
            again(part, {BLOCK_ALL}, false);
        } else if (std::regex_match(part, m, std::regex("which runs `(\\w+)`(?: and toggles)?"))) {
            for (Kind kind : said.kinds)
                for (const Doing& d : said.doings) claim(part, Claim{m[1], kind, d, true, ""});
        } else if (std::regex_match(part, m, std::regex(W + " runs it (only )?when a drag begun on it ends"))) {
            said.runs = true;
            said.kinds = WIDGETS.at(m[1]);
            said.doings = {{LEFT_DRAG}};
            again(part, said.kinds, true);
            if (m[2].matched)
                said.doings = {{CLICK, LEFT}}, again(part, said.kinds, false), said.doings = {{LEFT_DRAG}};
        } else if (part == "wherever it is let go" || part == "wherever") {
            said.doings = {{DRAG_AWAY}};
            again(part, said.kinds, said.runs);
        } else if (part == "not on a click") {
            said.doings = {{CLICK, LEFT}};
            again(part, said.kinds, false);
        } else if (std::regex_match(part, m, std::regex(W + " on a release on it and when a drag begun on it ends"))) {
            said.runs = true;
            said.kinds = WIDGETS.at(m[1]);
            said.doings = {{RELEASE, LEFT}, {LEFT_DRAG}};
            again(part, said.kinds, true);
        } else if (std::regex_match(part, m, std::regex("runs on " + W + " when it is let go"))) {
            said.kinds = WIDGETS.at(m[1]);
            said.doings = {{LEFT_DRAG}};
            again(part, said.kinds, true);
        } else if (std::regex_match(part, m, std::regex(W + " runs `(\\w+)` when let go"))) {
            claim(part, Claim{m[2], WIDGETS.at(m[1])[0], {LEFT_DRAG}, true, ""});
        } else if (std::regex_match(part, m,
                                    std::regex("runs on " + W + " while a button pressed on it is held or dragged"))) {
            said.kinds = WIDGETS.at(m[1]);
            said.doings = {{HOLD, LEFT}, {LEFT_DRAG}};
            again(part, said.kinds, true);
        } else if (part == "and when the drag ends") {
            said.doings = {{DRAG_END}};
            again(part, said.kinds, true);
        } else if (std::regex_match(part, m, std::regex("runs on " + W + " when an option is chosen with the mouse"))) {
            claim(part, Claim{event, WIDGETS.at(m[1])[0], {CHOOSE_OPTION}, true, ""});
        } else if (std::regex_match(part, m,
                                    std::regex(K + " (pressed|released) " + T + " runs its `(\\w+)` instead"))) {
            said.kinds = {TEXT_BOX};
            said.doings = keyDoings(KEYS.at(m[1]), m[2], TYPED.at(m[3]));
            for (const Doing& d : said.doings) claim(part, Claim{m[4], TEXT_BOX, d, true, ""});
        } else if (std::regex_match(part, m, std::regex("and `(\\w+)`"))) {
            for (Kind kind : said.kinds)
                for (const Doing& d : said.doings) claim(part, Claim{m[1], kind, d, true, ""});
        } else if (part == "each running `lmb_click` and `lmb_release`") {
            for (const char* e : {"lmb_click", "lmb_release"})
                claim(part, Claim{e, PLAIN, {DOUBLE_CLICK, LEFT}, true, ""});
        } else if (std::regex_match(part, m,
                                    std::regex("a held button runs `(\\w+)` once as it goes down and `(\\w+)` "
                                               "once as it comes up"))) {
            claim(part, Claim{m[1], PLAIN, {HOLD, LEFT}, true, "", 1});
            claim(part, Claim{m[2], PLAIN, {HOLD, LEFT}, true, "", 1});
        } else {
            // What the page says besides when a text runs, each held by rows
            // of its own: the caret, the toggle, the drop's place, the
            // moves between widgets, a tip, what is saved, the events no
            // input sets off.
            read = std::regex_match(
                part,
                std::regex("before the keys of its kind|Return acts as a release at its middle|and toggles|"
                           ".*\\b(?:caret|moves?)\\b.*|.*(?:game's screen|popup|focus).*|only `\\w+` runs(?: there)?|"
                           ".*`Next` names.*|see `\\w+`|if any|a double click is two clicks|as `\\w+`|kept and saved|"
                           "`CanDrag`|with this text it stays there|"
                           "without it it goes back to where the drag began|on a vertical slider|held on it|"
                           "the mouse resting on a widget shows its `Tip`|runs on a graph when its curve has "
                           "(?:risen|dropped)"));
        }
        if (!read) reading.unread.push_back(part);
        if (remark) said = before;
    }
    return reading;
}

std::string KindName(Kind kind)
{
    switch (kind) {
    case PLAIN:
        return "a plain widget";
    case BLOCK_ALL:
        return "a widget with BlockAll";
    case DRAGGABLE:
        return "a widget with CanDrag";
    case TEXT_BOX:
        return "a text box";
    case TEXT_BOX_WITH_NEXT:
        return "a text box with Next";
    case CHECK_BOX:
        return "a check box";
    case SLIDER:
        return "a horizontal slider";
    case VER_SLIDER:
        return "a vertical slider";
    case DROP_DOWN:
        return "a drop-down";
    case DRAG_GRIP:
        return "a drag grip";
    case UNDER_A_LIST:
        return "a plain widget under a drop-down";
    case VER_SLIDER_UNDER_A_LIST:
        return "a vertical slider under a drop-down";
    case DRAGGABLE_UNDER_A_LIST:
        return "a widget with CanDrag under a drop-down";
    case PLAIN_BESIDE_A_TEXT_BOX:
        return "a plain widget beside a text box";
    case WITH_A_CHILD:
        return "a plain widget with a child";
    }
    return "?";
}

std::string DoingName(const Doing& d)
{
    static const std::map<int, std::string> buttons = {{LEFT, "left"}, {MIDDLE, "middle"}, {RIGHT, "right"}};
    static const std::map<int, std::string> keys = {
        {SC_UP, "Up"},   {SC_DOWN, "Down"},     {SC_LEFT, "Left"},  {SC_RIGHT, "Right"},
        {SC_TAB, "Tab"}, {SC_RETURN, "Return"}, {SC_A, "a letter"}, {SC_BACKSPACE, "Backspace"}};
    const std::string b = buttons.count(d.code) ? buttons.at(d.code) : "";
    const std::string k = keys.count(d.code) ? keys.at(d.code) : "";
    const std::string typed = d.typed ? " while its text is typed" : " while no text is typed";
    switch (d.trigger) {
    case LOADING:
        return "loaded";
    case MOVE_IN:
        return "the mouse moved onto it";
    case MOVE_OUT:
        return "the mouse moved off it";
    case REST:
        return "the mouse resting on it";
    case CLICK_ELSEWHERE:
        return "clicked, then a click beside it";
    case LEFT_DRAG:
        return "dragged with the left button";
    case DRAG_AWAY:
        return "dragged with the left button and let go beside it";
    case DRAG_END:
        return "the end of a drag begun on it";
    case CHOOSE_OPTION:
        return "an option chosen";
    case PRESS_ON_OPEN_LIST:
        return "a press on its open list";
    case PRESS_BESIDE_OPEN_LIST:
        return "the left button pressed on it while the list is open";
    case CLICK_BESIDE_OPEN_LIST:
        return "a left click on it while the list is open";
    case PRESS:
        return "the " + b + " button pressed on it";
    case RELEASE:
        return "the " + b + " button released on it";
    case RELEASE_AFTER_PRESS_BESIDE:
        return "the " + b + " button released on it, pressed beside it";
    case CLICK:
        return "a " + b + " click on it";
    case DOUBLE_CLICK:
        return "a " + b + " double click on it";
    case HOLD:
        return "the " + b + " button held on it";
    case KEY_DOWN:
        return k + " going down" + typed;
    case KEY_UP:
        return k + " coming up" + typed;
    case KEY_PRESS:
        return k + " pressed and released" + typed;
    case KEY_DOWN_AT_START:
        return k + " going down with the caret at the start" + typed;
    default:
        return "trigger " + std::to_string(d.trigger) + (d.typed ? typed : "");
    }
}

// Where the page's rows and the engine disagree, and the parts the reader
// does not know.
class EventPage : public EventWindow {
protected:
    std::vector<std::string> Faults(const std::string& event, const std::string& text)
    {
        std::vector<std::string> faults;
        const Reading reading = ReadRow(event, text);
        for (const std::string& part : reading.unread)
            faults.push_back("`" + event + "`: \"" + part + "\" is no condition the rows can try");
        for (const auto& entry : reading.claims) {
            const Claim& c = entry.second;
            const int ran = Count(c.event, c.kind, c.doing, c.also);
            const bool seen = c.also.empty() || GlobalInt("seen") == 1;
            Reset();
            const bool holds = ran >= 0 && (c.runs ? ran > 0 && (c.times == 0 || ran == c.times) : ran == 0) && seen;
            if (holds) continue;
            std::string what = ran < 0   ? "its set-up failed (" + std::to_string(ran) + ")"
                               : ran > 0 ? "it ran " + std::to_string(ran) + " time(s)"
                                         : "it did not run";
            if (!seen && ran >= 0) what += ", and `" + c.also + "` was not true";
            faults.push_back("`" + event + "`: \"" + entry.first + "\": `" + c.event + "` on " + KindName(c.kind) +
                             ", " + DoingName(c.doing) + ": " + what);
        }
        return faults;
    }
};

class PageRows : public EventPage, public ::testing::WithParamInterface<std::string> {};

// Every part of every row of the page, tried on the engine.
TEST_P(PageRows, HoldInTheEngine)
{
    const std::map<std::string, std::string> rows = PageEventRows(PageText());
    ASSERT_TRUE(rows.count(GetParam())) << "the page has no row for `" << GetParam() << "`";
    EXPECT_EQ(Faults(GetParam(), rows.at(GetParam())), std::vector<std::string>());
}

std::vector<std::string> PageEvents()
{
    std::vector<std::string> events;
    for (const auto& row : PageEventRows(PageText())) events.push_back(row.first);
    return events;
}

INSTANTIATE_TEST_SUITE_P(Page, PageRows, ::testing::ValuesIn(PageEvents()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The page has a row for every event of the table above, and the table tries
// every event that input sets off.
TEST(EventPageRows, NameEveryEvent)
{
    const std::map<std::string, std::string> rows = PageEventRows(PageText());
    ASSERT_GE(rows.size(), 28u);
    std::set<std::string> tried;
    for (const EventRow& row : ROWS) {
        tried.insert(row.event);
        EXPECT_TRUE(rows.count(row.event)) << "`" << row.event << "` has no row on the page";
    }
    for (const auto& row : rows)
        EXPECT_TRUE(tried.count(row.first) || NOT_FROM_INPUT.count(row.first))
            << "`" << row.first << "` is tried by no row";
}

// A condition changed on the page fails against the engine, and words the
// reader does not know fail as such.
TEST_F(EventPage, CatchesARowChanged)
{
    const std::vector<std::string> up =
        Faults("up_key", "runs on every widget whenever the Up key is pressed, typed or not");
    EXPECT_NE(
        std::find(up.begin(), up.end(),
                  "`up_key`: \"typed or not\": `up_key` on a plain widget, Up going down while no text is typed: it "
                  "did not run"),
        up.end())
        << ::testing::PrintToString(up);
    EXPECT_EQ(
        Faults("text_enter", "runs when Enter is pressed"),
        std::vector<std::string>({"`text_enter`: \"runs when Enter is pressed\" is no condition the rows can try"}));
    const std::vector<std::string> never = Faults("lmb_release", "never runs");
    EXPECT_NE(
        std::find(never.begin(), never.end(),
                  "`lmb_release`: \"never runs\": `lmb_release` on a plain widget, the left button released on it: "
                  "it ran 1 time(s)"),
        never.end())
        << ::testing::PrintToString(never);
    EXPECT_EQ(
        Faults("rmb_click", "runs when the right or the middle button is pressed on it; never on a check box"),
        std::vector<std::string>(
            {"`rmb_click`: \"never on a check box\": `rmb_click` on a check box, the right button pressed on it: "
             "it ran 1 time(s)",
             "`rmb_click`: \"never on a check box\": `rmb_click` on a check box, the middle button pressed on it: "
             "it ran 1 time(s)"}));
}

}  // namespace
