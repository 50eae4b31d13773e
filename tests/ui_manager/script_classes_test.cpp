// "Widget", "UIManager" and "GetUIMan" as scripts see them, in the console's
// state where event scripts run.
#include <gtest/gtest.h>

#include "script/lua_handles.h"

#include <string>

#include "support/ui_manager_fixture.h"

namespace {

using ui::UIWidget;
using uimantest::ClearLog;
using uimantest::Lines;

// Runs Lua chunks against the script interface of the UI and checks the outcome from both sides:
// asserts inside the chunk, and expectations on the C++ widgets and manager after it. Lua() runs
// its text in the console's state, which the base fixture sets up with Vec2 and the UI classes
// before each test, so a failed assert comes back as error text and fails the comparison with "".
// Globals set by one chunk stay there for the next chunk of the same test. The later tests
// register widget classes of their own through luabind, to check how several kinds share that
// interface.
class ScriptClasses : public uimantest::UIManagerTest {
protected:
    // "" when the chunk ran, else the Lua error.
    std::string Lua(const std::string& text)
    {
        LuaPlus::LuaState* state = console::GetConsole().GetState();
        // A failure without a message still returns "error", because an empty string would read as
        // success to the callers.
        if (state->DoString(text.c_str()) != 0) return state->GetLastError().empty() ? "error" : state->GetLastError();
        return std::string();
    }
};

TEST_F(ScriptClasses, WidgetMethodsReachTheWidget)
{
    ASSERT_NE(Load("p.ui", R"(Panel = { Name = 'Main', Pos = { 0.2, 0.2 }, Size = { 0.5, 0.5 }, Children = {
        { Name = 'Child', Pos = { 0.1, 0.1 }, Size = { 0.1, 0.1 }, Text = 'hello' },
        { Name = 'Other', Size = { 0.1, 0.1 } } } })"), nullptr);
    // Positions are absolute: the child's 0.1 inside the panel at 0.2 reads 0.3, and 0.6 once the
    // panel moves to 0.5. SetPositionRelativeToParent(0.5) then reads back as 0.5, not as 0.5
    // added to the panel's 0.5. Inactivity reaches the child through its parent, while
    // GetIsVisible reports the widget's own flag and stays true under a hidden panel. Sizes are
    // compared with == because 0.25 and 0.125 are exact in binary; the positions need a tolerance.
    EXPECT_EQ(Lua(R"(
        local man = GetUIMan()
        local panel = man:GetPanel('main')
        assert(panel:GetName() == 'Main' and panel:GetType() == 'widget')
        assert(panel:GetParent() == nil)
        local child = panel:GetWidgetByName('CHILD')
        assert(child:GetName() == 'Child')
        assert(child:GetParent():GetName() == 'Main')
        local p = child:GetPosition()
        assert(math.abs(p.x - 0.3) < 1e-6 and math.abs(p.y - 0.3) < 1e-6)
        p.x = 0.9                      -- a copy: the widget does not move
        assert(math.abs(child:GetPosition().x - 0.3) < 1e-6)
        panel:SetPosition(Vec2(0.5, 0.5))
        assert(math.abs(child:GetPosition().x - 0.6) < 1e-6)
        child:SetPositionRelativeToParent(Vec2(0.5, 0.5))
        assert(math.abs(child:GetPosition().x - 0.5) < 1e-6)
        child:SetSize(Vec2(0.25, 0.125))
        assert(child:GetSize().x == 0.25 and child:GetSize().y == 0.125)
        child:SetColor(1, 0, 0, 1)
        assert(child:GetColor() == 0xFFFF0000)
        child:SetScale(2) assert(child:GetScale() == 2)
        child:SetRotation(45) assert(child:GetRotation() == 45)
        child:SetCanDrag(true) assert(child:GetCanDrag())
        panel:SetIsActive(false)
        assert(not child:GetIsActive())
        panel:SetIsActive(true)
        panel:SetIsVisible(false)
        assert(child:GetIsVisible() and not panel:GetIsVisible())
        assert(panel:Tick(0) == false)
        panel:SetIsVisible(true)
        assert(panel:Tick(0) == true)
        assert(child:GetText() == 'hello')
        child:SetText('abc') child:AppendText('def')
        assert(child:GetText() == 'abcdef')
        child:SetTextColor(0, 0, 1, 1)
        assert(child:GetTextColor() == 0xFF0000FF)
        child:SetFont('BigFont') assert(child:GetFont() == 'BigFont')
        child:SetCanEdit(true) assert(child:GetCanEdit())
        child:SetOverMode(2) assert(child:GetOverMode() == 2)
        assert(not panel:HasAnimation())
        assert(child:RenameWidget('Renamed'))
        assert(panel:GetWidgetByName('Child') == nil)
        local other = panel:GetWidgetByName('Other')
        assert(panel:DeleteChild(other, true))
        assert(panel:GetWidgetByName('Other') == nil)
        assert(man:GetWidget('Renamed'):GetName() == 'Renamed')
        assert(man:GetWidget('nothing') == nil and man:GetPanel('nothing') == nil)
    )"), "");
}

// Each setter stores a script that names the setter itself, so one wired to the wrong event shows
// up as a missing or foreign name in the slot read back.
TEST_F(ScriptClasses, EventSettersStoreTheirOwnEvents)
{
    UIWidget* panel = Load("p.ui", "Panel = { Name = 'Events' }");
    ASSERT_NE(panel, nullptr);
    struct Setter {
        const char* method;
        int event;
    };
    const Setter setters[] = {
        {"SetGainFocusEvent", ui::WE_GAIN_FOCUS}, {"SetLooseFocusEvent", ui::WE_LOOSE_FOCUS},
        {"SetOnDragEvent", ui::WE_DRAG},          {"SetOnDropEvent", ui::WE_DROP},
        {"SetMouseOverEvent", ui::WE_MOUSE_OVER}, {"SetMouseOffEvent", ui::WE_MOUSE_OFF},
        {"SetMouseHooverEvent", ui::WE_HOOVER},   {"SetClickLMBEvent", ui::WE_LMB_CLICK},
        {"SetClickRMBEvent", ui::WE_RMB_CLICK},   {"SetRepeatLMBEvent", ui::WE_LMB_REPEAT},
        {"SetRepeatRMBEvent", ui::WE_RMB_REPEAT}, {"SetDblClickLMBEvent", ui::WE_LMB_DBL_CLICK},
        {"SetDblClickRMBEvent", ui::WE_RMB_DBL_CLICK}, {"SetReleaseLMBEvent", ui::WE_LMB_RELEASE},
        {"SetReleaseRMBEvent", ui::WE_RMB_RELEASE}, {"SetClipEndedEvent", ui::WE_CLIP_ENDED},
        {"SetTextEnterEvent", ui::WE_TEXT_ENTER}, {"SetTextSelectedEvent", ui::WE_SELECTED},
    };
    for (const Setter& s : setters) {
        const std::string script = std::string("ran = '") + s.method + "'";
        // The stored script has single quotes inside, so the Lua call wraps it in double quotes.
        EXPECT_EQ(Lua("GetUIMan():GetPanel('Events'):" + std::string(s.method) + "(\"" + script + "\")"), "")
            << s.method;
        EXPECT_EQ(panel->GetEventScript(s.event), script) << s.method;
    }
    // Fired after the whole table has run, so this also shows that no later setter replaced the
    // left click script.
    panel->FireEvent(ui::WE_LMB_CLICK);
    EXPECT_EQ(GlobalString("ran"), "SetClickLMBEvent");
}

TEST_F(ScriptClasses, ManagerMethods)
{
    Write("a.ui", "Panel = { Name = 'A', Children = { { Name = 'Edit', CanEdit = 1, Text = 'x' } } }");
    Write("b.ui", "Panel = { Name = 'B' }");
    Write("tips.ui", "Panel = { Name = '_TipsPanel' }");
    // The four results are globals because locals would end with this chunk, and the next ones use
    // them. T is nil although its file exists: AddPanel returns null for the tips panel. M is nil
    // because missing.ui was never written.
    EXPECT_EQ(Lua("A = GetUIMan():AddPanel('" + Path("a.ui") + "') B = GetUIMan():AddPanel('" + Path("b.ui") +
                  "') T = GetUIMan():AddPanel('" + Path("tips.ui") + "') M = GetUIMan():AddPanel('" +
                  Path("missing.ui") + "')"),
              "");
    EXPECT_EQ(Lua(R"(
        local man = GetUIMan()
        assert(A:GetName() == 'A' and B:GetName() == 'B' and T == nil and M == nil)
        assert(man:GetFocus() == nil and man:GetDragTarget() == nil)
        local edit = man:GetWidget('Edit')
        man:SetEditWidget(edit)
        assert(man:GetFocus():GetName() == 'Edit')
        man:ClearEditWidget()
        assert(man:GetFocus() == nil)
        man:SetFocus(A)
        assert(man:GetFocus():GetName() == 'A')
        man:SetFocus(nil)
        man:PushPanelToBack(B)
        man:PushPanelToFront(A)
        man:ExecuteScript('executed = 42')
        assert(executed == 42)
        assert(man:HasActiveAnimation() == false)
        man:ForceLeftAlign(true)
        man:AddReplaceWord('PLAYER', 'Ann')
        man:EnableInput(false)
    )"), "");
    // The panels were loaded as A, B; pushing B to the back makes that B, A, and pushing A to the
    // front keeps it.
    EXPECT_EQ(Man().GetPanels().front()->GetName(), "B");
    EXPECT_EQ(Man().GetPanels().back()->GetName(), "A");
    EXPECT_TRUE(ui::UIManager::IsLeftAlignForced());
    EXPECT_FALSE(Man().IsInputEnabled());
    // The fixture's ResetManager turns input back on but does not touch the left alignment, so it
    // is undone here.
    Man().ForceLeftAlign(false);
    Man().EnableInput(true);

    EXPECT_EQ(Lua("GetUIMan():SavePanel(A, '" + Path("saved.ui") + "') GetUIMan():SavePanel(nil, '" +
                  Path("nil.ui") + "')"),
              "");
    EXPECT_NE(Read("saved.ui").find("Name = \"A\""), std::string::npos);
    // Read gives "" for a file that cannot be opened as well as for an empty one, so this holds
    // whether or not nil.ui was created.
    EXPECT_EQ(Read("nil.ui"), "");

    EXPECT_EQ(Lua("GetUIMan():RefreshActive()"), "");
    Man().Tick(0.0f);
    // Looked up by name, since a reload builds a new widget and the script's A was the old one.
    EXPECT_NE(Man().GetPanel("A"), nullptr);
    EXPECT_NE(Lua("local s = UIManager()"), "") << "scripts cannot make a manager";
}

// Several kinds register their class under one script name: each object
// keeps its own kind's methods, and the global ends as the last one.
class KindOne : public UIWidget {
public:
    KindOne() : UIWidget(nullptr, "one") {}
    int One() { return 1; }
};
class KindTwo : public UIWidget {
public:
    KindTwo() : UIWidget(nullptr, "two") {}
    int Two() { return 2; }
};

TEST_F(ScriptClasses, OneScriptNameForSeveralKindsKeepsEachObjectsClass)
{
    lua_State* L = console::GetConsole().GetState()->GetCState();
    using namespace luabind;
    // Naming UIWidget as the base gives the kind the inherited methods such as GetName; it relies
    // on Widget having been registered already by the fixture's SetUp.
    module(L)[class_<KindOne, UIWidget>("SliderWidget").def("One", &KindOne::One)];
    module(L)[class_<KindTwo, UIWidget>("SliderWidget").def("Two", &KindTwo::Two)];
    KindOne one;
    KindTwo two;
    // Handed over as a base pointer on purpose: luabind has to find the registered class from the
    // object's dynamic type for One() to be callable.
    globals(L)["one"] = static_cast<UIWidget*>(&one);
    globals(L)["two"] = static_cast<UIWidget*>(&two);
    // The calls that must fail are wrapped in pcall, so their errors become false and the chunk
    // goes on.
    EXPECT_EQ(Lua(R"(
        assert(one:One() == 1 and one:GetName() == 'one')
        assert(two:Two() == 2 and two:GetName() == 'two')
        assert(not pcall(function() return one:Two() end))
        assert(not pcall(function() return two:One() end))
        assert(SliderWidget ~= nil)
    )"), "");
    // The objects live on this function's stack while the state lasts until TearDown, so the
    // script's references are dropped and collected before they go out of scope.
    EXPECT_EQ(Lua("one = nil two = nil collectgarbage()"), "");
}

// A kind that lives above the UI joins the factory and the registration.
class OuterKind : public UIWidget {
public:
    // The name is left empty for the panel file to fill in; the type set here is what GetType
    // reports.
    explicit OuterKind(UIWidget* parent) : UIWidget(parent, "") { m_WidgetType = ui::WT_BIPED; }
    int Outer() { return 7; }
};

UIWidget* MakeOuter(UIWidget* parent) { return new OuterKind(parent); }

// Kept as a function so that the manager can repeat the registration for each state it is given.
void RegisterOuter(lua_State* L)
{
    using namespace luabind;
    module(L)[class_<OuterKind, UIWidget>("OuterWidget").def("Outer", &OuterKind::Outer)];
}

TEST_F(ScriptClasses, KindsAboveTheUIJoinTheFactoryAndTheRegistration)
{
    // Has to precede the load, since the factory is asked for the kind while the file is read. The
    // name matches without regard to case, as 'OUTERKIND' shows, but only as a whole: 'outer' does
    // not make an OuterKind.
    Man().AddWidgetKind("OuterKind", &MakeOuter, &RegisterOuter);
    UIWidget* panel = Load("outer.ui", R"(Panel = { Name = 'Outer', Children = {
        { Name = 'O', Type = 'OUTERKIND' }, { Name = 'Plain', Type = 'outer' } } })");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(dynamic_cast<OuterKind*>(panel->GetWidgetByName("O")), nullptr);
    EXPECT_EQ(dynamic_cast<OuterKind*>(panel->GetWidgetByName("Plain")), nullptr);
    EXPECT_STREQ(panel->GetWidgetByName("O")->GetType(), "biped");

    // A fresh state gets the kind's class with the manager's registration.
    LuaPlus::LuaState* state = script::CreateState();
    math::Vec2::RegisterLua(state->GetCState());
    // RegisterOuter is not called directly here; OuterWidget must arrive through the manager's own
    // registration.
    ui::UIManager::RegisterLua(state->GetCState());
    // The new state reaches the same manager as the console's state, so it finds the widget loaded
    // above.
    EXPECT_EQ(state->DoString("assert(GetUIMan():GetWidget('O'):Outer() == 7) "
                              "assert(OuterWidget ~= nil and Widget ~= nil and UIManager ~= nil)"),
              0)
        << state->GetLastError();
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
