// The seven transition kinds drawn on the headless device and read back:
// on a 240 x 160 screen every grid cell is 4 x 4 pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "d3d8/testing.h"
#include "gameflow/transition_kinds.h"
#include "gameflow/transition_manager.h"
#include "support/engine_device.h"

namespace {

using gameflow::GameTransition;
using gameflow::GameTransitionGrid;

// Draws transitions on a headless device and compares the back buffer with the rule that each kind
// follows. Make takes both halves of a kind from a TransitionManager and advances one of them;
// Draw renders it over white and keeps the pixels and the draw counts; Pixel, Cell, At and CountOf
// then read those pixels, so they need a drawn frame first. The grid, fade and roll kinds are
// checked against tables of cases, the iris step by step. The last two tests render by themselves,
// one without a manager and one through the manager's own Render.
const uint32_t W = 240;
const uint32_t H = 160;
// Colours are compared without their alpha byte, which Pixel and CountOf mask off.
const uint32_t WHITE = 0xFFFFFF;
const uint32_t BLACK = 0x000000;

class TransitionPixels : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice(W, H);
        // The same size as the device, so that positions in screen units and pixels of the back
        // buffer agree.
        SetScreenSize(W, H);
    }
    void TearDown() override
    {
        // The fixture owns both halves and frees them before the base class's TearDown.
        delete m_pOut;
        delete m_pIn;
        DeviceTest::TearDown();
    }

    // Both halves of a kind from the manager (which gives them its black),
    // the one asked for advanced to the progress.
    GameTransition* Make(const std::string& kind, bool reversed, float progress)
    {
        // Each call frees the pair of the call before, so a pointer from an earlier Make must not
        // be used after this.
        delete m_pOut;
        delete m_pIn;
        m_Manager.Create(kind, m_pOut, m_pIn);
        GameTransition* transition = reversed ? m_pIn : m_pOut;
        // Update takes a time, so the progress is scaled by the duration. At progress 0 there is
        // no update at all and the transition is drawn as it was created.
        if (transition && progress > 0.0f) transition->Update(progress * transition->GetDuration());
        return transition;
    }
    // Draws the transition over a white frame and reads it back.
    void Draw(GameTransition* transition)
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(0xFFFFFFFF, 1.0f, 0, true, false, false);
        // Reset after the clear, so that the counts hold the transition's own drawing and nothing
        // else.
        d3d8::ResetStats();
        transition->Render();
        m_Draws = d3d8::Stats().draws;
        // Three vertices a triangle: a quad of two triangles counts as 6.
        m_Vertices = d3d8::Stats().primitives * 3;
        Gfx()->EndFrame();
        UINT w = 0, h = 0;
        m_Pixels = BackBuffer(&w, &h);
        // Pixel steps from row to row by W, so a back buffer of another width would give wrong
        // pixels.
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
    }
    uint32_t Pixel(int x, int y) const { return m_Pixels[static_cast<size_t>(y) * W + x] & 0xFFFFFF; }
    // The middle of a grid cell, away from its neighbours' one-pixel overlap.
    uint32_t Cell(int column, int row) const { return Pixel(column * 4 + 2, row * 4 + 2); }
    // A point given in screen units.
    uint32_t At(float x, float y) const
    {
        // Maps 0 to 1 onto the screen: (0.5, 0.5) is pixel (120, 80). A value of 1 would fall just
        // outside, since the last pixel is (239, 159).
        return Pixel(static_cast<int>(x * W), static_cast<int>(y * H));
    }
    int CountOf(uint32_t rgb) const
    {
        int n = 0;
        for (uint32_t p : m_Pixels)
            if ((p & 0xFFFFFF) == rgb) ++n;
        return n;
    }

    gameflow::TransitionManager m_Manager;
    GameTransition* m_pOut = nullptr;
    GameTransition* m_pIn = nullptr;
    std::vector<uint32_t> m_Pixels;
    uint32_t m_Draws = 0;
    uint32_t m_Vertices = 0;
};

struct GridCase {
    const char* kind;
    bool reversed;
    float progress;
    int covered;  // cells the rule covers
};

class GridPixels : public TransitionPixels, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridPixels, CoversExactlyTheCellsOfItsRule)
{
    const GridCase& c = GetParam();
    GameTransition* transition = Make(c.kind, c.reversed, c.progress);
    ASSERT_NE(transition, nullptr);
    const GameTransitionGrid* grid = dynamic_cast<GameTransitionGrid*>(transition);
    ASSERT_NE(grid, nullptr);
    Draw(transition);
    int covered = 0;
    for (int column = 0; column < 60; ++column) {
        for (int row = 0; row < 40; ++row) {
            // The grid's own answer is compared with the pixels, and the total with the table, so
            // wrong drawing and a wrong rule fail in different places.
            const bool cell = grid->IsCellCovered(column, row);
            covered += cell;
            ASSERT_EQ(Cell(column, row), cell ? BLACK : WHITE) << "cell " << column << ", " << row;
        }
    }
    EXPECT_EQ(covered, c.covered);
    // One batch of six vertices a cell, and no draw call for an empty batch.
    EXPECT_EQ(m_Vertices, static_cast<uint32_t>(6 * covered));
    EXPECT_EQ(m_Draws, covered ? 1u : 0u);
}

// All 60 x 40 cells make 2400. The grid counts fit a diagonal rule, column + row up to 100 times
// the progress: at 0.5 that is the sum of 51 - row over 40 rows, 1260. The in half covers the
// diagonals from 50 on, 2400 - 1220 = 1180. For xwipe at 0.5, 31 columns in the 20 odd-band rows
// and 30 in the 20 even-band rows give 620 + 600 = 1220.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GridPixels,
    ::testing::Values(GridCase{"grid", false, 0.0f, 1}, GridCase{"grid", false, 0.5f, 1260},
                      GridCase{"grid", false, 1.0f, 2400}, GridCase{"grid", true, 0.0f, 2400},
                      GridCase{"grid", true, 0.5f, 1180}, GridCase{"grid", true, 1.0f, 0},
                      GridCase{"circle", false, 0.0f, 1}, GridCase{"circle", false, 0.5f, 1033},
                      GridCase{"circle", false, 1.0f, 2400}, GridCase{"circle", true, 0.0f, 2400},
                      GridCase{"xwipe", false, 0.0f, 20}, GridCase{"xwipe", false, 0.5f, 1220},
                      GridCase{"xwipe", false, 1.0f, 2400}, GridCase{"xwipe", true, 0.0f, 2400},
                      GridCase{"xwipe", true, 0.5f, 1220}),
    [](const ::testing::TestParamInfo<GridCase>& info) {
        return std::string(info.param.kind) + (info.param.reversed ? "In" : "Out") +
               std::to_string(static_cast<int>(info.param.progress * 100));
    });

TEST_F(TransitionPixels, GridRulesStartFromTheirFirstCells)
{
    GameTransitionGrid* grid = dynamic_cast<GameTransitionGrid*>(Make("grid", false, 0.0f));
    EXPECT_TRUE(grid->IsCellCovered(0, 0));
    EXPECT_FALSE(grid->IsCellCovered(1, 0));
    EXPECT_FALSE(grid->IsCellCovered(0, 1));
    // The diagonal is at most 98: covered whole at 0.98.
    grid = dynamic_cast<GameTransitionGrid*>(Make("grid", false, 0.98f));
    EXPECT_TRUE(grid->IsCellCovered(59, 39));

    grid = dynamic_cast<GameTransitionGrid*>(Make("circle", false, 0.0f));
    // The circle starts from the one cell at (60 / 2, 40 / 2), not from the four cells around the
    // middle of the screen.
    EXPECT_TRUE(grid->IsCellCovered(30, 20));
    EXPECT_FALSE(grid->IsCellCovered(29, 20));

    // Odd bands (rows 4-7, 12-15, ...) are wiped from the left edge.
    grid = dynamic_cast<GameTransitionGrid*>(Make("xwipe", false, 0.0f));
    for (int row = 0; row < 40; ++row) {
        // The division gives the band number: row 5 is in band 1, odd, and row 8 in band 2, even.
        const bool odd = (row / 4) % 2 == 1;
        EXPECT_EQ(grid->IsCellCovered(0, row), odd) << row;
        EXPECT_FALSE(grid->IsCellCovered(59, row)) << row;
    }
    grid = dynamic_cast<GameTransitionGrid*>(Make("xwipe", false, 0.5f));
    EXPECT_TRUE(grid->IsCellCovered(59, 0));   // even band, from the right
    EXPECT_FALSE(grid->IsCellCovered(0, 0));
    EXPECT_TRUE(grid->IsCellCovered(0, 4));    // odd band, from the left
    EXPECT_FALSE(grid->IsCellCovered(59, 4));
}

struct FadeCase {
    const char* kind;
    bool reversed;
    float progress;
    // White seen through black of the given alpha: at 0.5 that is 127.5, and the check allows 1
    // either way for rounding.
    uint32_t gray;  // the channel value over white
};

class FadePixels : public TransitionPixels, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadePixels, OneQuadWhoseAlphaFollowsTheFadeValue)
{
    const FadeCase& c = GetParam();
    Draw(Make(c.kind, c.reversed, c.progress));
    // Drawn even at alpha 0, as one quad.
    EXPECT_EQ(m_Draws, 1u);
    EXPECT_EQ(m_Vertices, 6u);
    // Corners, edges and the middle, which together show that the quad reaches over the whole
    // screen.
    for (int y : {0, 80, 159}) {
        for (int x : {0, 120, 239}) {
            const uint32_t p = Pixel(x, y);
            EXPECT_NEAR(static_cast<int>(p & 0xFF), static_cast<int>(c.gray), 1) << x << ", " << y;
            // Equal channels show that the fade adds no tint.
            EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
            EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
        }
    }
}

// The in half runs backwards, from fully covered to clear. fadewhite darkens to 0 like fade,
// because it is drawn in the manager's colour here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FadePixels,
    ::testing::Values(FadeCase{"fade", false, 0.0f, 255}, FadeCase{"fade", false, 0.5f, 128},
                      FadeCase{"fade", false, 1.0f, 0}, FadeCase{"fade", true, 0.0f, 0},
                      FadeCase{"fade", true, 1.0f, 255}, FadeCase{"fadewhite", false, 0.5f, 128},
                      FadeCase{"fadewhite", false, 1.0f, 0}),
    [](const ::testing::TestParamInfo<FadeCase>& info) {
        return std::string(info.param.kind) + (info.param.reversed ? "In" : "Out") +
               std::to_string(static_cast<int>(info.param.progress * 100));
    });

TEST_F(TransitionPixels, IrisRingClosesOverTheScreen)
{
    // Open: a ring of no width beyond the corners.
    Draw(Make("iris", false, 0.0f));
    // 192 vertices are 64 triangles; the number is the same at half progress, so the ring changes
    // its size and not its detail.
    EXPECT_EQ(m_Vertices, 192u);
    EXPECT_EQ(m_Draws, 1u);
    EXPECT_EQ(CountOf(WHITE), static_cast<int>(W * H));

    // Half closed: inner radius 0.85 of the half screen.
    Draw(Make("iris", false, 0.5f));
    EXPECT_EQ(m_Vertices, 192u);
    EXPECT_EQ(At(0.5f, 0.5f), WHITE);
    // 0.5 + 0.5 * 0.75 is 0.875 of the width. Points at radius 0.75 and 0.95 lie on either side of
    // the edge at 0.85, far enough from it that rounding does not matter.
    EXPECT_EQ(At(0.5f + 0.5f * 0.75f, 0.5f), WHITE);  // radius 0.75
    EXPECT_EQ(At(0.5f, 0.5f - 0.5f * 0.75f), WHITE);
    EXPECT_EQ(At(0.5f + 0.5f * 0.95f, 0.5f), BLACK);  // radius 0.95
    EXPECT_EQ(At(0.5f, 0.5f + 0.5f * 0.95f), BLACK);
    // A corner is at radius 1.41, so the ring has to reach well past the screen's edges to cover
    // it.
    EXPECT_EQ(Pixel(0, 0), BLACK);
    EXPECT_EQ(Pixel(239, 159), BLACK);
    const int open = CountOf(WHITE);
    // About the ellipse of radius 0.85: pi * 0.425 W * 0.425 H pixels.
    EXPECT_NEAR(open, 3.14159 * 0.425 * W * 0.425 * H, 0.02 * W * H);

    // Closed.
    Draw(Make("iris", false, 1.0f));
    EXPECT_EQ(CountOf(BLACK), static_cast<int>(W * H));

    // The in transition opens again from closed.
    Draw(Make("iris", true, 0.0f));
    EXPECT_EQ(CountOf(BLACK), static_cast<int>(W * H));
    Draw(Make("iris", true, 0.5f));
    // The same count to the pixel: at half progress both halves have the same opening.
    EXPECT_EQ(CountOf(WHITE), open);
}

struct RollCase {
    bool reversed;
    float progress;
    // With -1 no column is covered, and lastBlack is then not used.
    int firstBlack;  // first covered column, or -1
    int lastBlack;   // last covered column
};

class RollPixels : public TransitionPixels, public ::testing::WithParamInterface<RollCase> {};

TEST_P(RollPixels, CoversAColumnRangeGrowingFromTheLeftOrSlidingOffToTheRight)
{
    const RollCase& c = GetParam();
    Draw(Make("roll", c.reversed, c.progress));
    // The quad is submitted even when it has no width, as at the start of the out half.
    EXPECT_EQ(m_Vertices, 6u);
    for (int x = 0; x < static_cast<int>(W); ++x) {
        const bool covered = c.firstBlack >= 0 && x >= c.firstBlack && x <= c.lastBlack;
        EXPECT_EQ(Pixel(x, 80), covered ? BLACK : WHITE) << "column " << x;
        // The top and bottom rows must match the middle one, so the covered columns run the full
        // height.
        EXPECT_EQ(Pixel(x, 0), Pixel(x, 80));
        EXPECT_EQ(Pixel(x, 159), Pixel(x, 80));
    }
}

// Half of the 240 columns is 120: the out half covers 0 to 119 at 0.5, the in half 120 to 239.
INSTANTIATE_TEST_SUITE_P(Progress, RollPixels,
                         ::testing::Values(RollCase{false, 0.0f, -1, -1}, RollCase{false, 0.5f, 0, 119},
                                           RollCase{false, 1.0f, 0, 239}, RollCase{true, 0.0f, 0, 239},
                                           RollCase{true, 0.5f, 120, 239}, RollCase{true, 1.0f, -1, -1}));

TEST_F(TransitionPixels, ATransitionWithoutAManagerDrawsInItsOwnWhite)
{
    gameflow::GameTransitionRoll roll("roll");
    roll.Update(0.8f);
    Gfx()->SetDefaultRenderStates();
    ASSERT_TRUE(Gfx()->BeginFrame());
    // Cleared to black this time, as a white transition would not show on the usual white frame.
    Gfx()->Clear(0xFF000000, 1.0f, 0, true, false, false);
    roll.Render();
    Gfx()->EndFrame();
    m_Pixels = BackBuffer();
    // All pixels are white, so 0.8 s is enough to complete the roll.
    EXPECT_EQ(CountOf(WHITE), static_cast<int>(W * H));
}

TEST_F(TransitionPixels, TheManagerDrawsTheOutTransitionWhileItRuns)
{
    m_Manager.Start("roll", "", "", gameflow::TransitionCallback());
    m_Manager.Update(0.4f);
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->Clear(0xFFFFFFFF, 1.0f, 0, true, false, false);
    m_Manager.Render();
    Gfx()->EndFrame();
    m_Pixels = BackBuffer();
    // Column 60 covered and column 180 clear put the roll's edge between a quarter and three
    // quarters of the width, so the manager has passed its update on and draws the out half.
    EXPECT_EQ(Pixel(60, 80), BLACK);
    EXPECT_EQ(Pixel(180, 80), WHITE);
}

}  // namespace
