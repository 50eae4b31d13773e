// The 2D builders: vertex values, and a checker drawn 1:1 on the headless
// device through the engine's quad builder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/d3d8_device.h"
#include "graphics/graphics_util.h"
#include "math/spline.h"

namespace {

// Feeds positions and sizes, given as fractions of the screen, to the engine's vertex builders and
// compares the pixel positions, texture coordinates and vertex counts that come back. The screen
// size, draw offset and snap flag are globals that outlive a test, so the fixtures set them before
// the body runs. The value tests write into the fixture's own array and need no device. The last
// test sends the shared temporary vertices through a Direct3D device and reads the pixels back.
struct V {
    float x, y, u, v;
};

// Compares as many vertices as want holds, so got must have at least that many. Colour is left
// out, and callers that care check it themselves. A z of 0 with rhw 1 marks coordinates that are
// already in screen space.
void ExpectVertices(const ScreenVertex* got, const std::vector<V>& want) {
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
        EXPECT_FLOAT_EQ(got[i].u, want[i].u) << i;
        EXPECT_FLOAT_EQ(got[i].v, want[i].v) << i;
        EXPECT_EQ(got[i].z, 0.0f);
        EXPECT_EQ(got[i].rhw, 1.0f);
    }
}

class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected numbers rest on this size: a fraction of 0.5 is 400 pixels across but 300
        // down.
        SetScreenSize(800, 600);
        g_DrawOffsetX = g_DrawOffsetY = 0;
        GraphicsUtil::s_SnapToPixel = false;
    }
    void TearDown() override { GraphicsUtil::s_SnapToPixel = false; }
    // The disc needs the most room with 48 vertices; the strip and ribbon builders are told a
    // capacity of at most 64.
    ScreenVertex out[64];
};

}  // namespace

TEST_F(BuilderTest, QuadShiftsHalfAPixelInBuilderOrder) {
    ASSERT_EQ(GraphicsUtil::BuildQuad(math::Vec2(0, 0), math::Vec2(0.5f, 0.5f), math::Vec2(0, 0), math::Vec2(1, 1),
                                      0xFFFFFFFF, out),
              6u);
    // Half the screen is 400 by 300, and taking half a pixel from each edge gives -0.5 to 399.5
    // and -0.5 to 299.5. The order is bottom left, top left, bottom right, then top right, bottom
    // right, top left, so the corners on the shared diagonal appear twice.
    ExpectVertices(out, {{-0.5f, 299.5f, 0, 1}, {-0.5f, -0.5f, 0, 0}, {399.5f, 299.5f, 1, 1},
                         {399.5f, -0.5f, 1, 0}, {399.5f, 299.5f, 1, 1}, {-0.5f, -0.5f, 0, 0}});
}

TEST_F(BuilderTest, SnappingRoundsPositionAndSize) {
    GraphicsUtil::s_SnapToPixel = true;
    // 0.10001 * 800 is 80.008, which snaps to 80 before the half pixel comes off: 79.5 on the left
    // and 80 + 400 - 0.5 = 479.5 on the right. Without snapping the left edge would be 79.508.
    GraphicsUtil::BuildQuad(math::Vec2(0.10001f, 0), math::Vec2(0.5f, 0.5f), math::Vec2(0, 0), math::Vec2(1, 1), 0,
                            out);
    EXPECT_FLOAT_EQ(out[1].x, 79.5f);
    EXPECT_FLOAT_EQ(out[2].x, 479.5f);
}

TEST_F(BuilderTest, SpriteQuadDefaultsToFullUVsAndWhite) {
    // Corners go in as top left, bottom left, top right, bottom right, yet the vertices come out
    // in the same order and with the same shift as BuildQuad's. The two null pointers stand for
    // texture coordinates and colours.
    const math::Vec2 corners[4] = {math::Vec2(0, 0), math::Vec2(0, 0.5f), math::Vec2(0.5f, 0), math::Vec2(0.5f, 0.5f)};
    ASSERT_EQ(GraphicsUtil::BuildSpriteQuad(corners, nullptr, nullptr, out), 6u);
    ExpectVertices(out, {{-0.5f, 299.5f, 0, 1}, {-0.5f, -0.5f, 0, 0}, {399.5f, 299.5f, 1, 1},
                         {399.5f, -0.5f, 1, 0}, {399.5f, 299.5f, 1, 1}, {-0.5f, -0.5f, 0, 0}});
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i].color, 0xFFFFFFFFu);
}

TEST_F(BuilderTest, RotatedQuadAtZeroIsTheUnshiftedRectangle) {
    // The first point is the centre: (400, 300) with a size of 80 by 120 pixels spans 360 to 440
    // and 240 to 360. The vertex order differs from BuildQuad's, as vertex 0 is the top left and
    // vertex 5 the bottom left.
    GraphicsUtil::BuildRotatedQuad(math::Vec2(0.5f, 0.5f), math::Vec2(0.1f, 0.2f), 0, math::Vec2(0, 0),
                                   math::Vec2(1, 1), 0, out);
    EXPECT_NEAR(out[0].x, 360, 0.01f);
    EXPECT_NEAR(out[0].y, 240, 0.01f);
    EXPECT_NEAR(out[2].x, 440, 0.01f);
    EXPECT_NEAR(out[2].y, 360, 0.01f);
    EXPECT_NEAR(out[5].x, 360, 0.01f);
    EXPECT_NEAR(out[5].y, 360, 0.01f);
}

TEST_F(BuilderTest, OrientationsAboveThreeActAsZero) {
    ScreenVertex a[6], b[6];
    GraphicsUtil::BuildOrientedQuad(7, math::Vec2(0.1f, 0.1f), math::Vec2(0.2f, 0.3f), math::Vec2(0, 0),
                                    math::Vec2(1, 1), 0xFF00FF00, a);
    GraphicsUtil::BuildOrientedQuad(0, math::Vec2(0.1f, 0.1f), math::Vec2(0.2f, 0.3f), math::Vec2(0, 0),
                                    math::Vec2(1, 1), 0xFF00FF00, b);
    // Comparing the raw bytes covers texture coordinates and colour as well as positions.
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    // A quarter turn swaps the pixel width and height.
    GraphicsUtil::BuildOrientedQuad(1, math::Vec2(0, 0), math::Vec2(0.2f, 0.3f), math::Vec2(0, 0), math::Vec2(1, 1),
                                    0, out);
    // The size turns into pixels before the swap: 0.2 by 0.3 is 160 by 180 pixels, so the turned
    // quad is 180 wide and 160 high. Swapping the fractions first would give 240 by 120.
    EXPECT_NEAR(out[2].x - out[0].x, 0.3f * 600, 0.01f);
    EXPECT_NEAR(out[0].y - out[1].y, 0.2f * 800, 0.01f);
}

TEST_F(BuilderTest, SegmentOfOnePointCollapses) {
    // Equal end points leave no direction to widen along, and dividing by the zero length would
    // give NaN. All six vertices must land on the point itself, (0.25 * 800, 0.5 * 600).
    GraphicsUtil::BuildSegmentQuad(math::Vec2(0.25f, 0.5f), math::Vec2(0.25f, 0.5f), 0.01f, 1, 1, out);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(out[i].x, 200);
        EXPECT_FLOAT_EQ(out[i].y, 300);
    }
}

TEST_F(BuilderTest, StripsRefuseWhatWouldNotFit) {
    const math::Vec2 pts[4] = {math::Vec2(0, 0), math::Vec2(0.1f, 0), math::Vec2(0.2f, 0.1f), math::Vec2(0.3f, 0)};
    // Four points make three segments of 12 vertices each, 36 in all. A capacity of 36 just fits,
    // while 35 yields 0 rather than a shortened strip.
    EXPECT_EQ(GraphicsUtil::BuildFadingLineStrip(math::Vec2(0, 0), math::Vec2(1, 1), pts, 4, 2, out, 36), 36u);
    EXPECT_EQ(GraphicsUtil::BuildFadingLineStrip(math::Vec2(0, 0), math::Vec2(1, 1), pts, 4, 2, out, 35), 0u);
    // One point or none makes no segment, so the count is 0 however much room there is.
    EXPECT_EQ(GraphicsUtil::BuildFadingLineStrip(math::Vec2(0, 0), math::Vec2(1, 1), pts, 1, 2, out, 64), 0u);
    EXPECT_EQ(GraphicsUtil::BuildFadingLineStrip(math::Vec2(0, 0), math::Vec2(1, 1), pts, 0, 2, out, 64), 0u);
    math::Spline2D spline;
    for (const math::Vec2& p : pts) spline.AddPoint(p);
    // The ribbon's length is not pinned to a number; it must be whole quads of six vertices, not
    // empty, and within the capacity passed in.
    const unsigned n = GraphicsUtil::BuildSplineRibbon(math::Vec2(0, 0), math::Vec2(1, 1), &spline, 0, 0.1f, 0.01f,
                                                       out, 64);
    EXPECT_LE(n, 64u);
    EXPECT_EQ(n % 6, 0u);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(GraphicsUtil::BuildSplineRibbon(math::Vec2(0, 0), math::Vec2(1, 1), nullptr, 0, 0.1f, 0.01f, out, 64),
              0u);
}

TEST_F(BuilderTest, DiscHasSixteenWedges) {
    // Sixteen triangles of three vertices make 48. The rim starts to the right of the centre: 400
    // + 0.1 * 800 = 480 at the centre's height, with no half-pixel shift.
    EXPECT_EQ(GraphicsUtil::BuildDisc(math::Vec2(0.5f, 0.5f), 0.1f, 0xFFFFFFFF, 0, out), 48u);
    EXPECT_FLOAT_EQ(out[1].x, 480.0f);
    EXPECT_FLOAT_EQ(out[1].y, 300.0f);
}

TEST(CopyRows, CopiesOnceRowByRowOrNotAtAll) {
    // Three rows of 10 pixels at 4 bytes are 120 bytes, numbered 0 to 119. None equals the filler
    // 0xEE (238), so a filler byte in the target shows that nothing was written there.
    std::vector<uint8_t> src(10 * 4 * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> dst(64 * 3, 0xEE);
    EXPECT_TRUE(GraphicsUtil::CopyRows(dst.data(), src.data(), 10, 3, 40, 4));
    EXPECT_EQ(std::memcmp(dst.data(), src.data(), 120), 0);
    std::fill(dst.begin(), dst.end(), 0xEE);
    // With a pitch of 64 the second row starts at byte 64 of the target but byte 40 of the source,
    // and the 24 bytes after each row's 40 stay untouched.
    EXPECT_TRUE(GraphicsUtil::CopyRows(dst.data(), src.data(), 10, 3, 64, 4));
    EXPECT_EQ(std::memcmp(dst.data() + 64, src.data() + 40, 40), 0);
    EXPECT_EQ(dst[40], 0xEE);
    std::fill(dst.begin(), dst.end(), 0xEE);
    // A pitch of 32 cannot hold a 40-byte row, so the copy is refused before the first byte is
    // written.
    EXPECT_FALSE(GraphicsUtil::CopyRows(dst.data(), src.data(), 10, 3, 32, 4));
    EXPECT_EQ(dst[0], 0xEE);
}

TEST(TempArrays, AreMadeOnce) {
    EXPECT_EQ(GraphicsUtil::GetTempVertices(), GraphicsUtil::GetTempVertices());
    EXPECT_EQ(GraphicsUtil::GetTempIndices(), GraphicsUtil::GetTempIndices());
}

class QuadOnDevice : public d3d8test::DeviceTest {
protected:
    void SetUp() override {
        Create(800, 600, D3DFMT_X8R8G8B8);
        SetScreenSize(800, 600);
        g_DrawOffsetX = g_DrawOffsetY = 0;
    }
};

TEST_F(QuadOnDevice, CheckerThroughTheQuadBuilderMatchesTexelForPixel) {
    const UINT side = 64;
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    std::vector<uint32_t> texels(side * side);
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x) {
            // Odd cells are white and even ones carry their own x and y, at most 63 * 4 = 252 per
            // channel. A shift by one texel or by several therefore changes the picture. Alpha is
            // 255 throughout, so it passes the alpha test and blending keeps the source colour.
            const uint32_t c = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u | (x * 4) << 16 | (y * 4);
            texels[y * side + x] = c;
            // Pitch counts bytes and may be larger than side * 4, so the row is found before the
            // cast to 32-bit texels.
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = c;
        }
    t->UnlockRect(0);
    // The engine's default states: bilinear filtering, blending, alpha test.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 2);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Linear filtering returns exact texels only when samples fall on texel centres, which is what
    // the builder's half-pixel shift brings about.
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTexture(0, t);
    Clear(0xFF336699);
    ScreenVertex* v = GraphicsUtil::GetTempVertices();
    const unsigned n = GraphicsUtil::BuildQuad(math::Vec2(100.0f / 800, 150.0f / 600),
                                               math::Vec2(side / 800.0f, side / 600.0f), math::Vec2(0, 0),
                                               math::Vec2(1, 1), 0xFFFFFFFF, v);
    dev->SetVertexShader(ScreenVertex::FVF);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, n / 3, v, sizeof(ScreenVertex)), D3D_OK);
    std::vector<uint32_t> p = Pixels();
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x)
            ASSERT_EQ(p[(150 + y) * 800 + 100 + x], texels[y * side + x]) << x << "," << y;
    // The pixels just outside the left, top, bottom and right edges keep the clear colour, so the
    // quad covers exactly 64 by 64.
    EXPECT_EQ(p[150 * 800 + 99], 0xFF336699u);
    EXPECT_EQ(p[149 * 800 + 100], 0xFF336699u);
    EXPECT_EQ(p[(150 + side) * 800 + 100], 0xFF336699u);
    EXPECT_EQ(p[150 * 800 + 100 + side], 0xFF336699u);
    // The device holds a reference to a bound texture, so it is unbound before the test gives up
    // its own.
    dev->SetTexture(0, nullptr);
    t->Release();
}
