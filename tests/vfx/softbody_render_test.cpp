#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "softbody_fixture.h"
#include "support/pictures.h"
// After the fixture: the platform header it brings renames names of the device.
#include "graphics/graphics_util.h"
#include "vfx/softbody.h"

namespace {

using vfx::SFXSoftbody;
using vfxtest::SoftbodyTest;

// Channels may differ by one where two triangles meet on a texel edge.
int WorstChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(static_cast<int>((a[i] >> shift) & 255) - static_cast<int>((b[i] >> shift) & 255));
            if (d > worst) worst = d;
        }
    return worst;
}

bool AnyNaN(unsigned count)
{
    const ScreenVertex* v = GraphicsUtil::GetTempVertices();
    for (unsigned i = 0; i < count; ++i)
        if (std::isnan(v[i].x) || std::isnan(v[i].y) || std::isnan(v[i].u) || std::isnan(v[i].v)) return true;
    return false;
}

TEST_F(SoftbodyTest, GridAtRestDrawsLikeAnUprightQuad)
{
    ScreenVertex quad[6];
    // The body's 0.5 × 0.5 in the middle of the screen, half a pixel in, so
    // every pixel centre falls on a texel centre and no rounding picks a
    // neighbouring texel.
    const math::Vec2 offset(-0.25f - 0.5f / 64.0f, -0.25f - 0.5f / 48.0f);

    BeginFrame();
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 5, 4, SFXSoftbody::TYPE_RIGID, 1.0f, 3.0f));
    body.GetSprite().BindTexture();
    // The same corners in pixels.
    quad[0].Set(16.5f, 12.5f, 0xFFFFFFFF, 0, 0);
    quad[1].Set(48.5f, 12.5f, 0xFFFFFFFF, 1, 0);
    quad[2].Set(48.5f, 36.5f, 0xFFFFFFFF, 1, 1);
    quad[3].Set(16.5f, 12.5f, 0xFFFFFFFF, 0, 0);
    quad[4].Set(48.5f, 36.5f, 0xFFFFFFFF, 1, 1);
    quad[5].Set(16.5f, 36.5f, 0xFFFFFFFF, 0, 1);
    Gfx()->DrawArray(quad, 6, Graphics::PRIM_TRIANGLELIST);
    const std::vector<uint32_t> expected = EndAndRead();

    BeginFrame();
    body.Render(offset, 1.0f);
    const std::vector<uint32_t> drawn = EndAndRead();

    EXPECT_LE(WorstChannelDifference(drawn, expected), 1);
    // The image is really there: its top-left red quarter at the quad's top left.
    EXPECT_EQ(drawn[static_cast<size_t>(13 * 64 + 17)] & 0xFF0000, 0xFF0000u);
    EXPECT_EQ(drawn[0] & 0xFFFFFF, 0u);
}

TEST_F(SoftbodyTest, AdditiveColouredBodyTintsAndAddsOverTheBackground)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 3, 3, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
    body.SetColor(PackColorARGB(255, 0, 0, 255));
    body.SetAdditive(true);
    BeginFrame();
    Gfx()->Clear(0xFF000080, 1.0f, 0, true, false, false);
    body.Render(math::Vec2(-0.25f, -0.25f), 1.0f);
    const std::vector<uint32_t> drawn = EndAndRead();
    // Inside the top-left (red) quarter: red added over the blue background.
    const uint32_t p = drawn[static_cast<size_t>(14 * 64 + 18)];
    EXPECT_EQ((p >> 16) & 255, 255u);
    EXPECT_EQ(p & 255, 0x80u);
    EXPECT_EQ((p >> 8) & 255, 0u) << "the body's colour tints green away";
}

TEST_F(SoftbodyTest, RibbonUsesTheStripLayoutWithNoEmptyTriangle)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 1, 5, SFXSoftbody::TYPE_RIGID, 1.0f, 3.0f));
    BeginFrame();
    body.Render(math::Vec2(-0.25f, -0.25f), 1.0f);
    Gfx()->EndFrame();
    const ScreenVertex* v = GraphicsUtil::GetTempVertices();
    const uint16_t* idx = GraphicsUtil::GetTempIndices();
    EXPECT_FALSE(AnyNaN(10));
    // Two vertices a point, half the image's height to either side (as x
    // units), across the column.
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        EXPECT_NEAR(v[2 * m + 1].x - v[2 * m].x, 32.0f, 1e-3f);  // 0.5 screen units of 64 pixels
        EXPECT_NEAR(v[2 * m].y, v[2 * m + 1].y, 1e-3f);
        EXPECT_NEAR(v[2 * m].u, 0.2f * static_cast<float>(m), 1e-6f);
        EXPECT_FLOAT_EQ(v[2 * m].v, 0.0f);
        EXPECT_FLOAT_EQ(v[2 * m + 1].v, 1.0f);
    }
    // Four segments of two triangles; none of them without area.
    const uint16_t expected[24] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 4, 5, 7, 4, 7, 6, 6, 7, 9, 6, 9, 8};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(idx[i], expected[i]) << i;
    for (int t = 0; t < 8; ++t) {
        const ScreenVertex &a = v[idx[3 * t]], &b = v[idx[3 * t + 1]], &c = v[idx[3 * t + 2]];
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_GT(std::fabs(area), 1.0f) << "triangle " << t;
    }
}

TEST_F(SoftbodyTest, NoDrawnVertexIsNaNWhenPointsCoincide)
{
    for (auto size : {std::make_pair(1, 4), std::make_pair(4, 1), std::make_pair(3, 3), std::make_pair(1, 1)}) {
        SCOPED_TRACE(size.first * 10 + size.second);
        SFXSoftbody body;
        ASSERT_TRUE(body.Create("cloth.tga", size.first, size.second, SFXSoftbody::TYPE_RIGID, 1.0f, 3.0f));
        for (auto& p : body.GetParts()) p->Pos = math::Vec2(0.5f, 0.5f);
        BeginFrame();
        body.Render(math::Vec2(0, 0), 1.0f);
        body.Tick(0.016f);
        body.Render(math::Vec2(0, 0), 1.0f);
        Gfx()->EndFrame();
        const unsigned count = size.first == 1 || size.second == 1 ? 2u * static_cast<unsigned>(size.first * size.second)
                                                                    : static_cast<unsigned>(size.first * size.second);
        EXPECT_FALSE(AnyNaN(count));
        for (const auto& p : body.GetParts()) EXPECT_FALSE(std::isnan(p->Pos.x) || std::isnan(p->Pos.y));
    }
}

TEST_F(SoftbodyTest, FoldedTrianglesTurnToFaceTheViewer)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 2, 2, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
    // The right column folded over to the left of the left one.
    body.GetPoint(1, 0)->Pos.x = -0.5f;
    body.GetPoint(1, 1)->Pos.x = -0.5f;
    for (bool overlap : {true, false}) {
        body.SetCanOverlap(overlap);
        BeginFrame();
        body.Render(math::Vec2(-0.75f, 0), 1.0f);
        Gfx()->EndFrame();
        const uint16_t* idx = GraphicsUtil::GetTempIndices();
        const std::vector<uint16_t> got(idx, idx + 6);
        if (overlap)
            EXPECT_EQ(got, (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));
        else
            EXPECT_EQ(got, (std::vector<uint16_t>{0, 3, 2, 0, 1, 3}));
    }
}

// After a fixed run under a seeded wind the drawn body matches the stored
// picture.
TEST_F(SoftbodyTest, SeededWindRunMatchesTheReferenceImage)
{
    num::RandomGenerator::Instance().Seed(7);
    SFXSoftbody body;
    ASSERT_TRUE(LoadText(body, "Softbody = { Image = 'cloth.tga', Type = 'cloth', Clamping = 'left', Width = 8, "
                               "Height = 6, Gravity = 0.5, Forces = { { Type = 'wind', Duration = { 0.3, 0.6 }, "
                               "Delay = { 0.1, 0.3 }, Acceleration = { 0.5, 1.5 }, Smoothening = 0.3 } } }"));
    for (int i = 0; i < 60; ++i) body.Tick(0.016f);
    BeginFrame();
    body.Render(math::Vec2(-0.2f, -0.25f), 1.0f);
    const std::vector<uint32_t> drawn = EndAndRead();

    const std::string reference = std::string(TARVIK_TEST_DIR) + "/fixtures/wind_run.tga";
    pictures::ExpectMatchesReference(pictures::Picture{64, 48, drawn}, reference, pictures::Tolerance{1, 0.0});
}

}  // namespace
