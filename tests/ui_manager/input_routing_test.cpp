// Input as the game gets it: events fed to the window layer, pumped through
// the window procedure into the keyboard and the mouse, which call the UI
// manager; the widgets' scripts run in the console and leave globals behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "font/font.h"
#include "font/font_manager.h"
#include "graphics/graphics_util.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "ui/ui_text.h"
#include "support/app_window.h"
#include "support/test_font.h"
#include "support/ui_manager_fixture.h"
#include "support/ui_window_input.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

using ui::UIWidget;
using uimantest::ClearLog;
using uimantest::Lines;

// Measures every text as 0.19 x 0.04 of the screen, so a tip fitted to its
// text is 0.2 x 0.05.
class FixedFont : public testfont::FixedFont {
public:
    FixedFont() : testfont::FixedFont("SmallFont", 8, 16)
    {
        RecordOnly();
        MeasureAs(math::Vec2(0.19f, 0.04f));
    }
};

// SDL scancodes of the keys the tests press.
const int SC_A = 4, SC_B = 5, SC_RETURN = 40, SC_TAB = 43;

class InputRouting : public uimantest::UIManagerTest {
protected:
    void SetUp() override
    {
        UIManagerTest::SetUp();
        m_pHandler = scratch::OpenAppWindow("TarvikUITest", &m_pApp);
        ASSERT_NE(m_pHandler, nullptr);
        FontManager::Instance().AddFont("SmallFont", new FixedFont);
        Frame(0.0f);
    }
    void TearDown() override
    {
        // Buttons and keys left down would reach the next test.
        Release();
        Man().ClearPanels();
        // Drags queue their start as text in the font; it must not outlive it.
        FontManager::Instance().RenderQueue();
        FontManager::Instance().RemoveFont("SmallFont", true);
        scratch::CloseAppWindow(m_pHandler, m_pApp);
        SetScreenSize(800, 600);
        UIManagerTest::TearDown();
    }
    void Release()
    {
        if (!m_pHandler) return;
        win32::testing::FeedMouseButton(Hwnd(), 1, false, m_X, m_Y);
        win32::testing::FeedMouseButton(Hwnd(), 3, false, m_X, m_Y);
        Frame(0.0f);
        Frame(0.0f);
    }

    HWND Hwnd() { return m_pHandler->GetHandle(); }
    void Frame(float dt) { uiwindow::Frame(*m_pHandler, dt); }
    void MoveTo(float u, float v) { uiwindow::MoveTo(*m_pHandler, u, v, m_X, m_Y); }
    void Button(int button, bool down)
    {
        win32::testing::FeedMouseButton(Hwnd(), button, down, m_X, m_Y);
        Frame(0.016f);
    }
    void Click(float u, float v)
    {
        MoveTo(u, v);
        Button(1, true);
        Button(1, false);
    }
    void Key(int scancode, const char* text = nullptr)
    {
        win32::testing::FeedKeyDown(Hwnd(), scancode, false, text);
        Frame(0.016f);
        win32::testing::FeedKeyUp(Hwnd(), scancode);
        Frame(0.016f);
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    int m_X = 0, m_Y = 0;
};

const char* const BUTTONS = R"(Panel = { Name = 'Buttons', Pos = { 0.1, 0.1 }, Size = { 0.8, 0.8 }, Children = {
    { Name = 'Ok', Pos = { 0.1, 0.1 }, Size = { 0.2, 0.1 },
      lmb_click = "okDown = (okDown or 0) + 1", lmb_release = "okUp = (okUp or 0) + 1",
      mouse_over = "okOver = (okOver or 0) + 1", mouse_off = "okOff = (okOff or 0) + 1" },
    { Name = 'Cancel', Pos = { 0.4, 0.1 }, Size = { 0.2, 0.1 }, lmb_release = "cancelUp = (cancelUp or 0) + 1" } } })";

TEST_F(InputRouting, ClickReachesTheWidgetUnderThePointerOnly)
{
    ASSERT_NE(Load("buttons.ui", BUTTONS), nullptr);
    MoveTo(0.25f, 0.25f);  // inside Ok (0.2..0.4, 0.2..0.3)
    EXPECT_EQ(GlobalInt("okOver"), 1);
    Button(1, true);
    EXPECT_EQ(GlobalInt("okDown"), 1);
    EXPECT_EQ(GlobalInt("okUp"), -1);
    Button(1, false);
    EXPECT_EQ(GlobalInt("okUp"), 1);
    EXPECT_EQ(GlobalInt("cancelUp"), -1);
    EXPECT_EQ(Man().GetFocus(), Man().GetWidget("Ok"));

    MoveTo(0.55f, 0.25f);  // into Cancel: Ok is left
    EXPECT_EQ(GlobalInt("okOff"), 1);
    Button(1, true);
    Button(1, false);
    EXPECT_EQ(GlobalInt("cancelUp"), 1);
    EXPECT_EQ(GlobalInt("okDown"), 1);

    Click(0.05f, 0.05f);  // outside every panel
    EXPECT_EQ(GlobalInt("okUp"), 1);
    EXPECT_EQ(GlobalInt("cancelUp"), 1);
}

TEST_F(InputRouting, DisabledManagerIgnoresClicksButHeldButtonsStillArrive)
{
    UIWidget* panel = Load("buttons.ui", BUTTONS);
    ASSERT_NE(panel, nullptr);
    UIWidget* ok = Man().GetWidget("Ok");
    Man().SetEnabled(false);
    MoveTo(0.25f, 0.25f);
    EXPECT_EQ(GlobalInt("okOver"), -1);  // moves are ignored
    Button(1, true);
    EXPECT_EQ(GlobalInt("okDown"), -1);
    Button(1, false);
    EXPECT_EQ(GlobalInt("okUp"), -1);
    EXPECT_EQ(ok->GetCurrentState(), 0);
    Man().SetEnabled(true);

    // With its listeners off the manager hears nothing at all.
    Man().EnableInput(false);
    EXPECT_FALSE(Man().IsInputEnabled());
    Click(0.25f, 0.25f);
    EXPECT_EQ(GlobalInt("okUp"), -1);
    Man().EnableInput(true);
    Click(0.25f, 0.25f);
    EXPECT_EQ(GlobalInt("okUp"), 1);
}

TEST_F(InputRouting, HoveredWidgetShowsItsTipAtTheNextTickBesideTheCursor)
{
    EXPECT_EQ(Load("tips.ui", R"(Panel = { Name = '_TipsPanel', Children = {
        { Name = 'TipA', Text = 'first tip' }, { Name = 'TipB', Text = 'second tip' } } })"), nullptr);
    ASSERT_NE(Man().GetTipsPanel(), nullptr);
    ASSERT_NE(Load("hover.ui", R"(Panel = { Name = 'Hover', Children = {
        { Name = 'Far', Pos = { 0.8, 0.4 }, Size = { 0.2, 0.2 }, Tip = 'TipA' },
        { Name = 'Near', Pos = { 0.1, 0.1 }, Size = { 0.2, 0.2 }, Tip = 'TipB' },
        { Name = 'Bare', Pos = { 0.5, 0.8 }, Size = { 0.1, 0.1 } } } })"), nullptr);
    UIWidget* tipA = Man().GetTipsPanel()->GetWidgetByName("TipA");
    UIWidget* tipB = Man().GetTipsPanel()->GetWidgetByName("TipB");
    ASSERT_NE(tipA, nullptr);

    // The move selects the tip; the frame's UI tick ran before the mouse
    // reported it, so it shows only at the next one.
    ClearLog();
    m_X = 720;
    m_Y = 300;  // (0.9, 0.5)
    win32::testing::FeedMouseMove(Hwnd(), m_X, m_Y);
    m_pHandler->PumpMessages(0.016f);
    EXPECT_EQ(Man().GetCurrentTip(), tipA);
    EXPECT_FALSE(tipA->GetIsVisible());
    EXPECT_TRUE(Logged("MSG_COMMENT TIP: new tip set. Name = TipA"));
    EXPECT_TRUE(Logged("MSG_COMMENT TIP: m_CurTipID = TipA"));
    EXPECT_TRUE(Logged("MSG_COMMENT TIP: tips panel children count = 2"));
    EXPECT_TRUE(Logged("MSG_COMMENT TIP: tips panel name = _TipsPanel"));
    Man().Tick(0.016f);
    EXPECT_TRUE(tipA->GetIsVisible());
    EXPECT_FALSE(tipB->GetIsVisible());
    // 0.9 + 0.04 + 0.2 leaves the screen: the tip goes left of the cursor.
    EXPECT_NEAR(tipA->GetSize().x, 0.2f, 1e-5f);
    EXPECT_NEAR(tipA->GetSize().y, 0.05f, 1e-5f);
    EXPECT_NEAR(tipA->GetPosition().x, 0.66f, 1e-5f);
    EXPECT_NEAR(tipA->GetPosition().y, 0.5f + 32.0f / 600.0f, 1e-5f);

    // Hovering keeps it; the device's hover events reach the widgets.
    for (int i = 0; i < 20; ++i) Frame(0.05f);
    EXPECT_TRUE(tipA->GetIsVisible());
    EXPECT_EQ(Man().GetCurrentTip(), tipA);

    // Another widget's tip replaces it; the old one hides at once.
    MoveTo(0.15f, 0.15f);
    EXPECT_EQ(Man().GetCurrentTip(), tipB);
    EXPECT_FALSE(tipA->GetIsVisible());
    Frame(0.016f);
    EXPECT_TRUE(tipB->GetIsVisible());
    EXPECT_NEAR(tipB->GetPosition().x, 0.15f + 0.04f, 1e-3f);

    // Moving within the same widget shows it at once and follows the cursor.
    MoveTo(0.2f, 0.2f);
    EXPECT_TRUE(tipB->GetIsVisible());
    Frame(0.016f);
    EXPECT_NEAR(tipB->GetPosition().x, 0.2f + 0.04f, 1e-3f);

    // A held button drops the tip, also while the manager is disabled.
    Man().SetEnabled(false);
    Button(1, true);
    Frame(0.016f);
    EXPECT_FALSE(tipB->GetIsVisible());
    EXPECT_EQ(Man().GetCurrentTip(), nullptr);
    Button(1, false);
    Man().SetEnabled(true);

    // No tip over a widget without one.
    MoveTo(0.55f, 0.85f);
    Frame(0.016f);
    EXPECT_EQ(Man().GetCurrentTip(), nullptr);
    EXPECT_FALSE(tipA->GetIsVisible());
    EXPECT_FALSE(tipB->GetIsVisible());
}

TEST_F(InputRouting, DragMovesTheWidgetAndAnUntakenDropPutsItBack)
{
    ASSERT_NE(Load("drag.ui", R"(Panel = { Name = 'Drag', Pos = { 0.2, 0.2 }, Size = { 0.6, 0.6 }, Children = {
        { Name = 'Piece', Pos = { 0.1, 0.1 }, Size = { 0.1, 0.1 }, CanDrag = 1 },
        { Name = 'Kept', Pos = { 0.3, 0.1 }, Size = { 0.1, 0.1 }, CanDrag = 1, drop = "kept = 1" } } })"),
              nullptr);
    UIWidget* piece = Man().GetWidget("Piece");
    UIWidget* kept = Man().GetWidget("Kept");

    MoveTo(0.35f, 0.35f);  // inside Piece (0.3..0.4)
    Button(1, true);
    MoveTo(0.45f, 0.45f);
    MoveTo(0.6f, 0.6f);
    EXPECT_EQ(Man().GetDragTarget(), piece);
    // The cursor holds the widget at a tenth of its size from its corner.
    EXPECT_NEAR(piece->GetPosition().x, 0.6f - 0.01f, 1e-5f);
    EXPECT_NEAR(piece->GetPosition().y, 0.6f - 0.01f, 1e-5f);
    EXPECT_NEAR(Man().GetDragStart().x, 0.3f, 1e-5f);
    // Each frame of the drag queues its start as text.
    FontManager::Instance().RenderQueue();
    Frame(0.016f);
    ASSERT_FALSE(FontManager::Instance().GetQueue().empty());
    const FontManager::QueuedText& queued = FontManager::Instance().GetQueue().back();
    EXPECT_EQ(queued.Text, "0.30, 0.30");
    EXPECT_NEAR(queued.Position.x, 0.2f, 1e-6f);
    EXPECT_NEAR(queued.Position.y, 0.2f, 1e-6f);
    Button(1, false);
    EXPECT_EQ(Man().GetDragTarget(), nullptr);
    EXPECT_NEAR(piece->GetPosition().x, 0.3f, 1e-5f);
    EXPECT_NEAR(piece->GetPosition().y, 0.3f, 1e-5f);
    EXPECT_NEAR(piece->GetRelativePosition().x, 0.1f, 1e-5f);

    // A drop script takes the widget: it stays where it was dropped.
    MoveTo(0.55f, 0.35f);  // inside Kept (0.5..0.6)
    Button(1, true);
    MoveTo(0.6f, 0.5f);
    MoveTo(0.7f, 0.7f);
    Button(1, false);
    EXPECT_EQ(GlobalInt("kept"), 1);
    EXPECT_NEAR(kept->GetPosition().x, 0.7f - 0.01f, 1e-5f);
}

TEST_F(InputRouting, TabMovesBetweenTextBoxesAndEnterClicksTheBox)
{
    ASSERT_NE(Load("form.ui", R"(Panel = { Name = 'Form', Children = {
        { Name = 'First', Pos = { 0.1, 0.1 }, Size = { 0.3, 0.05 }, CanEdit = 1, Next = 'Second', Text = 'one' },
        { Name = 'Second', Pos = { 0.1, 0.2 }, Size = { 0.3, 0.05 }, CanEdit = 1, Text = 'two',
          lmb_release = "entered = (entered or 0) + 1" },
        { Name = 'Plain', Pos = { 0.5, 0.5 }, Size = { 0.1, 0.1 } } } })"), nullptr);
    UIWidget* first = Man().GetWidget("First");
    UIWidget* second = Man().GetWidget("Second");

    // Keys reach nothing while no text is edited.
    Key(SC_A, "a");
    EXPECT_EQ(first->GetText(), "one");

    Click(0.2f, 0.12f);
    ASSERT_EQ(Man().GetEditText(), &first->GetTextObject());
    Key(SC_TAB);
    EXPECT_EQ(Man().GetEditText(), &second->GetTextObject());
    EXPECT_EQ(Man().GetKeyFocus(), second);
    EXPECT_EQ(Man().GetFocus(), second);
    // The whole text was selected: typing replaces it.
    Key(SC_B, "b");
    EXPECT_EQ(second->GetText(), "b");
    EXPECT_EQ(first->GetText(), "one");

    // Enter in a text box is a click on it.
    Key(SC_RETURN);
    EXPECT_EQ(GlobalInt("entered"), 1);

    // A hidden box takes no keys.
    Man().SetEditWidget(first);
    first->SetIsVisible(false);
    Key(SC_A, "a");
    EXPECT_EQ(first->GetText(), "one");
}

// A click into a field that holds text makes it the edited text with all of
// it selected; the editing keys act on that selection.
struct SelectionCase {
    const char* name;
    std::vector<std::pair<int, const char*>> keys;  // scancode, the key's text
    const char* expected;
};

class ClickedFieldKeys : public InputRouting, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ClickedFieldKeys, ActOnTheSelectionTheClickMade)
{
    ASSERT_NE(Load("field.ui", R"(Panel = { Name = 'Form', Children = {
        { Name = 'Field', Pos = { 0.1, 0.1 }, Size = { 0.5, 0.05 }, CanEdit = 1, Text = 'Somewhere' } } })"),
              nullptr);
    UIWidget* field = Man().GetWidget("Field");
    Click(0.3f, 0.12f);
    ASSERT_EQ(Man().GetEditText(), &field->GetTextObject());
    EXPECT_EQ(field->GetTextObject().GetSelStart(), 0);
    EXPECT_EQ(field->GetTextObject().GetSelEnd(), 9);
    for (const auto& key : GetParam().keys) Key(key.first, key.second);
    EXPECT_EQ(field->GetText(), GetParam().expected);
}

const int SC_C = 6, SC_BACKSPACE = 42, SC_DELETE = 76;

INSTANTIATE_TEST_SUITE_P(
    Keys, ClickedFieldKeys,
    ::testing::Values(
        SelectionCase{"BackspaceRemovesIt", {{SC_BACKSPACE, nullptr}}, ""},
        SelectionCase{"DeleteRemovesIt", {{SC_DELETE, nullptr}}, ""},
        SelectionCase{"TypingReplacesIt", {{SC_B, "b"}}, "b"},
        SelectionCase{"BackspaceThenTyping", {{SC_BACKSPACE, nullptr}, {SC_A, "a"}, {SC_B, "b"}, {SC_C, "c"}}, "abc"},
        SelectionCase{"MoreBackspacesThanCharacters",
                      {{SC_BACKSPACE, nullptr}, {SC_BACKSPACE, nullptr}, {SC_BACKSPACE, nullptr}},
                      ""}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// A widget's event script that fails leaves Lua's message in the log once,
// at the script level, where the console shows it.
TEST_F(InputRouting, AFailingEventScriptIsLoggedOnceAtTheScriptLevel)
{
    ASSERT_NE(Load("broken.ui", R"lua(Panel = { Name = 'Broken', Children = {
        { Name = 'Button', Pos = { 0.1, 0.1 }, Size = { 0.2, 0.1 }, lmb_release = "nosuchfn()" } } })lua"),
              nullptr);
    ClearLog();
    Click(0.2f, 0.15f);
    EXPECT_EQ(CountAt("MSG_SCRIPT"), 1) << logcap::Text();
    EXPECT_TRUE(Logged("MSG_SCRIPT [string \"nosuchfn()\"]:1: attempt to call global 'nosuchfn' (a nil value)"))
        << logcap::Text();
}

const char* const BLOCKER = R"(Panel = { Name = 'Blocker', Pos = { 0.0, 0.0 }, Size = { 0.5, 1.0 }, BlockAll = 1 })";

TEST_F(InputRouting, BlockAllPanelKeepsThePointerFromThePanelsBelow)
{
    ASSERT_NE(Load("buttons.ui", BUTTONS), nullptr);  // Ok at 0.2..0.4, Cancel at 0.5..0.7
    ASSERT_NE(Load("blocker.ui", BLOCKER), nullptr);  // covers x 0..0.5, on top
    MoveTo(0.25f, 0.25f);
    EXPECT_EQ(GlobalInt("okOver"), -1);
    Button(1, true);
    Button(1, false);
    EXPECT_EQ(GlobalInt("okDown"), -1);
    EXPECT_EQ(GlobalInt("okUp"), -1);

    // Beside the blocker the panel below works.
    Click(0.55f, 0.25f);
    EXPECT_EQ(GlobalInt("cancelUp"), 1);

    // Pushed to the back, the blocker no longer covers anything.
    Man().PushPanelToBack(Man().GetPanel("Blocker"));
    Click(0.25f, 0.25f);
    EXPECT_EQ(GlobalInt("okOver"), 1);
    EXPECT_EQ(GlobalInt("okUp"), 1);
}

}  // namespace
