// The drag widget as the game drives it: mouse input fed to the window
// layer, pumped into the mouse and the UI manager, the grips ticked by the
// manager; their scripts run in the console and leave globals behind.
#include <gtest/gtest.h>

#include <string>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "ui/ui_drag_widget.h"
#include "support/ui_manager_fixture.h"
#include "support/ui_window_input.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

using ui::UIDragWidget;
using ui::UIWidget;

const char* const PANEL = R"(Panel = {
    Name = 'Board', Pos = { 0.1, 0.1 }, Size = { 0.5, 0.5 },
    Children = {
        { Name = 'Box', Pos = { 0.1, 0.1 }, Size = { 0.2, 0.2 },
          Children = {
              { Name = 'Grip', Type = 'drag', Pos = { 0.0, 0.0 }, Size = { 0.2, 0.05 },
                StartDragScript = 'started = (started or 0) + 1', EndDragScript = 'ended = (ended or 0) + 1' },
          } },
        { Name = 'Handle', Type = 'Drag', Pos = { 0.4, 0.4 }, Size = { 0.1, 0.1 },
          EndDragScript = 'handle_ended = 1' },
    } })";

class DragWidget : public uimantest::UIManagerTest {
protected:
    void SetUp() override
    {
        UIManagerTest::SetUp();
        win32::testing::Reset();
        win32::DisplayMode desktop;
        desktop.width = 1024;
        desktop.height = 768;
        win32::ConfigureDisplay(desktop);
        m_pHandler = new WindowHandlerWin32(nullptr);
        ASSERT_TRUE(m_pHandler->CreateAppWindow("TarvikDragTest", "Drag test", 0, 0, 800, 600));
        m_pApp = new GameApp(m_pHandler);
        m_pHandler->WindowProc(m_pHandler->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
        UIDragWidget::RegisterLua(console::GetConsole().GetState()->GetCState());
        Frame(0.0f);
    }
    void TearDown() override
    {
        win32::testing::FeedMouseButton(Hwnd(), 1, false, m_X, m_Y);
        Frame(0.0f);
        Frame(0.0f);
        Man().ClearPanels();
        delete m_pApp;
        delete m_pHandler;
        win32::testing::Reset();
        UIManagerTest::TearDown();
    }
    HWND Hwnd() { return m_pHandler->GetHandle(); }
    void Frame(float dt) { uiwindow::Frame(*m_pHandler, dt); }
    void MoveTo(float u, float v) { uiwindow::MoveTo(*m_pHandler, u, v, m_X, m_Y); }
    void Left(bool down)
    {
        win32::testing::FeedMouseButton(Hwnd(), 1, down, m_X, m_Y);
        Frame(0.016f);
    }
    UIWidget* LoadBoard()
    {
        UIWidget* panel = Load("board.ui", PANEL);
        if (panel) Frame(0.016f);  // the grips find what they move at their first tick
        return panel;
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    int m_X = 0, m_Y = 0;
};

void ExpectAt(const UIWidget* widget, float x, float y)
{
    EXPECT_NEAR(widget->GetPosition().x, x, 0.002f) << widget->GetName();
    EXPECT_NEAR(widget->GetPosition().y, y, 0.002f) << widget->GetName();
}

TEST_F(DragWidget, GripMovesItsParentKeepingTheGrabOffsetAndStopsAtTheScreenEdge)
{
    UIWidget* panel = LoadBoard();
    ASSERT_NE(panel, nullptr);
    UIWidget* box = panel->GetWidgetByName("Box");
    auto* grip = dynamic_cast<UIDragWidget*>(panel->GetWidgetByName("Grip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->GetMovedWidget(), box);
    EXPECT_FALSE(grip->GetCanDrag());

    MoveTo(0.25f, 0.21f);  // 0.05 right of and 0.01 below the box's corner
    Left(true);
    EXPECT_EQ(UIDragWidget::GetDragged(), box);
    EXPECT_EQ(GlobalInt("started"), 1);
    MoveTo(0.5f, 0.41f);
    ExpectAt(box, 0.45f, 0.40f);
    ExpectAt(grip, 0.45f, 0.40f);
    ExpectAt(panel, 0.1f, 0.1f);
    // Far right: the box stops with its right edge on the screen's.
    MoveTo(0.99f, 0.41f);
    ExpectAt(box, 0.8f, 0.40f);
    EXPECT_EQ(GlobalInt("ended"), -1);
    Left(false);
    EXPECT_EQ(UIDragWidget::GetDragged(), nullptr);
    EXPECT_EQ(GlobalInt("ended"), 1);
    EXPECT_EQ(GlobalInt("handle_ended"), -1);
    MoveTo(0.3f, 0.3f);
    ExpectAt(box, 0.8f, 0.40f);
}

// The grip in the box is ticked before the handle: it sees the button up
// first and ends the handle's drag without either end script.
TEST_F(DragWidget, GripDirectlyUnderThePanelMovesItselfNotThePanel)
{
    UIWidget* panel = LoadBoard();
    ASSERT_NE(panel, nullptr);
    UIWidget* handle = panel->GetWidgetByName("Handle");
    EXPECT_EQ(dynamic_cast<UIDragWidget*>(handle)->GetMovedWidget(), handle);
    MoveTo(0.55f, 0.55f);
    Left(true);
    MoveTo(0.35f, 0.25f);
    ExpectAt(handle, 0.3f, 0.2f);
    ExpectAt(panel, 0.1f, 0.1f);
    Left(false);
    EXPECT_EQ(UIDragWidget::GetDragged(), nullptr);
    EXPECT_EQ(GlobalInt("handle_ended"), -1);
    EXPECT_EQ(GlobalInt("ended"), -1);
    // Alone in its panel the handle ends its own drag with its script.
    panel->GetWidgetByName("Grip")->SetIsVisible(false);
    Left(true);
    Left(false);
    EXPECT_EQ(GlobalInt("handle_ended"), 1);
}

TEST_F(DragWidget, HiddenGripNeitherMovesNorEndsItsDrag)
{
    UIWidget* panel = LoadBoard();
    ASSERT_NE(panel, nullptr);
    UIWidget* box = panel->GetWidgetByName("Box");
    UIWidget* grip = panel->GetWidgetByName("Grip");
    panel->GetWidgetByName("Handle")->SetIsVisible(false);
    MoveTo(0.21f, 0.21f);
    Left(true);
    grip->SetIsVisible(false);
    MoveTo(0.5f, 0.5f);
    ExpectAt(box, 0.2f, 0.2f);
    Left(false);
    EXPECT_EQ(UIDragWidget::GetDragged(), box);
    EXPECT_EQ(GlobalInt("ended"), -1);
    // Shown again, its next tick sees the button up and ends the drag.
    grip->SetIsVisible(true);
    Frame(0.016f);
    EXPECT_EQ(UIDragWidget::GetDragged(), nullptr);
    EXPECT_EQ(GlobalInt("ended"), 1);
}

TEST_F(DragWidget, StartingADragPushesThePanelToFrontUnlessTurnedOffFromScript)
{
    UIWidget* board = LoadBoard();
    ASSERT_NE(board, nullptr);
    UIWidget* other = Load("other.ui", "Panel = { Name = 'Other', Pos = { 0.7, 0.7 }, Size = { 0.1, 0.1 } }");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(Man().GetPanels().back(), other);

    Run("GetUIMan():GetPanel('Board'):GetDragWidgetByName('Grip'):SetPushToFront(true)");
    auto* grip = dynamic_cast<UIDragWidget*>(board->GetWidgetByName("Grip"));
    ASSERT_TRUE(grip->DoNotPushToFront());
    MoveTo(0.21f, 0.21f);
    Left(true);
    EXPECT_EQ(Man().GetPanels().back(), other);
    Left(false);

    Run("GetUIMan():GetPanel('Board'):GetDragWidgetByName('Grip'):SetPushToFront(false)");
    Left(true);
    EXPECT_EQ(Man().GetPanels().back(), board);
    Left(false);
}

// The box goes while it is dragged: the drag ends without a script, and
// later frames touch nothing of it (AddressSanitizer watches this).
TEST_F(DragWidget, MovedWidgetDestroyedMidDragEndsTheDrag)
{
    UIWidget* panel = LoadBoard();
    ASSERT_NE(panel, nullptr);
    UIWidget* box = panel->GetWidgetByName("Box");
    MoveTo(0.21f, 0.21f);
    Left(true);
    ASSERT_EQ(UIDragWidget::GetDragged(), box);
    ASSERT_TRUE(panel->DeleteChild(box, true));
    MoveTo(0.5f, 0.5f);
    EXPECT_EQ(UIDragWidget::GetDragged(), nullptr);
    EXPECT_EQ(panel->GetWidgetByName("Grip"), nullptr);
    Left(false);
    MoveTo(0.55f, 0.55f);
    EXPECT_EQ(GlobalInt("ended"), -1);
}

}  // namespace
