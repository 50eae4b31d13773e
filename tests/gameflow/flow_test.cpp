// The game-flow manager's frame: when requested states are entered, the
// delayed scripts, the script functions, focus and the render recovery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "flow_fixture.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

using flowtest::Events;
using flowtest::FlowTest;
using flowtest::Logged;
using flowtest::RecordingState;
// Drives GameFlowManager one frame at a time and compares the exact list of events left by
// recording states and by the Lua function Note. A frame steps the clock and then ticks the flow:
// the current state ticks first, and a due state change comes last, as exit, reset and enter.
// States are rendered while a GameApp exists, so tests without one list no render events. The
// manager, the event list, the console's Lua state and the log outlive a test, and the fixture
// clears what a test could leave in them. The recovery tests add a window with settable flags, an
// application that counts resets and a sleep hook.
typedef std::vector<std::string> Lines;

TEST_F(FlowTest, StateRequestedInATickIsEnteredAtTheFrameEndAndFirstRenderedInTheNext)
{
    GameApp app(nullptr);
    RecordingState* a = AddState("a");
    AddState("b");
    // With no current state there is nothing to tick, render or exit, so the first frame shows
    // just the reset and the enter.
    Flow().GoState("a", 0.0f);
    EXPECT_EQ(FrameEvents(), (Lines{"reset a", "enter a"}));

    // The request comes in the middle of the tick, yet a is still rendered before it is left. The
    // capital B finds the state added as b.
    a->m_OnTick = [] { gameflow::GameFlowManager::Instance().GoState("B", 0.0f); };
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "render a", "exit a", "reset b", "enter b"}));
    EXPECT_EQ(FrameEvents(), (Lines{"tick b", "render b"}));
    EXPECT_EQ(Flow().GetCurrentStateName(), "b");
    EXPECT_EQ(Flow().GetLastStateName(), "a");
    EXPECT_TRUE(flowtest::Logged("Entering game state b", "MSG_COMMENT"));
    EXPECT_TRUE(flowtest::Logged("Exiting game state a", "MSG_COMMENT"));
}

// A start-up script may run a frame (ForceRedraw) before the game has asked
// for its first screen: nothing runs, the log says so once, nothing stops.
TEST_F(FlowTest, FramesBeforeAnyStateIsAskedForRunNothingAndSaySoOnce)
{
    // A delay of zero does not run the script by itself; it stays queued through the three frames
    // below because no state is current.
    Flow().DelayScript("Note('late')", 0.0f);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(logcap::Count("No valid states! Game won't run!  [MSG_WARNING]"), 1);

    // StartWithA runs a frame too, but a becomes current at the end of it, so the script has to
    // wait for the frame after.
    StartWithA();
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "note late"}));
}

TEST_F(FlowTest, WithoutAnApplicationNothingIsRendered)
{
    StartWithA();
    EXPECT_EQ(FrameEvents(), (Lines{"tick a"}));
}

TEST_F(FlowTest, OfTwoRequestsInOneFrameTheSecondWins)
{
    StartWithA();
    AddState("c");
    Flow().GetElement("a");
    // StartWithA returns no pointers, so the state is looked up by name; the cast holds because
    // the fixture's AddState makes RecordingState objects.
    static_cast<RecordingState*>(Flow().GetElement("a"))->m_OnTick = [] {
        gameflow::GameFlowManager::Instance().GoState("b", 0.0f);
        gameflow::GameFlowManager::Instance().GoState("c", 0.0f);
    };
    // The replaced request leaves no trace: b is not even reset.
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "exit a", "reset c", "enter c"}));
}

TEST_F(FlowTest, UnknownNameLogsAndKeepsThePendingChangeAndItsDelay)
{
    StartWithA();
    Flow().GoState("b", 0.25f);
    // Had this failed request stored its delay of 0, b would be entered in the next frame instead
    // of after 0.25 s.
    Flow().GoState("nowhere", 0.0f);
    EXPECT_TRUE(Logged("Unable to go to state nowhere", "MSG_FATAL"));
    EXPECT_EQ(Flow().GetPendingState(), Flow().GetElement("b"));
    EXPECT_FLOAT_EQ(Flow().GetPendingDelay(), 0.25f);

    // The delay counts down by the frame delta and the state is entered in
    // the frame it goes below zero.
    float left = 0.25f;
    // At about 1/30 s a frame, seven frames leave some 0.017 s and the eighth goes below zero, so
    // b is entered there. The bound of 20 ends the loop if the delta is far too small.
    for (int frame = 0; frame < 20 && left >= 0.0f; ++frame) {
        Frame();
        // The clock steps before the flow ticks, so this is the same delta that the manager has
        // just subtracted.
        left -= util::FrameTimer::Instance().GetDelta();
        EXPECT_EQ(Flow().GetCurrentStateName(), left < 0.0f ? "b" : "a") << "frame " << frame;
        if (left >= 0.0f) {
            EXPECT_NEAR(Flow().GetPendingDelay(), left, 1e-5f);
        }
    }
    EXPECT_LT(left, 0.0f);
}

TEST_F(FlowTest, NamesIgnoreCaseAndASecondStateUnderANameIsRefused)
{
    RecordingState* first = AddState("Menu");
    // The name keeps the case it was added with; the comparison alone ignores it.
    EXPECT_EQ(first->GetName(), "Menu");
    EXPECT_EQ(Flow().GetElement("MENU"), first);
    RecordingState* second = new RecordingState;
    EXPECT_EQ(Flow().AddState("menu", second), nullptr);
    EXPECT_TRUE(Logged("Duplicating the same game name into the game flow manager: menu", "MSG_ERROR"));
    EXPECT_EQ(Flow().GetElement("menu"), first);
    // The same object again (under any name) stays the set's, once.
    EXPECT_EQ(Flow().AddState("other", first), nullptr);
    EXPECT_EQ(Flow().GetElementCount(), 1);
}

TEST_F(FlowTest, DelayedScriptsExpiringTogetherRunOneAFrameAndHoldTheStateChange)
{
    StartWithA();
    Flow().DelayScript("Note('1')", 0.0f);
    Flow().DelayScript("Note('2')", 0.0f);
    Flow().DelayScript("Note('3')", 0.0f);
    Flow().GoState("b", 0.0f);
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "note 1"}));
    // A frame that runs a script does not count the pending delay down. Otherwise it would already
    // be below zero here and b would be entered.
    EXPECT_FLOAT_EQ(Flow().GetPendingDelay(), 0.0f);
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "note 2"}));
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "note 3"}));
    EXPECT_FLOAT_EQ(Flow().GetPendingDelay(), 0.0f);
    // The queue is empty at last, so the change asked for three frames earlier goes through.
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "exit a", "reset b", "enter b"}));
}

TEST_F(FlowTest, EntriesBehindARunningScriptAreNotCountedDownInThatFrame)
{
    StartWithA();
    // The entries are walked in order: x goes from 1.0 to about 0.967, y expires and runs, and the
    // walk stops there, so z keeps its full 0.5.
    Flow().DelayScript("Note('x')", 1.0f);
    Flow().DelayScript("Note('y')", 0.0f);
    Flow().DelayScript("Note('z')", 0.5f);
    Frame();
    const float dt = util::FrameTimer::Instance().GetDelta();
    ASSERT_EQ(Flow().GetDelayedScripts().size(), 2u);
    EXPECT_NEAR(Flow().GetDelayedScripts()[0].m_Remaining, 1.0f - dt, 1e-6f);
    EXPECT_FLOAT_EQ(Flow().GetDelayedScripts()[1].m_Remaining, 0.5f);
    EXPECT_EQ(Events(), (Lines{"tick a", "note y"}));
}

TEST_F(FlowTest, DelayedScriptsCountDownOnlyWithACurrentState)
{
    AddState("a");
    Flow().DelayScript("Note('early')", 0.0f);
    // 0.05 s takes two frames: about 0.017 is left after the first, and the second goes below zero
    // and enters a. The script can run in the third at the earliest.
    Flow().GoState("a", 0.05f);
    // No current state: the pending delay counts, the script waits.
    EXPECT_EQ(FrameEvents(), Lines{});
    EXPECT_FLOAT_EQ(Flow().GetDelayedScripts()[0].m_Remaining, 0.0f);
    EXPECT_EQ(FrameEvents(), (Lines{"reset a", "enter a"}));
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "note early"}));
}

TEST_F(FlowTest, RemovingDelayedScriptsIgnoresCase)
{
    Flow().DelayScript("Note('a')", 1.0f);
    Flow().DelayScript("", 1.0f);
    Flow().DelayScript("NOTE('A')", 1.0f);
    Flow().DelayScript("Note('b')", 1.0f);
    Flow().DelayScript("note('a')", 1.0f);
    // The singular call removes the first match alone, so the two other spellings of the same text
    // stay queued.
    Flow().RemoveDelayedScript("note('A')");
    std::vector<std::string> left;
    for (const auto& entry : Flow().GetDelayedScripts()) left.push_back(entry.m_Script);
    EXPECT_EQ(left, (Lines{"", "NOTE('A')", "Note('b')", "note('a')"}));
    // The plural call removes every match whatever its case; the entries with other text keep
    // their order.
    Flow().RemoveDelayedScripts("Note('a')");
    left.clear();
    for (const auto& entry : Flow().GetDelayedScripts()) left.push_back(entry.m_Script);
    EXPECT_EQ(left, (Lines{"", "Note('b')"}));
    Flow().RemoveDelayedScripts("");
    EXPECT_TRUE(Flow().GetDelayedScripts().empty());
}

TEST_F(FlowTest, JumpStateFromAScriptWaitsForTheFrameEnd)
{
    StartWithA();
    // From Lua the jump is just a request, so GetCurrentState later in the same text still gives
    // a.
    RunLua("JumpState('b') Note(GetCurrentState())");
    EXPECT_EQ(Events(), (Lines{"note a"}));
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "exit a", "reset b", "enter b"}));
    RunLua("Note(GetCurrentState() .. '/' .. GetLastState())");
    EXPECT_EQ(Events().back(), "note b/a");

    // The C++ JumpState enters at once; an unknown name changes nothing.
    Flow().JumpState("a");
    EXPECT_EQ(Flow().GetCurrentStateName(), "a");
    Flow().JumpState("nowhere");
    EXPECT_TRUE(Logged("Trying to jump to an invalid state", "MSG_WARNING"));
    EXPECT_EQ(Flow().GetCurrentStateName(), "a");
}

TEST_F(FlowTest, StateNamesAreUnknownBeforeTheFirstChangeAndAfterShutdown)
{
    RunLua("Note(GetCurrentState() .. '/' .. GetLastState())");
    StartWithA();
    Flow().JumpState("b");
    RunLua("Note(GetCurrentState() .. '/' .. GetLastState())");
    Events().clear();
    // Shutdown exits the current state and empties the set; a gets no event because it is not
    // current.
    Flow().Shutdown();
    EXPECT_EQ(Events(), (Lines{"exit b"}));
    // The names come back as the text unknown and not as nil, with which the Lua concatenation
    // would raise an error.
    RunLua("Note(GetCurrentState() .. '/' .. GetLastState())");
    EXPECT_EQ(Flow().GetElementCount(), 0);
    EXPECT_EQ(Events(), (Lines{"exit b", "note unknown/unknown"}));
}

TEST_F(FlowTest, EnteringANullStateChangesNothing)
{
    StartWithA();
    Flow().EnterState(nullptr);
    EXPECT_TRUE(Logged("Trying to enter an invalid state into game flow manager", "MSG_WARNING"));
    EXPECT_EQ(Flow().GetCurrentStateName(), "a");
    // The null is refused before a is touched: there is no exit event.
    EXPECT_TRUE(Events().empty());
}

TEST_F(FlowTest, StatesAreNotTickedForAFifthOfASecondAfterAFocusGain)
{
    GameApp app(nullptr);
    StartWithA();
    // Stands in for a focus gain at this moment.
    Flow().SetFocusTime(util::FrameTimer::Instance().GetTotalTime());
    int skipped = 0;
    for (int frame = 0; frame < 20; ++frame) {
        const Lines events = FrameEvents();
        // The flow counts as active once more than 0.3 s have passed since the focus gain. At 1/30
        // s a frame that takes about nine frames, and the bound of 8 below leaves room for
        // rounding.
        const bool active = util::FrameTimer::Instance().GetTotalTime() - Flow().GetFocusTime() > 0.3f;
        EXPECT_EQ(Flow().IsActive(), active);
        // Rendering goes on either way.
        EXPECT_EQ(events, active ? (Lines{"tick a", "render a"}) : (Lines{"render a"})) << "frame " << frame;
        if (!active) ++skipped;
    }
    EXPECT_GE(skipped, 8);

    // A game that does not pause while inactive ticks through.
    Flow().SetFocusTime(util::FrameTimer::Instance().GetTotalTime());
    Flow().SetPauseWhenInactive(false);
    EXPECT_FALSE(Flow().IsActive());
    EXPECT_EQ(FrameEvents(), (Lines{"tick a", "render a"}));
}

TEST_F(FlowTest, FrameCallbackRunsEveryFrameWithTheDelta)
{
    // Static because the callback captures nothing, and cleared because it would keep its values
    // if the test ran again in the same process.
    static std::vector<float> deltas;
    deltas.clear();
    StartWithA();
    Flow().SetFrameCallback([](float dt) { deltas.push_back(dt); });
    Frame();
    Frame();
    ASSERT_EQ(deltas.size(), 2u);
    // GetDelta knows the latest frame alone, so just the second value can be compared.
    EXPECT_FLOAT_EQ(deltas[1], util::FrameTimer::Instance().GetDelta());
}

TEST_F(FlowTest, NavigationReachesTheCurrentStateUnlessATransitionRuns)
{
    Flow().Navigate(0, 1, 0);  // no state: nothing
    StartWithA();
    Flow().Navigate(0, 1, 0);
    EXPECT_EQ(Events(), (Lines{"navigate a"}));
    Flow().StartTransition("fade", "", "", gameflow::TransitionCallback());
    Flow().Navigate(0, 1, 0);
    // The list is unchanged: the second call was dropped, not held back until the transition ends.
    EXPECT_EQ(Events(), (Lines{"navigate a"}));
}

// The window handler whose flags the test sets, and an application that
// counts its device resets.
class FlagWindow : public WindowHandlerWin32 {
public:
    FlagWindow() : WindowHandlerWin32(nullptr) {}
    // Writes the handler's flags directly, so a test gets the mix it wants without a window or
    // window messages.
    void Set(bool fullscreen, bool active, bool paused)
    {
        m_Fullscreen = fullscreen;
        m_Active = active;
        m_Paused = paused;
    }
};
class CountingApp : public GameApp {
public:
    explicit CountingApp(WindowHandler* window) : GameApp(window) {}
    // Reports success without touching a device, so the flow takes the recovery as done and the
    // test just counts.
    bool ResetDevice() override
    {
        ++m_Resets;
        return true;
    }
    int m_Resets = 0;
};

std::vector<DWORD> g_Sleeps;
// Records the time instead of waiting, so the cases run without real pauses.
void RecordSleep(DWORD ms) { g_Sleeps.push_back(ms); }

struct RecoveryCase {
    const char* name;
    bool fullscreen;
    bool active;
    bool paused;
    bool altHeld;
    // Whether the flow is expected to reset the device after a failed frame.
    bool reset;
};

class FlowRecovery : public FlowTest, public ::testing::WithParamInterface<RecoveryCase> {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        win32::testing::Reset();
        g_Sleeps.clear();
        m_PrevSleep = win32::SetSleepHook(&RecordSleep);
    }
    void TearDown() override
    {
        // Puts back the hook that SetUp replaced, so later tests do not write to g_Sleeps.
        win32::SetSleepHook(m_PrevSleep);
        win32::testing::Reset();
        FlowTest::TearDown();
    }
    win32::SleepHook m_PrevSleep = nullptr;
};

TEST_P(FlowRecovery, AFrameThatCannotBeDrawnSleepsAndResetsTheDeviceUnlessTheUserIsAway)
{
    const RecoveryCase& c = GetParam();
    FlagWindow window;
    CountingApp app(&window);
    StartWithA();
    window.Set(c.fullscreen, c.active, c.paused);
    // Right Alt, as the window layer's test hooks name it (SDL scancode 230).
    if (c.altHeld) {
        // The key event needs a window handle, so a real window is made for the Alt cases alone.
        ASSERT_TRUE(window.CreateAppWindow("FlowTest", "Flow test", 0, 0, 64, 48));
        // Set again so that the case's flags hold whatever creating the window did to them.
        window.Set(c.fullscreen, c.active, c.paused);
        win32::testing::FeedKeyDown(window.GetHandle(), 230);
    }

    static_cast<RecordingState*>(Flow().GetCurrentState())->m_RenderResult = false;
    // The state is not ticked while paused, but it is rendered.
    Frame();
    // The sleep of 100 ms comes with each failed frame, also in the cases that must not reset the
    // device.
    EXPECT_EQ(g_Sleeps, std::vector<DWORD>{100});
    EXPECT_EQ(app.m_Resets, c.reset ? 1 : 0);
    // The next frame tries again.
    Frame();
    EXPECT_EQ(g_Sleeps.size(), 2u);

    // A frame that draws needs no recovery.
    static_cast<RecordingState*>(Flow().GetCurrentState())->m_RenderResult = true;
    g_Sleeps.clear();
    app.m_Resets = 0;
    Frame();
    EXPECT_TRUE(g_Sleeps.empty());
    EXPECT_EQ(app.m_Resets, 0);
}

// The cases spell out the rule. In a window the device is reset even when inactive or with Alt
// held, but not when paused. In full screen it is reset while the window is active and Alt is up.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowRecovery,
    ::testing::Values(RecoveryCase{"Windowed", false, true, false, false, true},
                      RecoveryCase{"WindowedInactive", false, false, false, false, true},
                      RecoveryCase{"WindowedAltHeld", false, true, false, true, true},
                      RecoveryCase{"Paused", false, false, true, false, false},
                      RecoveryCase{"FullScreen", true, true, false, false, true},
                      RecoveryCase{"FullScreenInactive", true, false, false, false, false},
                      RecoveryCase{"FullScreenAltHeld", true, true, false, true, false}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

TEST_F(FlowTest, ThePausedApplicationMakesTheFlowInactive)
{
    FlagWindow window;
    GameApp app(&window);
    StartWithA();
    EXPECT_TRUE(Flow().IsActive());
    window.Set(false, false, true);
    EXPECT_FALSE(Flow().IsActive());
    // Paused means not ticked; rendering goes on.
    EXPECT_EQ(FrameEvents(), (Lines{"render a"}));
}

}  // namespace
