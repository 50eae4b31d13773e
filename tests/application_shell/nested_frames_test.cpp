// Scripts that the running game calls - a mover's finish script, a delayed
// script, a transition's script, a screen's enter or exit script, a click's
// script, a panel's on_load, a widget ticked by a script - may ask for a
// frame (ForceRedraw) or a reload of the shown panels (RefreshActive) while
// the engine's code that called them is still running. Neither frees an
// object that code is using or runs a change of screen inside another; a
// reload asked for during a reload is folded into it. One table of cases,
// each run in the sample game with its default screens, driven by its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "application/game_script.h"
#include "gameflow/ui_state.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct NestedCase {
    const char* name;
    const char* onLoad;  // the on_load script of the game's overlay panel "GameUI", or null
    const char* setup;   // run at the console once the main menu shows
    const char* click;   // a widget of the main menu clicked after the setup, or null
    const char* expect;  // a Lua expression that holds after the frames
    const char* screen;  // the current screen afterwards
    const char* shows;   // on the main menu, the panels shown afterwards, bottom to top
};

void PrintTo(const NestedCase& c, std::ostream* out) { *out << c.name; }

const char* const NESTED_FRAME_LINE =
    "A frame was asked for while one runs: the screen is drawn as it stands, without a tick";

// Deletes the held widget `w` from its panel and asks for a frame.
#define DELETE_W_AND_REDRAW "w:GetParent():DeleteChild(w, true) ForceRedraw() ran = ran + 1"
// Asks for another screen and a frame, and notes the screen it then sees.
#define GO_AND_REDRAW "GoState(\"Quiet\", 0) ForceRedraw() seen = GetCurrentState() ran = ran + 1"
#define ADD_QUIET "AddGameScreen('Quiet', '', 'quiet = quiet + 1', '') "
// The overlay is shown in front of the main menu, so a reload of the shown
// panels loads it after the menu; the reload is asked for by a delayed
// script, inside a frame, as a line typed at the console runs.
#define SHOW_OVERLAY \
    "GetUIMan():GetPanel('GameUI'):SetIsVisible(true) GetUIMan():PushPanelToFront(GetUIMan():GetPanel('GameUI')) "
#define RELOAD_IN_FRAME "DelayScript('armed = true GetUIMan():RefreshActive()', 0)"
// Writes the panel "Late", whose on_load runs the given script, and loads it
// from the console, outside any frame.
#define ADD_LATE_PANEL(onLoad)                                                                 \
    "local f = io.open('ui/late.ui', 'w') f:write([==[Panel = { Name = 'Late', Pos = { 0, 0 }," \
    " Size = { 1, 1 }, on_load = [[" onLoad "]] }]==]) f:close() GetUIMan():AddPanel('ui/late.ui')"

const NestedCase CASES[] = {
    // Outside any frame (a script at the console, a long one at start-up)
    // the frame runs whole: it enters the screen the script asked for.
    {"RedrawOutsideAFrameRunsIt", nullptr, ADD_QUIET "GoState('Quiet', 0) ForceRedraw() seen = GetCurrentState()",
     nullptr, "quiet == 1 and seen == 'Quiet'", "Quiet", nullptr},
    // A delayed-script mover's script deletes its widget, and with it the
    // mover whose script it is, then asks for a frame.
    {"MoverScriptDeletesItsWidgetThenRedraws", nullptr,
     "w = GetUIMan():GetWidget('Title') AddUIDelayScript(w, 0.1, '" DELETE_W_AND_REDRAW "')", nullptr,
     "ran == 1 and GetUIMan():GetWidget('Title') == nil", "MainMenu", "MainMenu"},
    // The same mover ticked by a script of its own, outside any frame.
    {"ScriptTicksAWidgetWhoseMoverDeletesIt", nullptr,
     "w = GetUIMan():GetWidget('Title') AddUIDelayScript(w, 0, '" DELETE_W_AND_REDRAW "') w:Tick(1.0) w:Tick(1.0)",
     nullptr, "ran == 1 and GetUIMan():GetWidget('Title') == nil", "MainMenu", "MainMenu"},
    // A transition's script, run by the transition while it updates.
    {"TransitionScriptRedraws", nullptr,
     "function F() ForceRedraw() ran = ran + 1 end SetTransitionEffect('fade', '', 'F()')", nullptr, "ran == 1",
     "MainMenu", "MainMenu"},
    // A screen's exit script, run while the game changes screens.
    {"ExitScriptRedraws", nullptr,
     ADD_QUIET "AddGameScreen('Noisy', '', 'entered = entered + 1', 'left = left + 1 ForceRedraw()')"
               " GoState('Noisy', 0) DelayScript(\"GoState('Quiet', 0)\", 0.2)",
     nullptr, "entered == 1 and left == 1 and quiet == 1", "Quiet", nullptr},
    // A screen's enter script: the change it asks for waits for the end of
    // the frame, the script goes on on its own screen.
    {"EnterScriptGoesOnAndRedraws", nullptr,
     ADD_QUIET "AddGameScreen('Eager', '', 'entered = entered + 1 " GO_AND_REDRAW "', '') GoState('Eager', 0)", nullptr,
     "entered == 1 and ran == 1 and quiet == 1 and seen == 'Eager'", "Quiet", nullptr},
    // A delayed script, run at the end of a frame.
    {"DelayedScriptGoesOnAndRedraws", nullptr, ADD_QUIET "DelayScript('" GO_AND_REDRAW "', 0)", nullptr,
     "ran == 1 and quiet == 1 and seen == 'MainMenu'", "Quiet", nullptr},
    // A click's script, run while the UI hands the player's click to the widget.
    {"ClickScriptGoesOnAndRedraws", nullptr,
     ADD_QUIET "w = GetUIMan():GetWidget('Title') w:SetReleaseLMBEvent('" GO_AND_REDRAW "')", "Title",
     "ran == 1 and quiet == 1 and seen == 'MainMenu'", "Quiet", nullptr},
    // A panel's on_load, run while its panel is being built again.
    {"OnLoadGoesOnAndRedraws", "if armed then armed = false " GO_AND_REDRAW " end",
     ADD_QUIET SHOW_OVERLAY RELOAD_IN_FRAME, nullptr, "ran == 1 and quiet == 1 and seen == 'MainMenu'", "Quiet",
     nullptr},
    // The overlay's on_load asks for another reload of the shown panels,
    // then a frame: from a script inside a frame, and outside any.
    {"OnLoadRefreshesAndRedrawsInsideAFrame",
     "if armed then armed = false ran = ran + 1 GetUIMan():RefreshActive() ForceRedraw() end",
     SHOW_OVERLAY RELOAD_IN_FRAME, nullptr, "ran == 1", "MainMenu", "MainMenu GameUI"},
    {"OnLoadRefreshesAndRedrawsOutsideAFrame",
     "if armed then armed = false ran = ran + 1 GetUIMan():RefreshActive() ForceRedraw() end",
     SHOW_OVERLAY "armed = true GetUIMan():RefreshActive()", nullptr, "ran == 1", "MainMenu", "MainMenu GameUI"},
    // The same reload without the frame.
    {"OnLoadRefreshes", "if armed then armed = false ran = ran + 1 GetUIMan():RefreshActive() end",
     SHOW_OVERLAY RELOAD_IN_FRAME, nullptr, "ran == 1", "MainMenu", "MainMenu GameUI"},
    // A panel loaded from the console, outside any frame: its on_load runs
    // while the panel is half built, so the frame it asks for is not run.
    {"OnLoadOfAPanelAddedOutsideAFrameGoesOnAndRedraws", nullptr, ADD_QUIET ADD_LATE_PANEL(GO_AND_REDRAW), nullptr,
     "ran == 1 and quiet == 1 and seen == 'MainMenu' and GetUIMan():GetPanel('Late') ~= nil", "Quiet", nullptr},
    // A widget deleted by a mover's script goes at the end of the frame, not
    // at the end of the UI's part of it: a delayed script later in the same
    // frame still reaches it.
    {"WidgetDeletedInTheFrameLastsToItsEnd", nullptr,
     "w = GetUIMan():GetWidget('Title') AddUIDelayScript(w, 0.1, [[w:GetParent():DeleteChild(w, true)"
     " DelayScript('seen = w:GetName() ran = ran + 1', 0)]])",
     nullptr, "ran == 1 and seen == 'Title' and GetUIMan():GetWidget('Title') == nil", "MainMenu", "MainMenu"},
};

class NestedFrames : public ShellTest, public ::testing::WithParamInterface<NestedCase> {
protected:
    std::string Run(const std::string& text)
    {
        LuaPlus::LuaState* state = console::GetConsole().GetState();
        if (state->DoString(text.c_str()) != 0) return state->GetLastError().empty() ? "error" : state->GetLastError();
        return std::string();
    }
    // The shown panels' names, bottom to top, separated by spaces.
    static std::string ShownPanels()
    {
        std::string names;
        for (const ui::UIWidget* panel : ui::GetUIMan().GetPanels())
            if (panel && panel->IsVisible()) names += (names.empty() ? "" : " ") + panel->GetName();
        return names;
    }
};

TEST_P(NestedFrames, NothingInUseIsFreedAndTheScreenIsAsAfterOneRun)
{
    const NestedCase& c = GetParam();
    if (c.onLoad) AppendFile("ui/gameui.ui", std::string("Panel.on_load = '") + c.onLoad + "'\n");
    ASSERT_TRUE(StartWithScreens());
    ASSERT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "MainMenu");
    // Past the pause that follows the window's gaining focus: frames tick the screen.
    Frames(30);

    ASSERT_EQ(Run("ran, entered, left, quiet, seen = 0, 0, 0, 0, ''"), "");
    ASSERT_EQ(Run(c.setup), "");
    if (c.click) {
        ASSERT_TRUE(ClickWidget(c.click));
    }
    Frames(60);
    Settle();

    ASSERT_EQ(Run("counts = string.format('ran %d, entered %d, left %d, quiet %d, seen %s', ran, entered, left,"
                  " quiet, seen)"),
              "");
    EXPECT_EQ(Run(std::string("assert(") + c.expect + ")"), "") << ConsoleGlobal("counts");
    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    EXPECT_EQ(flow.GetCurrentStateName(), c.screen);
    EXPECT_FALSE(flow.GetTransitionManager().IsRunning());
    if (!c.shows) return;
    // The menu shows each of its panels once, the panels the screen holds
    // are ones the UI lists, and leaving it hides its panel.
    EXPECT_EQ(ShownPanels(), c.shows);
    auto* menu = dynamic_cast<gameflow::UIState*>(flow.GetCurrentState());
    ASSERT_NE(menu, nullptr);
    for (const ui::WidgetRef& panel : menu->GetPanels()) EXPECT_TRUE(ui::GetUIMan().HasPanel(panel.Get()));
    ASSERT_EQ(Run("GoState('credits', 0)"), "");
    Frames(10);
    EXPECT_EQ(flow.GetCurrentStateName(), "credits");
    EXPECT_EQ(ShownPanels().find("MainMenu"), std::string::npos);
}

// A frame asked for inside a frame is drawn and presented as the screen
// stands; the game goes on from where it was, and the log says so once.
TEST_F(ShellTest, RedrawInsideAFrameDrawsTheScreenAsItStands)
{
    ASSERT_TRUE(StartWithScreens());
    Frames(30);
    console::GetConsole().Execute(
        "AddGameScreen('Quiet', '', '', '')"
        " DelayScript(\"GoState('Quiet', 0) ForceRedraw() ForceRedraw()\", 0)");
    logcap::Clear();
    const int frames = Graphics::Instance()->GetFrameCount();
    Frame();
    EXPECT_EQ(Graphics::Instance()->GetFrameCount(), frames + 3);
    EXPECT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "MainMenu");
    Frame();
    EXPECT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "Quiet");
    const std::vector<std::string>& lines = logcap::Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(NESTED_FRAME_LINE)), 1);
}

// A frame asked for by a script after it told the game to quit draws
// nothing: the frame under way is the last one drawn.
TEST_F(ShellTest, RedrawAfterQuittingDrawsNothing)
{
    ASSERT_TRUE(StartWithScreens());
    Frames(30);
    console::GetConsole().Execute("DelayScript('HardQuitGame() ForceRedraw()', 0)");
    const int frames = Graphics::Instance()->GetFrameCount();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Graphics::Instance()->GetFrameCount(), frames + 1);
}

INSTANTIATE_TEST_SUITE_P(Scripts, NestedFrames, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<NestedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace shelltest
