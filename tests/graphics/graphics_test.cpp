// The Graphics interface's own bodies: screen units, colour words, vertex
// offsets, letterbox, blend switch, image cache registry.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/image_cache.h"
#include "support/recording_graphics.h"

namespace {

// Runs the code of the Graphics base class on RecordingGraphics, which lists the draws, textures
// and render states it is given so that tests can compare them. Constructing one makes it the
// current instance, and SetSize passes its size on to the global screen values. Those globals and
// the draw offset outlive a test, so TearDown puts back 800 by 600 and no offset. The first test
// relies on that when it reads the starting values.
class GraphicsTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetScreenSize(800, 600);
        g_DrawOffsetX = g_DrawOffsetY = 0;
    }
};

// Counts the two calls that tie a cache to the device's life; the other overrides do nothing.
class NullCache : public ImageCache {
public:
    void Create(int, int, int) override {}
    void Clear(uint32_t) override {}
    bool BeginRender() override { return true; }
    void EndRender() override {}
    void Release() override { ++released; }
    void Restore() override { ++restored; }
    void SetTexture(unsigned) override {}
    int released = 0, restored = 0;
};

}  // namespace

TEST_F(GraphicsTest, ScreenSizeStartsAt800By600AndFollowsSetSize) {
    EXPECT_EQ(g_ScreenW, 800u);
    EXPECT_EQ(g_ScreenH, 600u);
    EXPECT_FLOAT_EQ(g_InvScreenW, 0.00125f);
    EXPECT_FLOAT_EQ(g_InvScreenH, 0.0016666667f);
    EXPECT_FLOAT_EQ(g_AspectHW, 0.75f);
    EXPECT_FLOAT_EQ(g_AspectWH, 1.3333334f);
    RecordingGraphics g;
    EXPECT_EQ(Graphics::Instance(), &g);
    // The object has no size of its own until SetSize, although the globals already say 800 by
    // 600.
    EXPECT_EQ(g.GetWidth(), 0);
    EXPECT_TRUE(g.SetSize(1024, 768));
    EXPECT_EQ(g.GetWidth(), 1024);
    EXPECT_EQ(g.GetHeight(), 768);
    EXPECT_EQ(g_ScreenW, 1024u);
    EXPECT_EQ(g_ScreenH, 768u);
    // 1/1024 is a power of two and has an exact float, so this compares exactly where 1/768
    // cannot.
    EXPECT_EQ(g_InvScreenW, 0.0009765625f);
    EXPECT_FLOAT_EQ(g_InvScreenH, 0.0013020834f);
    EXPECT_FLOAT_EQ(g_AspectHW, 0.75f);
    EXPECT_FLOAT_EQ(g_AspectWH, 1.3333334f);
    EXPECT_EQ(g.GetCardClass(), 3);
}

TEST_F(GraphicsTest, ColourWordsPackInArgbOrder) {
    // Arguments come as red, green, blue, alpha, but alpha lands in the top byte: 128 is 0x80, 255
    // is 0xFF and 58 is 0x3A.
    EXPECT_EQ(PackColorARGB(255, 58, 58, 128), 0x80FF3A3Au);
    // A red of 256 does not fit its byte and, with alpha at 255, must yield the same word as a red
    // of 0.
    EXPECT_EQ(PackColorARGB(256, 0, 0, 255), 0xFF000000u);
    EXPECT_EQ(PackColorARGB(0, 0, 0, 255), 0xFF000000u);
    EXPECT_EQ(ColorGreen(0x80FF3A3A), 58u);
    EXPECT_EQ(ColorAlpha(0x80FF3A3A), 128u);
    EXPECT_EQ(ColorRed(0x80FF3A3A), 255u);
    EXPECT_EQ(ColorBlue(0x80FF3A3B), 0x3Bu);
}

TEST_F(GraphicsTest, VerticesTakeTheDrawOffsetUnlessAskedNot) {
    g_DrawOffsetX = 112;
    ScreenVertex v;
    // Set adds the offset to the position: 10.5 + 112 = 122.5, while y keeps 20 because its offset
    // is 0. SetNoOffset below ignores the 112 that is still in force.
    v.Set(10.5f, 20.0f, 0x12345678, 0.25f, 0.75f);
    EXPECT_EQ(v.x, 122.5f);
    EXPECT_EQ(v.y, 20.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.rhw, 1.0f);
    EXPECT_EQ(v.color, 0x12345678u);
    v.SetNoOffset(3, 4, 0, 0, 0);
    EXPECT_EQ(v.x, 3.0f);
    EXPECT_EQ(v.y, 4.0f);
}

TEST_F(GraphicsTest, LetterboxDrawsNothingWithoutAnOffset) {
    RecordingGraphics g;
    g.SetSize(800, 600);
    g.DrawLetterbox();
    EXPECT_TRUE(g.kinds.empty());
    EXPECT_TRUE(g.textures.empty());
}

TEST_F(GraphicsTest, LetterboxSideBarsAtAHorizontalOffset) {
    RecordingGraphics g;
    g.SetSize(800, 600);
    g_DrawOffsetX = 112;
    g.DrawLetterbox();
    // Two bars of two triangles each go out in a single draw. The null texture leaves the vertex
    // colour, opaque black, as their only colour.
    ASSERT_EQ(g.drawn.size(), 12u);
    ASSERT_EQ(g.kinds.size(), 1u);
    EXPECT_EQ(g.kinds[0], Graphics::PRIM_TRIANGLELIST);
    ASSERT_EQ(g.textures.size(), 1u);
    EXPECT_EQ(g.textures[0].second, nullptr);
    float minX[2] = {1e9f, 1e9f}, maxX[2] = {-1e9f, -1e9f};
    for (size_t i = 0; i < 12; ++i) {
        const ScreenVertex& v = g.drawn[i];
        EXPECT_EQ(v.color, 0xFF000000u);
        EXPECT_TRUE(v.y == 0.0f || v.y == 600.0f);
        // i / 6 picks the bar: vertices 0 to 5 are the left one, 6 to 11 the right one.
        minX[i / 6] = std::min(minX[i / 6], v.x);
        maxX[i / 6] = std::max(maxX[i / 6], v.x);
    }
    // The bars are in back-buffer pixels, without the draw offset added. The game area spans 112
    // to 912, and the right bar fills the rest up to 800 + 2 * 112 = 1024.
    EXPECT_EQ(minX[0], 0.0f);
    EXPECT_EQ(maxX[0], 112.0f);
    EXPECT_EQ(minX[1], 912.0f);
    EXPECT_EQ(maxX[1], 1024.0f);
}

TEST_F(GraphicsTest, LetterboxCoversAllFourSidesAndSetsItsStates) {
    RecordingGraphics g;
    g.SetSize(800, 600);
    g_DrawOffsetX = 112;
    g_DrawOffsetY = 84;
    g.DrawLetterbox();
    // Offsets of 112 and 84 make a back buffer of 1024 by 768 and four bars of six vertices.
    ASSERT_EQ(g.drawn.size(), 24u);
    // Every pixel of the back buffer outside the game area lies in a bar.
    auto covered = [&](float px, float py) {
        // Takes the bounding box of each group of six vertices. The far edges are left out, so a
        // point on the border between a bar and the game area belongs to one side only.
        for (size_t q = 0; q < 24; q += 6) {
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (size_t i = q; i < q + 6; ++i) {
                x0 = std::min(x0, g.drawn[i].x);
                x1 = std::max(x1, g.drawn[i].x);
                y0 = std::min(y0, g.drawn[i].y);
                y1 = std::max(y1, g.drawn[i].y);
            }
            if (px >= x0 && px < x1 && py >= y0 && py < y1) return true;
        }
        return false;
    };
    // Samples pixel centres seven pixels apart. Points inside the game area must stay uncovered,
    // so a bar that reaches into it fails as well.
    for (float y = 0.5f; y < 768; y += 7)
        for (float x = 0.5f; x < 1024; x += 7) {
            const bool game = x >= 112 && x < 912 && y >= 84 && y < 684;
            ASSERT_EQ(covered(x, y), !game) << x << "," << y;
        }
    // Opaque whatever the frame left: no blending, no alpha test, no culling.
    bool blendOff = false, testOff = false, cullNone = false;
    for (auto& s : g.states) {
        // The address difference is the index of s. Only the first three recorded states count, so
        // the bars' states must come ahead of others.
        if (&s - &g.states[0] > 2) break;
        blendOff |= s.first == Graphics::RS_ALPHA_BLEND && s.second == 0;
        testOff |= s.first == Graphics::RS_ALPHA_TEST && s.second == 0;
        cullNone |= s.first == Graphics::RS_CULL_MODE && s.second == Graphics::CULL_NONE;
    }
    EXPECT_TRUE(blendOff && testOff && cullNone);
}

TEST_F(GraphicsTest, AdditiveBlendSetsThreeStatesInOrder) {
    RecordingGraphics g;
    g.SetAdditiveBlend(true);
    g.SetAdditiveBlend(false);
    typedef std::pair<Graphics::RENDER_STATE, unsigned> S;
    // Both switches set the same source factor; the destination factor is what makes blending
    // additive. Comparing the whole list also fails on an extra state or a changed order.
    const std::vector<S> want = {S(Graphics::RS_ALPHA_TEST, 0), S(Graphics::RS_SRC_BLEND, Graphics::BLEND_SRCALPHA),
                                 S(Graphics::RS_DEST_BLEND, Graphics::BLEND_ONE), S(Graphics::RS_ALPHA_TEST, 1),
                                 S(Graphics::RS_SRC_BLEND, Graphics::BLEND_SRCALPHA),
                                 S(Graphics::RS_DEST_BLEND, Graphics::BLEND_INVSRCALPHA)};
    EXPECT_EQ(g.states, want);
}

TEST_F(GraphicsTest, ImageCachesAreListedOnceAndReleasedWithTheDevice) {
    RecordingGraphics g;
    NullCache a, b;
    g.RegisterImageCache(&a);
    g.RegisterImageCache(&b);
    g.RegisterImageCache(&a);
    ASSERT_EQ(g.GetImageCaches().size(), 2u);
    // Registering a twice leaves two entries, with a, not b, in the second place.
    EXPECT_EQ(g.GetImageCaches()[1], &a);
    NullCache stranger;
    // Removing a cache that was not registered leaves the list as it is.
    g.UnregisterImageCache(&stranger);
    EXPECT_EQ(g.GetImageCaches().size(), 2u);
    g.ReleaseResources();
    g.RestoreResources();
    EXPECT_EQ(a.released, 1);
    EXPECT_EQ(b.restored, 1);
}

TEST_F(GraphicsTest, ScreenshotRequestAndDestroy) {
    // Made on the heap because Destroy ends it; the test must not delete it again.
    RecordingGraphics* g = new RecordingGraphics;
    g->RequestScreenshot("shots/level1", true);
    EXPECT_EQ(g->GetScreenshotName(), "shots/level1");
    EXPECT_TRUE(g->GetScreenshotHalfSize());
    Graphics::Destroy();
    EXPECT_EQ(Graphics::Instance(), nullptr);
    Graphics::Destroy();  // nothing left: nothing happens
}
