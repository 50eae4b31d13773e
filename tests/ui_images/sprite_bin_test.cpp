// The sprite batcher: one draw call per run of one texture surface.
#include "graphics/image.h"
#include "ui/sprite_bin.h"
#include "ui/ui_sprite.h"
#include "support/ui_image_fixture.h"

using namespace uitest;
using ui::SpriteBin;
using ui::UISprite;

namespace {

const uint32_t RED = 0xFFFF0000, BLUE = 0xFF0000FF;

class SpriteBinTest : public UIImageTest {
protected:
    // The rectangles are fractions of the 64 x 48 frame, so every sprite is 8 x 8 pixels. Files
    // alternate, which means neighbours in the array never share a texture. The frame stays open
    // for the test body.
    void SetUp() override
    {
        UIImageTest::SetUp();
        BeginFrame(64, 48);
        WriteSolidPng("img/a.png", 4, 4, RED);
        WriteSolidPng("img/b.png", 4, 4, BLUE);
        const char* files[4] = {"img/a.png", "img/b.png", "img/a.png", "img/b.png"};
        for (int i = 0; i < 4; ++i) {
            m_Sprites[i].Create(files[i], math::Vec2(0, 0), math::Vec2(1, 1), false);
            // Pixels 8i .. 8i + 7 of the top row band.
            m_Sprites[i].SetRect(math::Vec2(8.0f * i / 64, 0), math::Vec2(8.0f / 64, 8.0f / 48), 0, 1, 0xFFFFFFFF);
        }
    }
    // Ends the frame that SetUp opened, then releases the sprites before the base fixture goes
    // down.
    void TearDown() override
    {
        Gfx()->EndFrame();
        for (UISprite& sprite : m_Sprites) sprite.Release();
        UIImageTest::TearDown();
    }
    void AddAll(SpriteBin& bin)
    {
        for (UISprite& sprite : m_Sprites) bin.Add(&sprite, sprite.GetPos());
    }

    UISprite m_Sprites[4];
};

}  // namespace

TEST_F(SpriteBinTest, SortedRunsShareDrawCallsUnsortedOnesDoNot)
{
    // Two image objects of one file share a surface: one run when sorted.
    ASSERT_EQ(m_Sprites[0].GetImage()->GetSurface(), m_Sprites[2].GetImage()->GetSurface());
    auto bin = std::make_unique<SpriteBin>();
    AddAll(*bin);
    d3d8::ResetStats();
    // Sorting turns a, b, a, b into a, a, b, b: two runs. Rendering also empties the bin, which is
    // why the sprites are added again below.
    bin->Render(math::Vec2(0, 0), true);
    EXPECT_EQ(d3d8::Stats().draws, 2u);
    EXPECT_EQ(bin->GetSpriteC(), 0);

    AddAll(*bin);
    d3d8::ResetStats();
    bin->Render(math::Vec2(0, 0), false);
    // In the order added, the texture changes at every entry, so each sprite is a run of its own.
    EXPECT_EQ(d3d8::Stats().draws, 4u);

    d3d8::ResetStats();
    bin->Render(math::Vec2(0, 0), true);  // empty: no device call at all
    EXPECT_EQ(d3d8::Stats().draws, 0u);
    EXPECT_EQ(d3d8::Stats().setTexture, 0u);
}

TEST_F(SpriteBinTest, DrawsAtTheEntryPositionLessTheOffset)
{
    auto bin = std::make_unique<SpriteBin>();
    bin->Add(&m_Sprites[0], math::Vec2(24.0f / 64, 16.0f / 48));
    bin->Add(&m_Sprites[1], math::Vec2(40.0f / 64, 16.0f / 48));
    bin->Render(math::Vec2(8.0f / 64, 0), true);
    // 24/64 less the offset of 8/64. The drawn position is written back into the sprite.
    EXPECT_FLOAT_EQ(m_Sprites[0].GetPos().x, 16.0f / 64);
    EndAndRead();
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1));
    // The box corners are inclusive: 8 pixels from 16 end at 23. The blue sprite starts at 40 - 8
    // = 32.
    EXPECT_EQ(x0, 16);
    EXPECT_EQ(y0, 16);
    EXPECT_EQ(x1, 23);
    EXPECT_EQ(y1, 23);
    ASSERT_TRUE(BoxOf(BLUE, x0, y0, x1, y1));
    EXPECT_EQ(x0, 32);
    // TearDown calls EndFrame, so a frame has to be open again when the test ends.
    ASSERT_TRUE(Gfx()->BeginFrame());
}

TEST_F(SpriteBinTest, ASpriteWithoutImageDoesNotEndTheRun)
{
    auto bin = std::make_unique<SpriteBin>();
    UISprite empty;
    // Sprites 0 and 2 both show a.png. The entry between them has no image and must not split
    // their run, even unsorted.
    bin->Add(&m_Sprites[0], m_Sprites[0].GetPos());
    bin->Add(&empty, math::Vec2(0, 0));
    bin->Add(&m_Sprites[2], m_Sprites[2].GetPos());
    d3d8::ResetStats();
    bin->Render(math::Vec2(0, 0), false);
    EXPECT_EQ(d3d8::Stats().draws, 1u);
}

TEST_F(SpriteBinTest, AFullBinOrANullSpriteRefusesWithOneLine)
{
    auto bin = std::make_unique<SpriteBin>();
    for (int i = 0; i < SpriteBin::MAX_SPRITES; ++i) bin->Add(&m_Sprites[i % 4], m_Sprites[i % 4].GetPos());
    // Cleared after the bin is full, so the two lines counted below come from the two refused
    // calls.
    devicetest::LogLines().clear();
    bin->Add(&m_Sprites[0], math::Vec2(0, 0));
    bin->AddClipped(&m_Sprites[0], math::Vec2(0, 0), math::Vec2(1, 1));
    EXPECT_EQ(bin->GetSpriteC(), SpriteBin::MAX_SPRITES);
    EXPECT_EQ(devicetest::LogLines().size(), 2u);
    // Rendering empties the full bin and makes room for the null checks.
    bin->Render(math::Vec2(0, 0), true);
    devicetest::LogLines().clear();
    bin->Add(nullptr, math::Vec2(0, 0));
    bin->AddRotated(nullptr, 45);  // accepted and ignored
    EXPECT_EQ(bin->GetSpriteC(), 0);
    EXPECT_EQ(devicetest::LogLines().size(), 1u);
    // The angle is stored in the sprite when it is added, before any render.
    bin->AddRotated(&m_Sprites[0], 45);
    EXPECT_EQ(bin->GetSpriteC(), 1);
    EXPECT_EQ(m_Sprites[0].GetRotation(), 45.0f);
    bin->Render(math::Vec2(0, 0), false);
}
