// Particles drawn on the headless device and read back.
#include <cstdlib>

#include "particle_fixture.h"
#include "support/pictures.h"

namespace {

using part2d::Part2D;
using part2d::PartGroup;
using part2dtest::BLACK;
using part2dtest::Part2DTest;

uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[static_cast<size_t>(y * 64 + x)]; }

// A particle is a quad as wide as its width and as long as its length plus
// the stretch, turned along its way, coloured by its life's progress.
TEST_F(Part2DTest, AParticleCoversItsSizeAlongItsWay)
{
    Part2D system;
    PartGroup* g = PlainGroup(system, math::Vec2(0.0f, 0.25f), math::Vec2(0.25f, 0.125f));
    g->SetLockRect(false);
    g->AddColor(1, 0, 0, 1);
    g->AddColor(0, 0, 1, 1);
    // Moving down: 0.125 × 48 = 6 pixels long, 0.25 × 64 = 16 wide.
    g->SpawnParticleAt(math::Vec2(0.5f, 0.5f), math::Vec2(0.0f, 0.25f));
    BeginFrame();
    system.Render(math::Vec2(0, 0), 1.0f);
    std::vector<uint32_t> pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 32, 24), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 25, 22), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 38, 26), 0xFFFF0000u);
    EXPECT_EQ(At(pixels, 23, 24), BLACK);
    EXPECT_EQ(At(pixels, 41, 24), BLACK);
    EXPECT_EQ(At(pixels, 32, 19), BLACK);
    EXPECT_EQ(At(pixels, 32, 28), BLACK);

    // Stretched by its speed: 0.25 × 0.5 more screen height; at the end of
    // its life the particle takes the last colour.
    g->SetStretchSpeed(0.5f);
    g->GetParticles()[0].Life.SetRemaining(0.0f);
    BeginFrame();
    system.Render(math::Vec2(0, 0), 1.0f);
    pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 32, 19), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 32, 28), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 32, 15), BLACK);
    // The view offset and zoom move and scale the drawing.
    BeginFrame();
    system.Render(math::Vec2(0.25f, 0.0f), 0.5f);
    pixels = EndAndRead();
    EXPECT_EQ(At(pixels, 8, 12), 0xFF0000FFu);
    EXPECT_EQ(At(pixels, 32, 24), BLACK);
}

TEST_F(Part2DTest, AdditiveGroupsAddTheirColours)
{
    for (bool additive : {false, true}) {
        Part2D system;
        PartGroup* g = PlainGroup(system, math::Vec2(0.1f, 0.0f), math::Vec2(0.25f, 0.25f));
        g->AddColor(0.5f, 0.25f, 0.0f, 1.0f);
        g->SetAdditive(additive);
        g->SpawnParticle(math::Vec2(0.5f, 0.5f));
        g->SpawnParticle(math::Vec2(0.5f, 0.5f));
        BeginFrame();
        system.Render(math::Vec2(0, 0), 1.0f);
        const std::vector<uint32_t> pixels = EndAndRead();
        EXPECT_EQ(At(pixels, 32, 24) & 0x00FFFFFFu, additive ? 0xFE7E00u : 0x7F3F00u) << additive;
    }
    // Additive drawing is switched off again after the group.
    BeginFrame();
    Part2D plain;
    PartGroup* g = PlainGroup(plain, math::Vec2(0.1f, 0.0f), math::Vec2(0.25f, 0.25f));
    g->AddColor(0.5f, 0.25f, 0.0f, 1.0f);
    g->SpawnParticle(math::Vec2(0.5f, 0.5f));
    g->SpawnParticle(math::Vec2(0.5f, 0.5f));
    plain.Render(math::Vec2(0, 0), 1.0f);
    EXPECT_EQ(At(EndAndRead(), 32, 24) & 0x00FFFFFFu, 0x7F3F00u);
}

// A fountain with gravity, an additive spark group and colour over life,
// after a fixed run, matches the stored picture.
TEST_F(Part2DTest, AFountainAfterFixedTicksMatchesTheReferenceImage)
{
    num::RandomGenerator::Instance().Seed(11);
    std::srand(11);
    Part2D system;
    ASSERT_TRUE(LoadText(system, R"(Part2D = {
      { Image = "spark.tga", MaxC = 200, SizeFromMin = { 0.03, 0.03 }, SizeFromMax = { 0.05, 0.05 },
        SizeToMin = { 0.01, 0.01 }, SizeToMax = { 0.02, 0.02 }, Lifespan = { 0.6, 1.0 },
        MinSpeed = { -0.2, -0.9 }, MaxSpeed = { 0.2, -0.6 }, GenRate = 0.02, LockRect = 1, StretchSpeed = 0.05,
        Color = { { 1, 1, 0.5, 1 }, { 1, 0.3, 0, 1 }, { 0.3, 0, 0, 1 } },
        Forces = { { Type = "linear", Force = { 0, 1.2 } } },
        PartDie = { Type = "part_direction", Group = 1, Probability = 0.5 } },
      { Image = "spark.tga", MaxC = 200, Additive = 1, IsSecondary = 1, SizeFromMin = { 0.02, 0.02 },
        SizeFromMax = { 0.02, 0.02 }, SizeToMin = { 0.0, 0.0 }, SizeToMax = { 0.0, 0.0 }, Lifespan = { 0.3, 0.3 },
        MinSpeed = { -0.5, -0.5 }, MaxSpeed = { 0.5, -0.2 }, LockRect = 1, Color = { { 0.2, 0.4, 1, 1 } } },
    })"));
    for (int i = 0; i < 60; ++i) {
        system.Generate(1.0f / 60.0f, math::Vec2(0.45f, 0.9f), math::Vec2(0.1f, 0.02f));
        system.Tick(1.0f / 60.0f);
    }
    ASSERT_GT(system.GetGroup(0)->GetAliveCount(), 20);
    ASSERT_GT(system.GetGroup(1)->GetAliveCount(), 0);
    BeginFrame();
    system.Render(math::Vec2(0, 0), 1.0f);
    const std::vector<uint32_t> drawn = EndAndRead();

    const std::string reference = std::string(TARVIK_TEST_DIR) + "/fixtures/fountain.tga";
    // Channels may differ by one where two triangles meet on a texel edge.
    pictures::ExpectMatchesReference(pictures::Picture{64, 48, drawn}, reference, pictures::Tolerance{1, 0.0});
}

}  // namespace
