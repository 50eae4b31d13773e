// The particle widget: emission inside its rectangle, pausing and triggered
// births, drawing with the widget or over its panel, the panel keys, and
// its script class with the particle classes it brings.
#include "particle_fixture.h"

#include "script/lua_handles.h"

#include <memory>
#include <string>

#include "luaplus/luaplus.h"
#include "part2d/particle_system.h"
#include "part2d/ui_particle_widget.h"
#include "camera/abstract_camera.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "support/bounded_child.h"
#include "ui/ui_manager.h"

namespace {

using math::Vec2;
using part2d::PartGroup;
using part2dtest::Part2DTest;
using ui::UIPart2DWidget;

class Part2DWidgetTest : public Part2DTest {
protected:
    void SetUp() override
    {
        Part2DTest::SetUp();
        ui::UIPart2DWidget::AddToUIManager();
        // Still particles of 8 x 8 pixels that live ten seconds; the first
        // group emits every 0.1 s.
        part2dtest::WriteText("emit.p2d", "Part2D = { { Image = 'spark.tga', MaxC = 50, GenRate = 0.1, "
                                          "MaxSpeed = { 0, 0 }, Lifespan = { 10, 10 }, LockRect = true, "
                                          "SizeFromMin = { 0.125, 0.125 }, SizeFromMax = { 0.125, 0.125 }, "
                                          "SizeToMin = { 0.125, 0.125 }, SizeToMax = { 0.125, 0.125 } }, "
                                          "{ Image = 'spark.tga', MaxC = 10, GenRate = 0 } }");
        m_pWidget.reset(new UIPart2DWidget(nullptr, "parts"));
        m_pWidget->Init("parts", Vec2(0.25f, 0.5f), Vec2(0.5f, 0.25f));
    }
    void TearDown() override
    {
        m_pWidget.reset();
        ui::GetUIMan().SetCamera(nullptr);
        Part2DTest::TearDown();
    }
    PartGroup* Group(int index) const { return m_pWidget->GetPartsys()->GetGroup(static_cast<unsigned>(index)); }
    bool InsideWidget(const Vec2& p) const
    {
        return p.x >= 0.25f && p.x <= 0.75f && p.y >= 0.5f && p.y <= 0.75f;
    }
    int WhitePixels(const std::vector<uint32_t>& px) const
    {
        int n = 0;
        for (uint32_t p : px) n += (p & 0xFFFFFF) == 0xFFFFFFu;
        return n;
    }
    void UseCamera() { ui::GetUIMan().SetCamera(&m_Camera); }

    std::unique_ptr<UIPart2DWidget> m_pWidget;
    camera::FbCamera m_Camera{math::Vec3(0, 0, -1), math::Vec3(0, 0, 0), math::Vec3(0, 1, 0), 0.8f, 1.333f,
                              Vec2(1.0f, 100.0f)};
};

// A period of 0.1 s and a tick of 0.35 s: three births, each at its own
// point of the widget; the group without a period gives none.
TEST_F(Part2DWidgetTest, ALongTickGivesSeveralBirthsEachAtItsOwnPoint)
{
    m_pWidget->SetPartFile("emit.p2d");
    ASSERT_NE(m_pWidget->GetPartsys(), nullptr);
    EXPECT_EQ(m_pWidget->GetWidgetType(), ui::WT_PART2D);
    m_pWidget->Tick(0.35f);
    EXPECT_EQ(m_pWidget->GetPartsys()->GetPosition(), Vec2(0.25f, 0.5f));
    ASSERT_EQ(Group(0)->GetAliveCount(), 3);
    EXPECT_EQ(Group(1)->GetAliveCount(), 0);
    EXPECT_NEAR(Group(0)->GetGenTimer(), 0.05f, 1e-6);
    const part2d::Particle* p = Group(0)->GetParticles();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(InsideWidget(p[i].Pos)) << i;
    EXPECT_NE(p[0].Pos, p[1].Pos);
    EXPECT_NE(p[1].Pos, p[2].Pos);

    // The system runs on while the widget is hidden.
    m_pWidget->SetIsVisible(false);
    m_pWidget->Tick(0.1f);
    EXPECT_EQ(Group(0)->GetAliveCount(), 4);
}

// Paused: no births from the emitters, but triggered births and the
// movement of live particles go on.
TEST_F(Part2DWidgetTest, PausingStopsEmissionOnly)
{
    m_pWidget->SetPartFile("emit.p2d");
    Group(0)->SetInitialSpeed(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.0f), -1.0f);
    m_pWidget->SetPaused(true);
    EXPECT_TRUE(m_pWidget->IsPaused());
    m_pWidget->Tick(1.0f);
    EXPECT_EQ(Group(0)->GetAliveCount(), 0);
    m_pWidget->TriggerParticles(5);
    EXPECT_EQ(Group(0)->GetAliveCount(), 5);
    EXPECT_EQ(Group(1)->GetAliveCount(), 0);
    const part2d::Particle* p = Group(0)->GetParticles();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(InsideWidget(p[i].Pos)) << i;
    const float x = p[0].Pos.x;
    m_pWidget->Tick(0.1f);
    EXPECT_NEAR(p[0].Pos.x, x + 0.05f, 1e-6);
    EXPECT_EQ(Group(0)->GetAliveCount(), 5);

    m_pWidget->SetPaused(false);
    m_pWidget->ClearParticles();
    EXPECT_EQ(Group(0)->GetAliveCount(), 0);
}

// The same file again keeps the running system with a warning; an empty
// name drops it; a file that does not load leaves a system without groups.
TEST_F(Part2DWidgetTest, SettingTheSameFileAgainKeepsTheParticles)
{
    m_pWidget->SetPartFile("emit.p2d");
    const part2d::Part2D* system = m_pWidget->GetPartsys();
    m_pWidget->TriggerParticles(2);
    m_pWidget->SetPartFile("emit.p2d");
    EXPECT_TRUE(LogContains("Trying to re-set the file. Reset instead?"));
    EXPECT_EQ(m_pWidget->GetPartsys(), system);
    EXPECT_EQ(Group(0)->GetAliveCount(), 2);

    m_pWidget->SetPartFile("");
    EXPECT_EQ(m_pWidget->GetPartsys(), nullptr);
    m_pWidget->Tick(0.5f);
    m_pWidget->TriggerParticles(3);
    m_pWidget->ClearParticles();

    m_pWidget->SetPartFile("missing.p2d");
    ASSERT_NE(m_pWidget->GetPartsys(), nullptr);
    EXPECT_EQ(m_pWidget->GetPartsys()->GroupC(), 0);
    m_pWidget->Tick(0.5f);
    m_pWidget->TriggerParticles(3);
}

// A few lines that name one long table from every group would have the
// widget copy billions of colour keys or make billions of forces. The file
// fails on its read budget with one line naming it, as a broken file does:
// the widget keeps a system without groups. Each load runs in a child
// stopped past 60 s or 512 MiB (the refusal takes a few seconds at most).
TEST_F(Part2DWidgetTest, AFileAskingToCopyGigabytesLeavesASystemWithoutGroups)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        // One 1,000,000-key colour table named by 5,000 groups.
        {"colors.p2d", "local key = { 1, 0.5, 0.25, 1 } local keys = {} for i = 1, 1000000 do keys[i] = key end "
                       "Part2D = {} for g = 1, 5000 do Part2D[g] = { MaxC = 1, Color = keys } end"},
        // One force named 1,000,000 times by the force list of 5,000 groups.
        {"forces.p2d", "local force = { Type = 'linear', Force = { 0, 1 } } local forces = {} "
                       "for i = 1, 1000000 do forces[i] = force end "
                       "Part2D = {} for g = 1, 5000 do Part2D[g] = { MaxC = 1, Forces = forces } end"},
    };
    const bounded::Limits limits{60.0, 512};
    for (const Case& c : cases) {
        part2dtest::WriteText(c.name, c.text);
        const bounded::Outcome run = bounded::Run([this, &c] {
            devicetest::LogLines().clear();
            logcap::Text().clear();
            m_pWidget->SetPartFile(c.name);
            const part2d::Part2D* system = m_pWidget->GetPartsys();
            std::string report = std::to_string(system ? system->GroupC() : -1) + " groups, named " +
                                 (system ? system->GetFileName() : "") + "\n" + logcap::MessagesAt("MSG_ERROR");
            m_pWidget->SetPartFile("emit.p2d");
            return report + "next " + std::to_string(m_pWidget->GetPartsys()->GroupC()) + " groups\n";
        }, limits);
        ASSERT_TRUE(run.finished) << c.name << ": " << bounded::Describe(run, limits);
        EXPECT_EQ(run.report, std::string("0 groups, named ") + c.name + "\nUnable to load " + c.name +
                                  "! Reading it ran out of its read budget of 4,194,304 elements and string bytes\nnext 2 groups\n");
    }
}

// A name whose file failed to load is held for saving, and setting it again
// (once the file is there) loads it; a file that did load is then kept.
TEST_F(Part2DWidgetTest, AFileThatFailedIsTriedAgainWhenSetAgain)
{
    LuaPlus::LuaState* state = script::CreateState();
    lua_State* L = state->GetCState();
    ui::UIManager::RegisterLua(L);
    luabind::globals(L)["w"] = m_pWidget.get();
    ASSERT_EQ(state->DoString(R"(
        w:SetPartFile("later.p2d")
        assert(w:GetPartsys():GroupC() == 0)
    )"), 0) << state->GetLastError();
    EXPECT_EQ(m_pWidget->GetPartsys()->GetFileName(), "later.p2d");
    EXPECT_FALSE(LogContains("Trying to re-set the file. Reset instead?"));

    part2dtest::WriteText("later.p2d", "Part2D = { { MaxC = 5 }, { MaxC = 6 } }");
    ASSERT_EQ(state->DoString(R"(
        w:SetPartFile("later.p2d")
        assert(w:GetPartsys():GroupC() == 2, "groups: " .. w:GetPartsys():GroupC())
        w:TriggerParticles(2)
        w:SetPartFile("later.p2d")
    )"), 0) << state->GetLastError();
    EXPECT_TRUE(LogContains("Trying to re-set the file. Reset instead?"));
    EXPECT_EQ(m_pWidget->GetPartsys()->GroupC(), 2);
    EXPECT_EQ(Group(0)->GetAliveCount(), 2);
    LuaPlus::LuaState::Destroy(state);

    // A system made under a name that failed and then written to it is that
    // file's system: the same name again keeps it running.
    m_pWidget->SetPartFile("written.p2d");
    m_pWidget->GetPartsys()->CreateGroup();
    m_pWidget->SavePartFile("written.p2d");
    m_pWidget->TriggerParticles(3);
    m_pWidget->SetPartFile("written.p2d");
    ASSERT_EQ(m_pWidget->GetPartsys()->GroupC(), 1);
    EXPECT_EQ(Group(0)->GetAliveCount(), 3);
}

// Drawn with the widget, or with "ForceOnTop" only in the overlay pass;
// never without a camera, and never while hidden or inactive.
TEST_F(Part2DWidgetTest, ForceOnTopDrawsInTheOverlayPass)
{
    m_pWidget->SetPartFile("emit.p2d");
    m_pWidget->TriggerParticles(4);
    m_pWidget->Tick(0.0f);
    struct Case {
        const char* name;
        bool camera, onTop, visible, active;
        bool inRender, inOverlay;
    };
    const Case cases[] = {
        {"with the widget", true, false, true, true, true, false},
        {"on top", true, true, true, true, false, true},
        {"no camera", false, false, true, true, false, false},
        {"no camera, on top", false, true, true, true, false, false},
        {"hidden", true, false, false, true, false, false},
        {"inactive, on top", true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        ui::GetUIMan().SetCamera(c.camera ? &m_Camera : nullptr);
        m_pWidget->SetForceOnTop(c.onTop);
        m_pWidget->SetIsVisible(c.visible);
        m_pWidget->SetIsActive(c.active);
        BeginFrame();
        EXPECT_EQ(m_pWidget->Render(false), c.visible && c.active) << c.name;
        EXPECT_EQ(WhitePixels(EndAndRead()) > 0, c.inRender) << c.name;
        BeginFrame();
        m_pWidget->RenderOverlay();
        EXPECT_EQ(WhitePixels(EndAndRead()) > 0, c.inOverlay) << c.name;
    }
}

// As the manager draws a panel (its render pass, then its overlay pass), a
// system on top shows over a sibling drawn after it; one drawn with the
// widget is covered by that sibling.
TEST_F(Part2DWidgetTest, OnTopTheParticlesCoverTheirWholePanel)
{
    ASSERT_TRUE(devicetest::WriteSolidTga("red.tga", 0xFFFF0000));
    UseCamera();
    std::unique_ptr<ui::UIWidget> panel(new ui::UIWidget(nullptr, "panel"));
    panel->Init("panel", Vec2(0, 0), Vec2(1, 1));
    UIPart2DWidget* parts = new UIPart2DWidget(panel.get(), "parts");
    parts->Init("parts", Vec2(0.25f, 0.5f), Vec2(0.5f, 0.25f));
    ASSERT_TRUE(panel->AddChild(parts));
    ui::UIWidget* cover = new ui::UIWidget(panel.get(), "cover");
    cover->Init("cover", Vec2(0, 0), Vec2(1, 1));
    cover->SetOffImage("red.tga");
    ASSERT_TRUE(panel->AddChild(cover));
    parts->SetPartFile("emit.p2d");
    parts->TriggerParticles(4);
    for (bool onTop : {false, true}) {
        parts->SetForceOnTop(onTop);
        BeginFrame();
        panel->Render(false);
        panel->RenderOverlay();
        EXPECT_EQ(WhitePixels(EndAndRead()) > 0, onTop) << onTop;
    }
}

// The manager draws its panels one after another, each with its overlay
// pass after its widgets: particles on top cover their own panel only, and
// a panel drawn later covers them, on top or not.
TEST_F(Part2DWidgetTest, OnTopOrNotTheParticlesAreCoveredByALaterPanel)
{
    ASSERT_TRUE(devicetest::WriteSolidTga("red.tga", 0xFFFF0000));
    UseCamera();
    ui::UIManager& manager = ui::GetUIMan();
    ui::UIWidget* below = manager.CreatePanel("below");
    below->Init("below", Vec2(0, 0), Vec2(1, 1));
    UIPart2DWidget* parts = new UIPart2DWidget(below, "parts");
    parts->Init("parts", Vec2(0.25f, 0.5f), Vec2(0.5f, 0.25f));
    ASSERT_TRUE(below->AddChild(parts));
    ui::UIWidget* later = manager.CreatePanel("later");
    later->Init("later", Vec2(0, 0), Vec2(1, 1));
    later->SetOffImage("red.tga");
    parts->SetPartFile("emit.p2d");
    parts->TriggerParticles(4);
    for (bool coverShown : {false, true}) {
        later->SetIsVisible(coverShown);
        for (bool onTop : {false, true}) {
            parts->SetForceOnTop(onTop);
            BeginFrame();
            manager.Render();
            EXPECT_EQ(WhitePixels(EndAndRead()) > 0, !coverShown) << "on top " << onTop << ", cover " << coverShown;
        }
    }
    manager.RemovePanel(later, true);
    manager.RemovePanel(below, true);
}

// A panel entry makes the widget through the manager's factory; it saves
// its keys only while it holds a system; a clone holds none.
TEST_F(Part2DWidgetTest, PanelKeysSaveAndClone)
{
    LuaPlus::LuaState* state = script::CreateState();
    ASSERT_EQ(state->DoString("W = { Type = 'Part2D', Name = 'p', Partsys = 'emit.p2d', ForceOnTop = true, "
                              "Pos = { 0.25, 0.5 }, Size = { 0.5, 0.25 } }\n"
                              "Plain = { Type = 'part2d', Name = 'q' }"),
              0);
    std::unique_ptr<ui::UIWidget> made(ui::GetUIMan().CreateWidget(nullptr, script::GetGlobal(state, "W")));
    std::unique_ptr<ui::UIWidget> plain(ui::GetUIMan().CreateWidget(nullptr, script::GetGlobal(state, "Plain")));
    LuaPlus::LuaState::Destroy(state);
    UIPart2DWidget* widget = dynamic_cast<UIPart2DWidget*>(made.get());
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->GetPartsys(), nullptr);
    EXPECT_EQ(widget->GetPartsys()->GroupC(), 2);
    EXPECT_TRUE(widget->GetForceOnTop());
    {
        script::WriteLua writer;
        writer.OpenMemory();
        ASSERT_TRUE(widget->SaveProperties(writer));
        EXPECT_EQ(writer.GetMemoryText(), "Partsys = \"emit.p2d\",\nForceOnTop = 1,\n");
    }
    UIPart2DWidget* without = dynamic_cast<UIPart2DWidget*>(plain.get());
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->GetPartsys(), nullptr);
    {
        script::WriteLua writer;
        writer.OpenMemory();
        ASSERT_TRUE(without->SaveProperties(writer));
        EXPECT_EQ(writer.GetMemoryText(), "");
    }
    EXPECT_TRUE(without->Tick(0.5f));

    widget->SetPaused(true);
    std::unique_ptr<ui::UIWidget> clone(widget->Clone());
    UIPart2DWidget* copy = dynamic_cast<UIPart2DWidget*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPartsys(), nullptr);
    EXPECT_FALSE(copy->IsPaused());
    EXPECT_FALSE(copy->GetForceOnTop());
    EXPECT_EQ(copy->GetSize(), widget->GetSize());
}

// The script class, with the particle classes registered after it, and the
// particle movers' functions among the movers'.
TEST_F(Part2DWidgetTest, ScriptsDriveTheWidgetAndReachItsSystem)
{
    LuaPlus::LuaState* state = script::CreateState();
    lua_State* L = state->GetCState();
    math::Vec2::RegisterLua(L);
    math::Vec3::RegisterLua(L);
    math::Vec4::RegisterLua(L);
    ui::UIManager::RegisterLua(L);
    luabind::globals(L)["w"] = m_pWidget.get();
    const int result = state->DoString(R"(
        assert(Part2DWidget ~= nil and PartGroup ~= nil and Part2D ~= nil)
        assert(AddUIPartFade ~= nil and AddUIPartZoom ~= nil)
        assert(w:GetPartsys() == nil and not w:IsPaused())
        local found = w:GetPartWidgetByName(w:GetName())
        assert(found and found:GetPartsys() == nil)
        assert(w:GetSliderByName(w:GetName()) == nil and w:GetPartWidgetByName("none") == nil)
        w:TriggerParticles(3)
        w:SetPartFile("emit.p2d")
        local sys = w:GetPartsys()
        assert(sys:GroupC() == 2)
        w:SetPaused(true)
        assert(w:IsPaused())
        w:TriggerParticles(2)
        w:SavePartFile("saved.p2d")
        w:ClearParticles()
        w:SetPosition(Vec2(0.1, 0.1))
    )");
    EXPECT_EQ(result, 0) << state->GetLastError();
    LuaPlus::LuaState::Destroy(state);
    EXPECT_TRUE(m_pWidget->IsPaused());
    EXPECT_EQ(Group(0)->GetAliveCount(), 0);
    part2d::Part2D saved;
    ASSERT_TRUE(saved.Load("saved.p2d"));
    EXPECT_EQ(saved.GroupC(), 2);
    EXPECT_FLOAT_EQ(saved.GetGroup(0)->GetGenRate(), 0.1f);
}

}  // namespace
