// Transformable sprites: language names, turns, corner colours and the
// alpha-test state a draw leaves behind.
#include <cmath>

#include "graphics/image.h"
#include "ui/tr_sprite.h"
#include "support/ui_image_fixture.h"

using namespace uitest;

namespace {

class TrSpriteTest : public UIImageTest {};

// Shift 16 picks red, 8 green and 0 blue out of an ARGB value: 0xFF00FF00 shifted by 8 and masked
// gives 255.
int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255u); }

}  // namespace

TEST_F(TrSpriteTest, LanguageMarkerTakesTheLanguageNameOnce)
{
    StartDevice(64, 48);
    WriteSolidPng("flags/German_flag.png", 8, 4, 0xFFFFFFFF);
    WriteSolidPng("flags/English_flag.png", 4, 4, 0xFFFFFFFF);
    WriteSolidPng("img/German_###.png", 2, 2, 0xFFFFFFFF);
    ui::GetUIMan().SetLanguage("German");
    TrSprite sprite;
    sprite.Load("flags/###_flag.png");
    ASSERT_TRUE(sprite.HasImage());
    EXPECT_EQ(sprite.GetImage()->GetName(), "flags/German_flag.png");
    EXPECT_EQ(sprite.GetName(), "flags/###_flag.png");
    EXPECT_TRUE(sprite.IsLocalized());
    EXPECT_FLOAT_EQ(sprite.GetSize().x, 8.0f / 64);

    // The sprite keeps the name with its marker, so Reload can put the new language in; had it
    // kept the resolved name, it would stay with the German file.
    ui::GetUIMan().SetLanguage("English");
    sprite.Reload();
    EXPECT_EQ(sprite.GetImage()->GetName(), "flags/English_flag.png");

    ui::GetUIMan().SetLanguage("German");
    TrSprite second;
    second.Load("img/###_###.png");  // the second marker stays
    ASSERT_TRUE(second.HasImage());
    EXPECT_EQ(second.GetImage()->GetName(), "img/German_###.png");

    TrSprite missing;
    // No img/German.png was written, so the load fails, and the message carries the resolved name
    // instead of the marker.
    missing.Load("img/###.png");
    EXPECT_FALSE(missing.HasImage());
    EXPECT_TRUE(devicetest::Logged("Unable to load image img/German.png into the TrSprite"));
    EXPECT_FALSE(missing.Render());
}

TEST_F(TrSpriteTest, QuarterTurnAboutTheCentreSwapsTheSidesInPixels)
{
    BeginFrame(800, 600);
    WriteSolidPng("img/white.png", 4, 4, 0xFFFFFFFF);
    TrSprite sprite;
    sprite.Create("img/white.png", false, false, true, 0, 0xFFFFFFFF, math::Vec2(0, 0), math::Vec2(1, 1));
    sprite.SetRect(math::Vec2(0.1f, 0.1f), math::Vec2(0.2f, 0.1f));  // 160 x 60 pixels
    sprite.Rotate(math::Vec2(0.2f, 0.15f), 90);
    // The truncated factor leaves the turn 0.017 degrees short of square.
    const float a = 90 * 0.01745f;
    // The turn is worked out with y scaled by 600/800, so that equal steps in x and y cover equal
    // numbers of pixels; without it the sides would be sheared. dy is -0.0375, and corner 0 moves
    // to about (0.2375, 0.0167), pixel (190, 10): the former top left becomes the top right.
    const float dx = -0.1f, dy = (0.1f - 0.15f) * 0.75f;
    EXPECT_FLOAT_EQ(sprite.GetCorner(0).x, 0.2f + dx * std::cos(a) - dy * std::sin(a));
    EXPECT_FLOAT_EQ(sprite.GetCorner(0).y, (0.15f * 0.75f + dx * std::sin(a) + dy * std::cos(a)) / 0.75f);
    ASSERT_TRUE(sprite.Render());
    EndAndRead();
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(0xFFFFFF, x0, y0, x1, y1));
    // 60 x 160 pixels about the centre (160, 90).
    EXPECT_NEAR(x0, 130, 1);
    EXPECT_NEAR(x1, 189, 1);
    EXPECT_NEAR(y0, 10, 1);
    EXPECT_NEAR(y1, 169, 1);
    // The slack of 160 is one line of pixels along the long side, which the slightly tilted edge
    // may gain or lose.
    EXPECT_NEAR(CountOf(0xFFFFFF), 60 * 160, 160);
}

TEST_F(TrSpriteTest, CornerColoursBlendAcrossTheDiagonalFromCornerOneToThree)
{
    BeginFrame(64, 64);
    WriteSolidPng("img/white.png", 4, 4, 0xFFFFFFFF);
    TrSprite sprite;
    sprite.Create("img/white.png", false, false, true, 0, 0xFFFFFFFF, math::Vec2(0, 0), math::Vec2(1, 1));
    sprite.SetRect(math::Vec2(0, 0), math::Vec2(1, 1));
    // Corners run clockwise from the top left: red top left, green top right, white bottom right,
    // blue bottom left.
    sprite.SetColors(0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF, 0xFF0000FF);
    ASSERT_TRUE(sprite.Render());
    EndAndRead();
    // Near each corner its own colour.
    EXPECT_GT(Channel(Pixel(0, 0), 16), 240);
    EXPECT_LT(Channel(Pixel(0, 0), 8), 16);
    EXPECT_GT(Channel(Pixel(63, 0), 8), 240);
    EXPECT_LT(Channel(Pixel(63, 0), 16), 16);
    EXPECT_GT(Channel(Pixel(0, 63), 0), 240);
    EXPECT_EQ(Pixel(63, 63) & 0xF0F0F0, 0xF0F0F0u);
    // On the diagonal only corners 1 and 3 count: no red, half green, half blue.
    const uint32_t mid = Pixel(32, 31);
    // A split along the other diagonal would mix red and white here and leave the red channel
    // full, so this check tells the two splits apart. The pixel's centre (32.5, 31.5) adds up to
    // 64, right on the line from top right to bottom left.
    EXPECT_LT(Channel(mid, 16), 8);
    EXPECT_NEAR(Channel(mid, 8), 128, 8);
    EXPECT_NEAR(Channel(mid, 0), 128, 8);
}

TEST_F(TrSpriteTest, AlphaTestStaysAsSetUnlessAdditiveBlendingEndsTheDraw)
{
    BeginFrame(64, 48);
    WriteSolidPng("img/white.png", 4, 4, 0xFFFFFFFF);
    TrSprite sprite;
    sprite.Create("img/white.png", false, true, true, 0, 0xFFFFFFFF, math::Vec2(0, 0), math::Vec2(1, 1));
    sprite.SetRect(math::Vec2(0, 0), math::Vec2(0.5f, 0.5f));
    // A start value that neither check expects: a call that wrote nothing would show up as 99.
    DWORD value = 99;
    ASSERT_TRUE(sprite.Render());
    Dev()->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
    EXPECT_EQ(value, 0u);  // the draw's own value is left in force

    sprite.SetAdditive(true);
    ASSERT_TRUE(sprite.Render());
    Dev()->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
    EXPECT_EQ(value, 1u);  // ending additive blending switches alpha testing on

    sprite.SetVisible(false);
    // Drops the two earlier draws from the count, so zero speaks for the hidden sprite alone.
    d3d8::ResetStats();
    EXPECT_FALSE(sprite.Render());
    EXPECT_EQ(d3d8::Stats().draws, 0u);
    Gfx()->EndFrame();
}

TEST_F(TrSpriteTest, CentreUsesTheImageSizeAsHalfSize)
{
    StartDevice(800, 600);
    WriteSolidPng("img/square.png", 100, 100, 0xFFFFFFFF);
    TrSprite sprite;
    sprite.Load("img/square.png");
    sprite.SetCenter(math::Vec2(0.5f, 0.5f));
    // 100 pixels of 800 are 0.125, and that whole width lies on either side of the centre: the
    // quad runs from 0.375 to 0.625, 200 pixels.
    EXPECT_FLOAT_EQ(sprite.GetCorner(0).x, 0.5f - 0.125f);
    EXPECT_FLOAT_EQ(sprite.GetCorner(0).y, 0.5f - 100.0f / 600);
    EXPECT_FLOAT_EQ(sprite.GetCorner(2).x, 0.5f + 0.125f);
    TrSprite copy(sprite);  // copies share the owned image
    sprite.Release();
    EXPECT_EQ(copy.GetImage()->GetWidth(), 100);
}
