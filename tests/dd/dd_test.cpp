/*
 * Checks the debug-draw manager by queueing shapes, rendering them and reading back the vertices
 * that reached a recording device. The fixture gives each test an 800x600 device, a reset manager
 * and an empty list of captured log lines. 2D shapes are given as fractions of the screen and come
 * out in pixels, so 0.5 across becomes 400. The manager is a singleton shared by the tests, so a
 * counter left over from one would spoil the next. Expected sizes count vertices, two for a line
 * and three for a triangle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dd/dd_man.h"
#include "support/recording_graphics.h"
#include "util/log.h"

namespace {

// Capture has no object to write to, so the lines gather here; SetUp empties the list, which lets
// a test compare exact counts.
std::vector<std::string> g_Lines;
void Capture(const char* text) { g_Lines.push_back(text); }

class DDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScreenSize(800, 600);
        device.reset(new RecordingGraphics(800, 600));
        // The manager outlives each test, so its pools are emptied before anything is queued.
        dd::DDMan::Instance().Reset();
        g_Lines.clear();
        util::Log::Instance().SetCallback(Capture);
    }
    void TearDown() override
    {
        // The callback is detached first, so nothing logged while tearing down lands in g_Lines.
        // The device goes last, so the manager is reset while it still exists.
        util::Log::Instance().SetCallback(nullptr);
        dd::DDMan::Instance().Reset();
        device.reset();
    }
    // A recorded draw fills just one of its two vertex lists, so the sum is the size of whichever
    // was used. Sizes stay in draw order.
    std::vector<unsigned> BatchSizes(Graphics::PRIMITIVE kind) const
    {
        std::vector<unsigned> sizes;
        for (const auto& draw : device->draws)
            if (draw.kind == kind) sizes.push_back(static_cast<unsigned>(draw.vertices.size() + draw.vertices3D.size()));
        return sizes;
    }
    std::unique_ptr<RecordingGraphics> device;
};

// Lines and boxes read a and b; circles read a as the centre along with radius, and leave b empty.
struct ScreenCase {
    int kind;  // dd::DDMan::KIND
    math::Vec2 a, b;
    float radius;
    bool stored;
};
class DDScreenTest : public DDTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(DDScreenTest, StoresOnlyWhatTouchesTheScreen)
{
    const ScreenCase& c = GetParam();
    dd::DDMan& manager = dd::DDMan::Instance();
    if (c.kind == dd::DDMan::Line2D) manager.AddLine2D(c.a, c.b, 0xFFFFFFFF, false);
    if (c.kind == dd::DDMan::Box2D) manager.AddBox2D(c.a, c.b, 0xFFFFFFFF, false);
    if (c.kind == dd::DDMan::Circle2D) manager.AddCircle2D(c.a, c.radius, 0xFFFFFFFF, false);
    EXPECT_EQ(manager.GetUsed(c.kind), c.stored ? 1 : 0);
}

// The edge counts as on screen: the line from (0, 1) to (-1, 2) meets it only at a corner and is
// kept. A circle is judged by its reach: at x 1.05 with radius 0.1 it extends back to 0.95 and is
// stored, while at 1.2 it stops at 1.1 and is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DDScreenTest,
    ::testing::Values(ScreenCase{dd::DDMan::Line2D, {-0.5f, 0.2f}, {-0.1f, 0.8f}, 0, false},
                      ScreenCase{dd::DDMan::Line2D, {-0.5f, 0.5f}, {0.5f, 0.5f}, 0, true},
                      ScreenCase{dd::DDMan::Line2D, {0.2f, 1.1f}, {0.8f, 1.5f}, 0, false},
                      ScreenCase{dd::DDMan::Line2D, {0.0f, 1.0f}, {-1.0f, 2.0f}, 0, true},
                      ScreenCase{dd::DDMan::Circle2D, {1.05f, 0.5f}, {}, 0.1f, true},
                      ScreenCase{dd::DDMan::Circle2D, {1.2f, 0.5f}, {}, 0.1f, false},
                      ScreenCase{dd::DDMan::Circle2D, {0.5f, -0.2f}, {}, 0.1f, false},
                      ScreenCase{dd::DDMan::Box2D, {0.2f, 0.2f}, {1.0f, 0.4f}, 0, true},
                      ScreenCase{dd::DDMan::Box2D, {1.2f, 0.2f}, {1.5f, 0.4f}, 0, false}));

TEST_F(DDTest, RenderDrawsThenDropsEveryPrimitive)
{
    dd::DDMan& manager = dd::DDMan::Instance();
    manager.AddLine2D({0.1f, 0.1f}, {0.2f, 0.2f}, 0xFF00FF00, false);
    manager.AddLine({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF, false);
    EXPECT_TRUE(manager.Render3D());
    EXPECT_EQ(manager.GetUsed(dd::DDMan::Line), 1);  // the 3D pass keeps its counters
    EXPECT_TRUE(manager.Render2D());
    // Render2D clears the 3D counters too, so a frame has to run Render3D before it or lose its 3D
    // shapes.
    for (int kind = 0; kind < dd::DDMan::KIND_COUNT; ++kind) EXPECT_EQ(manager.GetUsed(kind), 0);
    EXPECT_EQ(device->draws.size(), 2u);
    device->draws.clear();
    // With nothing queued there must be no draw call at all, not even one with zero vertices.
    manager.Render2D();
    EXPECT_TRUE(device->draws.empty());
}

TEST_F(DDTest, FiveThousandLinesGoInFourBatchesAndTheNextIsDropped)
{
    dd::DDMan& manager = dd::DDMan::Instance();
    // 5000 lines make 10000 vertices. A full batch holds 2998, or 1499 lines, so three batches
    // take 8994 and the fourth takes the remaining 1006.
    for (int i = 0; i < 5000; ++i) manager.AddLine2D({0.1f, 0.1f}, {0.9f, 0.9f}, 0xFFFFFFFF, false);
    EXPECT_TRUE(g_Lines.empty());
    manager.AddLine2D({0.1f, 0.1f}, {0.9f, 0.9f}, 0xFFFFFFFF, false);
    EXPECT_EQ(manager.GetUsed(dd::DDMan::Line2D), 5000);
    ASSERT_EQ(g_Lines.size(), 1u);
    // Only the condition is searched for, so the text logged around it may change freely.
    EXPECT_NE(g_Lines[0].find("m_UsedA[Line2D] < LINE_2D_COUNT"), std::string::npos);
    // A full pool fails before the screen test.
    manager.AddLine2D({-2.0f, 0.1f}, {-1.0f, 0.9f}, 0xFFFFFFFF, false);
    EXPECT_EQ(g_Lines.size(), 2u);

    manager.Render2D();
    EXPECT_EQ(BatchSizes(Graphics::PRIM_LINELIST), (std::vector<unsigned>{2998, 2998, 2998, 1006}));
}

// The fill is drawn before the rim, which keeps the outline on top. Sixteen steps round the circle
// give 16 triangles (48 vertices) and 16 rim lines (32 vertices). Only the rim carries the
// caller's colour. The radius scales with the screen height: 0.1 of 600 is 60 pixels.
TEST_F(DDTest, CircleRimAndFillColours)
{
    dd::DDMan& manager = dd::DDMan::Instance();
    manager.AddCircle2D({0.5f, 0.5f}, 0.1f, 0xFF112233, true);
    manager.Render2D();
    ASSERT_EQ(device->draws.size(), 2u);
    const RecordedDraw& fill = device->draws[0];
    const RecordedDraw& rim = device->draws[1];
    EXPECT_EQ(fill.kind, Graphics::PRIM_TRIANGLELIST);
    ASSERT_EQ(fill.vertices.size(), 48u);
    for (const ScreenVertex& v : fill.vertices) EXPECT_EQ(v.color, 0x3AFF3A3Au);
    EXPECT_EQ(rim.kind, Graphics::PRIM_LINELIST);
    ASSERT_EQ(rim.vertices.size(), 32u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ScreenVertex& v : rim.vertices) {
        EXPECT_EQ(v.color, 0xFF112233u);
        // Every rim point is 60 pixels from the centre: round in pixels.
        EXPECT_NEAR(std::hypot(v.x - 400.0f, v.y - 300.0f), 60.0f, 0.01f);
        minX = std::fmin(minX, v.x);
        maxX = std::fmax(maxX, v.x);
        minY = std::fmin(minY, v.y);
        maxY = std::fmax(maxY, v.y);
    }
    // The distance check alone would pass if the points all sat on one side; these extremes, 400
    // and 300 plus or minus 60, show that the rim goes right round.
    EXPECT_NEAR(minX, 340.0f, 0.01f);
    EXPECT_NEAR(maxX, 460.0f, 0.01f);
    EXPECT_NEAR(minY, 240.0f, 0.01f);
    EXPECT_NEAR(maxY, 360.0f, 0.01f);
}

TEST_F(DDTest, ReversedFilledBoxFillsTheSameArea)
{
    dd::DDMan& manager = dd::DDMan::Instance();
    manager.AddBox2D({0.4f, 0.4f}, {0.6f, 0.6f}, 0xFFFFFFFF, true);
    manager.Render2D();
    // This must be a copy, because clearing the draws below would destroy the vector a reference
    // pointed to.
    const auto forward = device->draws[0].vertices;
    device->draws.clear();
    manager.AddBox2D({0.6f, 0.6f}, {0.4f, 0.4f}, 0xFFFFFFFF, true);
    manager.Render2D();
    ASSERT_EQ(device->draws.size(), 2u);
    const auto& reversed = device->draws[0].vertices;
    ASSERT_EQ(reversed.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(reversed[i].x, forward[i].x);
        EXPECT_FLOAT_EQ(reversed[i].y, forward[i].y);
        EXPECT_EQ(reversed[i].color, 0x80FF3A3Au);
    }
    const auto& outline = device->draws[1].vertices;
    ASSERT_EQ(outline.size(), 8u);
    // The fill comes out in the same order whichever corner is given first, but the outline starts
    // at the first corner as passed: 0.6 of 800 is 480 and 0.6 of 600 is 360.
    EXPECT_FLOAT_EQ(outline[0].x, 480.0f);
    EXPECT_FLOAT_EQ(outline[0].y, 360.0f);
}

TEST_F(DDTest, ArrowAddsTwoBarbs)
{
    dd::DDMan& manager = dd::DDMan::Instance();
    manager.AddLine2D({0.1f, 0.5f}, {0.5f, 0.5f}, 0xFFFFFFFF, true);
    manager.AddLine2D({0.1f, 0.2f}, {0.5f, 0.2f}, 0xFFFFFFFF, false);
    manager.Render2D();
    ASSERT_EQ(device->draws.size(), 1u);
    const auto& v = device->draws[0].vertices;
    // The arrowed line is a shaft and two barbs, six vertices, and the plain line adds two. The
    // barbs end at v[3] and v[5], 0.08 behind the tip and 0.04 to either side.
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR(v[3].x, 0.42f * 800, 0.01f);
    EXPECT_NEAR(v[3].y, 0.46f * 600, 0.01f);
    EXPECT_NEAR(v[5].x, 0.42f * 800, 0.01f);
    EXPECT_NEAR(v[5].y, 0.54f * 600, 0.01f);
}

TEST_F(DDTest, SplineIsCopiedAndDrawnInPieces)
{
    dd::DDMan& manager = dd::DDMan::Instance();
    {
        math::Spline2D one;
        one.AddPoint({0.5f, 0.5f});
        manager.AddSpline2(one, 0.01f, 0xFFFFFFFF, true, {0, 0});
        auto spline = std::make_unique<math::Spline2D>();
        spline->AddPoint({0.1f, 0.1f});
        spline->AddPoint({0.5f, 0.5f});
        spline->AddPoint({0.9f, 0.2f});
        manager.AddSpline2(*spline, 0.01f, 0xFF0000FF, false, {0, 0});
        manager.AddSpline2(*spline, 0.01f, 0xFF0000FF, true, {0.1f, 0.0f});
        // The caller's spline goes before the frame is drawn.
        spline.reset();
    }
    manager.Render2D();
    ASSERT_EQ(device->draws.size(), 1u);
    const auto& v = device->draws[0].vertices;
    // Three control points give two spans of ten pieces, so each curve takes 20 lines; 12 further
    // lines make up the total. Index 19 ends the tenth piece, which holds only if the one-point
    // spline put nothing ahead of it.
    ASSERT_EQ(v.size(), 2u * (20 + 20 + 12));
    // The curve passes through the middle control point after ten pieces.
    EXPECT_NEAR(v[19].x, 400.0f, 0.01f);
    EXPECT_NEAR(v[19].y, 300.0f, 0.01f);
    // The second copy is drawn shifted by its origin.
    EXPECT_NEAR(v[40 + 19].x, 320.0f, 0.01f);
}

TEST_F(DDTest, CapsuleIsTwoCirclesAndTwoLines)
{
    dd::DDMan& manager = dd::DDMan::Instance();
    manager.AddCapsule2D({0.3f, 0.5f}, {0.7f, 0.5f}, 0.1f, 0xFFFFFFFF);
    EXPECT_EQ(manager.GetUsed(dd::DDMan::Circle2D), 2);
    EXPECT_EQ(manager.GetUsed(dd::DDMan::Line2D), 2);
    manager.Render2D();
    const auto& v = device->draws[0].vertices;
    // The side lines lead the batch, one radius (60 pixels) above and below the axis at y 300.
    EXPECT_NEAR(v[0].y, 240.0f, 0.01f);
    EXPECT_NEAR(v[2].y, 360.0f, 0.01f);
}

TEST_F(DDTest, SphereMeshAndThreeDBatches)
{
    // Points are packed as three floats. Point 0 is the top pole, then seven rings of 16 follow,
    // and point 113 is the bottom pole. Steps are 22.5 degrees, so point 1 has the sine 0.3827 as
    // y and the cosine 0.9239 as z.
    const float* points = dd::Sphere::GetPoints();
    EXPECT_NEAR(points[3 + 1], 0.3827f, 1e-4f);
    EXPECT_NEAR(points[3 + 2], 0.9239f, 1e-4f);
    EXPECT_NEAR(points[6 + 0], -0.1464f, 1e-4f);
    EXPECT_NEAR(points[6 + 1], 0.3536f, 1e-4f);
    EXPECT_FLOAT_EQ(points[113 * 3 + 2], -1.0f);
    const uint16_t* indices = dd::Sphere::GetIndices();
    EXPECT_EQ(indices[2], 2);
    EXPECT_EQ(indices[47], 1);  // the top fan closes on its first point
    // The mesh has 672 indices: 48 for each polar fan and 576 for the six bands between. Index 669
    // opens the last triangle, at the bottom pole.
    EXPECT_EQ(indices[671 - 2], 113);

    dd::DDMan& manager = dd::DDMan::Instance();
    manager.AddLine({0, 0, 0}, {0, 0, 1}, 0xFFFFFFFF, true);
    manager.AddSphere({1, 2, 3}, 2.0f, true, 0xFF00FF00);
    manager.AddBox({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF);
    manager.Render3D();
    // The lines of the arrowed line and the box wait, then go before the sphere.
    ASSERT_EQ(device->draws.size(), 2u);
    // An arrowed 3D line takes five lines, ten vertices, and the box's 12 edges take 24.
    EXPECT_EQ(device->draws[0].vertices3D.size(), 10u + 24u);
    EXPECT_EQ(device->draws[1].kind, Graphics::PRIM_TRIANGLELIST);
    ASSERT_EQ(device->draws[1].vertices3D.size(), 672u);
    // The first vertex is the top pole: centre z 3 plus radius 2.
    EXPECT_FLOAT_EQ(device->draws[1].vertices3D[0].z, 5.0f);
    // Culling flipped only around the sphere's own draw.
    std::vector<unsigned> cull;
    for (const auto& state : device->states)
        if (state.first == Graphics::RS_CULL_MODE) cull.push_back(state.second);
    EXPECT_EQ(cull, (std::vector<unsigned>{Graphics::CULL_CW, Graphics::CULL_CCW}));
}

}  // namespace
