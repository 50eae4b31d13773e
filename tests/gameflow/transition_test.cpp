// Screen transitions: the kinds by name, the timing of a run, its script,
// callback and target state, restarts (also from inside a running
// transition) and the UI's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "flow_fixture.h"
#include "gameflow/transition_kinds.h"
#include "gameflow/ui_popup_manager.h"
#include "ui/ui_widget.h"

namespace {

using flowtest::Events;
using flowtest::Logged;
using gameflow::GameTransition;
using gameflow::TransitionCallback;
using gameflow::TransitionManager;
// Expected lists are written as (Lines{...}) with outer parentheses, because the preprocessor
// would otherwise take the commas inside the braces as separators of macro arguments.
typedef std::vector<std::string> Lines;

// Filled by the plain-function callbacks below, which have no access to the fixture. The tests
// compare these pointers by address and don't dereference them, since the manager has already
// dropped its out transition when they are checked.
std::vector<GameTransition*> g_Called;
void RecordCallback(GameTransition* transition) { g_Called.push_back(transition); }

// Starts another run from inside the running transition's callback.
void RestartFromCallback(GameTransition* transition)
{
    // Recorded before the restart, so the entry is there whatever the nested start does to the
    // running transition.
    g_Called.push_back(transition);
    gameflow::GameFlowManager::Instance().StartTransition("iris", "c", "Note('second')", TransitionCallback());
}

// Drives the flow's own transition manager directly, so a test decides how much time passes.
// Unless a test runs whole frames, the flow isn't ticked and a requested state stays pending,
// where it can be checked.
class Transitions : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The list is global and outlives each test, so entries of an earlier test would show up
        // in this one.
        g_Called.clear();
    }
    TransitionManager& Manager() { return Flow().GetTransitionManager(); }
    // Updates the manager as the flow does in a frame, with an exact delta.
    void Update(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) Manager().Update(dt);
    }
};

// The type is held by reference because std::type_info can't be copied; the objects typeid yields
// live until the program ends, so the reference stays valid.
struct KindCase {
    const char* name;
    const std::type_info& type;
    float duration;
};

TEST_F(Transitions, KindsAreFoundByNameWithoutRegardToCase)
{
    const KindCase cases[] = {
        {"xwipe", typeid(gameflow::GameTransitionXWipe), 0.8f},
        {"Circle", typeid(gameflow::GameTransitionCircle), 0.8f},
        {"GRID", typeid(gameflow::GameTransitionGrid), 0.8f},
        {"roll", typeid(gameflow::GameTransitionRoll), 0.8f},
        {"iris", typeid(gameflow::GameTransitionIris), 0.8f},
        {"FADE", typeid(gameflow::GameTransitionFade), 0.8f},
        {"FadeWhite", typeid(gameflow::GameTransitionFadeWhite), 0.3f},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each start replaces the run of the previous case, so both pointers are fetched anew in
        // every pass.
        Manager().Start(c.name, "", "", TransitionCallback());
        GameTransition* out = Manager().GetOutTransition();
        GameTransition* in = Manager().GetInTransition();
        // Stops here on a null half, because typeid of a dereferenced null pointer to a
        // polymorphic type throws std::bad_typeid.
        ASSERT_TRUE(out && in);
        EXPECT_EQ(typeid(*out), c.type);
        EXPECT_EQ(typeid(*in), c.type);
        // Both halves are of one kind: the out half covers the screen, and the in half is the same
        // effect run backwards to uncover it.
        EXPECT_FALSE(out->IsReversed());
        EXPECT_TRUE(in->IsReversed());
        EXPECT_FLOAT_EQ(out->GetDuration(), c.duration);
        EXPECT_EQ(out->GetManager(), &Manager());
        EXPECT_FLOAT_EQ(out->GetProgress(), 0.0f);
    }
    // The seven in the order they were registered.
    std::vector<std::string> names;
    // Walks the creators by index, which gives registration order. The stored names are lower
    // case, although the cases above asked for "Circle" and "GRID".
    for (int i = 0; i < Manager().GetCreators().GetElementCount(); ++i)
        names.push_back(Manager().GetCreators().GetElementByIndex(i)->m_Name);
    EXPECT_EQ(names, (Lines{"xwipe", "circle", "grid", "roll", "iris", "fade", "fadewhite"}));
}

TEST_F(Transitions, AnEmptyKindDrawsOneOfTheSevenForBothHalves)
{
    // A fixed seed makes the draws repeat from run to run. With even draws, one given kind is
    // missed in 200 tries with a chance of (6/7)^200, about 4 in 10^14.
    std::srand(7);
    std::set<std::string> drawn;
    for (int i = 0; i < 200; ++i) {
        Manager().Start("", "", "", TransitionCallback());
        GameTransition* out = Manager().GetOutTransition();
        GameTransition* in = Manager().GetInTransition();
        ASSERT_TRUE(out && in);
        EXPECT_EQ(typeid(*out), typeid(*in));
        // The text of name() differs between compilers, so it serves just to tell the kinds apart
        // and is not compared with a literal.
        drawn.insert(typeid(*out).name());
    }
    EXPECT_EQ(drawn.size(), 7u);
}

TEST_F(Transitions, UnknownKindsAndSecondCreatorsAreRefused)
{
    // A manager of its own, because the test removes every creator and the flow's manager must
    // keep its kinds.
    TransitionManager manager;
    GameTransition* out = nullptr;
    GameTransition* in = nullptr;
    manager.Create("wobble", out, in);
    EXPECT_TRUE(Logged("Couldn't find transition wobble", "MSG_WARNING"));
    EXPECT_FALSE(out || in);

    // "Fade" clashes with the registered "fade", as names are compared without case. The refused
    // creator would make an iris, so getting a fade below shows that the first registration was
    // kept.
    EXPECT_FALSE(manager.AddCreator("Fade", &gameflow::GameTransitionIris::Create));
    EXPECT_TRUE(Logged("already created a transition Fade", "MSG_WARNING"));
    manager.Create("fade", out, in);
    EXPECT_EQ(typeid(*out), typeid(gameflow::GameTransitionFade));
    // Create hands both halves to the caller, unlike Start, after which the manager holds them.
    delete out;
    delete in;

    // With every kind removed an empty kind finds none rather than dividing by zero.
    for (const char* name : {"xwipe", "circle", "grid", "roll", "iris", "fade", "fadewhite"}) manager.RemoveCreator(name);
    // Both pointers still hold the deleted addresses here, so the check below passes only if
    // Create itself sets them to null when it finds no kind.
    manager.Create("", out, in);
    EXPECT_FALSE(out || in);
}

TEST_F(Transitions, ScriptCallbackAndTargetComeOnceInTheFrameTheHoldEnds)
{
    StartWithA();
    Manager().Start("fade", "b", "Note('covered')", TransitionCallback(&RecordCallback));
    GameTransition* out = Manager().GetOutTransition();
    // 0.8 s of covering at 1/16 s a frame ends in frame 13; the 0.1 s hold
    // then ends in frame 14.
    for (int frame = 1; frame <= 13; ++frame) {
        // 12 frames make 0.75 s, short of the 0.8 s duration, and the 13th makes 0.8125 s. Input
        // is off from the first of these frames on.
        Update(0.0625f);
        EXPECT_EQ(Manager().GetOutTransition(), out) << "frame " << frame;
        EXPECT_FALSE(ui::GetUIMan().IsInputEnabled());
    }
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(g_Called.empty());
    // The target is not requested when the run starts, nor when the screen is first covered, but
    // together with the script and callback in the next update.
    EXPECT_EQ(Flow().GetPendingState(), nullptr);

    Update(0.0625f);
    EXPECT_EQ(Events(), (Lines{"note covered"}));
    EXPECT_EQ(g_Called, std::vector<GameTransition*>{out});
    EXPECT_EQ(Manager().GetOutTransition(), nullptr);
    EXPECT_EQ(Flow().GetPendingState(), Flow().GetElement("b"));
    // The change is requested without a further delay, since the screen is already covered.
    EXPECT_FLOAT_EQ(Flow().GetPendingDelay(), 0.0f);

    // The in transition uncovers in the frames after, without script or
    // callback, and gives the UI its input back when it ends.
    GameTransition* in = Manager().GetInTransition();
    ASSERT_NE(in, nullptr);
    Update(0.0625f);
    // The in half starts from its own zero and takes over no surplus time from the out half: one
    // frame gives 1 - 0.078125 = 0.921875.
    EXPECT_FLOAT_EQ(in->GetFadeValue(), 1.0f - 0.0625f / 0.8f);
    // With the frame above this makes 13, or 0.8125 s. The in half is still running then and ends
    // in its 14th frame, just as the out half did.
    Update(0.0625f, 12);
    EXPECT_TRUE(Manager().IsRunning());
    EXPECT_FALSE(ui::GetUIMan().IsInputEnabled());
    Update(0.0625f);
    EXPECT_FALSE(Manager().IsRunning());
    EXPECT_TRUE(ui::GetUIMan().IsInputEnabled());
    EXPECT_EQ(Events(), (Lines{"note covered"}));
    EXPECT_EQ(g_Called.size(), 1u);
}

TEST_F(Transitions, FadeWhiteCoversInAThirdOfASecondPlusTheHold)
{
    Manager().Start("fadewhite", "", "", TransitionCallback(&RecordCallback));
    // 0.25 s, still short of the 0.3 s duration.
    Update(0.125f, 2);
    EXPECT_TRUE(g_Called.empty());
    Update(0.125f);  // 0.375 s: covered and held
    EXPECT_EQ(g_Called.size(), 1u);
    EXPECT_EQ(Manager().GetOutTransition(), nullptr);
}

TEST_F(Transitions, AnEmptyTargetCoversAndUncoversWithoutAStateChange)
{
    StartWithA();
    Manager().Start("grid", "", "", TransitionCallback());
    // 4 s in all, well beyond the two halves of 0.8 s and the 0.1 s hold.
    Update(0.1f, 40);
    EXPECT_FALSE(Manager().IsRunning());
    EXPECT_EQ(Flow().GetPendingState(), nullptr);
}

TEST_F(Transitions, ARestartDiscardsTheRunningRunWithoutItsScriptOrCallback)
{
    StartWithA();
    AddState("c");
    Manager().Start("fade", "b", "Note('first')", TransitionCallback(&RecordCallback));
    // 0.5 s of 0.8 s: the first run is still covering, so its script and callback are yet to come.
    Update(0.5f);
    Manager().Start("Grid", "c", "Note('second')", TransitionCallback());
    GameTransition* restarted = Manager().GetOutTransition();
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(typeid(*restarted), typeid(gameflow::GameTransitionGrid));
    EXPECT_FLOAT_EQ(Manager().GetOutTransition()->GetProgress(), 0.0f);
    EXPECT_EQ(Manager().GetTargetState(), "c");
    Update(0.1f, 40);
    EXPECT_EQ(Events(), (Lines{"note second"}));
    // Just the discarded run had this callback, so an empty list shows that it was dropped with
    // its run.
    EXPECT_TRUE(g_Called.empty());
    EXPECT_EQ(Flow().GetPendingState(), Flow().GetElement("c"));
}

TEST_F(Transitions, AStartFromTheRunningTransitionsCallbackWaitsUntilItsUpdateReturns)
{
    StartWithA();
    AddState("c");
    Manager().Start("fade", "b", "Note('first')", TransitionCallback(&RestartFromCallback));
    GameTransition* first = Manager().GetOutTransition();
    // 0.75 s, still covering. The next quarter second makes 1.0 s, which passes both the duration
    // and the hold in a single update.
    Update(0.25f, 3);
    Update(0.25f);  // the hold ends: script, then the callback that restarts
    EXPECT_EQ(Events(), (Lines{"note first"}));
    EXPECT_EQ(g_Called, std::vector<GameTransition*>{first});
    // The old run finished as it would have: its target was requested.
    EXPECT_EQ(Flow().GetPendingState(), Flow().GetElement("b"));
    // The new run begins covering at progress 0.
    GameTransition* second = Manager().GetOutTransition();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(typeid(*second), typeid(gameflow::GameTransitionIris));
    // The update that started this run spends none of its time on it.
    EXPECT_FLOAT_EQ(second->GetProgress(), 0.0f);
    EXPECT_EQ(Manager().GetTargetState(), "c");
    Update(0.25f, 4);
    EXPECT_EQ(Events(), (Lines{"note first", "note second"}));
    // The flow was not ticked in between, so b was still pending when the second run's request for
    // c took its place.
    EXPECT_EQ(Flow().GetPendingState(), Flow().GetElement("c"));
}

TEST_F(Transitions, AStartFromTheRunningTransitionsScriptWaitsUntilItsUpdateReturns)
{
    StartWithA();
    AddState("c");
    // The script's own script needs a third level of quotes: C++ around the whole, single quotes
    // for the Lua arguments, and escaped double quotes inside the last of them.
    Flow().StartTransition("roll", "b", "SetTransitionEffect('xwipe', 'c', 'Note(\"second\")')", TransitionCallback());
    // The hold ends in the fourth frame; the run the script starts replaces
    // the waiting in transition.
    Update(0.25f, 4);
    GameTransition* out = Manager().GetOutTransition();
    GameTransition* in = Manager().GetInTransition();
    // Both halves are checked, because a waiting roll left as the in half would uncover with the
    // wrong effect.
    ASSERT_TRUE(out && in);
    EXPECT_EQ(typeid(*out), typeid(gameflow::GameTransitionXWipe));
    EXPECT_EQ(typeid(*in), typeid(gameflow::GameTransitionXWipe));
    EXPECT_FLOAT_EQ(Manager().GetOutTransition()->GetProgress(), 0.0f);
    Update(0.25f, 4);
    EXPECT_EQ(Events(), (Lines{"note second"}));
}

TEST_F(Transitions, UnregisteredKindReplacingARunGivesTheInputBackAndIdleStartsLeaveItAlone)
{
    Manager().Start("fade", "", "", TransitionCallback());
    Update(0.1f);
    EXPECT_FALSE(ui::GetUIMan().IsInputEnabled());
    // The start first discards the running fade and then finds no kind to replace it. The fade had
    // switched input off and can no longer end normally, so input has to come back here. The
    // target b is not requested either.
    Manager().Start("wobble", "b", "", TransitionCallback());
    EXPECT_FALSE(Manager().IsRunning());
    EXPECT_TRUE(ui::GetUIMan().IsInputEnabled());
    EXPECT_EQ(Flow().GetPendingState(), nullptr);

    // Nothing was running: the input stays as it was.
    ui::GetUIMan().EnableInput(false);
    // With no run to discard, the manager has no input to give back, so the setting made by
    // someone else must survive.
    Manager().Start("wobble", "", "", TransitionCallback());
    EXPECT_FALSE(ui::GetUIMan().IsInputEnabled());
}

TEST_F(Transitions, TheFlowRunsATransitionInPlaceOfTheStatesTick)
{
    StartWithA();
    RunLua("SetTransitionEffect('FADE', 'b', 'Note(GetCurrentState())')");
    // The frame that follows the start already ticks state a in its transition form instead of the
    // plain one.
    EXPECT_EQ(FrameEvents(), (Lines{"transition tick a"}));

    // While the flow is inactive the transition stands still.
    Flow().SetFocusTime(util::FrameTimer::Instance().GetTotalTime());
    // Read after the focus time is set, so the comparison below covers just the inactive frame.
    const float progress = Manager().GetOutTransition()->GetProgress();
    EXPECT_EQ(FrameEvents(), Lines{});
    EXPECT_FLOAT_EQ(Manager().GetOutTransition()->GetProgress(), progress);
    Flow().SetFocusTime(0.0f);

    Lines all;
    // The limit of 100 frames keeps a run that doesn't end from hanging the test; the assertion
    // after the loop then reports it.
    for (int frame = 0; frame < 100 && Manager().IsRunning(); ++frame) {
        const Lines events = FrameEvents();
        all.insert(all.end(), events.begin(), events.end());
    }
    ASSERT_FALSE(Manager().IsRunning());
    // The script ran in the frame the screen was covered, in state a; b was
    // entered at the end of that frame and ticked in transition from then on.
    const auto covered = std::find(all.begin(), all.end(), "note a");
    ASSERT_NE(covered, all.end());
    // The script asked for the current state and got a, so it ran before the change. State a still
    // gets its transition tick in that frame, then leaves, and b is reset.
    EXPECT_EQ(Lines(covered, covered + 4), (Lines{"note a", "transition tick a", "exit a", "reset b"}));
    EXPECT_EQ(std::count(all.begin(), all.end(), "note a"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "tick b"), 0);
    // The last frame of the run still ticks b in transition; the plain tick begins in the frame
    // after it.
    EXPECT_EQ(all.back(), "transition tick b");
    EXPECT_EQ(FrameEvents(), (Lines{"tick b"}));
}

TEST_F(Transitions, GoBackStartsARandomRunToTheBackState)
{
    StartWithA();
    gameflow::GameState* a = Flow().GetCurrentState();
    // No back state is set yet, so going back does nothing.
    a->GoBack();
    EXPECT_FALSE(Manager().IsRunning());
    a->SetBackState("b");
    a->GoBack();
    EXPECT_TRUE(Manager().IsRunning());
    EXPECT_EQ(Manager().GetTargetState(), "b");
    EXPECT_TRUE(Manager().GetOutTransition()->GetScript().empty());
    EXPECT_FALSE(Manager().GetOutTransition()->GetCallback().IsBound());
}

int g_ClickRuns = 0;
void RecordClick(GameTransition* transition)
{
    // The click callback gets a null transition, as no run exists at that moment.
    g_Called.push_back(transition);
    // The run starts after the click callback.
    g_ClickRuns += gameflow::GameFlowManager::Instance().GetTransitionManager().IsRunning();
}

TEST_F(Transitions, ClickingARegisteredWidgetStartsARandomRunToItsTarget)
{
    StartWithA();
    ui::UIWidget button(nullptr, "Credits");
    ui::UIWidget other(nullptr, "Other");
    g_ClickRuns = 0;
    // The first callback is called by the click itself; the second is passed on to the run and
    // called when its hold ends.
    EXPECT_TRUE(Manager().RegisterWidgetTransition(&button, "b", "", TransitionCallback(&RecordClick),
                                                   TransitionCallback(&RecordCallback)));
    // The refused registration names c, so the target b found after the click shows that the first
    // one was kept.
    EXPECT_FALSE(Manager().RegisterWidgetTransition(&button, "c", "", TransitionCallback(), TransitionCallback()));
    EXPECT_TRUE(Logged("There's already a transition state registered for Credits", "MSG_ERROR"));
    EXPECT_FALSE(Manager().RegisterWidgetTransition(nullptr, "c", "", TransitionCallback(), TransitionCallback()));
    EXPECT_EQ(Manager().GetWidgetTransitions().size(), 1u);

    // A widget without a registration reports the event as not handled, and no run starts.
    EXPECT_FALSE(other.FireEvent(ui::WE_LMB_RELEASE));
    EXPECT_FALSE(Manager().IsRunning());
    EXPECT_TRUE(button.FireEvent(ui::WE_LMB_RELEASE));
    EXPECT_EQ(g_Called, std::vector<GameTransition*>{nullptr});
    EXPECT_EQ(g_ClickRuns, 0);
    ASSERT_TRUE(Manager().IsRunning());
    EXPECT_EQ(Manager().GetTargetState(), "b");
    GameTransition* out = Manager().GetOutTransition();
    EXPECT_TRUE(out->GetScript().empty());
    Update(0.25f, 4);
    // The transition callback came with the run's out transition.
    EXPECT_EQ(g_Called, (std::vector<GameTransition*>{nullptr, out}));
    EXPECT_EQ(Flow().GetPendingState(), Flow().GetElement("b"));

    // The button lives on the stack and the manager outlasts it, so the registration must go
    // before the test returns.
    Manager().UnregisterWidget(&button);
    EXPECT_TRUE(Manager().GetWidgetTransitions().empty());
}

int g_PopupClicks = 0;
// Counts a click only if it comes with a null popup, so the count of 1 below checks the argument
// as well as the call.
void RecordPopupClick(gameflow::UIPopup* popup) { g_PopupClicks += popup == nullptr; }

TEST_F(Transitions, ClickingAWidgetBoundToAPopupCallsItsClickCallback)
{
    gameflow::UIPopupManager& popups = gameflow::UIPopupManager::Instance();
    ui::UIWidget button(nullptr, "Settings");
    g_PopupClicks = 0;
    popups.RegisterWidgetPopup(&button, "settings", gameflow::PopupCallback(&RecordPopupClick),
                               gameflow::PopupCallback());
    popups.RegisterWidgetPopup(&button, "other", gameflow::PopupCallback(), gameflow::PopupCallback());
    EXPECT_TRUE(Logged("There's already a popup registered for Settings", "MSG_ERROR"));
    popups.RegisterWidgetPopup(nullptr, "other", gameflow::PopupCallback(), gameflow::PopupCallback());
    int mine = 0;
    // Counts this button's entries alone: the repeated registration and the null widget must not
    // have added another.
    for (const auto& registration : popups.GetWidgetPopups()) mine += registration.m_pWidget == &button;
    EXPECT_EQ(mine, 1);
    EXPECT_TRUE(button.FireEvent(ui::WE_LMB_RELEASE));
    EXPECT_EQ(g_PopupClicks, 1);
    // No popup of that name exists: showing it changes nothing and says nothing.
    EXPECT_FALSE(logcap::Has("Unable to find popup"));
    // The popup manager is a singleton that outlives the button on the stack, so its entry is
    // removed here.
    popups.UnregisterWidget(&button);
    EXPECT_TRUE(popups.GetWidgetPopups().empty());
}

}  // namespace
