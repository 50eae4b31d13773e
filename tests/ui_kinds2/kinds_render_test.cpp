// The poly-line, the graph and the flex effect in panels loaded by the UI
// manager and drawn on the headless device, read back in pixels; the graph's
// animation driven by the manager's tick and from Lua.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "math/vector.h"
#include "script/scripthelper.h"
#include "support/log_capture.h"
#include "ui/ui_flex_effect.h"
#include "ui/ui_graph.h"
#include "ui/ui_manager.h"
#include "ui/ui_poly_line.h"
#include "support/files.h"
#include "support/ui_image_fixture.h"

namespace {

using ui::UIWidget;

// Colours are 24-bit, the form the read-back pixels are compared in; 0xFF000000 is added when the
// PNGs are written so that the images are opaque.
const uint32_t RED = 0xFF0000, GREEN = 0x00FF00;
// One pixel is 0.005 of the screen's width and 0.01 of its height; the pixel boxes expected below
// are screen fractions multiplied by these sizes.
const int W = 200, H = 100;

class Kinds2Render : public uitest::UIImageTest {
protected:
    // The console must be up before the classes are registered, since registration writes into its
    // Lua state. Panels are cleared first because the UI manager is shared between tests.
    void SetUp() override
    {
        UIImageTest::SetUp();
        logcap::Start();
        StartDevice(W, H);
        ui::GetUIMan().ClearPanels();
        console::GetConsole().Init("no_console.lua");
        lua_State* L = console::GetConsole().GetState()->GetCState();
        math::Vec2::RegisterLua(L);
        ui::UIManager::RegisterLua(L);
        testfiles::WriteSolidPng("k2/red.png", 4, 4, 0xFF000000 | RED);
        testfiles::WriteSolidPng("k2/green.png", 4, 4, 0xFF000000 | GREEN);
    }
    // Undoes SetUp in reverse, so the panels go while the console and the device still exist.
    void TearDown() override
    {
        ui::GetUIMan().ClearPanels();
        console::GetConsole().Shutdown();
        logcap::Stop();
        UIImageTest::TearDown();
    }
    // An ASSERT in here leaves this helper alone: the calling test is marked failed but runs on to
    // its pixel checks.
    void DrawFrame()
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(uitest::CLEAR, 1.0f, 0, true, false, false);
        ui::GetUIMan().Render();
        EndAndRead();
    }
    UIWidget* Load(const std::string& name, const std::string& text)
    {
        testfiles::WriteText(name, text);
        return ui::GetUIMan().AddPanel(name);
    }
    // Fractions are truncated to a pixel: 0.995 of the width is column 199, the last one, while
    // 1.0 would be column 200, outside the picture.
    uint32_t At(float u, float v) const { return Pixel(static_cast<int>(u * W), static_cast<int>(v * H)); }
    // Corners are inclusive, so an area ending at 0.5 of the width ends at pixel 99. Each side may
    // be one pixel off for rasterising. BoxOf has to succeed before the corners are read, as it is
    // what fills them.
    void ExpectBox(uint32_t rgb, int x0, int y0, int x1, int y1)
    {
        int bx0, by0, bx1, by1;
        ASSERT_TRUE(BoxOf(rgb, bx0, by0, bx1, by1));
        EXPECT_NEAR(bx0, x0, 1);
        EXPECT_NEAR(by0, y0, 1);
        EXPECT_NEAR(bx1, x1, 1);
        EXPECT_NEAR(by1, y1, 1);
    }
    // A global that no script has set comes back as -1, which the tests read as "the event has not
    // fired".
    int Global(const char* name)
    {
        return script::ToInt(script::GetGlobal(console::GetConsole().GetState(), name), -1);
    }
};

// Two pieces meeting at a corner, each half the line width past its ends;
// a diagonal piece after them draws nothing.
TEST_F(Kinds2Render, PolyLineDrawsHorizontalAndVerticalPiecesOnly)
{
    // Points are offsets from the line's place, here (0.3, 0.4), so the corner lies at (0.5, 0.4).
    // Half the line width is 0.005 across and 0.01 down. The right edge is thus 0.505 * 200 = 101,
    // whose last pixel is 100, and the bottom is 0.51 * 100 = 51, whose last pixel is 50.
    UIWidget* panel = Load("k2/line.ui", R"(Panel = {
        Name = 'Lines', Pos = { 0.3, 0.4 }, Size = { 0.1, 0.1 },
        Children = {
            { Name = 'L', Type = 'PolyLine', Pos = { 0, 0 }, Size = { 0.1, 0.1 },
              Points = { { 0, 0 }, { 0.2, 0 }, { 0.2, 0.1 }, { 0.3, 0.2 } },
              LineWidth = { 0.01, 0.02 }, SegmentImage = 'k2/red.png' },
        } })");
    ASSERT_NE(panel, nullptr);
    auto* line = dynamic_cast<ui::UIPolyLine*>(panel->GetWidgetByName("L"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetWidgetType(), ui::WT_POLYLINE);
    // The diagonal's end point is kept in the list; the piece is skipped when drawing, not when
    // loading.
    EXPECT_EQ(line->GetPoints().size(), 4u);
    DrawFrame();
    // (0.295, 0.39) to (0.505, 0.41) and (0.495, 0.39) to (0.505, 0.51).
    ExpectBox(RED, 59, 39, 100, 50);
    // The bounding box alone would also accept a filled rectangle, so single pixels on each piece
    // and in the gap between them are checked too.
    EXPECT_EQ(At(0.40f, 0.40f), RED);
    EXPECT_EQ(At(0.50f, 0.50f), RED);
    EXPECT_EQ(At(0.40f, 0.47f), 0u);  // inside the corner's bend
    EXPECT_EQ(At(0.55f, 0.55f), 0u);  // on the diagonal piece
}

TEST_F(Kinds2Render, PolyLineWithOnePointOrNoImageDrawsNothing)
{
    UIWidget* panel = Load("k2/lines.ui", R"(Panel = {
        Name = 'Lines', Pos = { 0, 0 }, Size = { 0.1, 0.1 },
        Children = {
            { Name = 'One', Type = 'polyline', Points = { { 0.1, 0.1 } }, SegmentImage = 'k2/red.png' },
            { Name = 'Bare', Type = 'polyline', Points = { { 0.1, 0.5 }, { 0.9, 0.5 } } },
        } })");
    ASSERT_NE(panel, nullptr);
    // A lone point is not kept at all. The other line does have a drawable horizontal piece and
    // lacks nothing but its image.
    EXPECT_TRUE(dynamic_cast<ui::UIPolyLine*>(panel->GetWidgetByName("One"))->GetPoints().empty());
    DrawFrame();
    EXPECT_EQ(CountOf(uitest::CLEAR), W * H);
}

TEST_F(Kinds2Render, PolyLinePointsAreCappedWithALogLine)
{
    std::string points;
    for (int i = 0; i < 1030; ++i) points += "{ 0, 0 }, ";
    UIWidget* panel = Load("k2/many.ui", "Panel = { Name = 'Many', Type = 'polyline', Points = { " + points + "} }");
    ASSERT_NE(panel, nullptr);
    // Too many points do not fail the load: the list is cut to the limit, and the log gives the
    // count the file asked for.
    EXPECT_EQ(dynamic_cast<ui::UIPolyLine*>(panel)->GetPoints().size(), ui::UIPolyLine::MAX_POINTS);
    EXPECT_TRUE(logcap::Has("1030 points"));
}

// Each node is at the top of the fixed range, so the risen graph fills its whole area. At speed
// 100 a tick of 0.1 s is worth 10, well past the full rise of 1.
const char* const GRAPH_PANEL = R"(Panel = {
    Name = 'Chart', Pos = { 0.3, 0.2 }, Size = { 0.6, 0.7 },
    Children = {
        { Name = 'G', Type = 'graph', Pos = { 0.1, 0.1 }, Size = { 0.4, 0.5 },
          Nodes = { 10, 10, 10 }, RangeAuto = false, Range = { 0, 10 }, HeightSpeed = 100,
          GraphFillImage = 'k2/red.png' },
    } })";

// The graph area lies at the graph's place inside its panel, taken as a
// screen position: (0.1, 0.1), not (0.4, 0.3).
TEST_F(Kinds2Render, GraphInAPanelIsPlacedAtItsRelativePosition)
{
    UIWidget* panel = Load("k2/graph.ui", GRAPH_PANEL);
    ASSERT_NE(panel, nullptr);
    auto* graph = dynamic_cast<ui::UIGraph*>(panel->GetWidgetByName("G"));
    ASSERT_NE(graph, nullptr);
    DrawFrame();
    EXPECT_EQ(CountOf(RED), 0);  // dropped: the curve lies on the base line
    console::GetConsole().Execute("GetUIMan():GetPanel('Chart'):GetWidgetByName('G'):RiseGraph()");
    ui::GetUIMan().Tick(0.1f);
    ASSERT_EQ(graph->GetState(), ui::UIGraph::STATE_RISEN);
    DrawFrame();
    // 0.1 * 200 = 20 and 0.1 * 100 = 10 for the top left; 0.5 * 200 - 1 = 99 and 0.6 * 100 - 1 =
    // 59 for the bottom right. Adding the panel's position would have started the box at (80, 30).
    ExpectBox(RED, 20, 10, 99, 59);
}

TEST_F(Kinds2Render, ColumnsStandAtTheFirstLastAndEveryNthNode)
{
    struct Case {
        // A piece of the panel's table, pasted in with its own comma; the empty text leaves the
        // key out.
        const char* every;
        bool middle;  // node 5 of 11 gets a column
        bool logged;
    } cases[] = {{"", false, false}, {"GraphColumnEvery = 5,", true, false}, {"GraphColumnEvery = 0,", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        ui::GetUIMan().ClearPanels();
        // Without this, a line logged in an earlier pass would answer for the current one.
        logcap::Clear();
        UIWidget* panel = Load("k2/columns.ui", std::string(R"(Panel = {
            Name = 'Cols', Type = 'graph', Pos = { 0, 0 }, Size = { 1, 0.5 },
            Nodes = { 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10 }, RangeAuto = false, Range = { 0, 10 },
            HeightSpeed = 100, GraphFillImage = 'k2/red.png', GraphColumnImage = 'k2/green.png',
            GraphColumnWidth = 0.02, )") + c.every + " }");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(logcap::Has("GraphColumnEvery 0"), c.logged);
        dynamic_cast<ui::UIGraph*>(panel)->RiseGraph();
        ui::GetUIMan().Tick(0.1f);
        DrawFrame();
        // Eleven nodes stand 0.1 of the width apart, so node 5 is at 0.5 and node 4 at 0.4. Node 4
        // has to stay red in each case, and 0.75 lies below the graph.
        EXPECT_EQ(At(0.0f, 0.25f), GREEN);
        EXPECT_EQ(At(0.995f, 0.25f), GREEN);
        EXPECT_EQ(At(0.5f, 0.25f), c.middle ? GREEN : RED);
        EXPECT_EQ(At(0.4f, 0.25f), RED);
        EXPECT_EQ(At(0.5f, 0.75f), 0u);
    }
}

TEST_F(Kinds2Render, WithoutAFillImageNoColumnsAreDrawn)
{
    UIWidget* panel = Load("k2/nofill.ui", R"(Panel = {
        Name = 'Cols', Type = 'graph', Pos = { 0, 0 }, Size = { 1, 0.5 }, Nodes = { 1, 2, 3 },
        HeightSpeed = 100, GraphColumnImage = 'k2/green.png', GraphColumnWidth = 0.1 })");
    ASSERT_NE(panel, nullptr);
    // Raised first, so that the missing green cannot be put down to a graph still lying on its
    // base line.
    dynamic_cast<ui::UIGraph*>(panel)->RiseGraph();
    ui::GetUIMan().Tick(0.1f);
    DrawFrame();
    EXPECT_EQ(CountOf(GREEN), 0);
}

// Speed 1 and no acceleration: a rise of exactly one second, the event in the
// tick that reaches 1; the node heights between the base line and the values.
TEST_F(Kinds2Render, GraphRisesInOneSecondAndFiresRisen)
{
    UIWidget* panel = Load("k2/rise.ui", R"(Panel = {
        Name = 'Rise', Type = 'graph', Pos = { 0, 0 }, Size = { 0.5, 0.6 }, Nodes = { 10, 20, 30 },
        ZeroHeight = 0.1, HeightSpeed = 1, HeightAxeleration = 0,
        graph_risen = 'risen = (risen or 0) + 1', graph_dropped = 'dropped = 1' })");
    ASSERT_NE(panel, nullptr);
    auto* graph = dynamic_cast<ui::UIGraph*>(panel);
    ASSERT_TRUE(graph->IsValid());
    // Area 0.5 high above a 0.1 band; the base line at 0.6.
    for (float h : graph->GetHeights()) EXPECT_FLOAT_EQ(h, 0.6f);
    graph->RiseGraph();
    // Quarters are exact in binary, so three ticks give exactly 0.75 and the fourth lands on 1
    // without rounding error.
    for (int i = 0; i < 3; ++i) ui::GetUIMan().Tick(0.25f);
    EXPECT_EQ(graph->GetState(), ui::UIGraph::STATE_RISING);
    EXPECT_FLOAT_EQ(graph->GetRise(), 0.75f);
    EXPECT_EQ(Global("risen"), -1);
    ui::GetUIMan().Tick(0.25f);
    EXPECT_EQ(graph->GetState(), ui::UIGraph::STATE_RISEN);
    EXPECT_EQ(Global("risen"), 1);
    ASSERT_EQ(graph->GetHeights().size(), 3u);
    // The range is taken from the nodes, 10 to 30. Heights count downwards: 10 sits at the bottom
    // of the 0.5 area, 20 halfway at 0.25 and 30 at the top, 0.
    EXPECT_FLOAT_EQ(graph->GetHeights()[0], 0.5f);
    EXPECT_FLOAT_EQ(graph->GetHeights()[1], 0.25f);
    EXPECT_FLOAT_EQ(graph->GetHeights()[2], 0.0f);
    EXPECT_FLOAT_EQ(graph->GetNodePosition(2).x, 0.5f);
    // There are three nodes, so index 3 is past the end and yields 0 instead of a position.
    EXPECT_FLOAT_EQ(graph->GetNodePosition(3).x, 0.0f);
    ui::GetUIMan().Tick(0.25f);
    EXPECT_EQ(Global("risen"), 1);
    // Rising a risen graph fires again at the next tick.
    console::GetConsole().Execute("GetUIMan():GetPanel('Rise'):RiseGraph()");
    // The rise is already complete, so even this short tick is enough for the event.
    ui::GetUIMan().Tick(0.01f);
    EXPECT_EQ(Global("risen"), 2);
    graph->DropGraph();
    for (int i = 0; i < 4; ++i) ui::GetUIMan().Tick(0.25f);
    EXPECT_EQ(graph->GetState(), ui::UIGraph::STATE_DROPPED);
    // The script assigns 1 and does not count, so this shows that the event fired but not how
    // often.
    EXPECT_EQ(Global("dropped"), 1);
    for (float h : graph->GetHeights()) EXPECT_FLOAT_EQ(h, 0.6f);
}

TEST_F(Kinds2Render, GraphClassFromLuaAndNodesCapped)
{
    std::string nodes;
    for (int i = 0; i < 1100; ++i) nodes += "1, ";
    UIWidget* panel = Load("k2/lua.ui", "Panel = { Name = 'Lua', Type = 'graph', Size = { 0.5, 0.5 }, Nodes = { " +
                                            nodes + "} }");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(dynamic_cast<ui::UIGraph*>(panel)->GetHeights().size(), ui::UIGraph::MAX_NODES);
    EXPECT_TRUE(logcap::Has("1100 nodes"));
    // The last statement sets has_class, so finding it at 1 also proves that no earlier call in
    // the chunk raised an error. 4294967295 is 0xFFFFFFFF, more than a signed 32-bit integer
    // holds.
    console::GetConsole().Execute("local g = GetUIMan():GetPanel('Lua')\n"
                                  "g:SetGraphFillImage('k2/red.png') g:SetGraphFillColor(4294967295)\n"
                                  "g:RiseGraph() has_class = (GraphWidget ~= nil) and 1 or 0");
    EXPECT_EQ(Global("has_class"), 1);
    // No tick has run since the call, so the graph is still on its way up.
    EXPECT_EQ(dynamic_cast<ui::UIGraph*>(panel)->GetState(), ui::UIGraph::STATE_RISING);
}

// The callbacks are plain functions with no data of their own, so they count in globals.
int g_Ticks = 0, g_Renders = 0;
// Returns false because the widget answers true without a function; the difference shows that the
// function's result is passed on.
bool CountTick(float) { ++g_Ticks; return false; }
bool CountRender(bool) { ++g_Renders; return true; }

// The host's functions run after the widget's own subtree, the tick one also
// while hidden; the render one only while shown or forced.
TEST_F(Kinds2Render, FlexEffectCallsTheHostsFunctions)
{
    UIWidget* panel = Load("k2/flex.ui", R"(Panel = {
        Name = 'Flex', Type = 'FlexEffect', Pos = { 0.1, 0.1 }, Size = { 0.2, 0.2 }, MouseOff = 'k2/red.png' })");
    ASSERT_NE(panel, nullptr);
    auto* flex = dynamic_cast<ui::UIFlexEffect*>(panel);
    ASSERT_NE(flex, nullptr);
    EXPECT_TRUE(flex->Tick(0.1f));
    flex->SetIsVisible(false);
    EXPECT_TRUE(flex->Tick(0.1f));  // no functions: true even while hidden
    EXPECT_FALSE(flex->Render(false));
    flex->SetIsVisible(true);

    // The globals outlive a test, so a repeated run would otherwise start from old counts.
    g_Ticks = g_Renders = 0;
    flex->m_pTickCallback = &CountTick;
    flex->m_pRenderCallback = &CountRender;
    EXPECT_FALSE(flex->Tick(0.1f));
    flex->SetIsVisible(false);
    flex->Tick(0.1f);
    EXPECT_EQ(g_Ticks, 2);
    DrawFrame();
    EXPECT_EQ(g_Renders, 0);
    // This render bypasses the manager and so needs its own frame around it. Forcing it runs the
    // function although the widget is hidden.
    ASSERT_TRUE(Gfx()->BeginFrame());
    EXPECT_TRUE(flex->Render(true));
    Gfx()->EndFrame();
    EXPECT_EQ(g_Renders, 1);
    flex->SetIsVisible(true);
    DrawFrame();
    EXPECT_EQ(g_Renders, 2);
    // The widget's own image is still drawn: the function adds to the normal rendering and does
    // not replace it.
    EXPECT_EQ(At(0.2f, 0.2f), RED);
}

}  // namespace
