// Drawing through the pooled buffers, read back from the headless device.
#include "support/engine_device.h"

using namespace devicetest;

namespace {

// Both colours are opaque and differ in red, green and blue, so a pixel left at the clear colour
// cannot pass for a drawn one.
const uint32_t CLEAR = 0xFF204060;
const uint32_t QUAD = 0xFFC08040;

class DrawTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the device, then an open frame, so each test body can
        // draw straight away and has to call EndFrame itself before it reads pixels back.
        DeviceTest::SetUp();
        StartDevice();
        BeginDefaultFrame();
    }
    void BeginDefaultFrame()
    {
        // A failed ASSERT leaves only this helper. When that happens during SetUp, googletest
        // skips the test body, so no draw runs outside a frame.
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->Clear(CLEAR, 1.0f, 0, true, false, false);
    }
    // A quad over whole pixels [x0, x1) x [y0, y1) of the game area.
    unsigned Quad(int x0, int y0, int x1, int y1, ScreenVertex* out)
    {
        // The sizes are held as floats so that the divisions below are not integer ones. On the 64
        // x 48 game area, Quad(16, 12, 48, 36) becomes position (0.25, 0.25) and size (0.5, 0.5).
        const float w = Gfx()->GetWidth(), h = Gfx()->GetHeight();
        return GraphicsUtil::BuildQuad(math::Vec2(x0 / w, y0 / h), math::Vec2((x1 - x0) / w, (y1 - y0) / h),
                                       math::Vec2(0, 0), math::Vec2(1, 1), QUAD, out);
    }
    // Drops the alpha byte, so comparisons with the back buffer depend on colour alone.
    static uint32_t Rgb(uint32_t c) { return c & 0xFFFFFF; }
    // Needs an earlier draw in the test: the pool sets are made by the first draw, and before it
    // the vector has no element to index.
    size_t SetNext(size_t set) { return Gfx()->GetVertexBufferSets()[set]->GetNext(); }
};

}  // namespace

// Compares the whole back buffer, not a sample, so an edge that is off by one shows. A quad
// shifted one pixel to the right would give 48 wrong pixels, 24 on each side.
TEST_F(DrawTest, QuadThroughDrawArrayCoversExactlyItsPixels)
{
    ScreenVertex v[6];
    ASSERT_EQ(Quad(16, 12, 48, 36, v), 6u);
    Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
    Gfx()->EndFrame();
    // Read after EndFrame, so the counters must still hold the frame's totals at that point. Six
    // vertices of a triangle list make two primitives in one draw call.
    EXPECT_EQ(Gfx()->GetPrimitiveCount(), 2);
    EXPECT_EQ(Gfx()->GetDrawCallCount(), 1);

    UINT w = 0, h = 0;
    const std::vector<uint32_t> pixels = BackBuffer(&w, &h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    int wrong = 0;
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            const bool inside = x >= 16 && x < 48 && y >= 12 && y < 36;
            const uint32_t expected = inside ? QUAD : CLEAR;
            // The increment runs only for a mismatch, because the colour comparison comes first.
            // All mismatches are counted, but only the first five are printed.
            if (Rgb(pixels[y * w + x]) != Rgb(expected) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixels[y * w + x];
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The line draw leaves its own vertex format on the device, so the quad after it comes out right
// only if DrawArray selects the format again.
TEST_F(DrawTest, EveryDrawSelectsItsOwnVertexFormat)
{
    Vertex3D line[2] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}, {1, 1, 0, 0xFFFFFFFF, 0, 0}};
    Gfx()->DrawArray3D(line, 2, Graphics::PRIM_LINELIST);
    DWORD fvf = 0;
    // Direct3D 8 takes a fixed-function vertex format through the vertex shader handle, so reading
    // the handle back gives the format in use.
    Dev()->GetVertexShader(&fvf);
    EXPECT_EQ(fvf, static_cast<DWORD>(Vertex3D::FVF));

    ScreenVertex v[6];
    Quad(0, 0, 8, 8, v);
    Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
    Gfx()->EndFrame();
    Dev()->GetVertexShader(&fvf);
    EXPECT_EQ(fvf, static_cast<DWORD>(ScreenVertex::FVF));
    EXPECT_EQ(Rgb(BackBuffer()[4 * kWidth + 4]), Rgb(QUAD));
}

TEST_F(DrawTest, VertexCountsPickTheirPoolBySize)
{
    // The counts sit on both sides of each limit. A set takes a draw only when the count is below
    // its capacity: 31 vertices fit the set of 32, while 32 move on to the set of 128. 65536 is
    // below no capacity and is refused.
    struct Case {
        unsigned count;
        int set;  // -1: nothing drawn
    } cases[] = {{31, 0}, {32, 1}, {127, 1}, {128, 2}, {1023, 2}, {1024, 3}, {65535, 3}, {65536, -1}};
    std::vector<ScreenVertex> v(65536);
    // The points lie outside the screen, since only the counters matter here.
    for (ScreenVertex& s : v) s.Set(-10, -10, 0, 0, 0);
    for (const Case& c : cases) {
        // Fresh pools put every set's counter back to zero. Without this, a second draw into the
        // same set, such as 127 after 32, would read 2 instead of 1.
        Gfx()->FreeBufferPools();
        d3d8::ResetStats();
        Gfx()->DrawArray(v.data(), c.count, Graphics::PRIM_POINTLIST);
        // Holds for the refused count of 65536 too, so the pools are made even when nothing is
        // drawn.
        ASSERT_EQ(Gfx()->GetVertexBufferSets().size(), 4u);
        for (int set = 0; set < 4; ++set) EXPECT_EQ(SetNext(set), set == c.set ? 1u : 0u) << c.count;
        EXPECT_EQ(d3d8::Stats().draws, c.set >= 0 ? 1u : 0u) << c.count;
    }
    const std::vector<GraphicsBufferSet*>& sets = Gfx()->GetVertexBufferSets();
    const uint32_t buffers[] = {30, 10, 5, 2};
    const uint32_t capacity[] = {32, 128, 1024, 65536};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sets[i]->GetBuffers().size(), buffers[i]);
        EXPECT_EQ(sets[i]->GetCapacity(), capacity[i]);
        // The byte size is the capacity times 28: 896 for the smallest set and 1835008 for the
        // largest.
        EXPECT_EQ(sets[i]->GetBuffers()[0]->GetByteSize(), capacity[i] * 28);
    }
}

TEST_F(DrawTest, SmallDrawsTakeTheBuffersInTurn)
{
    ScreenVertex v[10];
    for (ScreenVertex& s : v) s.Set(-10, -10, 0, 0, 0);
    Gfx()->DrawArray(v, 10, Graphics::PRIM_POINTLIST);
    // Can be fetched only now, because the draw above made the pools. Ten vertices go to set 0,
    // whose capacity is 32.
    const GraphicsBufferSet* set = Gfx()->GetVertexBufferSets()[0];
    const GraphicsBuffer* first = set->GetBuffers()[0];
    for (int i = 1; i < 30; ++i) Gfx()->DrawArray(v, 10, Graphics::PRIM_POINTLIST);
    // The counter keeps running instead of wrapping: one draw plus 29 in the loop leave 30, and 30
    // % 30 is slot 0.
    EXPECT_EQ(set->GetNext(), 30u);
    // The 31st draw comes round to the first buffer again.
    EXPECT_EQ(set->GetBuffers()[set->GetNext() % 30], first);
}

// Vertices and indices choose their pools separately: 40 vertices go to vertex set 1, 30 indices
// to index set 0. The primitive count is 30 / 3 = 10, where the vertices would have given 13.
TEST_F(DrawTest, IndexedDrawCountsFromTheIndices)
{
    std::vector<ScreenVertex> v(40);
    for (ScreenVertex& s : v) s.Set(-10, -10, 0, 0, 0);
    std::vector<uint16_t> idx(30);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint16_t>(i);
    Gfx()->DrawIndexed(v.data(), 40, idx.data(), 30, Graphics::PRIM_TRIANGLELIST);
    EXPECT_EQ(Gfx()->GetPrimitiveCount(), 10);
    EXPECT_EQ(SetNext(1), 1u);
    EXPECT_EQ(Gfx()->GetIndexBufferSets()[0]->GetNext(), 1u);
    EXPECT_EQ(d3d8::Stats().draws, 1u);
}

// Each count gives less than one primitive. For strips and fans the count is n - 2, which is
// negative for 1 and 0 and must not wrap round to a huge unsigned number.
TEST_F(DrawTest, CountsTooSmallForTheirKindAreRefused)
{
    ScreenVertex v[3];
    for (ScreenVertex& s : v) s.Set(0, 0, QUAD, 0, 0);
    const uint16_t idx[3] = {0, 1, 2};
    d3d8::ResetStats();
    Gfx()->DrawArray(v, 2, Graphics::PRIM_TRIANGLELIST);
    Gfx()->DrawArray(v, 1, Graphics::PRIM_LINESTRIP);
    Gfx()->DrawArray(v, 1, Graphics::PRIM_TRIANGLESTRIP);
    Gfx()->DrawArray(v, 1, Graphics::PRIM_LINELIST);
    Gfx()->DrawIndexed(v, 3, idx, 0, Graphics::PRIM_TRIANGLEFAN);
    Gfx()->DrawArray3D(nullptr, 0, Graphics::PRIM_TRIANGLELIST);
    EXPECT_EQ(d3d8::Stats().draws, 0u);
    EXPECT_EQ(Gfx()->GetPrimitiveCount(), 0);
    EXPECT_EQ(Gfx()->GetDrawCallCount(), 0);
    // An unknown kind draws a triangle list.
    Gfx()->DrawArray(v, 3, static_cast<Graphics::PRIMITIVE>(9));
    EXPECT_EQ(Gfx()->GetPrimitiveCount(), 1);
}

TEST_F(DrawTest, BufferWhoseLockFailsIsNotDrawn)
{
    ScreenVertex v[6];
    Quad(0, 0, 8, 8, v);
    Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);  // makes the pools
    d3d8::ResetStats();
    // This quad does not overlap the first one, so pixel (10, 10) can only change if the failed
    // draw goes through after all.
    Quad(8, 8, 16, 16, v);
    d3d8::FailNext(d3d8::FAIL_LOCK);
    Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
    EXPECT_EQ(d3d8::Stats().draws, 0u);
    Gfx()->EndFrame();
    EXPECT_EQ(Rgb(BackBuffer()[10 * kWidth + 10]), Rgb(CLEAR));
}

TEST_F(DrawTest, ReleaseFreesThePoolsAndTheNextDrawMakesThemAgain)
{
    ScreenVertex v[6];
    Quad(0, 0, 8, 8, v);
    Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
    Gfx()->EndFrame();
    Gfx()->ReleaseResources();
    EXPECT_TRUE(Gfx()->GetVertexBufferSets().empty());
    EXPECT_EQ(LivePool(), 0);
    // The first frame has ended, so drawing needs a new one. The vertices can be used again
    // because they are kept in the test's own array.
    BeginDefaultFrame();
    Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
    Gfx()->EndFrame();
    EXPECT_EQ(Gfx()->GetVertexBufferSets().size(), 4u);
    EXPECT_EQ(Rgb(BackBuffer()[2 * kWidth + 2]), Rgb(QUAD));
}

// Uses the base fixture because the desktop has to be configured before the device starts, and
// DrawTest starts it in SetUp.
TEST_F(DeviceTest, LetterboxBarsBesideTheGameAreaOfAWidescreenFullScreen)
{
    ConfigureDesktop(1920, 1080);
    StartDevice();
    ASSERT_TRUE(m_pHandler->IsResolutionSwitchEnabled());

    m_pHandler->SetFullscreen(0, 0);

    // 48 lines at the desktop's shape: 85 pixels, rounded down to 80.
    EXPECT_EQ(m_pHandler->GetBackBufferWidth(), 80u);
    EXPECT_EQ(m_pHandler->GetBackBufferHeight(), kHeight);
    // The game area is centred: (80 - 64) / 2 = 8 pixels on each side.
    EXPECT_EQ(g_DrawOffsetX, 8);
    EXPECT_EQ(g_DrawOffsetY, 0);
    ASSERT_FALSE(Gfx()->IsDeviceLost());
    EXPECT_EQ(Gfx()->GetWidth(), kWidth);

    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->SetDefaultRenderStates();
    // White, so a clear that spilled over the game area would show in the black bars.
    Gfx()->Clear(0xFFFFFFFF, 1.0f, 0, true, false, false);
    ScreenVertex v[6];
    GraphicsUtil::BuildQuad(math::Vec2(0, 0), math::Vec2(1, 1), math::Vec2(0, 0), math::Vec2(1, 1), QUAD, v);
    Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
    Gfx()->EndFrame();

    UINT w = 0, h = 0;
    const std::vector<uint32_t> pixels = BackBuffer(&w, &h);
    ASSERT_EQ(w, 80u);
    // The top row, one in between and the bottom row: the bars must run the full height.
    for (UINT y : {0u, 20u, h - 1}) {
        for (UINT x = 0; x < w; ++x) {
            const uint32_t expected = (x < 8 || x >= 72) ? 0x000000 : (QUAD & 0xFFFFFF);
            ASSERT_EQ(pixels[y * w + x] & 0xFFFFFF, expected) << x << "," << y;
        }
    }

    // Back to a window: the offset goes, the back buffer is the game size.
    m_pHandler->SetWindowed(0, 0);
    EXPECT_EQ(g_DrawOffsetX, 0);
    EXPECT_EQ(m_pHandler->GetBackBufferWidth(), kWidth);
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->EndFrame();
    BackBuffer(&w, &h);
    EXPECT_EQ(w, kWidth);
}
