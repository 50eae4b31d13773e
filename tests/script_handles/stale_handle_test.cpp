// Scripts keep engine objects in variables while the engine, or another
// script, ends their life. A call through such a handle afterwards is a Lua
// error that names the kind and stops the calling script; it never reads
// freed memory, nor a newer object made where the old one lived. The UI
// manager's own pointers (focus, key-navigation focus, drag target, open
// drop-down, current tip, edit text) let go of a widget deleted in its role,
// by a script, by RefreshActive or by ClearPanels. One table of cases: what
// the script holds, the role it is in, how its life ends, the call after.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/game_script.h"
#include "application/window_handler_win32.h"
#include "background/bg_path.h"
#include "background/bg_scene.h"
#include "console/console.h"
#include "font/font_manager.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/game_state.h"
#include "gameflow/ui_popup.h"
#include "graphics/graphics_util.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "luaplus/luaplus.h"
#include "script/file_list.h"
#include "script/lua_handles.h"
#include "script/scripthelper.h"
#include "support/app_window.h"
#include "support/scratch.h"
#include "support/test_font.h"
#include "ui/ui_flashwidget.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "util/frame_timer.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

using ui::UIWidget;

// The manager's role the held widget is in when its life ends.
enum class Role { NONE, FOCUS, KEY_FOCUS, DRAG, DROP_DOWN, TIP, EDIT_TEXT };

// How the held object's life ends.
enum class End {
    SCRIPT,          // the case's end script, in the console's state
    CLEAR_PANELS,    // the UI manager drops every panel, as a game's shutdown does
    POPUP_RELOAD,    // the popup loads its panel again
    DELETE_SCENE,    // the scene's owner deletes it, waypoints and all
    CLEAR_SEARCHES,  // the lists SearchDir made are deleted
    REUSE_ADDRESS,   // the widget is destroyed and another made where it lived
};

struct StaleCase {
    const char* name;
    const char* hold;       // leaves the handle in `h`
    Role role;
    End end;
    const char* endScript;  // for End::SCRIPT
    const char* after;      // the call through `h` once its life ended
    const char* error;      // what the error names; null where `h` still lives
    bool delayed;           // `after` runs as a delayed script, half a second on
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.name; }

const char* const DELETE_H = "h:GetParent():DeleteChild(h, true)";
const char* const REFRESH = "GetUIMan():RefreshActive()";
const char* const RELOAD_TIPS = "GetUIMan():AddPanel(tips_file)";
const char* const SET_OTHER_PARTS = "GetUIMan():GetWidget('Sparks'):SetPartFile(other_parts)";
const char* const DELETE_SPARKS = "GetUIMan():GetPanel('Main'):DeleteChild(GetUIMan():GetWidget('Sparks'), true)";

const StaleCase CASES[] = {
    // The script of the report: the widget is deleted, the call comes from
    // a delayed script half a second later.
    {"DelayedCallAfterDeleteChild", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::NONE, End::SCRIPT, DELETE_H,
     "h:GetName()", "widget \"HIGHSCORE\"", true},
    // A handle whose object lives works on; deleting another widget does not touch it.
    {"LiveHandleWorksOn", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::NONE, End::SCRIPT,
     "GetUIMan():GetPanel('Main'):DeleteChild(GetUIMan():GetWidget('Entry'), true)",
     "assert(h:GetName() == 'HIGHSCORE')", nullptr, false},
    // Stale handles handed to functions as arguments.
    {"StaleArgumentToDeleteChild", "h = GetUIMan():GetWidget('Entry')", Role::NONE, End::SCRIPT, DELETE_H,
     "GetUIMan():GetPanel('Main'):DeleteChild(h, true)", "widget \"Entry\"", false},
    {"StaleArgumentToTheManager", "h = GetUIMan():GetWidget('Entry')", Role::NONE, End::SCRIPT, DELETE_H,
     "GetUIMan():SetFocus(h)", "widget \"Entry\"", false},
    {"StaleArgumentToAMover", "h = GetUIMan():GetWidget('Entry')", Role::NONE, End::SCRIPT, DELETE_H,
     "AddUIMove(h, 0, 1, Vec4(0, 0, 1, 1), '')", "widget \"Entry\"", false},
    // Panels: reloaded by RefreshActive (the new one answers by name, the
    // old handle does not reach it), dropped with every panel, a popup's.
    {"PanelReloadedByRefreshActive", "h = GetUIMan():GetPanel('Main')", Role::NONE, End::SCRIPT, REFRESH,
     "assert(GetUIMan():GetPanel('Main'):GetName() == 'Main') h:GetName()", "widget \"Main\"", false},
    {"PanelAsArgumentAfterRefreshActive", "h = GetUIMan():GetPanel('Main')", Role::NONE, End::SCRIPT, REFRESH,
     "GetUIMan():PushPanelToFront(h)", "widget \"Main\"", false},
    {"PanelDroppedByClearPanels", "h = GetUIMan():GetPanel('Main')", Role::NONE, End::CLEAR_PANELS, nullptr,
     "h:SetIsVisible(true)", "widget \"Main\"", false},
    {"PopupPanelReloaded", "h = GetUIMan():GetPanel('Quit')", Role::NONE, End::POPUP_RELOAD, nullptr,
     "h:SetIsVisible(true)", "widget \"Quit\"", false},
    // Every kind of widget, each through its own class's methods.
    {"Progress", "h = GetUIMan():GetPanel('Main'):GetProgressByName('Bar')", Role::NONE, End::SCRIPT, REFRESH,
     "h:SetProgress(0.5)", "widget \"Bar\"", false},
    {"Slider", "h = GetUIMan():GetPanel('Main'):GetSliderByName('Volume')", Role::NONE, End::CLEAR_PANELS, nullptr,
     "h:SetSlider(0.5)", "widget \"Volume\"", false},
    {"VerticalSlider", "h = GetUIMan():GetWidget('Scroll')", Role::NONE, End::SCRIPT, DELETE_H,
     "h:SetSliderSize(0.2)", "widget \"Scroll\"", false},
    {"DropDown", "h = GetUIMan():GetPanel('Main'):GetDropDownByName('Choice')", Role::NONE, End::SCRIPT, DELETE_H,
     "h:AddOption('three')", "widget \"Choice\"", false},
    {"CheckBox", "h = GetUIMan():GetPanel('Main'):GetCheckBoxByName('Tick')", Role::NONE, End::SCRIPT, REFRESH,
     "h:SetChecked(true)", "widget \"Tick\"", false},
    {"MultiLine", "h = GetUIMan():GetPanel('Main'):GetMultiLineByName('Lines')", Role::NONE, End::SCRIPT, DELETE_H,
     "h:ScrollDown()", "widget \"Lines\"", false},
    {"Movie", "h = GetUIMan():GetPanel('Main'):GetMovieWidgetByName('Clip')", Role::NONE, End::CLEAR_PANELS,
     nullptr, "h:SetLoop(true)", "widget \"Clip\"", false},
    {"Flash", "h = GetUIMan():GetPanel('Main'):GetFlashWidgetByName('Swf')", Role::NONE, End::SCRIPT, DELETE_H,
     "h:IsPaused()", "widget \"Swf\"", false},
    {"Graph", "h = GetUIMan():GetWidget('Chart')", Role::NONE, End::SCRIPT, REFRESH, "h:RiseGraph()",
     "widget \"Chart\"", false},
    {"List", "h = GetUIMan():GetPanel('Main'):GetListWidgetByName('Rows')", Role::NONE, End::SCRIPT, DELETE_H,
     "h:InsertItem('row', 0)", "widget \"Rows\"", false},
    {"ParticleWidget", "h = GetUIMan():GetPanel('Main'):GetPartWidgetByName('Sparks')", Role::NONE, End::SCRIPT,
     DELETE_H, "h:SetPaused(true)", "widget \"Sparks\"", false},
    {"BipedWidget", "h = GetUIMan():GetPanel('Main'):GetBipedWidgetByName('Dancer')", Role::NONE, End::SCRIPT,
     REFRESH, "h:SetBipedScale(2)", "widget \"Dancer\"", false},
    {"DragWidget", "h = GetUIMan():GetPanel('Main'):GetDragWidgetByName('Handle')", Role::NONE, End::CLEAR_PANELS,
     nullptr, "h:SetCanDrag(true)", "widget \"Handle\"", false},
    {"Calendar", "h = GetUIMan():GetWidget('Date')", Role::NONE, End::SCRIPT, DELETE_H, "h:GetText()",
     "widget \"Date\"", false},
    {"PolyLine", "h = GetUIMan():GetWidget('Line')", Role::NONE, End::SCRIPT, REFRESH, "h:SetColor(1, 0, 0, 1)",
     "widget \"Line\"", false},
    {"FlexEffect", "h = GetUIMan():GetWidget('Flex')", Role::NONE, End::SCRIPT, DELETE_H, "h:SetIsActive(false)",
     "widget \"Flex\"", false},
    // What the particle widget hands out: its system and the system's groups.
    {"ParticleSystemReplaced", "h = GetUIMan():GetWidget('Sparks'):GetPartsys()", Role::NONE, End::SCRIPT,
     SET_OTHER_PARTS, "h:GroupC()", "particle system", false},
    {"ParticleSystemOfADeletedWidget", "h = GetUIMan():GetWidget('Sparks'):GetPartsys()", Role::NONE, End::SCRIPT,
     DELETE_SPARKS, "h:CreateGroup()", "particle system", false},
    {"ParticleGroupOfAReplacedSystem", "h = GetUIMan():GetWidget('Sparks'):GetPartsys():GetGroup(0)", Role::NONE,
     End::SCRIPT, SET_OTHER_PARTS, "h:SetMaxC(3)", "particle group", false},
    {"ParticleGroupDroppedWithThePanels", "h = GetUIMan():GetWidget('Sparks'):GetPartsys():GetGroup(0)", Role::NONE,
     End::CLEAR_PANELS, nullptr, "h:GetGenRate()", "particle group", false},
    // Scenes and their waypoints, as a game that registers them hands them out.
    {"Scene", "h = scene", Role::NONE, End::DELETE_SCENE, nullptr, "h:SetBackground('sky.tga')", "scene", false},
    {"Waypoint", "h = waypoint", Role::NONE, End::DELETE_SCENE, nullptr, "h:GetID()", "waypoint", false},
    // The lists of SearchDir.
    {"FileList", "h = SearchDir(search)", Role::NONE, End::CLEAR_SEARCHES, nullptr, "h:GetFileC()", "file list",
     false},
    // A new widget where the old one lived is not the old one.
    {"NewWidgetAtTheSameAddress", "h = reused", Role::NONE, End::REUSE_ADDRESS, nullptr, "h:GetName()",
     "widget \"First\"", false},
    // The manager's pointers: each role's widget deleted by a script, by
    // RefreshActive and by ClearPanels.
    {"FocusDeletedByScript", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::FOCUS, End::SCRIPT, DELETE_H,
     "h:GetName()", "widget \"HIGHSCORE\"", false},
    {"FocusDeletedByRefreshActive", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::FOCUS, End::SCRIPT, REFRESH,
     "h:GetName()", "widget \"HIGHSCORE\"", false},
    {"FocusDeletedByClearPanels", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::FOCUS, End::CLEAR_PANELS, nullptr,
     "h:GetName()", "widget \"HIGHSCORE\"", false},
    {"KeyFocusDeletedByScript", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::KEY_FOCUS, End::SCRIPT, DELETE_H,
     "h:GetName()", "widget \"HIGHSCORE\"", false},
    {"KeyFocusDeletedByRefreshActive", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::KEY_FOCUS, End::SCRIPT,
     REFRESH, "h:GetName()", "widget \"HIGHSCORE\"", false},
    {"KeyFocusDeletedByClearPanels", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::KEY_FOCUS, End::CLEAR_PANELS,
     nullptr, "h:GetName()", "widget \"HIGHSCORE\"", false},
    {"DragTargetDeletedByScript", "h = GetUIMan():GetWidget('Grip')", Role::DRAG, End::SCRIPT, DELETE_H,
     "h:GetName()", "widget \"Grip\"", false},
    {"DragTargetDeletedByRefreshActive", "h = GetUIMan():GetWidget('Grip')", Role::DRAG, End::SCRIPT, REFRESH,
     "h:GetName()", "widget \"Grip\"", false},
    {"DragTargetDeletedByClearPanels", "h = GetUIMan():GetWidget('Grip')", Role::DRAG, End::CLEAR_PANELS, nullptr,
     "h:GetName()", "widget \"Grip\"", false},
    {"OpenDropDownDeletedByScript", "h = GetUIMan():GetWidget('Choice')", Role::DROP_DOWN, End::SCRIPT, DELETE_H,
     "h:IsOpen()", "widget \"Choice\"", false},
    {"OpenDropDownDeletedByRefreshActive", "h = GetUIMan():GetWidget('Choice')", Role::DROP_DOWN, End::SCRIPT,
     REFRESH, "h:IsOpen()", "widget \"Choice\"", false},
    {"OpenDropDownDeletedByClearPanels", "h = GetUIMan():GetWidget('Choice')", Role::DROP_DOWN, End::CLEAR_PANELS,
     nullptr, "h:IsOpen()", "widget \"Choice\"", false},
    // The tip lives in the tips panel, which scripts reach only by loading
    // it again; RefreshActive leaves it and deletes the widget it was shown for.
    {"TipDeletedByScript", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::TIP, End::SCRIPT, RELOAD_TIPS,
     "assert(h:GetName() == 'HIGHSCORE')", nullptr, false},
    {"TipOwnerDeletedByRefreshActive", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::TIP, End::SCRIPT, REFRESH,
     "h:GetName()", "widget \"HIGHSCORE\"", false},
    {"TipDeletedByClearPanels", "h = GetUIMan():GetWidget('HIGHSCORE')", Role::TIP, End::CLEAR_PANELS, nullptr,
     "h:GetName()", "widget \"HIGHSCORE\"", false},
    {"EditTextDeletedByScript", "h = GetUIMan():GetWidget('Entry')", Role::EDIT_TEXT, End::SCRIPT, DELETE_H,
     "h:SetText('Ali')", "widget \"Entry\"", false},
    {"EditTextDeletedByRefreshActive", "h = GetUIMan():GetWidget('Entry')", Role::EDIT_TEXT, End::SCRIPT, REFRESH,
     "h:SetText('Ali')", "widget \"Entry\"", false},
    {"EditTextDeletedByClearPanels", "h = GetUIMan():GetWidget('Entry')", Role::EDIT_TEXT, End::CLEAR_PANELS,
     nullptr, "h:SetText('Ali')", "widget \"Entry\"", false},
};

// The main screen: a widget of every kind. Only HIGHSCORE links onward, so
// the manager gives it the key-navigation focus; it shows the tip TipA.
std::string MainPanel(const std::string& sparks)
{
    return "Panel = { Name = 'Main', Pos = { 0, 0 }, Size = { 1, 1 }, Children = {\n"
           "  { Name = 'HIGHSCORE', Pos = { 0.05, 0.05 }, Size = { 0.2, 0.1 }, Text = '1000', Tip = 'TipA',"
           " Next = 'Entry' },\n"
           "  { Name = 'Entry', Pos = { 0.3, 0.05 }, Size = { 0.3, 0.05 }, CanEdit = 1, Text = 'New player' },\n"
           "  { Name = 'Grip', Pos = { 0.05, 0.3 }, Size = { 0.1, 0.1 }, CanDrag = 1 },\n"
           "  { Name = 'Choice', Type = 'DropDown', Pos = { 0.3, 0.3 }, Size = { 0.2, 0.05 },"
           " Options = { 'one', 'two' } },\n"
           "  { Name = 'Bar', Type = 'Progress', Pos = { 0.02, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Volume', Type = 'Slider', Pos = { 0.08, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Scroll', Type = 'VerSlider', Pos = { 0.14, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Tick', Type = 'CheckBox', Pos = { 0.2, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Lines', Type = 'MultiLine', Pos = { 0.26, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Clip', Type = 'Movie', Pos = { 0.32, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Chart', Type = 'Graph', Pos = { 0.38, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Rows', Type = 'List', Pos = { 0.44, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Sparks', Type = 'Part2D', Pos = { 0.5, 0.8 }, Size = { 0.04, 0.04 }, Partsys = '" +
           sparks +
           "' },\n"
           "  { Name = 'Dancer', Type = 'Biped', Pos = { 0.56, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Handle', Type = 'Drag', Pos = { 0.62, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Date', Type = 'Calendar', Pos = { 0.68, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Line', Type = 'PolyLine', Pos = { 0.74, 0.8 }, Size = { 0.04, 0.04 } },\n"
           "  { Name = 'Flex', Type = 'FlexEffect', Pos = { 0.8, 0.8 }, Size = { 0.04, 0.04 } } } }\n";
}

const char* const TIPS_PANEL = "Panel = { Name = '_TipsPanel', Children = { { Name = 'TipA', Text = 'the best' } } }";
const char* const QUIT_PANEL = "Panel = { Name = 'Quit', Pos = { 0.3, 0.3 }, Size = { 0.4, 0.4 }, Children = {"
                               " { Name = 'No', Pos = { 0.1, 0.1 }, Size = { 0.1, 0.1 } } } }";
const char* const BOXES_PANEL = "Panel = { Name = 'Boxes', Pos = { 0.5, 0.5 }, Size = { 0.4, 0.4 }, Children = {"
                                " { Name = 'Box', Pos = { 0.1, 0.1 }, Size = { 0.2, 0.2 }, Children = {"
                                " { Name = 'C', Pos = { 0.05, 0.05 }, Size = { 0.1, 0.1 } } } } } }";
const char* const PARTS = "Part2D = { { MaxC = 5, GenRate = 0 }, { MaxC = 3, GenRate = 0 } }";

// SDL scancodes of the keys the cases press.
const int SC_X = 27, SC_BACKSPACE = 42, SC_TAB = 43;

// The frame clock: a tick is a microsecond, a frame is 1/30 s.
const int64_t FRAME_TICKS = 1000000 / 30;
const float FRAME_SECONDS = 1.0f / 30.0f;
int64_t& Clock()
{
    static int64_t ticks = 0;
    return ticks;
}
void ReadClock(int64_t& counter, int64_t& frequency)
{
    counter = Clock();
    frequency = 1000000;
}

// The screen the game shows: it ticks the UI, as the game's screens do.
class Screen : public gameflow::GameState {
public:
    bool Tick(float dt) override
    {
        GameState::Tick(dt);
        ui::GetUIMan().Tick(dt);
        return true;
    }
    bool Render() override { return true; }
    void Reset() override {}
};

// Measures every text as 0.19 x 0.04 of the screen, and draws nothing.
class FixedFont : public testfont::FixedFont {
public:
    FixedFont() : testfont::FixedFont("SmallFont", 8, 16)
    {
        RecordOnly();
        MeasureAs(math::Vec2(0.19f, 0.04f));
    }
};

void Collect(UIWidget* widget, std::vector<const UIWidget*>& out)
{
    if (!widget) return;
    out.push_back(widget);
    UIWidget::WidgetList children;
    widget->GetChildList(children);
    for (UIWidget* child : children) Collect(child, out);
}

// The game with its main screen, its tips and a panel of nested boxes.
class HandleGame : public scratch::Test {
protected:
    void SetUp() override
    {
        scratch::Test::SetUp();
        m_pHandler = scratch::OpenAppWindow("TarvikHandleTest", &m_pApp);
        ASSERT_NE(m_pHandler, nullptr);
        FontManager::Instance().AddFont("SmallFont", new FixedFont);

        // The game's whole script interface, and the classes a game may add.
        console::GetConsole().Init(Path("no_console.lua"));
        lua_State* L = console::GetConsole().GetState()->GetCState();
        GameScript::RegisterLua(L);
        background::BGScene::RegisterLua(L);
        background::BGWaypoint::RegisterLua(L);

        // The frame timer smooths its steps: settle it at a frame's length.
        util::FrameTimer::SetCounterSource(&ReadClock);
        for (int i = 0; i < 120; ++i) {
            Clock() += FRAME_TICKS;
            util::FrameTimer::Instance().Update();
        }
        Flow().SetPauseWhenInactive(false);
        Flow().SetFocusTime(0.0f);
        Flow().AddState("screen", new Screen);
        Flow().GoState("screen", 0.0f);

        Write("sparks.p2d", PARTS);
        Write("other.p2d", PARTS);
        Write("tips.ui", TIPS_PANEL);
        Write("quit.ui", QUIT_PANEL);
        Write("main.ui", MainPanel(Path("sparks.p2d")));
        Write("boxes.ui", BOXES_PANEL);
        Man().AddPanel(Path("tips.ui"));
        UIWidget* main = Man().AddPanel(Path("main.ui"));
        ASSERT_NE(main, nullptr);
        // No panel key makes a flash widget; code does.
        ui::UIFlashWidget* swf = new ui::UIFlashWidget(main, "Swf");
        swf->Init("Swf", math::Vec2(0.86f, 0.8f), math::Vec2(0.04f, 0.04f));
        ASSERT_TRUE(main->AddChild(swf));
        Run("tips_file = '" + Path("tips.ui") + "' other_parts = '" + Path("other.p2d") + "' search = '" +
            Path("*.ui") + "' boxes_file = '" + Path("boxes.ui") + "'");
        Frame();
    }
    void TearDown() override
    {
        win32::testing::FeedMouseButton(Hwnd(), 1, false, m_X, m_Y);
        Frame();
        m_pPopup.reset();
        delete m_pScene;
        m_pScene = nullptr;
        DestroyReused();
        Flow().Shutdown();
        Flow().RemoveDelayedScripts("");
        Man().ClearPanels();
        Man().ClearEditWidget();
        Man().SetKeyFocus(nullptr);
        Man().SetHoverTip("");
        script::FileList::ClearStaticList();
        util::FrameTimer::SetCounterSource(nullptr);
        console::GetConsole().Shutdown();
        FontManager::Instance().RenderQueue();
        FontManager::Instance().RemoveFont("SmallFont", true);
        scratch::CloseAppWindow(m_pHandler, m_pApp);
        scratch::Test::TearDown();
    }

    static ui::UIManager& Man() { return ui::GetUIMan(); }
    static gameflow::GameFlowManager& Flow() { return gameflow::GameFlowManager::Instance(); }
    HWND Hwnd() { return m_pHandler->GetHandle(); }

    void Write(const std::string& name, const std::string& text)
    {
        WriteBytes(Path(name), std::vector<uint8_t>(text.begin(), text.end()));
    }
    // "" when the chunk ran, else its error.
    std::string Run(const std::string& text)
    {
        LuaPlus::LuaState* state = console::GetConsole().GetState();
        if (state->DoString(text.c_str()) != 0) return state->GetLastError().empty() ? "error" : state->GetLastError();
        return std::string();
    }
    LuaPlus::LuaObject Global(const char* name)
    {
        return script::GetGlobal(console::GetConsole().GetState(), name);
    }

    // One frame as the game runs it: messages, the clock, then the flow,
    // which ticks the screen (the UI), the keyboard and the mouse, and runs
    // the delayed scripts that are due.
    void Frame()
    {
        m_pHandler->PumpMessages(FRAME_SECONDS);
        Clock() += FRAME_TICKS;
        util::FrameTimer::Instance().Update();
        Flow().Tick();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Frame();
    }
    void MoveTo(float u, float v)
    {
        m_X = static_cast<int>(u * 800.0f + 0.5f);
        m_Y = static_cast<int>(v * 600.0f + 0.5f);
        win32::testing::FeedMouseMove(Hwnd(), m_X, m_Y);
        Frame();
    }
    void Button(bool down)
    {
        win32::testing::FeedMouseButton(Hwnd(), 1, down, m_X, m_Y);
        Frame();
    }
    void Click(float u, float v)
    {
        MoveTo(u, v);
        Button(true);
        Button(false);
    }
    void Key(int scancode, const char* text = nullptr)
    {
        win32::testing::FeedKeyDown(Hwnd(), scancode, false, text);
        Frame();
        win32::testing::FeedKeyUp(Hwnd(), scancode);
        Frame();
    }

    // Puts the held widget into its role as a player would.
    void EnterRole(Role role)
    {
        UIWidget* highscore = Man().GetWidget("HIGHSCORE");
        switch (role) {
        case Role::NONE: break;
        case Role::FOCUS:
            ASSERT_EQ(Run("GetUIMan():SetFocus(h)"), "");
            ASSERT_EQ(Man().GetFocus(), highscore);
            break;
        case Role::KEY_FOCUS:
            Frame();
            ASSERT_EQ(Man().GetKeyFocus(), highscore);
            break;
        case Role::DRAG:
            // The button stays down: the drag goes on while the widget ends.
            MoveTo(0.1f, 0.35f);
            Button(true);
            MoveTo(0.15f, 0.4f);
            MoveTo(0.2f, 0.45f);
            ASSERT_EQ(Man().GetDragTarget(), Man().GetWidget("Grip"));
            break;
        case Role::DROP_DOWN:
            Click(0.4f, 0.325f);
            ASSERT_EQ(Man().GetOpenDropDown(), Man().GetWidget("Choice"));
            break;
        case Role::TIP:
            MoveTo(0.15f, 0.1f);
            Frame();
            ASSERT_NE(Man().GetTipsPanel(), nullptr);
            ASSERT_EQ(Man().GetCurrentTip(), Man().GetTipsPanel()->GetWidgetByName("TipA"));
            break;
        case Role::EDIT_TEXT:
            Click(0.45f, 0.075f);
            ASSERT_EQ(Man().GetEditText(), &Man().GetWidget("Entry")->GetTextObject());
            break;
        }
    }

    void EndLife(const StaleCase& c)
    {
        switch (c.end) {
        case End::SCRIPT: ASSERT_EQ(Run(c.endScript), ""); break;
        case End::CLEAR_PANELS: Man().ClearPanels(); break;
        case End::POPUP_RELOAD: m_pPopup->Load(""); break;
        case End::DELETE_SCENE:
            delete m_pScene;
            m_pScene = nullptr;
            break;
        case End::CLEAR_SEARCHES: script::FileList::ClearStaticList(); break;
        case End::REUSE_ADDRESS:
            DestroyReused();
            m_pReused = new (m_Storage) UIWidget(nullptr, "Newcomer");
            break;
        }
    }

    // Every pointer of the manager that names a widget: in use by what the
    // player does next, and each naming a widget that still lives, or none.
    void UseRolesAfterwards()
    {
        ExpectRolesNameLiveWidgets();
        Key(SC_X, "x");
        Key(SC_BACKSPACE);
        Key(SC_TAB);
        MoveTo(0.25f, 0.5f);
        Button(false);
        Click(0.4f, 0.325f);
        MoveTo(0.15f, 0.1f);
        Frame();
        ExpectRolesNameLiveWidgets();
    }
    void ExpectRolesNameLiveWidgets()
    {
        std::vector<const UIWidget*> live;
        for (UIWidget* panel : Man().GetPanels()) Collect(panel, live);
        Collect(Man().GetTipsPanel(), live);
        auto lives = [&](const UIWidget* widget) {
            if (!widget) return true;
            for (const UIWidget* w : live)
                if (w == widget) return true;
            return false;
        };
        EXPECT_TRUE(lives(Man().GetFocus()));
        EXPECT_TRUE(lives(Man().GetKeyFocus()));
        EXPECT_TRUE(lives(Man().GetDragTarget()));
        EXPECT_TRUE(lives(Man().GetOpenDropDown()));
        EXPECT_TRUE(lives(Man().GetCurrentTip()));
        bool editTextLives = Man().GetEditText() == nullptr;
        for (const UIWidget* w : live) editTextLives = editTextLives || Man().GetEditText() == &w->GetTextObject();
        EXPECT_TRUE(editTextLives);
    }

    // The outcome of "stale_ok, stale_error = pcall(function() ... reached = true end)":
    // with an error expected, the script stopped there with a message that
    // ends with it, after the script's place, as Lua's own errors do.
    void ExpectOutcome(const std::string& error)
    {
        ASSERT_FALSE(Global("stale_ok").IsNil()) << "the call never ran";
        if (error.empty()) {
            EXPECT_TRUE(Global("stale_ok").GetBoolean()) << script::ToString(Global("stale_error"), "");
            EXPECT_TRUE(Global("reached").GetBoolean());
            return;
        }
        EXPECT_FALSE(Global("stale_ok").GetBoolean());
        EXPECT_TRUE(Global("reached").IsNil());
        const std::string message = script::ToString(Global("stale_error"), "");
        EXPECT_EQ(message.compare(0, 9, "[string \""), 0) << message;
        ASSERT_GE(message.size(), error.size()) << message;
        EXPECT_EQ(message.substr(message.size() - error.size()), error) << message;
    }

    void DestroyReused()
    {
        if (m_pReused) m_pReused->~UIWidget();
        m_pReused = nullptr;
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    int m_X = 0, m_Y = 0;
    std::unique_ptr<gameflow::UIPopup> m_pPopup;
    background::BGScene* m_pScene = nullptr;
    // A widget made in storage of the test's own, so the next one made
    // there lives at the very same address.
    alignas(UIWidget) unsigned char m_Storage[sizeof(UIWidget)];
    UIWidget* m_pReused = nullptr;
};

class StaleHandle : public HandleGame, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleHandle, CallAfterTheEndIsALuaErrorAndNoPointerDangles)
{
    const StaleCase& c = GetParam();
    // What the engine hands out for the cases that need it.
    lua_State* L = console::GetConsole().GetState()->GetCState();
    if (c.end == End::POPUP_RELOAD) {
        m_pPopup.reset(new gameflow::UIPopup(Path("quit.ui"), "No"));
        ASSERT_NE(m_pPopup->GetPanel(), nullptr);
    }
    if (c.end == End::DELETE_SCENE) {
        m_pScene = new background::BGScene;
        luabind::globals(L)["scene"] = m_pScene;
        luabind::globals(L)["waypoint"] = m_pScene->AddWaypoint(math::Vec2(0.25f, 0.75f), 12);
    }
    if (c.end == End::REUSE_ADDRESS) {
        m_pReused = new (m_Storage) UIWidget(nullptr, "First");
        luabind::globals(L)["reused"] = m_pReused;
    }

    ASSERT_EQ(Run(c.hold), "");
    ASSERT_EQ(Run("assert(h ~= nil)"), "");
    EnterRole(c.role);
    if (HasFatalFailure()) return;
    EndLife(c);
    Frame();
    Frame();
    UseRolesAfterwards();

    const std::string call = std::string("stale_ok, stale_error = pcall(function() ") + c.after + " reached = true end)";
    if (c.delayed) {
        ASSERT_EQ(Run("DelayScript([==[" + call + "]==], 0.5)"), "");
        Frames(12);
        EXPECT_TRUE(Global("stale_ok").IsNil()) << "the delayed script ran early";
        Frames(6);
    } else {
        ASSERT_EQ(Run(call), "");
    }
    ExpectOutcome(c.error ? std::string(c.error) + " was deleted" : std::string());
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleHandle, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

// What the script does before it uses its handles. DELETED: `w` and `w2`
// name HIGHSCORE, which the script deletes; `v` names Entry and `choice`
// names the drop-down Choice, which live. ORPHAN: `C` was taken out of `box`
// without deletion, then `box` was deleted with its panel's DeleteChild.
// LISTED: `C` sits in `box`, both alive.
enum class Setup { DELETED, ORPHAN, LISTED };

const char* const SETUPS[] = {
    ("w = GetUIMan():GetWidget('HIGHSCORE') w2 = GetUIMan():GetWidget('HIGHSCORE')"
     " v = GetUIMan():GetWidget('Entry') choice = GetUIMan():GetPanel('Main'):GetDropDownByName('Choice')"
     " GetUIMan():GetPanel('Main'):DeleteChild(w, true)"),
    ("box = GetUIMan():GetWidget('Box') C = GetUIMan():GetWidget('C')"
     " box:DeleteChild(C, false) GetUIMan():GetPanel('Boxes'):DeleteChild(box, true)"),
    "box = GetUIMan():GetWidget('Box') C = GetUIMan():GetWidget('C')",
};

struct UseCase {
    const char* name;
    Setup setup;
    const char* use;    // asserts its own answers
    const char* error;  // how the error the use raises ends; null where it raises none
};

void PrintTo(const UseCase& c, std::ostream* out) { *out << c.name; }

const char* const GONE = "widget \"HIGHSCORE\" was deleted";

const UseCase USES[] = {
    // Lua's own operators on a handle whose widget is gone: tostring and
    // equality answer from what the handle kept, everything else stops the
    // script with the handle's error.
    {"ToStringSaysWhatWasNamedAndThatItIsGone", Setup::DELETED,
     "assert(tostring(w) == 'widget \"HIGHSCORE\" (deleted)', tostring(w))", nullptr},
    {"FormatWithPercentS", Setup::DELETED,
     "assert(string.format('%s|%s', w, v):find('^widget \"HIGHSCORE\" %(deleted%)|'))", nullptr},
    {"LogOfToString", Setup::DELETED, "LOG(tostring(w)) print(tostring(w2))", nullptr},
    {"EqualWhereTwoHandlesNameTheGoneObject", Setup::DELETED,
     "assert(w == w2) assert(w2 == w) assert(not (w ~= w2))", nullptr},
    {"UnequalToAHandleOfAnotherObject", Setup::DELETED,
     "assert(w ~= v) assert(v ~= w) assert(not (w == v)) assert(w ~= choice)", nullptr},
    {"TypeRawEqualFieldReadAndTableKey", Setup::DELETED,
     "assert(type(w) == 'userdata') assert(rawequal(w, w) and not rawequal(w, w2))"
     " assert(type(w.GetName) == 'function') local t = { [w] = 1 } assert(t[w] == 1)",
     nullptr},
    {"ConcatenatedAfterAString", Setup::DELETED, "local s = 'x' .. w", GONE},
    {"ConcatenatedBeforeAString", Setup::DELETED, "local s = w .. 'x'", GONE},
    {"LessThanAHandle", Setup::DELETED, "local b = w < v", GONE},
    {"GreaterThanANumber", Setup::DELETED, "local b = 1 < w", GONE},
    {"LessOrEqual", Setup::DELETED, "local b = v <= w", GONE},
    {"Length", Setup::DELETED, "local n = #w", GONE},
    {"UnaryMinus", Setup::DELETED, "local n = -w", GONE},
    {"Arithmetic", Setup::DELETED, "local n = 2 * w", GONE},
    {"Called", Setup::DELETED, "w()", GONE},
    {"CollectedAfterTheEnd", Setup::DELETED, "w = nil w2 = nil collectgarbage() collectgarbage()", nullptr},
    // Handles of live objects: equality names the object whatever class the
    // handle has, and an operator no class defines is a Lua error, whichever
    // side the handle is on.
    {"LiveHandlesOfOneObjectAsTwoKinds", Setup::DELETED,
     "local c = GetUIMan():GetWidget('Choice') assert(choice == c and c == choice)"
     " assert(v == GetUIMan():GetWidget('Entry')) assert(v ~= choice) assert(tostring(v):find('^Widget object: '))",
     nullptr},
    {"LiveHandleAfterAString", Setup::DELETED, "local s = 'x' .. v", "no __concat operator defined."},
    {"LiveHandleGreaterThanANumber", Setup::DELETED, "local b = 1 < v", "no __lt operator defined."},
    {"LiveHandleLength", Setup::DELETED, "local n = #v", "no __len operator defined."},
    // So too for values of the script classes that are no handles.
    {"VectorRightOfANumber", Setup::DELETED, "local b = 1 < Vec2(1, 2)", "no __lt operator defined."},
    // A child taken out without deletion lets go of its parent when the
    // parent goes.
    {"OrphanHasNoParent", Setup::ORPHAN, "assert(C:GetParent() == nil)", nullptr},
    {"OrphanPlacedOnTheScreen", Setup::ORPHAN,
     "C:SetPositionRelativeToParent(Vec2(0.5, 0.5)) local p = C:GetPosition() assert(p.x == 0.5 and p.y == 0.5)",
     nullptr},
    {"OrphanRenamed", Setup::ORPHAN, "assert(C:RenameWidget('D')) assert(C:GetName() == 'D' and C:GetParent() == nil)",
     nullptr},
    // A rename that answers false changes nothing.
    {"RefusedRenameChangesNothing", Setup::LISTED,
     "assert(C:RenameWidget('') == false) assert(C:GetName() == 'C' and C:GetParent() == box)"
     " assert(box:GetWidgetByName('C') == C) assert(C:RenameWidget('D')) assert(box:GetWidgetByName('D') == C)",
     nullptr},
};

class HandleUse : public HandleGame, public ::testing::WithParamInterface<UseCase> {};

TEST_P(HandleUse, NoUseEndsTheProgramOrReadsAGoneObject)
{
    const UseCase& c = GetParam();
    ASSERT_NE(Man().AddPanel(Path("boxes.ui")), nullptr);
    UIWidget* child = Man().GetWidget("C");
    ASSERT_NE(child, nullptr);
    const std::shared_ptr<const bool> childLives = child->GetLife();

    ASSERT_EQ(Run(SETUPS[static_cast<int>(c.setup)]), "");
    Frame();
    Frame();
    ASSERT_EQ(Run(std::string("stale_ok, stale_error = pcall(function() ") + c.use + " reached = true end)"), "");
    ExpectOutcome(c.error ? c.error : "");
    // A child taken out of every list belongs to whoever took it out.
    if (*childLives && !child->IsListed()) delete child;
}

INSTANTIATE_TEST_SUITE_P(Cases, HandleUse, ::testing::ValuesIn(USES),
                         [](const ::testing::TestParamInfo<UseCase>& info) { return info.param.name; });

}  // namespace
