// Panels coming and going while the manager walks them: event scripts that
// reload, delete, rename and reorder in the middle of a walk (run these
// under AddressSanitizer), RefreshActive and the panel order.
#include <gtest/gtest.h>

#include <string>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "ui/ui_text.h"
#include "support/ui_manager_fixture.h"
#include "win32/windows.h"

namespace {

using ui::UIWidget;
using uimantest::ClearLog;
using uimantest::Lines;

class PanelLifecycle : public uimantest::UIManagerTest {
protected:
    // The manager's listener operations, as the mouse and keyboard call them.
    void Down(float x, float y, int index = 0)
    {
        input::MouseButton button;
        button.index = index;
        button.down = true;
        const math::Vec2 pos(x, y);
        Man().OnButtonDown(&button, &pos);
    }
    void Up(float x, float y, int index = 0)
    {
        input::MouseButton button;
        button.index = index;
        const math::Vec2 pos(x, y);
        Man().OnButtonUp(&button, &pos);
    }
    void Move(float x0, float y0, float x1, float y1)
    {
        const math::Vec2 from(x0, y0), to(x1, y1);
        Man().OnMove(&from, &to);
    }
    void KeyDown(int code)
    {
        input::KeyRecord key;
        key.code = code;
        key.down = true;
        key.changed = true;
        Man().OnKeyDown(&key);
    }
    std::string PanelNames()
    {
        std::string names;
        for (UIWidget* panel : Man().GetPanels()) names += (names.empty() ? "" : ",") + panel->GetName();
        return names;
    }
    std::string PanelText(const std::string& name, const std::string& extra = "")
    {
        return "Panel = { Name = '" + name + "', Size = { 1, 1 }, " + extra + " }";
    }
};

TEST_F(PanelLifecycle, RefreshActiveReloadsTheVisiblePanelsOnTop)
{
    UIWidget* a = Load("a.ui", PanelText("A"));
    UIWidget* c = Load("c.ui", PanelText("C"));
    UIWidget* b = Load("b.ui", PanelText("B"));
    ASSERT_TRUE(a && b && c);
    c->SetIsVisible(false);
    a->SetPosition(math::Vec2(0.5f, 0.5f));  // lost by the reload
    Man().RefreshActive();
    EXPECT_EQ(PanelNames(), "C,A,B");
    EXPECT_EQ(Man().GetPanels()[0], c);
    UIWidget* newA = Man().GetPanel("A");
    ASSERT_NE(newA, nullptr);
    EXPECT_EQ(newA->GetPosition().x, 0.0f);
    EXPECT_EQ(newA->GetSourceFile(), Path("a.ui"));
    Man().Tick(0.0f);

    // A panel made in code has no file to come back from: it is gone.
    Man().CreatePanel("Coded");
    ClearLog();
    Man().RefreshActive();
    EXPECT_EQ(Man().GetPanel("Coded"), nullptr);
    EXPECT_EQ(PanelNames(), "C,A,B");
    EXPECT_TRUE(Logged("MSG_ERROR Unable to load empty UI file!"));
}

TEST_F(PanelLifecycle, PushingPanelsChangesTheInputOrder)
{
    // Two panels over the same place; the top one takes the click.
    ASSERT_NE(Load("a.ui", PanelText("A", "lmb_click = \"hit = 'A'\"")), nullptr);
    ASSERT_NE(Load("b.ui", PanelText("B", "lmb_click = \"hit = 'B'\"")), nullptr);
    Down(0.5f, 0.5f);
    EXPECT_EQ(GlobalString("hit"), "B");
    Man().PushPanelToFront(Man().GetPanel("A"));
    EXPECT_EQ(PanelNames(), "B,A");
    Down(0.5f, 0.5f);
    EXPECT_EQ(GlobalString("hit"), "A");
    Man().PushPanelToBack(Man().GetPanel("A"));
    EXPECT_EQ(PanelNames(), "A,B");
    Down(0.5f, 0.5f);
    EXPECT_EQ(GlobalString("hit"), "B");

    // Not a panel: ignored.
    UIWidget* loose = Man().CreateWidgetOfType(nullptr, "widget");
    Man().PushPanelToFront(loose);
    Man().PushPanelToBack(nullptr);
    EXPECT_EQ(PanelNames(), "A,B");
    EXPECT_FALSE(Man().RemovePanel(loose, true));
    delete loose;
}

// A shown modal panel (a popup over its dimming) stays over every panel
// that comes to the front after it, whichever way it comes, and keeps the
// clicks over it; brought forward itself, a modal panel goes to the top,
// and hidden, it holds nothing down.
TEST_F(PanelLifecycle, NothingComesInAboveAShownModalPanel)
{
    UIWidget* screen = Load("screen.ui", PanelText("Screen", "lmb_click = \"hit = 'Screen'\""));
    UIWidget* dim = Load("dim.ui", PanelText("Dim"));
    UIWidget* box = Load("box.ui", PanelText("Box", "lmb_click = \"hit = 'Box'\""));
    ASSERT_TRUE(screen && dim && box);
    Man().SetPanelModal(dim, true);
    Man().SetPanelModal(box, true);

    ASSERT_NE(Load("late.ui", PanelText("Late", "lmb_click = \"hit = 'Late'\"")), nullptr);
    Man().PushPanelToFront(screen);
    UIWidget* coded = Man().CreatePanel("Coded");
    EXPECT_EQ(PanelNames(), "Late,Screen,Coded,Dim,Box");
    // Renamed, it leaves the list and comes back in as a new panel does.
    coded->RenameWidget("Renamed");
    EXPECT_EQ(PanelNames(), "Late,Screen,Renamed,Dim,Box");
    Down(0.5f, 0.5f);
    EXPECT_EQ(GlobalString("hit"), "Box");

    Man().PushPanelToFront(dim);
    EXPECT_EQ(PanelNames(), "Late,Screen,Renamed,Box,Dim");

    // Hidden, the modal panels let the others pass.
    dim->SetIsVisible(false);
    box->SetIsVisible(false);
    Man().PushPanelToFront(screen);
    EXPECT_EQ(PanelNames(), "Late,Renamed,Box,Dim,Screen");
    Down(0.5f, 0.5f);
    EXPECT_EQ(GlobalString("hit"), "Screen");

    // Unmarked, a shown panel holds nothing down either.
    box->SetIsVisible(true);
    Man().SetPanelModal(box, false);
    Man().PushPanelToFront(Man().GetPanel("Late"));
    EXPECT_EQ(PanelNames(), "Renamed,Box,Dim,Screen,Late");
}

// Reloaded, the shown modal panels come back in their order on top, and
// still modal.
TEST_F(PanelLifecycle, RefreshActiveKeepsTheModalPanelsOnTop)
{
    UIWidget* dim = Load("dim.ui", PanelText("Dim"));
    UIWidget* box = Load("box.ui", PanelText("Box"));
    ASSERT_TRUE(dim && box);
    ASSERT_NE(Load("screen.ui", PanelText("Screen")), nullptr);
    Man().SetPanelModal(dim, true);
    Man().SetPanelModal(box, true);
    Man().PushPanelToFront(dim);
    Man().PushPanelToFront(box);
    ASSERT_EQ(PanelNames(), "Screen,Dim,Box");

    Man().RefreshActive();
    EXPECT_EQ(PanelNames(), "Screen,Dim,Box");
    EXPECT_TRUE(Man().IsPanelModal(Man().GetPanel("Dim")));
    EXPECT_TRUE(Man().IsPanelModal(Man().GetPanel("Box")));
    ASSERT_NE(Load("late.ui", PanelText("Late")), nullptr);
    EXPECT_EQ(PanelNames(), "Screen,Late,Dim,Box");
    Man().Tick(0.0f);
}

TEST_F(PanelLifecycle, ScriptDeletingItselfAndItsSiblingDuringTheClick)
{
    ASSERT_NE(Load("sib.ui", R"(Panel = { Name = 'Sib', Size = { 1, 1 }, Children = {
        { Name = 'B', Size = { 1, 1 }, lmb_click = "bRan = 1" },
        { Name = 'A', Size = { 1, 1 }, lmb_click = [[
            local p = GetUIMan():GetPanel('Sib')
            p:DeleteChild(p:GetWidgetByName('B'), true)
            p:DeleteChild(p:GetWidgetByName('A'), true)
            aRan = 1 ]] } } })"), nullptr);
    Down(0.5f, 0.5f);
    EXPECT_EQ(GlobalInt("aRan"), 1);
    EXPECT_EQ(GlobalInt("bRan"), -1);
    EXPECT_EQ(Man().GetWidget("A"), nullptr);
    EXPECT_EQ(Man().GetWidget("B"), nullptr);
    Up(0.5f, 0.5f);
    Man().Tick(0.0f);
    Down(0.5f, 0.5f);
    EXPECT_EQ(GlobalInt("bRan"), -1);
}

TEST_F(PanelLifecycle, EnterScriptsChangingOtherPanelsDuringTheMove)
{
    // The top panel's enter script deletes a widget of the panel below,
    // renames another, loads a new panel and pushes the lower one up, all
    // while the manager is walking the panels for this very move.
    Write("late.ui", PanelText("Late", "mouse_over = \"lateRan = 1\""));
    ASSERT_NE(Load("low.ui", R"(Panel = { Name = 'Low', Size = { 1, 1 }, Children = {
        { Name = 'Gone', Size = { 1, 1 }, mouse_over = "goneRan = 1" },
        { Name = 'Moved', Size = { 1, 1 } } } })"), nullptr);
    ASSERT_NE(Load("top.ui", "Panel = { Name = 'Top', Size = { 1, 1 }, mouse_over = [[\n"
                             "    local low = GetUIMan():GetPanel('Low')\n"
                             "    low:DeleteChild(low:GetWidgetByName('Gone'), true)\n"
                             "    low:GetWidgetByName('Moved'):RenameWidget('Renamed')\n"
                             "    GetUIMan():AddPanel('" + Path("late.ui") + "')\n"
                             "    GetUIMan():PushPanelToFront(low)\n"
                             "    topRan = 1 ]] }"),
              nullptr);
    Move(-1.0f, -1.0f, 0.5f, 0.5f);
    EXPECT_EQ(GlobalInt("topRan"), 1);
    EXPECT_EQ(GlobalInt("goneRan"), -1);
    EXPECT_EQ(GlobalInt("lateRan"), -1);  // it came after the walk began
    EXPECT_EQ(PanelNames(), "Top,Late,Low");
    EXPECT_NE(Man().GetWidget("Renamed"), nullptr);
    Man().Tick(0.0f);
    Move(0.5f, 0.5f, 0.6f, 0.6f);
    EXPECT_EQ(Man().GetWidget("Gone"), nullptr);
}

TEST_F(PanelLifecycle, CallbackRemovingItsOwnPanel)
{
    UIWidget* panel = Load("self.ui", R"(Panel = { Name = 'Self', Size = { 1, 1 }, Children = {
        { Name = 'Close', Size = { 1, 1 }, CanEdit = 1 } } })");
    ASSERT_NE(panel, nullptr);
    static UIWidget* s_Panel;
    s_Panel = panel;
    Man().GetWidget("Close")->SetClickCallback(
        ui::WidgetEventCallback(+[](int, UIWidget*) { ui::GetUIMan().RemovePanel(s_Panel, true); }));
    Down(0.5f, 0.5f);
    Up(0.5f, 0.5f);
    EXPECT_FALSE(Man().HasPanel(panel));
    // The release made it the edit widget; deleting the panel let go of it.
    EXPECT_EQ(Man().GetEditText(), nullptr);
    EXPECT_EQ(Man().GetFocus(), nullptr);
    Man().Tick(0.0f);
    EXPECT_TRUE(Man().GetPanels().empty());
}

TEST_F(PanelLifecycle, EnterInATextBoxWhoseClickReloadsThePanel)
{
    UIWidget* panel = Load("form.ui", R"(Panel = { Name = 'Form', Size = { 1, 1 }, Children = {
        { Name = 'Box', Pos = { 0.1, 0.1 }, Size = { 0.5, 0.1 }, CanEdit = 1, Text = 'abc',
          lmb_release = "GetUIMan():RefreshActive() reloads = (reloads or 0) + 1" } } })");
    ASSERT_NE(panel, nullptr);
    Man().SetEditWidget(Man().GetWidget("Box"));
    ASSERT_NE(Man().GetEditText(), nullptr);
    KeyDown(VK_RETURN);
    EXPECT_EQ(GlobalInt("reloads"), 1);
    EXPECT_EQ(Man().GetEditText(), nullptr);
    UIWidget* reloaded = Man().GetPanel("Form");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, panel);
    Man().Tick(0.0f);
    // Keys now reach nothing; the new box works as the old one did.
    KeyDown(VK_RETURN);
    EXPECT_EQ(GlobalInt("reloads"), 1);
    Man().SetEditWidget(Man().GetWidget("Box"));
    KeyDown(VK_RETURN);
    EXPECT_EQ(GlobalInt("reloads"), 2);
    Man().Tick(0.0f);
}

TEST_F(PanelLifecycle, PointersOfTheManagerDieWithTheirWidgets)
{
    UIWidget* panel = Load("p.ui", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Name = 'Edit', Size = { 0.5, 0.5 }, CanEdit = 1 }, { Name = 'Other', Size = { 0.5, 0.5 } } } })");
    ASSERT_NE(panel, nullptr);
    UIWidget* edit = Man().GetWidget("Edit");
    UIWidget* other = Man().GetWidget("Other");
    Man().SetEditWidget(edit);
    Man().SetKeyFocus(edit);
    Man().SetOpenDropDown(other);
    Man().SetDragTarget(other);
    panel->DeleteChild(edit, true);
    EXPECT_EQ(Man().GetEditText(), nullptr);
    EXPECT_EQ(Man().GetFocus(), nullptr);
    EXPECT_EQ(Man().GetKeyFocus(), nullptr);
    EXPECT_EQ(Man().DeleteWidget(other), true);
    EXPECT_EQ(Man().GetDragTarget(), nullptr);
    EXPECT_EQ(Man().GetOpenDropDown(), nullptr);
    EXPECT_TRUE(Man().DeleteWidget(panel));
    EXPECT_FALSE(Man().HasPanel(panel));
    EXPECT_FALSE(Man().DeleteWidget(nullptr));
    Man().Tick(0.0f);
}

TEST_F(PanelLifecycle, FocusEditTextAndDragTargetRules)
{
    UIWidget* panel = Load("p.ui", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Name = 'Edit', Size = { 0.5, 0.5 }, CanEdit = 1 }, { Name = 'Plain', Size = { 0.5, 0.5 } } } })");
    ASSERT_NE(panel, nullptr);
    UIWidget* edit = Man().GetWidget("Edit");
    UIWidget* plain = Man().GetWidget("Plain");
    Man().SetEditWidget(edit);
    EXPECT_EQ(Man().GetFocus(), edit);
    Man().SetFocus(edit);  // the same: keeps the edit text
    EXPECT_EQ(Man().GetEditText(), &edit->GetTextObject());
    Man().SetFocus(plain);
    EXPECT_EQ(Man().GetEditText(), nullptr);
    Man().SetEditWidget(plain);  // not editable: all cleared
    EXPECT_EQ(Man().GetFocus(), nullptr);

    plain->SetPosition(math::Vec2(0.25f, 0.4f));
    Man().SetDragTarget(plain);
    plain->SetPosition(math::Vec2(0.5f, 0.5f));
    Man().SetDragTarget(plain);  // the same again: the start stays
    EXPECT_NEAR(Man().GetDragStart().x, 0.25f, 1e-6f);
    EXPECT_NEAR(Man().GetDragStart().y, 0.4f, 1e-6f);
    Man().SetEditWidget(edit);
    EXPECT_EQ(Man().GetDragTarget(), nullptr);
}

}  // namespace
