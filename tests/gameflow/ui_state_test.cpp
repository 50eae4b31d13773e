// UI states: entering and leaving (panels, scripts, listeners), navigation,
// input to the current screen's scene, widgets by name, the level file
// beside a panel, and the frame drawn through the camera.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// First: the device headers must see the Windows names before the layer's macros.
#include "support/engine_device.h"

#include "application/game_app.h"
#include "application/game_script.h"
#include "camera/abstract_camera.h"
#include "flow_fixture.h"
#include "gameflow/transition_kinds.h"
#include "gameflow/ui_state.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "math/vector.h"
#include "resman/resman.h"
#include "script/scripthelper.h"
#include "ui/ui_manager.h"
#include "win32/testing.h"

namespace {

using flowtest::Events;
using flowtest::Logged;
using gameflow::UIState;
typedef std::vector<std::string> Lines;

// Records what the screen hears and when its script hook runs.
class RecordingUIState : public UIState {
public:
    RecordingUIState(const std::string& panel, const std::string& enterScript, const std::string& exitScript)
        : UIState(nullptr, panel, enterScript, exitScript)
    {
    }
    bool PreEnterScript() override
    {
        std::string panels;
        for (ui::UIWidget* panel : GetPanels()) panels += panel->GetIsVisible() ? "shown " : "hidden ";
        Events().push_back("pre enter script: " + panels +
                           (input::KeyboardListener::IsEnabled() ? "listening" : "deaf"));
        return true;
    }
    void OnKeyDown(input::KeyRecord* key) override
    {
        Events().push_back("key " + GetName() + " " + std::to_string(key->code));
        UIState::OnKeyDown(key);
    }
    void OnButtonDown(input::MouseButton* button, const math::Vec2* pos) override
    {
        Events().push_back("button " + GetName());
        UIState::OnButtonDown(button, pos);
    }
};

class UIStates : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ui::GetUIMan().ClearPanels();
        ui::GetUIMan().SetKeyFocus(nullptr);
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        ui::GetUIMan().SetKeyFocus(nullptr);
        ui::GetUIMan().ClearPanels();
    }
    // Files go to the test's scratch folder, the working folder.
    std::string Write(const std::string& name, const std::string& text)
    {
        EXPECT_TRUE(testfiles::WriteText(name, text)) << name;
        return name;
    }
    std::string Panel(const std::string& name, const std::string& children = "")
    {
        return Write(name + ".ui", "Panel = { Name = '" + name + "', Pos = { 0, 0 }, Size = { 1, 1 }, Children = { " +
                                       children + " } }");
    }

};

TEST_F(UIStates, EnteringShowsThePanelsBeforeTheScriptsAndListensLast)
{
    const std::string first = Panel("P1");
    const std::string second = Panel("P2");
    RecordingUIState* state =
        new RecordingUIState(first, "Note('enter ' .. tostring(GetUIMan():GetPanel('P1'):GetIsVisible()))",
                             "Note('exit ' .. tostring(GetUIMan():GetPanel('P2'):GetIsVisible()))");
    ASSERT_EQ(Flow().AddState("menu", state), state);
    EXPECT_TRUE(state->AddPanel(second));
    ASSERT_EQ(state->GetPanels().size(), 2u);
    // A panel of LoadPanel waits hidden; one of AddPanel stays as loaded.
    EXPECT_FALSE(state->GetPanels()[0]->GetIsVisible());
    EXPECT_TRUE(state->GetPanels()[1]->GetIsVisible());
    EXPECT_FALSE(state->input::KeyboardListener::IsEnabled());
    EXPECT_FALSE(state->input::MouseListener::IsEnabled());

    Flow().JumpState("menu");
    EXPECT_EQ(Events(), (Lines{"pre enter script: shown shown deaf", "note enter true"}));
    EXPECT_TRUE(state->input::KeyboardListener::IsEnabled());
    EXPECT_TRUE(state->input::MouseListener::IsEnabled());
    EXPECT_TRUE(state->IsActive());
    EXPECT_EQ(state->GetTypeName(), "ui_state");

    Events().clear();
    Flow().Shutdown();
    EXPECT_EQ(Events(), (Lines{"note exit false"}));
}

TEST_F(UIStates, OnlyTheCurrentScreensSceneHearsTheKeysAndTheMouse)
{
    Flow().AddState("a", new RecordingUIState("", "", ""));
    Flow().AddState("b", new RecordingUIState("", "", ""));
    auto press = [](uint32_t key) {
        Events().clear();
        input::Keyboard::Instance().OnKeyDown(key);
        input::Keyboard::Instance().OnKeyUp(key);
        input::Mouse::Instance().OnButtonDown(0);
        input::Mouse::Instance().OnButtonUp(0);
        return Events();
    };
    // Before either is entered neither hears anything.
    EXPECT_EQ(press(64), Lines{});
    Flow().JumpState("a");
    EXPECT_EQ(press(65), (Lines{"key a 65", "button a"}));
    Flow().JumpState("b");
    EXPECT_EQ(press(66), (Lines{"key b 66", "button b"}));
}

struct WrapCase {
    const char* name;
    std::vector<int> moves;
    std::vector<int> indices;
};

class UIStateWrap : public UIStates, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(UIStateWrap, NavigationWrapsToTheOtherEnd)
{
    const WrapCase& c = GetParam();
    UIState state(nullptr, "", "", "");
    ui::UIWidget w0(nullptr, "W0"), w1(nullptr, "W1"), w2(nullptr, "W2"), w3(nullptr, "W3");
    ui::UIWidget* widgets[] = {&w0, &w1, &w2, &w3};
    for (ui::UIWidget* widget : widgets) state.AddFocusWidget(widget);
    std::vector<int> indices;
    for (int dy : c.moves) {
        state.Navigate(0, dy, 0);
        indices.push_back(state.GetFocusIndex());
        EXPECT_EQ(ui::GetUIMan().GetKeyFocus(), widgets[state.GetFocusIndex()]);
    }
    EXPECT_EQ(indices, c.indices);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, UIStateWrap,
    ::testing::Values(WrapCase{"DownPastTheLast", {1, 1, 1, 1}, {1, 2, 3, 0}},
                      WrapCase{"UpFromTheFirst", {-1}, {3}},
                      WrapCase{"TwoFromTheNextToLast", {1, 1, 2}, {1, 2, 0}},
                      WrapCase{"FarUp", {-1, -1, -5}, {3, 2, 3}},
                      WrapCase{"FarDown", {5}, {0}},
                      WrapCase{"Stay", {0}, {0}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(UIStates, BackActionGoesBackEvenWithoutFocusWidgets)
{
    AddState("a");
    UIState* state = new UIState(nullptr, "", "", "");
    Flow().AddState("options", state);
    state->Navigate(0, 0, -1);
    EXPECT_FALSE(Flow().GetTransitionManager().IsRunning());
    state->SetBackState("a");
    state->Navigate(0, 1, -1);
    EXPECT_TRUE(Flow().GetTransitionManager().IsRunning());
    EXPECT_EQ(Flow().GetTransitionManager().GetTargetState(), "a");
}

TEST_F(UIStates, SidewaysMovesFollowTheWidgetsLinks)
{
    const std::string panel = Panel(
        "Nav", "{ Name = 'A', Next = 'B' }, { Name = 'B', Next = 'C' }, { Name = 'C' }, { Name = 'D', Next = 'Outside' }, "
               "{ Name = 'Outside' }");
    UIState* state = new UIState(nullptr, panel, "", "");
    Flow().AddState("nav", state);
    for (const char* name : {"A", "B", "C", "D"}) state->AddFocusWidget(state->FindWidget(name));
    // Right from A: its link leads to B, which is in the list.
    state->Navigate(1, 0, 0);
    EXPECT_EQ(state->GetFocusIndex(), 1);
    EXPECT_EQ(ui::GetUIMan().GetKeyFocus(), state->FindWidget("B"));
    state->Navigate(-1, 0, 0);
    EXPECT_EQ(state->GetFocusIndex(), 0);
    // From D the link leads out of the list: the focus stays on D.
    state->Navigate(0, -1, 0);
    state->Navigate(1, 0, 0);
    EXPECT_EQ(state->GetFocusIndex(), 3);
    EXPECT_EQ(ui::GetUIMan().GetKeyFocus(), state->FindWidget("D"));
}

TEST_F(UIStates, WidgetsAreFoundByNameInThePanelsOrElseNamed)
{
    const std::string panel = Panel("Main", "{ Name = 'Title', Text = 'old' }, { Name = 'Start' }");
    UIState* state = new UIState(nullptr, panel, "", "");
    Flow().AddState("main", state);
    state->SetWidgetText("title", "new");
    EXPECT_EQ(state->FindWidget("Title")->GetText(), "new");

    EXPECT_EQ(state->FindWidget("Missing"), nullptr);
    EXPECT_TRUE(Logged("No ui Widget Missing exists in the panel/state main", "MSG_ERROR"));
    logcap::Clear();
    state->AddWidgetTransition("Gone", "main", "", gameflow::TransitionCallback(), gameflow::TransitionCallback());
    EXPECT_TRUE(Logged("No ui Widget Gone exists in the panel/state main", "MSG_ERROR"));
    EXPECT_TRUE(Flow().GetTransitionManager().GetWidgetTransitions().empty());

    state->AddWidgetTransition("Start", "main", "", gameflow::TransitionCallback(), gameflow::TransitionCallback());
    ui::UIWidget* start = state->FindWidget("Start");
    ASSERT_EQ(Flow().GetTransitionManager().GetWidgetTransitions().size(), 1u);
    EXPECT_TRUE(start->FireEvent(ui::WE_LMB_RELEASE));
    EXPECT_TRUE(Flow().GetTransitionManager().IsRunning());
    Flow().GetTransitionManager().UnregisterWidget(start);

    state->SetPanelVisible("MAIN", false);
    EXPECT_FALSE(state->GetPanels()[0]->GetIsVisible());
}

TEST_F(UIStates, APanelBringsTheLevelFileBesideIt)
{
    const std::string panel =
        Write("Screens/Main_Menu.ui", "Panel = { Name = 'Main_Menu', Pos = { 0, 0 }, Size = { 1, 1 } }");
    UIState state(nullptr, panel, "", "");
    // The whole path lower-cased, as the engine names its level files.
    const std::string level = "screens/main_menu.lua";
    EXPECT_EQ(state.GetScene().GetFileName(), level);
    EXPECT_TRUE(Logged("Unable to load Background " + level + "!", "MSG_ERROR"));

    // The file system finds the level whatever the case it was written in.
    Write("Screens/Main_Menu.lua", "BGScene = {}");
    logcap::Clear();
    UIState found(nullptr, panel, "", "");
    EXPECT_FALSE(logcap::Has("Unable to load Background"));

    // A panel that does not load brings no scene.
    UIState none(nullptr, "none.ui", "", "");
    EXPECT_TRUE(none.GetPanels().empty());
    EXPECT_TRUE(none.GetScene().GetFileName().empty());
}

TEST_F(UIStates, AScreenWithoutACameraDrawsNothingAndSaysSoOnce)
{
    static std::vector<DWORD> sleeps;
    sleeps.clear();
    win32::SleepHook previous = win32::SetSleepHook([](DWORD ms) { sleeps.push_back(ms); });
    GameApp app(nullptr);
    Flow().AddState("blind", new UIState(nullptr, "", "", ""));
    Flow().GoState("blind", 0.0f);
    for (int i = 0; i < 4; ++i) Frame();
    win32::SetSleepHook(previous);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(logcap::Count("has no camera"), 1);
}

TEST_F(UIStates, AddGameScreenInTheToolsStateMakesItsScreenWithoutADevice)
{
    ASSERT_EQ(Graphics::Instance(), nullptr);
    LuaPlus::LuaState* lua = script::CreateState();
    GameScript::RegisterLua(lua->GetCState());
    const std::string panel = Panel("Tool");
    lua->DoString(("AddGameScreen('Tool', '" + panel + "', 'x = 1', '') AddGameScreen('tool', '', '', '')").c_str());
    LuaPlus::LuaState::Destroy(lua);
    gameflow::GameState* state = Flow().GetElement("tool");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetTypeName(), "ui_state");
    EXPECT_EQ(static_cast<UIState*>(state)->GetPanels().size(), 1u);
    EXPECT_TRUE(Logged("Adding screen Tool from file " + panel, "MSG_COMMENT"));
    // The second is refused by name, and says what it was adding all the same.
    EXPECT_TRUE(Logged("Duplicating the same game name into the game flow manager: tool", "MSG_ERROR"));
    EXPECT_TRUE(Logged("Adding screen tool from file ", "MSG_COMMENT"));
    EXPECT_EQ(Flow().GetElementCount(), 1);
    EXPECT_EQ(Graphics::Instance(), nullptr);
}

// The whole frame on the headless device: the camera's clear, then a
// running transition over it.
class UIStateFrame : public devicetest::DeviceTest {
protected:
    void TearDown() override
    {
        gameflow::GameFlowManager::Instance().Shutdown();
        gameflow::GameFlowManager::Instance().GetTransitionManager().ClearOutTransition();
        gameflow::GameFlowManager::Instance().GetTransitionManager().ClearInTransition();
        ui::GetUIMan().EnableInput(true);
        ui::GetUIMan().SetCamera(nullptr);
        delete m_pCamera;
        DeviceTest::TearDown();
    }
    camera::FbCamera* m_pCamera = nullptr;
};

TEST_F(UIStateFrame, AnEmptyScreenClearsThroughItsCameraAndDrawsTheTransitionOverIt)
{
    StartDevice(120, 80);
    SetScreenSize(120, 80);
    m_pCamera = new camera::FbCamera(math::Vec3(0, 0, -20), math::Vec3(0, 0, 0), math::Vec3(0, 1, 0), 0.8f, 1.5f,
                                     math::Vec2(1.0f, 100.0f));
    m_pCamera->SetClearColor(0xFFFFFFFF);
    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    UIState* state = new UIState(m_pCamera, "", "", "");
    flow.AddState("frame", state);
    flow.JumpState("frame");
    EXPECT_EQ(ui::GetUIMan().GetCamera(), m_pCamera);

    ASSERT_TRUE(state->Render());
    std::vector<uint32_t> pixels = BackBuffer();
    EXPECT_EQ(pixels[40 * 120 + 30] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels[40 * 120 + 90] & 0xFFFFFF, 0xFFFFFFu);

    flow.StartTransition("roll", "", "", gameflow::TransitionCallback());
    flow.GetTransitionManager().Update(0.4f);
    ASSERT_TRUE(state->Render());
    pixels = BackBuffer();
    EXPECT_EQ(pixels[40 * 120 + 30] & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(pixels[40 * 120 + 90] & 0xFFFFFF, 0xFFFFFFu);

    // A device that cannot begin the frame fails it.
    d3d8::FailNext(d3d8::FAIL_BEGIN_SCENE);
    EXPECT_FALSE(state->Render());
}

// Entering a screen makes its panels' textures before its first frame, and
// the engine's frame draws a running transition only inside the screen's
// frame: neither is a draw the device refuses.
TEST_F(UIStateFrame, EnteringPreloadsTexturesAndTheFlowDrawsTransitionsOnlyInsideTheFrame)
{
    StartDevice(120, 80);
    SetScreenSize(120, 80);
    // The frame draws the console, which takes the log's text when it is
    // first made; made now, the log stays with the test.
    console::GetConsole();
    util::Log::Instance().SetCallback(&devicetest::CaptureLine);
    m_pCamera = new camera::FbCamera(math::Vec3(0, 0, -20), math::Vec3(0, 0, 0), math::Vec3(0, 1, 0), 0.8f, 1.5f,
                                     math::Vec2(1.0f, 100.0f));
    m_pCamera->SetClearColor(0xFFFFFFFF);
    const std::string image = "backdrop.tga";
    ASSERT_TRUE(devicetest::WriteSolidTga(image, 0xFF00FF00));
    const std::string panel = "screen.ui";
    std::ofstream(panel) << "Panel = { Name = 'Screen', Pos = { 0, 0 }, Size = { 1, 1 }, MouseOff = '" << image
                         << "' }";

    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    flow.AddState("preload", new UIState(m_pCamera, panel, "", ""));
    // The game gave its textures back; entering the screen makes its own
    // again before it shows.
    res::ResMan::Instance().ReleaseTextures();
    logcap::Clear();
    flow.JumpState("preload");
    EXPECT_TRUE(logcap::Has("Loaded texture " + image)) << logcap::Text();
    EXPECT_FALSE(logcap::Has("Unable to draw array")) << logcap::Text();

    // Frames of a thirtieth of a second each, so the roll is still running.
    util::FrameTimer::SetCounterSource(&flowtest::ReadClock);
    auto step = [] {
        flowtest::Clock() += 1000000 / 30;
        util::FrameTimer::Instance().Update();
    };
    for (int i = 0; i < 120; ++i) step();
    flow.StartTransition("roll", "", "", gameflow::TransitionCallback());
    flow.GetTransitionManager().Update(0.4f);
    logcap::Clear();
    for (int frame = 0; frame < 3; ++frame) {
        step();
        flow.Tick();
    }
    util::FrameTimer::SetCounterSource(nullptr);
    ASSERT_TRUE(flow.GetTransitionManager().IsRunning());
    EXPECT_FALSE(logcap::Has("Unable to draw array")) << logcap::Text();
    // Seen as before: the roll covers the left of the screen.
    const std::vector<uint32_t> pixels = BackBuffer();
    EXPECT_EQ(pixels[40 * 120 + 30] & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(pixels[40 * 120 + 90] & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
