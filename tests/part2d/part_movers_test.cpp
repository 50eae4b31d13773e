// The particle movers: the outline burst, when each effect bursts, waits and
// ends, the widget's state along the way and after, the finish script and
// callback, the captured pictures on the headless device, and the script
// functions. Frames are 0.25 s.
#include "script/lua_handles.h"

#include <algorithm>
#include <memory>
#include <string>

#include "console/console.h"
#include "part2d/particle_system.h"
#include "part2d/ui_particle_widget.h"
#include "part2d/ui_part_movers.h"
#include "particle_fixture.h"
#include "ui/ui_manager.h"
#include "ui/ui_movers.h"
#include "ui/ui_widget.h"

namespace {

using math::Vec2;
using part2d::Part2D;
using part2d::PartGroup;
using part2dtest::Part2DTest;
using ui::UIMover;
using ui::UIWidget;

const float FRAME = 0.25f;
const uint32_t RED = 0xFFFF0000;

int g_Finishes = 0;
void CountFinish(UIMover*) { ++g_Finishes; }

class PartMovers : public Part2DTest {
protected:
    void SetUp() override
    {
        Part2DTest::SetUp();
        g_Finishes = 0;
        ASSERT_TRUE(devicetest::WriteSolidTga("red.tga", RED));
        // The console's state, where finish scripts run, with the script
        // interface of the UI as the game registers it.
        console::Console& console = console::GetConsole();
        console.Init("scripts/none.lua");
        ASSERT_NE(console.GetState(), nullptr);
        lua_State* L = console.GetState()->GetCState();
        math::Vec2::RegisterLua(L);
        math::Vec3::RegisterLua(L);
        math::Vec4::RegisterLua(L);
        ui::UIPart2DWidget::AddToUIManager();
        ui::UIManager::RegisterLua(L);
        m_pWidget.reset(new UIWidget(nullptr, "w"));
        m_pWidget->Init("w", Vec2(0.25f, 0.25f), Vec2(0.5f, 0.5f));
    }
    void TearDown() override
    {
        m_pWidget.reset();
        UIWidget::DestroyPendingWidgets();
        console::GetConsole().Shutdown();
        Part2DTest::TearDown();
    }

    // A system whose first group holds maxC particles living `life` seconds,
    // born still, a second group of 40 and a secondary group. The cache
    // keeps every file it read, so each test names its own.
    std::string Burst(const std::string& name, int maxC, float life)
    {
        const std::string l = std::to_string(life);
        const std::string group = "Image = 'spark.tga', MaxSpeed = { 0, 0 }, GenRate = 0, Lifespan = { " + l +
                                  ", " + l + " }";
        part2dtest::WriteText(name, "Part2D = { { MaxC = " + std::to_string(maxC) + ", " + group + " }, { MaxC = 40, " +
                                        group + " }, { MaxC = 40, IsSecondary = true, " + group + " } }");
        return name;
    }
    static const Part2D* SystemOf(const UIMover* mover)
    {
        if (auto fade = dynamic_cast<const UIPartFade*>(mover)) return fade->GetBurst().GetSystem();
        if (auto zoom = dynamic_cast<const UIPartZoom*>(mover)) return zoom->GetBurst().GetSystem();
        if (auto scale = dynamic_cast<const UIPartScale*>(mover)) return scale->GetBurst().GetSystem();
        if (auto move = dynamic_cast<const UIPartScaleMove*>(mover)) return move->GetBurst().GetSystem();
        if (auto rotate = dynamic_cast<const UIPartRotate*>(mover)) return rotate->GetBurst().GetSystem();
        return nullptr;
    }
    static int Alive(const UIMover* mover, int group = 0)
    {
        const Part2D* system = SystemOf(mover);
        return system ? system->GetGroup(static_cast<unsigned>(group))->GetAliveCount() : -1;
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) m_pWidget->Tick(FRAME);
    }
    bool Queued(const UIMover* mover) const
    {
        for (const UIMover* m : m_pWidget->GetMovers())
            if (m == mover) return true;
        return false;
    }
    double Global(const char* name)
    {
        lua_State* L = console::GetConsole().GetState()->GetCState();
        lua_getglobal(L, name);
        const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1.0;
        lua_pop(L, 1);
        return value;
    }
    std::string Lua(const std::string& text)
    {
        LuaPlus::LuaState* state = console::GetConsole().GetState();
        if (state->DoString(text.c_str()) != 0) return state->GetLastError().empty() ? "error" : state->GetLastError();
        return std::string();
    }

    std::unique_ptr<UIWidget> m_pWidget;
};

// MaxC / 4 rounds, each one birth on every edge, clockwise from the top-left
// corner, in every group but the secondary ones.
TEST_F(PartMovers, TheOutlineBurstPutsMaxCOverFourRoundsOnTheFourEdges)
{
    UIMover* mover = AddUIPartFade(m_pWidget.get(), Vec2(0, 1), Vec2(1, 0), Burst("outline.p2d", 10, 5.0f), "");
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(static_cast<UIPartFade*>(mover)->GetBurst().GetBurstRepeats(), 2);
    Tick();  // the delay
    EXPECT_EQ(Alive(mover), 0);
    Tick();  // the first running tick bursts
    EXPECT_EQ(Alive(mover, 0), 8);
    EXPECT_EQ(Alive(mover, 1), 8);
    EXPECT_EQ(Alive(mover, 2), 0);
    const part2d::Particle* p = SystemOf(mover)->GetGroup(0)->GetParticles();
    for (int i = 0; i < 8; ++i) {
        const Vec2& at = p[i].Pos;
        EXPECT_TRUE(p[i].Alive);
        switch (i % 4) {
        case 0: EXPECT_FLOAT_EQ(at.y, 0.25f) << i; break;
        case 1: EXPECT_FLOAT_EQ(at.x, 0.75f) << i; break;
        case 2: EXPECT_FLOAT_EQ(at.y, 0.75f) << i; break;
        case 3: EXPECT_FLOAT_EQ(at.x, 0.25f) << i; break;
        }
        EXPECT_TRUE(at.x >= 0.25f && at.x <= 0.75f && at.y >= 0.25f && at.y <= 0.75f) << i;
    }
    // No more bursts while it runs.
    Tick();
    EXPECT_EQ(Alive(mover, 0), 8);
}

// Fade out: inactive from the start, burst on the first running tick, the
// image fading without text or children, still inactive when the time is
// over; the mover ends once group 0 is empty and leaves the widget active,
// at alpha 0. The finish callback runs once, although the particles died
// before the time was over.
TEST_F(PartMovers, AFadeOutBurstsFadesAndEndsOnceItsParticlesDied)
{
    UIMover* mover = AddUIPartFade(m_pWidget.get(), Vec2(0, 1), Vec2(1, 0), Burst("fadeout.p2d", 8, 0.6f), "");
    mover->SetFinishCallback(&CountFinish);
    EXPECT_FALSE(m_pWidget->GetIsActive());
    EXPECT_FALSE(mover->DrawsText());
    EXPECT_TRUE(mover->DrawsImage());
    EXPECT_EQ(m_pWidget->GetColor() >> 24, 255u);
    const float alphas[] = {1.0f, 1.0f, 0.75f, 0.5f, 0.25f};  // ticks 1 (the delay) to 5
    for (int tick = 1; tick <= 5; ++tick) {
        Tick();
        EXPECT_NEAR((m_pWidget->GetColor() >> 24) / 255.0, alphas[tick - 1], 0.004) << tick;
        if (tick == 2) {
            EXPECT_EQ(Alive(mover), 8);
        }
    }
    EXPECT_EQ(Alive(mover), 0);  // died after 0.6 s
    EXPECT_EQ(g_Finishes, 0);
    Tick();  // the time runs out
    EXPECT_EQ(m_pWidget->GetColor() >> 24, 0u);
    EXPECT_FALSE(m_pWidget->GetIsActive());
    EXPECT_EQ(g_Finishes, 1);
    for (int tick = 7; tick <= 9; ++tick) Tick();
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_EQ(g_Finishes, 1);
    EXPECT_TRUE(m_pWidget->GetIsActive());
    EXPECT_EQ(m_pWidget->GetColor() >> 24, 0u);
}

// Fade in: no burst at the start; when the time is over the widget turns
// active, its text comes back and the burst fires; the mover, and what
// waits behind it, wait for those particles.
TEST_F(PartMovers, AFadeInBurstsAtItsEndAndHoldsTheQueueUntilItsParticlesDied)
{
    UIMover* mover = AddUIPartFade(m_pWidget.get(), Vec2(0, 0.5f), Vec2(0, 1), Burst("fadein.p2d", 4, 1.0f), "");
    mover->SetFinishCallback(&CountFinish);
    EXPECT_EQ(m_pWidget->GetColor() >> 24, 0u);  // the start colour at once
    UIMover* behind = AddUIDelayAction(m_pWidget.get(), 0.0f, &CountFinish);
    Tick(3);  // delay, p = 0, p = 0.5
    EXPECT_EQ(Alive(mover), 0);
    EXPECT_FALSE(m_pWidget->GetIsActive());
    Tick();  // the time is over
    EXPECT_TRUE(m_pWidget->GetIsActive());
    EXPECT_TRUE(mover->DrawsText());
    EXPECT_EQ(Alive(mover), 4);
    EXPECT_EQ(g_Finishes, 0);
    // One second of life: the mover stays first meanwhile.
    int ticks = 0;
    while (Queued(mover) && ticks < 20) {
        EXPECT_EQ(behind, m_pWidget->GetMovers().back());
        Tick();
        ++ticks;
    }
    EXPECT_GE(ticks, 4);
    EXPECT_LT(ticks, 20);
    EXPECT_EQ(g_Finishes, 1);  // the fade's; the action behind has not run yet
    Tick(2);
    EXPECT_EQ(g_Finishes, 2);
}

// A mover without time is instant: one finishing step after the delay. An
// appearing one bursts there and still runs its script and callback, once;
// a disappearing one runs them once too.
TEST_F(PartMovers, InstantMoversRunTheirScriptAndCallbackOnce)
{
    struct Case {
        const char* name;
        Vec2 alpha;
        int alive;
    };
    const Case cases[] = {{"appearing", Vec2(0, 1), 4}, {"disappearing", Vec2(1, 0), 0}};
    int n = 0;
    for (const Case& c : cases) {
        g_Finishes = 0;
        ASSERT_EQ(Lua("finished = 0"), "");
        UIMover* mover = AddUIPartFade(m_pWidget.get(), Vec2(0, 0), c.alpha,
                                       Burst("instant" + std::to_string(n++) + ".p2d", 4, 1.0f),
                                       "finished = finished + 1");
        mover->SetFinishCallback(&CountFinish);
        Tick();  // the delay
        Tick();  // the finishing step
        EXPECT_EQ(Alive(mover), c.alive) << c.name;
        EXPECT_TRUE(mover->IsFinished()) << c.name;
        EXPECT_EQ(Global("finished"), 1.0) << c.name;
        EXPECT_EQ(g_Finishes, 1) << c.name;
        Tick(3);
        EXPECT_TRUE(m_pWidget->GetMovers().empty()) << c.name;
        EXPECT_EQ(Global("finished"), 1.0) << c.name;
        EXPECT_EQ(g_Finishes, 1) << c.name;
    }
}

// Without a system (no file, or one that does not load) nothing bursts and
// nothing is waited for; the script runs once at the end.
TEST_F(PartMovers, WithoutASystemTheEffectRunsAndEndsOnTime)
{
    for (const char* file : {"", "absent_movers.p2d"}) {
        g_Finishes = 0;
        UIMover* mover = m_pWidget->AddUIPartScale(Vec2(0, 0.5f), false, file);
        ASSERT_NE(mover, nullptr);
        EXPECT_EQ(SystemOf(mover), nullptr);
        mover->SetFinishCallback(&CountFinish);
        Tick(4);  // delay, p = 0, p = 0.5, the time runs out
        EXPECT_EQ(g_Finishes, 1) << file;
        Tick(2);
        EXPECT_TRUE(m_pWidget->GetMovers().empty()) << file;
        EXPECT_EQ(g_Finishes, 1) << file;
        EXPECT_TRUE(m_pWidget->GetIsActive());
    }
}

// The copy grows about the widget's centre while its alpha rises to the
// widget's; a zoom out through the plain factory leaves the widget shown,
// through the hiding one invisible.
TEST_F(PartMovers, ZoomsGrowAboutTheCentreAndHideOnlyWhenAsked)
{
    m_pWidget->SetOffImage("red.tga");
    m_pWidget->SetColor(1, 1, 1, 0.5f);
    UIMover* in = m_pWidget->AddUIPartZoom(Vec2(0, 1), true, "");
    const UIPartZoom* zoom = static_cast<const UIPartZoom*>(in);
    EXPECT_TRUE(zoom->GetCopy().IsLoaded());
    EXPECT_EQ(zoom->GetCopy().GetColor() >> 24, 0u);
    EXPECT_FALSE(in->DrawsImage());
    EXPECT_FALSE(in->DrawsText());
    Tick(4);  // delay, p = 0, 0.25, 0.5
    EXPECT_FLOAT_EQ(zoom->GetCopy().GetSize().x, 0.25f);
    EXPECT_FLOAT_EQ(zoom->GetCopy().GetPos().x, 0.375f);
    EXPECT_FLOAT_EQ(zoom->GetCopy().GetPos().y, 0.375f);
    EXPECT_NEAR(static_cast<int>(zoom->GetCopy().GetColor() >> 24), 63, 1);  // half of the widget's 127
    Tick(6);
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_TRUE(m_pWidget->GetIsActive());

    m_pWidget->AddUIPartZoom(Vec2(0, 0.25f), false, "");
    Tick(5);
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_TRUE(m_pWidget->IsVisible());
    EXPECT_TRUE(m_pWidget->GetIsActive());

    m_pWidget->AddUIPartZoomAndHide(Vec2(0, 0.25f), false, "");
    Tick(5);
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_FALSE(m_pWidget->IsVisible());
}

// The capturing kinds take their picture when they are made; it is drawn
// where the widget stands, scaled about its centre, instead of the widget.
TEST_F(PartMovers, ACapturedPictureStandsInForTheWidgetAndShrinks)
{
    m_pWidget->SetOffImage("red.tga");
    UIMover* mover = m_pWidget->AddUIPartScale(Vec2(0, 1), false, "");
    ASSERT_TRUE(static_cast<UIPartScale*>(mover)->GetPicture().IsCaptured());
    // Drawn after the capture: the widget's own image is off now.
    m_pWidget->SetOffImage("spark.tga");

    auto draw = [this]() {
        BeginFrame();
        m_pWidget->Render(false);
        return EndAndRead();
    };
    auto box = [](const std::vector<uint32_t>& px, int& x0, int& y0, int& x1, int& y1) {
        x0 = y0 = 1000;
        x1 = y1 = -1;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if ((px[static_cast<size_t>(y * 64 + x)] & 0xFFFFFF) == (RED & 0xFFFFFF)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
    };
    int x0, y0, x1, y1;
    std::vector<uint32_t> px = draw();
    box(px, x0, y0, x1, y1);
    EXPECT_NEAR(x0, 16, 1);
    EXPECT_NEAR(y0, 12, 1);
    EXPECT_NEAR(x1, 47, 1);
    EXPECT_NEAR(y1, 35, 1);
    // Neither the widget's own (white) image nor the target's clear colour.
    int white = 0;
    for (uint32_t p : px) white += (p & 0xFFFFFF) == 0xFFFFFFu;
    EXPECT_EQ(white, 0);

    Tick(3);  // delay, then two running ticks: drawn at half its size
    px = draw();
    box(px, x0, y0, x1, y1);
    EXPECT_NEAR(x0, 24, 1);
    EXPECT_NEAR(x1, 39, 1);
    EXPECT_NEAR(y0, 18, 1);
    EXPECT_NEAR(y1, 29, 1);
}

// The picture of a child shows it where it stands, and the child is put
// back at the offset from its parent that it had.
TEST_F(PartMovers, ACapturedChildStaysWhereItStood)
{
    UIWidget* child = new UIWidget(m_pWidget.get(), "child");
    child->Init("child", Vec2(0.25f, 0.25f), Vec2(0.25f, 0.25f));
    ASSERT_TRUE(m_pWidget->AddChild(child));
    child->SetOffImage("red.tga");
    const Vec2 offset = child->GetRelativePosition();
    const Vec2 screen = child->GetPosition();
    for (int kind = 0; kind < 3; ++kind) {
        UIMover* mover = kind == 0   ? child->AddUIPartScale(Vec2(0, 1), true, "")
                         : kind == 1 ? child->AddUIPartScaleMove(0, 1, 0, 0, true, "")
                                     : child->AddUIPartRotate(Vec2(0, 1), 2, true, "");
        ASSERT_NE(mover, nullptr);
        EXPECT_EQ(child->GetRelativePosition(), offset) << kind;
        EXPECT_EQ(child->GetPosition(), screen) << kind;
    }
    child->DeleteMovers();

    UIMover* mover = child->AddUIPartScale(Vec2(0, 1), false, "");
    child->SetIsVisible(false);  // only the picture is drawn
    BeginFrame();
    mover->PostRender();
    const std::vector<uint32_t> px = EndAndRead();
    int x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if ((px[static_cast<size_t>(y * 64 + x)] & 0xFFFFFF) == (RED & 0xFFFFFF)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // The child's place on the 64 x 48 screen: (32, 24) to (47, 35).
    EXPECT_NEAR(x0, 32, 1);
    EXPECT_NEAR(y0, 24, 1);
    EXPECT_NEAR(x1, 47, 1);
    EXPECT_NEAR(y1, 35, 1);
}

// The rotation follows the progress, also while shrinking; turns are whole.
TEST_F(PartMovers, RotationsTurnWholeTurnsWithTheProgress)
{
    EXPECT_EQ(static_cast<UIPartRotate*>(AddUIPartRotate(m_pWidget.get(), 0, 1, 2.7f, true, "", ""))->GetTurns(), 2);
    EXPECT_EQ(static_cast<UIPartRotate*>(m_pWidget->AddUIPartRotate(Vec2(0, 1), 3, false, ""))->GetTurns(), 3);
    EXPECT_EQ(static_cast<UIPartRotate*>(AddUIPartRotate(m_pWidget.get(), 0, 1, 1e30f, true, "", ""))->GetTurns(), 0);
    EXPECT_EQ(static_cast<UIPartRotate*>(AddUIPartRotate(m_pWidget.get(), 0, 1, -1.5f, true, "", ""))->GetTurns(), -2);
}

// The picture of a scale-move travels from the widget to the point when
// shrinking; a shrunk one leaves the widget invisible, a grown one active.
TEST_F(PartMovers, AScaleMoveTravelsAndLeavesTheWidgetByItsDirection)
{
    UIMover* mover = AddUIPartScaleMove(m_pWidget.get(), 0, 1, 0.75f, 0.5f, false, "", "");
    const UIPartScaleMove* move = static_cast<const UIPartScaleMove*>(mover);
    Tick(4);  // delay, p = 0, 0.25, 0.5
    EXPECT_FLOAT_EQ(move->GetPicturePosition().x, 0.25f + 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(move->GetPicturePosition().y, 0.25f + 0.25f * 0.5f);
    Tick(6);
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_FALSE(m_pWidget->IsVisible());

    m_pWidget->SetIsVisible(true);
    AddUIPartScaleMove(m_pWidget.get(), 0, 0.25f, 0.75f, 0.5f, true, "", "");
    Tick(6);
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_TRUE(m_pWidget->IsVisible());
    EXPECT_TRUE(m_pWidget->GetIsActive());
}

// Stopped before its end: no script, the widget left as the kind leaves it.
TEST_F(PartMovers, ClearMoversEndsAParticleMoverWithoutItsScript)
{
    UIMover* mover = AddUIPartFade(m_pWidget.get(), Vec2(0, 1), Vec2(1, 0), Burst("cleared.p2d", 4, 5.0f), "");
    mover->SetFinishCallback(&CountFinish);
    Tick(2);
    EXPECT_EQ(Alive(mover), 4);
    m_pWidget->ClearMovers();
    Tick(3);
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_EQ(g_Finishes, 0);
    EXPECT_TRUE(m_pWidget->GetIsActive());
}

TEST_F(PartMovers, FactoriesRefuseANullWidget)
{
    EXPECT_EQ(AddUIPartFade(nullptr, Vec2(0, 1), Vec2(0, 1), "", ""), nullptr);
    EXPECT_EQ(AddUIPartZoom(nullptr, Vec2(0, 1), true, "", ""), nullptr);
    EXPECT_EQ(AddUIPartZoomAndHide(nullptr, Vec2(0, 1), true, "", ""), nullptr);
    EXPECT_EQ(AddUIPartScale(nullptr, Vec2(0, 1), true, "", ""), nullptr);
    EXPECT_EQ(AddUIPartScaleMove(nullptr, 0, 1, 0, 0, true, "", ""), nullptr);
    EXPECT_EQ(AddUIPartRotate(nullptr, 0, 1, 1, true, "", ""), nullptr);
}

// Scripts reach the fade and the zoom; nil makes nothing, the script runs
// at the end and the colour is set at once.
TEST_F(PartMovers, ScriptFunctionsQueueFadesAndZooms)
{
    luabind::globals(console::GetConsole().GetState()->GetCState())["w"] = m_pWidget.get();
    EXPECT_EQ(Lua("AddUIPartFade(nil, Vec2(0, 1), Vec2(1, 0), '', '')"), "");
    EXPECT_EQ(Lua("AddUIPartZoom(nil, Vec2(0, 1), true, '', '')"), "");
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_EQ(Lua("assert(AddUIPartFade(w, Vec2(0, 0.25), Vec2(0.5, 1), '', 'faded = 1') == nil)"), "");
    EXPECT_EQ(Lua("AddUIPartZoom(w, Vec2(0, 0.25), false, '', 'zoomed = 1')"), "");
    ASSERT_EQ(m_pWidget->GetMovers().size(), 2u);
    EXPECT_NEAR((m_pWidget->GetColor() >> 24) / 255.0, 0.5, 0.004);
    Tick(10);
    EXPECT_TRUE(m_pWidget->GetMovers().empty());
    EXPECT_EQ(Global("faded"), 1.0);
    EXPECT_EQ(Global("zoomed"), 1.0);
    EXPECT_NE(Lua("AddUIPartZoom(w, 1, true, '', '')"), "");
}

}  // namespace
