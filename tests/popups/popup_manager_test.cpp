// The popup manager: finding popups, showing and hiding them over the
// dimming background in the right stacking, widgets that open popups, the
// yes/no box and the prompt, and navigation.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "gameflow/game_flow_manager.h"
#include "gameflow/transition_manager.h"
#include "popup_fixture.h"
#include "ui/ui_movers.h"

namespace {

using gameflow::PopupCallback;
using gameflow::UIPopup;
using popuptest::Answers;
using popuptest::Lines;

// Drives the popup manager through real panels that each test writes to scratch files, then reads
// the outcome back from the widgets and from two name lists: Stack() for the drawing order from
// back to front, and Order() for the manager's own list. The manager and the UI manager are
// singletons, so the fixture empties both before and after a test. Popups and Prompt keep the
// empty animation lists, where shows and hides finish inside the call. Stacking, CloseWidget and
// YesNo load 0.2 s animations first, so their tests tick frames with Run() to stop midway or
// Settle() to reach the end.
class Popups : public popuptest::PopupTest {};

TEST_F(Popups, AreFoundByPanelNameOrFileInAnyCaseAndSwappedToTheHead)
{
    const std::string yesno = YesNoPanel();
    UIPopup* box = Manager().AddPopup(yesno, "");
    UIPopup* a = Manager().AddPopup(Panel("A"), "");
    UIPopup* b = Manager().AddPopup(Panel("B"), "");
    EXPECT_EQ(box->GetName(), "Yesno");
    EXPECT_EQ(box->GetFile(), yesno);

    // Drops whatever loading the three popups logged, so the check for an empty log at the end
    // covers the lookups alone.
    logcap::Clear();
    std::string upperFile = yesno;
    // toupper is undefined for a negative value, which a plain char can hold for a path byte
    // outside ASCII; the cast to unsigned char prevents that.
    for (char& c : upperFile) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* name : {"Yesno", "YesNo", "YESNO", "yesno", upperFile.c_str()})
        EXPECT_EQ(Manager().FindPopup(name, false), box) << name;
    EXPECT_EQ(Order(), (Lines{"Yesno", "A", "B"}));

    // A swap with the head, not a move: the old head takes B's place.
    EXPECT_EQ(Manager().FindPopup("b", true), b);
    // From Yesno, A, B the first and third entries trade places. Moving B to the front would have
    // given B, Yesno, A instead, so A staying in the middle is what tells the two apart.
    EXPECT_EQ(Order(), (Lines{"B", "A", "Yesno"}));
    EXPECT_EQ(Manager().FindPopup("A", false), a);
    EXPECT_EQ(Order(), (Lines{"B", "A", "Yesno"}));
    // Swapping the head with itself must leave the list as it was.
    EXPECT_EQ(Manager().FindPopup("B", true), b);
    EXPECT_EQ(Order(), (Lines{"B", "A", "Yesno"}));

    // A miss is no error.
    EXPECT_EQ(Manager().FindPopup("Settings", true), nullptr);
    EXPECT_TRUE(logcap::Lines().empty()) << logcap::Text();
}

TEST_F(Popups, StartHiddenAndAreAddedOnce)
{
    const std::string file = Panel("A", "{ Name = 'Close' }");
    UIPopup* a = Manager().AddPopup(file, "Close");
    ASSERT_NE(a->GetPanel(), nullptr);
    EXPECT_FALSE(a->IsPanelVisible());
    EXPECT_EQ(a->GetCloseWidget(), "Close");

    logcap::Clear();
    // Both repeats return the existing popup, the first matched by file and the second by panel
    // name in another case. The log quotes the argument as it was passed, hence the two different
    // messages.
    EXPECT_EQ(Manager().AddPopup(file, ""), a);
    EXPECT_EQ(Manager().AddPopup("a", ""), a);
    EXPECT_TRUE(logcap::Logged("unable to double-add popup " + file));
    EXPECT_TRUE(logcap::Logged("unable to double-add popup a"));
    EXPECT_EQ(Manager().GetPopups().size(), 1u);
}

TEST_F(Popups, LoadAgainReplacesThePanelHidden)
{
    UIPopup* popup = Manager().AddPopup(Panel("A", "{ Name = 'Close' }"), "Close");
    Manager().ShowPopup("A", PopupCallback(), true);
    ui::UIWidget* old = popup->GetPanel();
    // An empty name reloads the file the popup already has. The popup was visible before this
    // call, but the fresh panel comes up hidden, so a caller has to show it again.
    popup->Load("");
    ASSERT_NE(popup->GetPanel(), nullptr);
    EXPECT_NE(popup->GetPanel(), old);
    EXPECT_EQ(Stack(), (Lines{"A"}));
    EXPECT_FALSE(popup->IsPanelVisible());

    // Another file; the close widget is bound on the new panel.
    const std::string other = Panel("Other", "{ Name = 'Close' }");
    popup->Load(other);
    EXPECT_EQ(popup->GetFile(), other);
    EXPECT_EQ(Stack(), (Lines{"Other"}));
    // The popup still answers to A although its panel is now called Other: loading another file
    // does not change the name it is found by.
    Manager().ShowPopup("A", PopupCallback(), true);
    EXPECT_TRUE(popup->IsPanelVisible());
    popup->GetWidget("Close")->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_FALSE(popup->IsPanelVisible());
}

TEST_F(Popups, WithoutAPanelExistButShowNothing)
{
    const std::string missing = Path("missing.ui");
    // With no panel to take a name from, the popup is named after its file path, and that is what
    // lets the show and hide calls below find it.
    UIPopup* popup = Manager().AddPopup(missing, "Close");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetName(), missing);
    EXPECT_EQ(popup->GetPanel(), nullptr);
    EXPECT_EQ(Manager().ShowPopup(missing, PopupCallback(), false), popup);
    EXPECT_FALSE(popup->IsPanelVisible());
    EXPECT_FALSE(popup->IsAnimating());
    popup->SetWidgetText("Close", "x");
    EXPECT_EQ(popup->GetWidget("Close"), nullptr);
    Manager().HidePopup(missing, PopupCallback());
    // HideAll walks a list whose one popup has a null panel, so it has to cope with that just as
    // the calls by name do.
    Manager().HideAll(true, PopupCallback());

    // Unknown names change nothing.
    EXPECT_EQ(Manager().ShowPopup("Nothing", PopupCallback(), false), nullptr);
    Manager().HidePopup("Nothing", PopupCallback());
}

TEST_F(Popups, ShowInFrontBlockingEventsAndInstantAtTheOrigin)
{
    UIPopup* a = Manager().AddPopup(Panel("A"), "");
    Manager().AddPopup(Panel("B"), "");
    ui::UIWidget* panel = a->GetPanel();
    // An off-origin position makes the two kinds of show distinguishable: x stays 0.3 after the
    // normal show and becomes 0 after the instant one.
    panel->SetPosition(math::Vec2(0.3f, 0.4f));

    // Without a show animation the panel stays where it is...
    ASSERT_EQ(Manager().ShowPopup("A", PopupCallback(), false), a);
    EXPECT_TRUE(a->IsPanelVisible());
    EXPECT_TRUE(panel->GetBlockAllEvents());
    // A was added first and so lay behind B; showing it is what brought it to the front.
    EXPECT_EQ(Stack(), (Lines{"B", "A"}));
    EXPECT_FLOAT_EQ(panel->GetPosition().x, 0.3f);
    EXPECT_FALSE(a->IsAnimating());

    // ... and an instant show puts it at the origin.
    a->Close();
    Manager().ShowPopup("A", PopupCallback(), true);
    EXPECT_FLOAT_EQ(panel->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(panel->GetPosition().y, 0.0f);

    // Without a hide animation a hide is at once.
    Manager().HidePopup("A", PopupCallback());
    EXPECT_FALSE(a->IsPanelVisible());
}

// Two popups shown over the background, then one hidden: the panel order
// tells what the player sees.
class Stacking : public popuptest::PopupTest {
protected:
    // The animations are loaded before any popup is shown, replacing the empty lists of the base
    // fixture. Afterwards the panels stand as A, B, Dim, the order from which the expected stacks
    // in these tests follow.
    void SetUp() override
    {
        PopupTest::SetUp();
        UseAnimations(popuptest::TimedAnimations(0.2f));
        m_pA = Manager().AddPopup(Panel("A"), "");
        m_pB = Manager().AddPopup(Panel("B"), "");
        Manager().SetBackground(Panel("Dim"));
        m_pDim = Manager().GetBackground();
        ASSERT_NE(m_pDim, nullptr);
        EXPECT_FALSE(m_pDim->GetIsVisible());
        // Only the first background counts.
        Manager().SetBackground(Panel("Other"));
        EXPECT_EQ(Manager().GetBackground(), m_pDim);
        // Takes out the panel of the refused background, which would otherwise turn up in the
        // lists that Stack() returns.
        ui::GetUIMan().RemovePanel(ui::GetUIMan().GetPanel("Other"), true);
    }
    // Shows with animation and waits for it to end, because a hide requested while a popup is
    // still animating is ignored. A failed ASSERT here leaves this helper but not the test that
    // called it.
    void Show(const char* name)
    {
        ASSERT_NE(Manager().ShowPopup(name, PopupCallback(), false), nullptr);
        Settle();
    }
    // Looks for the fade by mover type, since HasMovers() would also be true for a mover that
    // merely changes the position.
    bool Fading() const
    {
        for (ui::UIMover* mover : m_pDim->GetMovers())
            if (dynamic_cast<UIXFade*>(mover)) return true;
        return false;
    }

    UIPopup* m_pA = nullptr;
    UIPopup* m_pB = nullptr;
    ui::UIWidget* m_pDim = nullptr;
};

TEST_F(Stacking, TheBackgroundFadesInBeneathTheNewestPopup)
{
    ASSERT_NE(Manager().ShowPopup("A", PopupCallback(), false), nullptr);
    EXPECT_TRUE(m_pDim->GetIsVisible());
    EXPECT_TRUE(Fading());
    // Checked before any frame has run: the fade must start from fully transparent at once, or the
    // background would flash at full strength for a frame.
    EXPECT_EQ(ui::UnpackColor(m_pDim->GetColor()).w, 0.0f);
    Settle();
    EXPECT_EQ(m_pDim->GetColor(), 0xFFFFFFFFu);
    // The setup order A, B, Dim becomes B, Dim, A because the background goes to the front first
    // and the popup after it. Showing B then repeats this: B, A, Dim and finally A, Dim, B.
    EXPECT_EQ(Stack(), (Lines{"B", "Dim", "A"}));

    Show("B");
    EXPECT_EQ(Stack(), (Lines{"A", "Dim", "B"}));
    EXPECT_EQ(Order(), (Lines{"B", "A"}));
}

TEST_F(Stacking, HidingTheFrontPopupBringsTheOtherAboveTheBackground)
{
    Show("A");
    Show("B");
    Manager().HidePopup("B", PopupCallback());
    // From A, Dim, B the popup that stays, A, is lifted over the background but kept under B, so B
    // remains in front while it flies out.
    EXPECT_EQ(Stack(), (Lines{"Dim", "A", "B"}));
    EXPECT_TRUE(m_pB->IsAnimating());
    // A popup is still shown, so the background changes its place in the stack but not its colour.
    EXPECT_FALSE(Fading());
    Settle();
    EXPECT_FALSE(m_pB->IsPanelVisible());
    EXPECT_TRUE(m_pA->IsPanelVisible());
    EXPECT_TRUE(m_pDim->GetIsVisible());

    // The last one out takes the background with it, fading.
    Manager().HidePopup("A", PopupCallback());
    EXPECT_TRUE(Fading());
    EXPECT_TRUE(m_pDim->GetIsVisible());
    Settle();
    EXPECT_FALSE(m_pA->IsPanelVisible());
    EXPECT_FALSE(m_pDim->GetIsVisible());
}

TEST_F(Stacking, HidingTheLastWhileAnotherLeavesTakesTheBackgroundAway)
{
    Show("A");
    Show("B");
    Manager().HidePopup("B", PopupCallback());
    ASSERT_TRUE(m_pB->IsHiding());
    // A is not animating, so it may go as well; no popup stays.
    Manager().HidePopup("A", PopupCallback());
    // B is still visible here but already hiding, and it does not count as a popup that stays. If
    // it did, nothing would be left to start the fade once both are gone.
    EXPECT_TRUE(Fading());
    Settle();
    EXPECT_FALSE(m_pA->IsPanelVisible());
    EXPECT_FALSE(m_pB->IsPanelVisible());
    EXPECT_FALSE(m_pDim->GetIsVisible());
}

TEST_F(Stacking, HidingThePopupBehindRestacksNothing)
{
    Show("A");
    Show("B");
    Manager().HidePopup("A", PopupCallback());
    // B is in front with the background right beneath it, so the order is already correct while A
    // leaves underneath.
    EXPECT_EQ(Stack(), (Lines{"A", "Dim", "B"}));
    EXPECT_TRUE(m_pA->IsAnimating());
    EXPECT_FALSE(Fading());
    Settle();
    EXPECT_FALSE(m_pA->IsPanelVisible());
    EXPECT_TRUE(m_pB->IsPanelVisible());
    EXPECT_TRUE(m_pDim->GetIsVisible());
}

TEST_F(Stacking, ShowingAnEarlierPopupAgainSwapsItBackToTheHead)
{
    Show("A");
    Show("B");
    Show("A");
    // Showing B had made the list B, A; showing A swaps the two back.
    EXPECT_EQ(Order(), (Lines{"A", "B"}));
    EXPECT_EQ(Stack(), (Lines{"B", "Dim", "A"}));
    Manager().HidePopup("A", PopupCallback());
    EXPECT_EQ(Stack(), (Lines{"Dim", "B", "A"}));
}

TEST_F(Stacking, HideAllAnimatedPlaysEveryShownPopupOutAndFades)
{
    // Added but not shown, so an animated HideAll that did not check visibility would start its
    // exit animation too.
    UIPopup* closed = Manager().AddPopup(Panel("Closed"), "");
    Show("A");
    Show("B");
    Manager().HideAll(true, PopupCallback());
    // A popup that was not shown does not fly out.
    EXPECT_FALSE(closed->IsPanelVisible());
    EXPECT_FALSE(closed->IsAnimating());
    EXPECT_TRUE(m_pA->IsAnimating());
    EXPECT_TRUE(m_pB->IsAnimating());
    EXPECT_TRUE(Fading());
    Settle();
    EXPECT_FALSE(m_pA->IsPanelVisible());
    EXPECT_FALSE(m_pB->IsPanelVisible());
    EXPECT_FALSE(m_pDim->GetIsVisible());
}

TEST_F(Stacking, HideAllNotAnimatedHidesEverythingAtOnce)
{
    Show("A");
    Show("B");
    // Even a popup in the middle of its show.
    Manager().ShowPopup("A", PopupCallback(), false);
    Manager().HideAll(false, PopupCallback());
    EXPECT_FALSE(m_pA->IsPanelVisible());
    EXPECT_FALSE(m_pB->IsPanelVisible());
    EXPECT_FALSE(m_pDim->GetIsVisible());
    EXPECT_FALSE(Fading());
    // Runs well past the 0.2 s of the animations, so a mover left over from the interrupted show
    // would have had time to bring something back.
    Run(1.0f);
    EXPECT_FALSE(m_pA->IsPanelVisible());
    EXPECT_FALSE(m_pDim->GetIsVisible());
}

TEST_F(Stacking, AnInstantShowNeedsNoFade)
{
    // The 'In' animation would start at y = -1 and the fade at zero alpha; an instant show skips
    // both and sets the final position and colour within the call.
    Manager().ShowPopup("A", PopupCallback(), true);
    EXPECT_FALSE(Fading());
    EXPECT_EQ(m_pDim->GetColor(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(m_pA->GetPanel()->GetPosition().y, 0.0f);
}

TEST_F(Stacking, AHideWhileThePopupAnimatesIsIgnored)
{
    ASSERT_NE(Manager().ShowPopup("A", PopupCallback(), false), nullptr);
    // Two frames of 0.05 s, half of the 0.2 s show, so the popup is still moving when the hide
    // arrives.
    Run(0.1f);
    ASSERT_TRUE(m_pA->IsAnimating());
    Manager().HidePopup("A", PopupCallback());
    Settle();
    // The request was dropped, not postponed: the popup is still shown after the animation has run
    // out.
    EXPECT_TRUE(m_pA->IsPanelVisible());
    EXPECT_TRUE(m_pDim->GetIsVisible());
    EXPECT_FLOAT_EQ(m_pA->GetPanel()->GetPosition().y, 0.0f);
}

// A panel the game loads or brings forward while popups show goes beneath
// all of them and the background: the newest popup stays on top. Once they
// are gone, the front is the top again.
TEST_F(Stacking, APanelComingForwardGoesBeneathThePopupsAndTheBackground)
{
    Show("A");
    ui::UIManager& manager = ui::GetUIMan();
    ui::UIWidget* late = manager.AddPanel(Panel("Late"));
    ASSERT_NE(late, nullptr);
    // Before the load the stack was B, Dim, A. The new panel goes directly beneath the background;
    // B lies lower still because it is hidden and is not one of the shown popups.
    EXPECT_EQ(Stack(), (Lines{"B", "Late", "Dim", "A"}));
    Show("B");
    EXPECT_EQ(Stack(), (Lines{"Late", "A", "Dim", "B"}));
    manager.PushPanelToFront(late);
    // Two popups are shown now and A, the lower one, sets the limit. Late is already beneath it,
    // so pushing it forward changes nothing.
    EXPECT_EQ(Stack(), (Lines{"Late", "A", "Dim", "B"}));
    Manager().HidePopup("B", PopupCallback());
    EXPECT_EQ(Stack(), (Lines{"Late", "Dim", "A", "B"}));

    Manager().HideAll(false, PopupCallback());
    manager.PushPanelToFront(late);
    // With no popup shown the limit is gone, and the same call that had no effect above now puts
    // Late in front of everything.
    EXPECT_EQ(Stack(), (Lines{"Dim", "A", "B", "Late"}));
}

TEST_F(Popups, WithoutABackgroundAPanelComingForwardGoesBeneathThePopup)
{
    Manager().AddPopup(Panel("A"), "");
    ui::UIWidget* screen = ui::GetUIMan().AddPanel(Panel("Screen"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(Manager().ShowPopup("A", PopupCallback(), false), nullptr);
    ui::GetUIMan().PushPanelToFront(screen);
    ASSERT_NE(ui::GetUIMan().AddPanel(Panel("Late")), nullptr);
    // Showing A gives Screen, A. Pushing Screen forward stops beneath A, and the newly added Late
    // comes in at the same place, above Screen.
    EXPECT_EQ(Stack(), (Lines{"Screen", "Late", "A"}));
}

class CloseWidget : public popuptest::PopupTest {
protected:
    void SetUp() override
    {
        // No background is set here, because whether one exists decides how a click on the close
        // widget is treated during an animation; the first test adds its own.
        PopupTest::SetUp();
        UseAnimations(popuptest::TimedAnimations(0.2f));
        m_pPopup =
            Manager().AddPopup(Panel("Options", "{ Name = 'Close', Pos = { 0.9, 0 }, Size = { 0.1, 0.1 } }"), "Close");
        m_pClose = m_pPopup->GetWidget("Close");
        ASSERT_NE(m_pClose, nullptr);
    }
    UIPopup* m_pPopup = nullptr;
    ui::UIWidget* m_pClose = nullptr;
};

TEST_F(CloseWidget, WithABackgroundIsIgnoredWhileThePopupAnimates)
{
    Manager().SetBackground(Panel("Dim"));
    Manager().ShowPopup("Options", PopupCallback(), false);
    Run(0.1f);
    m_pClose->FireEvent(ui::WE_LMB_RELEASE);
    Settle();
    EXPECT_TRUE(m_pPopup->IsPanelVisible());

    // The same click works once the show has ended, so the earlier one was refused because of the
    // animation and not because of a missing binding.
    m_pClose->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_TRUE(m_pPopup->IsAnimating());
    Settle();
    EXPECT_FALSE(m_pPopup->IsPanelVisible());
    EXPECT_FALSE(Manager().GetBackground()->GetIsVisible());
}

TEST_F(CloseWidget, WithoutABackgroundHidesAtOnceEvenDuringTheShow)
{
    Manager().ShowPopup("Options", PopupCallback(), false);
    Run(0.1f);
    m_pClose->FireEvent(ui::WE_LMB_RELEASE);
    Settle();
    EXPECT_FALSE(m_pPopup->IsPanelVisible());

    // Without hide animations the panel goes at the click.
    UseAnimations("StartAnimations = { 'In' }\nIn = { { From = { 0, -1 }, To = { 0, 0 }, Duration = 0.2 } }\n");
    Manager().ShowPopup("Options", PopupCallback(), false);
    Run(0.1f);
    m_pClose->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_FALSE(m_pPopup->IsPanelVisible());
}

TEST_F(Popups, WidgetsOpenTheirPopupOnceRegistered)
{
    Manager().AddPopup(Panel("Settings"), "");
    UIPopup* menu = Manager().AddPopup(Panel("Menu", "{ Name = 'Open' }, { Name = 'Other' }"), "");
    struct Clicks {
        int count = 0;
        // A non-null marker that is not dereferenced. Finding null here later proves that the
        // callback ran and was handed null, which a null start value could not show.
        gameflow::UIPopup* popup = reinterpret_cast<gameflow::UIPopup*>(1);
        void Clicked(gameflow::UIPopup* p)
        {
            ++count;
            popup = p;
        }
    } clicks;
    menu->AddWidgetPopup("Open", "Settings", PopupCallback(&clicks, &Clicks::Clicked), PopupCallback());
    // The panel has no widget of this name, so nothing is registered and the count below stays at
    // one.
    menu->AddWidgetPopup("Missing", "Settings", PopupCallback(), PopupCallback());
    ASSERT_EQ(Manager().GetWidgetPopups().size(), 1u);

    logcap::Clear();
    // The first registration wins: the click further down still opens Settings and not Menu, and
    // it still reaches the callback given first.
    Manager().RegisterWidgetPopup(menu->GetWidget("Open"), "Menu", PopupCallback(), PopupCallback());
    EXPECT_TRUE(logcap::Logged("There's already a popup registered for Open"));
    EXPECT_EQ(Manager().GetWidgetPopups().size(), 1u);

    menu->GetWidget("Open")->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.popup, nullptr);
    EXPECT_TRUE(Manager().FindPopup("Settings", false)->IsPanelVisible());
    EXPECT_EQ(Order().front(), "Settings");
}

TEST_F(Popups, WidgetOperationsActOnThePanelsWidgets)
{
    UIPopup* popup = Manager().AddPopup(Panel("Box", "{ Name = 'Label' }, { Name = 'Go' }"), "");
    // Widgets are found in any case as well: the panel file spells this one Label.
    ui::UIWidget* label = popup->GetWidget("label");
    ASSERT_NE(label, nullptr);
    popup->SetWidgetText("Label", "hello");
    EXPECT_EQ(label->GetText(), "hello");
    popup->SetWidgetGreyed("Label", true);
    EXPECT_TRUE(label->GetIsVisible());
    EXPECT_EQ(label->GetTextColor(), ui::PackColor(0.5f, 0.5f, 0.5f, 0.5f));
    popup->SetWidgetGreyed("Label", false);
    EXPECT_EQ(label->GetTextColor(), 0xFFFFFFFFu);
    popup->SetWidgetVisible("Label", false);
    EXPECT_FALSE(label->GetIsVisible());
    popup->SetWidgetActive("Label", false);
    EXPECT_FALSE(label->GetIsActive());
    // Missing widgets are skipped.
    popup->SetWidgetText("Nothing", "x");
    popup->SetWidgetGreyed("Nothing", true);

    logcap::Clear();
    popup->AddWidgetTransition("Nothing", "MainMenu", "", gameflow::TransitionCallback());
    EXPECT_TRUE(logcap::Logged("No ui Widget Nothing exists in the pupup Box"));
}

TEST_F(Popups, AWidgetTransitionClosesThePopupAndStartsTheTransition)
{
    UIPopup* popup = Manager().AddPopup(Panel("Box", "{ Name = 'Go' }"), "");
    Manager().ShowPopup("Box", PopupCallback(), true);
    popup->AddWidgetTransition("Go", "MainMenu", "", gameflow::TransitionCallback());
    popup->GetWidget("Go")->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_FALSE(popup->IsPanelVisible());
    gameflow::TransitionManager& transitions = gameflow::GameFlowManager::Instance().GetTransitionManager();
    EXPECT_TRUE(transitions.IsRunning());
    // The transition manager is not reset by the fixture. The widget has to be unregistered while
    // its panel still exists, and the started transition cleared and input enabled again, or this
    // test would affect the ones after it.
    transitions.UnregisterWidget(popup->GetWidget("Go"));
    transitions.ClearOutTransition();
    transitions.ClearInTransition();
    ui::GetUIMan().EnableInput(true);
}

class YesNo : public popuptest::PopupTest {
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        UseAnimations(popuptest::TimedAnimations(0.2f));
        m_pBox = Manager().AddPopup(YesNoPanel(), "");
        m_pYes = m_pBox->GetWidget("YesWidget");
        m_pNo = m_pBox->GetWidget("NoWidget");
    }
    // Asks with fixed captions and with callbacks bound to m_Answers. By default the box animates
    // in, so a test that wants to click has to call Settle() first or pass instant as true.
    bool Ask(const std::string& text, bool instant = false)
    {
        return Manager().ShowYesNo(text, m_Answers.YesCallback(), m_Answers.NoCallback(), instant, "Sure", "Never");
    }

    // The callbacks keep a pointer to this object. As a member it outlives TearDown(), which
    // clears the manager and its popups.
    Answers m_Answers;
    UIPopup* m_pBox = nullptr;
    ui::UIWidget* m_pYes = nullptr;
    ui::UIWidget* m_pNo = nullptr;
};

TEST_F(YesNo, AnsweredByYesCallsOnlyTheYesCallbackOnceAndHides)
{
    ASSERT_TRUE(Ask("QUIT_YESNO"));
    EXPECT_EQ(m_pBox->GetWidget("YesNoText")->GetText(), "QUIT_YESNO");
    EXPECT_EQ(m_pYes->GetText(), "Sure");
    EXPECT_EQ(m_pNo->GetText(), "Never");
    // The order matters for the keys: index 0 is yes and index 1 is no.
    EXPECT_EQ(m_pBox->GetFocusList(), (std::vector<ui::UIWidget*>{m_pYes, m_pNo}));
    EXPECT_TRUE(m_pBox->IsPanelVisible());
    Settle();

    m_pYes->FireEvent(ui::WE_LMB_RELEASE);
    // An entry holds the callback's word, the event number it received and the name of the widget,
    // as Answers::Record() puts them together.
    EXPECT_EQ(m_Answers.said, (Lines{"yes 14 YesWidget"}));
    // The box is on its way out: a second click is no second answer.
    m_pYes->FireEvent(ui::WE_LMB_RELEASE);
    m_pNo->FireEvent(ui::WE_LMB_RELEASE);
    Settle();
    EXPECT_EQ(m_Answers.said, (Lines{"yes 14 YesWidget"}));
    EXPECT_FALSE(m_pBox->IsPanelVisible());
}

TEST_F(YesNo, ASecondQuestionReplacesBothCallbacks)
{
    Answers first;
    ASSERT_TRUE(Manager().ShowYesNo("one", first.YesCallback(), first.NoCallback(), true, "Y", "N"));
    // Asked while the first question is still on screen. The text and both callbacks have to be
    // replaced; if the old ones merely gained company, the click on no would also reach the first
    // recorder.
    ASSERT_TRUE(Ask("two", true));
    EXPECT_EQ(m_pBox->GetWidget("YesNoText")->GetText(), "two");
    m_pNo->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_TRUE(first.said.empty());
    EXPECT_EQ(m_Answers.said, (Lines{"no 14 NoWidget"}));
}

TEST_F(YesNo, AClickDuringTheShowAnimationDoesNothing)
{
    ASSERT_TRUE(Ask("DELETE_PROFILE"));
    // Stops halfway through the 0.2 s show; the assertion after it makes sure that the click
    // really falls within the animation.
    Run(0.1f);
    ASSERT_TRUE(m_pBox->IsAnimating());
    m_pYes->FireEvent(ui::WE_LMB_RELEASE);
    Settle();
    EXPECT_TRUE(m_Answers.said.empty());
    EXPECT_TRUE(m_pBox->IsPanelVisible());

    m_pYes->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_EQ(m_Answers.said, (Lines{"yes 14 YesWidget"}));
}

// The yes of a question asked over a popup closes that popup too.
struct CloseUnder {
    std::string popup;
    // Calls back into the manager from inside the answer, so a second popup is hidden while the
    // manager is still dealing with the click on the box.
    void Yes(int, ui::UIWidget*) { gameflow::UIPopupManager::Instance().HidePopup(popup, PopupCallback()); }
};

TEST_F(YesNo, AYesThatClosesThePopupBehindLeavesNoBackground)
{
    Manager().SetBackground(Panel("Dim"));
    UIPopup* profile = Manager().AddPopup(Panel("Profile"), "");
    Manager().ShowPopup("Profile", PopupCallback(), false);
    // Profile has to finish its own show first, since a hide of an animating popup is ignored and
    // the answer would then leave it open.
    Settle();
    CloseUnder closer{"Profile"};
    ASSERT_TRUE(Manager().ShowYesNo("DELETE_PROFILE", gameflow::AnswerCallback(&closer, &CloseUnder::Yes),
                                    gameflow::AnswerCallback(), false, "Y", "N"));
    Settle();
    m_pYes->FireEvent(ui::WE_LMB_RELEASE);
    Settle();
    EXPECT_FALSE(profile->IsPanelVisible());
    EXPECT_FALSE(m_pBox->IsPanelVisible());
    // Box and profile leave on the same click. Whichever goes second must find no popup staying
    // and send the background away; counting the one already leaving would keep the screen dimmed.
    EXPECT_FALSE(Manager().GetBackground()->GetIsVisible());
}

TEST_F(YesNo, AnEmptyCallbackStillHidesTheBox)
{
    ASSERT_TRUE(Manager().ShowYesNo("q", m_Answers.YesCallback(), gameflow::AnswerCallback(), true, "Y", "N"));
    m_pNo->FireEvent(ui::WE_LMB_RELEASE);
    Settle();
    EXPECT_TRUE(m_Answers.said.empty());
    EXPECT_FALSE(m_pBox->IsPanelVisible());
}

TEST_F(YesNo, IsNavigatedByKeys)
{
    ASSERT_TRUE(Ask("q", true));
    // Added later and with a focus widget of its own, but not shown: navigation has to pass it
    // over and go to the visible box.
    Manager().AddPopup(Panel("Hidden", "{ Name = 'X' }"), "")->AddFocusWidget("X");
    // Down to "no", then down again wraps to "yes", up wraps to "no".
    Manager().Navigate(0, 1, 0);
    EXPECT_EQ(m_pBox->GetFocusIndex(), 1);
    EXPECT_EQ(m_pNo->GetCurrentState(), ui::WS_MOUSE_OVER);
    EXPECT_EQ(m_pYes->GetCurrentState(), ui::WS_MOUSE_OFF);
    Manager().Navigate(0, 1, 0);
    EXPECT_EQ(m_pBox->GetFocusIndex(), 0);
    EXPECT_EQ(m_pYes->GetCurrentState(), ui::WS_MOUSE_OVER);
    EXPECT_EQ(m_pNo->GetCurrentState(), ui::WS_MOUSE_OFF);
    Manager().Navigate(0, -1, 0);
    EXPECT_EQ(m_pBox->GetFocusIndex(), 1);
    // With no direction given, a third argument of 1 activates the focused widget. Focus is at
    // index 1, so the answer is no, recorded just like a mouse click.
    Manager().Navigate(0, 0, 1);
    EXPECT_EQ(m_Answers.said, (Lines{"no 14 NoWidget"}));
}

// The box was shown and answered, so it keeps its focus list of two; once
// it is hidden, navigation reaches neither it nor its buttons.
class PopupNavigation : public YesNo {};

TEST_F(PopupNavigation, WithNoVisiblePopupDoesNothing)
{
    ASSERT_TRUE(Ask("QUIT_YESNO"));
    Settle();
    m_pNo->FireEvent(ui::WE_LMB_RELEASE);
    Settle();
    ASSERT_FALSE(m_pBox->IsPanelVisible());
    // The leftover focus list is what gives this test its force: with an empty list, navigation
    // would do nothing even if it ignored visibility.
    ASSERT_EQ(m_pBox->GetFocusList().size(), 2u);
    ASSERT_EQ(m_Answers.said, (Lines{"no 14 NoWidget"}));
    // Focus index and widget states are noted after the box has gone, so the comparisons below
    // show the effect of the three Navigate calls alone.
    const int32_t focus = m_pBox->GetFocusIndex();
    const int yesState = m_pYes->GetCurrentState();
    const int noState = m_pNo->GetCurrentState();

    Manager().Navigate(0, 1, 0);
    Manager().Navigate(0, 0, 1);
    Manager().Navigate(1, 0, 0);
    EXPECT_FALSE(m_pBox->IsPanelVisible());
    EXPECT_EQ(m_pBox->GetFocusIndex(), focus);
    EXPECT_EQ(m_pYes->GetCurrentState(), yesState);
    EXPECT_EQ(m_pNo->GetCurrentState(), noState);
    EXPECT_EQ(ui::GetUIMan().GetKeyFocus(), nullptr);
    EXPECT_EQ(m_Answers.said, (Lines{"no 14 NoWidget"})) << "no second answer";
}

TEST_F(YesNo, ReportsAMissingBoxOrMissingWidgets)
{
    // Removes the box made in SetUp(). The members m_pBox, m_pYes and m_pNo must not be used from
    // here on, which is why the second half keeps its own pointer.
    Manager().Clear();
    ui::GetUIMan().ClearPanels();
    EXPECT_FALSE(Ask("q"));
    EXPECT_TRUE(logcap::Logged("No valid yes/no box created!"));

    logcap::Clear();
    // NoWidget is left out on purpose, so the box is found but incomplete, and the log must name
    // that problem and not a missing box.
    UIPopup* box = Manager().AddPopup(Panel("Yesno", "{ Name = 'YesWidget' }, { Name = 'YesNoText' }"), "");
    EXPECT_FALSE(Ask("q"));
    EXPECT_TRUE(logcap::Logged("The Yes/No box is missing required widgets!"));
    EXPECT_FALSE(logcap::Logged("No valid yes/no box created!"));
    EXPECT_FALSE(box->IsPanelVisible());
    // The widgets are checked before anything is changed: a refused question neither shows the box
    // nor puts a caption on the button that does exist.
    EXPECT_EQ(box->GetWidget("YesWidget")->GetText(), "");
}

class Prompt : public popuptest::PopupTest {};

TEST_F(Prompt, WorksWithoutAMessageBoxAndHidesOnOk)
{
    // The panel has widgets for the title and the button but none for the message, so the second
    // text passed below has nowhere to go and must not make the call fail.
    UIPopup* prompt = Manager().AddPopup(Panel("Prompt", "{ Name = 'namebox' }, { Name = 'btn_ok' }"), "");
    Answers answers;
    ASSERT_TRUE(
        Manager().ShowPrompt("RESOLUTION_TOO_SMALL", "RESOLUTION_TOO_SMALL_TXT", "OK_TXT", answers.OkCallback()));
    EXPECT_TRUE(prompt->IsPanelVisible());
    EXPECT_EQ(prompt->GetWidget("namebox")->GetText(), "RESOLUTION_TOO_SMALL");
    EXPECT_EQ(prompt->GetWidget("btn_ok")->GetText(), "OK_TXT");
    EXPECT_EQ(prompt->GetFocusList().size(), 1u);

    // The button is the one entry in the focus list, so activating without moving first reaches
    // it. The prompt then hides within the call, as no hide animation is loaded.
    Manager().Navigate(0, 0, 1);
    EXPECT_EQ(answers.said, (Lines{"ok 14 btn_ok"}));
    EXPECT_FALSE(prompt->IsPanelVisible());
}

TEST_F(Prompt, ReportsAMissingPrompt)
{
    EXPECT_FALSE(Manager().ShowPrompt("t", "m", "b", gameflow::AnswerCallback()));
    EXPECT_TRUE(logcap::Logged("No valid prompt box created!"));
}

// A stopped mover of the UI still takes its last step; the popups drop the
// movers they replace, so an interrupted hide cannot hide what comes next.
TEST_F(Stacking, APopupShownAgainWhileItHidesStaysShown)
{
    for (bool instant : {false, true}) {
        Show("A");
        Manager().HidePopup("A", PopupCallback());
        // Three frames of 0.05 s leave the 0.2 s hide unfinished, with the panel on its way to y =
        // 1 and the background partly faded.
        Run(0.15f);
        ASSERT_TRUE(m_pA->IsAnimating());
        EXPECT_LT(ui::UnpackColor(m_pDim->GetColor()).w, 1.0f);
        Manager().ShowPopup("A", PopupCallback(), instant);
        // The show starts where it starts, not where the hide would end.
        Run(0.05f);
        // The animated show runs from y = -1 to 0 in 0.2 s, so at a steady pace it is at -0.75
        // after one frame, below the limit of -0.5. An instant show must already be at 0, hence
        // the limit of 0.01. A last step of the old hide would put the panel at 1 and fail both.
        EXPECT_LT(m_pA->GetPanel()->GetPosition().y, 0.0f + (instant ? 0.01f : -0.5f)) << instant;
        Settle();
        EXPECT_TRUE(m_pA->IsPanelVisible()) << instant;
        EXPECT_FLOAT_EQ(m_pA->GetPanel()->GetPosition().y, 0.0f);
        EXPECT_TRUE(m_pDim->GetIsVisible()) << instant;
        EXPECT_EQ(m_pDim->GetColor(), 0xFFFFFFFFu) << instant;
        Manager().HideAll(false, PopupCallback());
    }
}

TEST_F(Stacking, TheBackgroundComesBackRightAfterHidingEverything)
{
    for (bool animated : {false, true}) {
        Show("A");
        Manager().HideAll(animated, PopupCallback());
        // In the second round A is still flying out and the background still fading away when B is
        // shown. The old fade has to be replaced, or its end would hide the background beneath B.
        Manager().ShowPopup("B", PopupCallback(), false);
        Settle();
        EXPECT_TRUE(m_pB->IsPanelVisible()) << animated;
        EXPECT_TRUE(m_pDim->GetIsVisible()) << animated;
        EXPECT_EQ(m_pDim->GetColor(), 0xFFFFFFFFu) << animated;
        Manager().HideAll(false, PopupCallback());
    }
}

TEST_F(YesNo, AQuestionAskedAtOnceWhileTheLastOneLeavesStays)
{
    ASSERT_TRUE(Ask("first"));
    Settle();
    m_pYes->FireEvent(ui::WE_LMB_RELEASE);
    Run(0.1f);
    ASSERT_TRUE(m_pBox->IsAnimating());
    // An instant show during the hide must drop the hide's movers; otherwise their last step would
    // take the box away with the new question unanswered.
    ASSERT_TRUE(Ask("second", true));
    Settle();
    EXPECT_TRUE(m_pBox->IsPanelVisible());
    m_pNo->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_EQ(m_Answers.said, (Lines{"yes 14 YesWidget", "no 14 NoWidget"}));
}

}  // namespace
