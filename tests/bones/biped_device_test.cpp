// Bipeds on the headless device: the drawn parts against reference images
// painted by the test, taper, riders, sprite loading, skins and the sprite
// hit tests with their per-pixel masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ui_image_fixture.h"
#include "support/biped_fixture.h"
#include "bones/biped_instance.h"

using bipedtest::AddAnimation;
using bipedtest::BoneSpec;
using bipedtest::Key;
using bipedtest::Still;
using bones::BipedInstance;

namespace {

const uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF;
const uint32_t YELLOW = 0xFFFFFF00, CYAN = 0xFF00FFFF, MAGENTA = 0xFFFF00FF, GREY = 0xFF808080;

// An image of four quadrants, rows from the top.
std::vector<uint32_t> Quadrants(int w, int h, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                                uint32_t bottomRight)
{
    std::vector<uint32_t> p(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<size_t>(y * w + x)] =
                y < h / 2 ? (x < w / 2 ? topLeft : topRight) : (x < w / 2 ? bottomLeft : bottomRight);
    return p;
}

class BipedDeviceTest : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        testfiles::WritePng("img/body.png", 8, 16, Quadrants(8, 16, RED, GREEN, BLUE, WHITE));
        testfiles::WritePng("img/arm.png", 4, 8, Quadrants(4, 8, YELLOW, CYAN, MAGENTA, GREY));
        testfiles::WriteSolidPng("img/red.png", 10, 10, RED);
        testfiles::WriteSolidPng("img/green.png", 10, 10, GREEN);
        testfiles::WriteSolidPng("img/blue.png", 4, 4, BLUE);
        // Opaque on the left half, clear on the right.
        testfiles::WritePng("img/half.png", 16, 16, Quadrants(16, 16, RED, 0x00000000, RED, 0x00000000));
    }

    // The reference: black, with rectangles painted in order.
    void Paint(std::vector<uint32_t>& image, int x0, int y0, int x1, int y1, uint32_t colour)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) image[static_cast<size_t>(y) * m_W + x] = colour & 0xFFFFFF;
    }
    // Every pixel that differs from the reference, as "x,y" strings (few).
    std::vector<std::string> Differences(const std::vector<uint32_t>& reference)
    {
        std::vector<std::string> out;
        for (UINT y = 0; y < m_H; ++y)
            for (UINT x = 0; x < m_W; ++x)
                if (Pixel(static_cast<int>(x), static_cast<int>(y)) != reference[y * m_W + x] && out.size() < 20)
                    out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
};

// A body standing up from the origin and an arm reaching right from its
// shoulder; the arm sorts over the body, and under it when mirrored.
class BipedTwoBones : public BipedDeviceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BipedTwoBones, DrawsBothPartsAsTheReferenceImage)
{
    const bool mirrored = GetParam();
    BeginFrame(64, 48);
    AddAnimation("bd_two", {Still("body", "img/body.png", 0, 0, 0, 4, 1, 2),
                            Still("arm", "img/arm.png", 2, -8, -90, 4, 2, 1)});
    BipedInstance biped;
    ASSERT_TRUE(biped.SetAnimation("bd_two", false));
    ASSERT_TRUE(biped.LoadSprites());
    // Half a pixel in, so that every pixel samples a texel at its centre.
    biped.SetPosition(math::Vec2(32.5f / 64.0f, 36.5f / 48.0f));
    biped.SetFlipped(mirrored);
    biped.Render(math::Vec2(0, 0));
    EXPECT_EQ(Gfx()->GetDrawCallCount(), 2);
    EndAndRead();

    std::vector<uint32_t> reference(static_cast<size_t>(m_W) * m_H, 0);
    if (!mirrored) {
        // Body 8 x 16 upright over the origin, then the arm from (35, 29) to
        // the right: the image's top at the tip, its left side up.
        Paint(reference, 29, 21, 32, 28, RED);
        Paint(reference, 33, 21, 36, 28, GREEN);
        Paint(reference, 29, 29, 32, 36, BLUE);
        Paint(reference, 33, 29, 36, 36, WHITE);
        Paint(reference, 35, 27, 38, 28, MAGENTA);
        Paint(reference, 39, 27, 42, 28, YELLOW);
        Paint(reference, 35, 29, 38, 30, GREY);
        Paint(reference, 39, 29, 42, 30, CYAN);
    } else {
        // The mirror image about x = 33, with the body sorted over the arm.
        Paint(reference, 27, 27, 30, 28, MAGENTA);
        Paint(reference, 23, 27, 26, 28, YELLOW);
        Paint(reference, 27, 29, 30, 30, GREY);
        Paint(reference, 23, 29, 26, 30, CYAN);
        Paint(reference, 33, 21, 36, 28, RED);
        Paint(reference, 29, 21, 32, 28, GREEN);
        Paint(reference, 33, 29, 36, 36, BLUE);
        Paint(reference, 29, 29, 32, 36, WHITE);
    }
    EXPECT_EQ(Differences(reference), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Facing, BipedTwoBones, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "mirrored" : "plain");
                         });

TEST_F(BipedDeviceTest, TaperNarrowsPartsAboveTheOrigin)
{
    BeginFrame(100, 50);
    // Joints 20 px above (p.y = -0.4) and 5 px below the origin at (50, 25).
    AddAnimation("bd_taper", {Still("high", "img/red.png", -20, -20, 180), Still("low", "img/green.png", 20, 5, 0)});
    BipedInstance biped;
    biped.SetAnimation("bd_taper", false);
    biped.LoadSprites();
    biped.SetPosition(math::Vec2(0.5f, 0.5f));
    biped.m_Taper = 0.5f;
    biped.Render(math::Vec2(0, 0));
    EndAndRead();
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1));
    EXPECT_EQ(x1 - x0 + 1, 8);  // width factor 0.8
    EXPECT_EQ(y0, 5);
    EXPECT_EQ(y1 - y0 + 1, 10);
    ASSERT_TRUE(BoxOf(GREEN, x0, y0, x1, y1));
    EXPECT_EQ(x1 - x0 + 1, 10);  // limited to 1
    EXPECT_EQ(x0, 65);
}

TEST_F(BipedDeviceTest, ARiderIsDrawnUnderItsPartAndSkippedWithAnInvisibleKey)
{
    BeginFrame(64, 48);
    BoneSpec seat{"seat", "img/red.png", 10, 0, 0, {Key(0, 0, 0, true), Key(0, 0, 0, false)}};
    AddAnimation("bd_carrier", {seat});
    AddAnimation("bd_rider", {Still("bd_body", "img/blue.png", 0, 0, 0)});
    BipedInstance carrier, rider;
    carrier.SetAnimation("bd_carrier", false);
    carrier.LoadSprites();
    rider.SetAnimation("bd_rider", false);
    rider.LoadSprites();
    carrier.SetPosition(math::Vec2(0.5f, 0.5f));  // pixel (32, 24)
    carrier.AttachInstance(&rider, "seat", math::Vec2(6.0f / 64.0f, 0));
    carrier.m_InverseAttachMirror = true;

    carrier.SetTime(1.0f);  // the invisible key
    carrier.Render(math::Vec2(0, 0));
    EXPECT_EQ(Gfx()->GetDrawCallCount(), 0);

    carrier.SetTime(0.0f);
    carrier.Render(math::Vec2(0, 0));
    EndAndRead();
    // The rider stands at the joint plus the offset, and faces the other way.
    EXPECT_EQ(rider.GetPosition(), math::Vec2(0.5f + 6.0f / 64.0f, 0.5f));
    EXPECT_TRUE(rider.IsFlipped());
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1));
    EXPECT_EQ(x0, 27);
    EXPECT_EQ(x1, 36);
    // The rider's 4 x 4 quad from x 36 to 39: its first column lies under the red part.
    ASSERT_TRUE(BoxOf(BLUE, x0, y0, x1, y1));
    EXPECT_EQ(x0, 37);
    EXPECT_EQ(x1, 39);
    EXPECT_EQ(y0, 20);
}

struct SpriteCountCase {
    const char* label;
    int bones;
    int found;  // bones whose image exists; the others name missing files
    bool result;
};

class BipedLoadSprites : public BipedDeviceTest, public ::testing::WithParamInterface<SpriteCountCase> {};

TEST_P(BipedLoadSprites, AnswersWhetherMostPartsLoaded)
{
    const SpriteCountCase& c = GetParam();
    StartDevice(64, 48);
    std::vector<BoneSpec> specs;
    for (int i = 0; i < c.bones; ++i)
        specs.push_back(Still("b" + std::to_string(i), i < c.found ? "img/red.png" : "img/gone.png", 0, 0, 0, 4,
                              static_cast<int16_t>(10 - i), static_cast<int16_t>(i)));
    AddAnimation(std::string("bd_count_") + c.label, specs);
    BipedInstance biped;
    biped.SetAnimation(std::string("bd_count_") + c.label, false);
    biped.SetTime(3.0f);
    EXPECT_EQ(biped.LoadSprites(), c.result);
    EXPECT_FLOAT_EQ(biped.GetTime(), 0.0f);
    int loaded = 0;
    for (int i = 0; i < biped.GetPartCount(); ++i) loaded += biped.GetPart(i)->IsSpriteMissing() ? 0 : 1;
    EXPECT_EQ(loaded, c.found);
    // Sort keys come from the bones whether or not an image loaded, and the
    // parts are sorted by them.
    EXPECT_FLOAT_EQ(biped.GetPart(0)->m_SortKey, static_cast<float>(10 - (c.bones - 1)));
    EXPECT_FLOAT_EQ(biped.GetPart(0)->m_SortKeyMirrored, static_cast<float>(c.bones - 1));
}

INSTANTIATE_TEST_SUITE_P(Counts, BipedLoadSprites,
                         ::testing::Values(SpriteCountCase{"three_of_five", 5, 3, true},
                                           SpriteCountCase{"two_of_two", 2, 2, true},
                                           SpriteCountCase{"two_of_five", 5, 2, false}),
                         [](const ::testing::TestParamInfo<SpriteCountCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(BipedDeviceTest, DefaultNamesTakeSkinPathAndSuffixWhileSkinFilesTakeTheSuffixOnly)
{
    StartDevice(64, 48);
    testfiles::WriteText("sets/parts.lua",
                         "Sprites = {\n"
                         "  { Name = 'parts/arm_b', ImageFile = 'img/red.png', SpriteC = 1 },\n"
                         "  { Name = 'parts/arm_c', ImageFile = 'img/green.png', SpriteC = 1 },\n"
                         "  { Name = 'parts/head_b', ImageFile = 'img/green.png', SpriteC = 1 },\n"
                         "  { Name = 'hat_b', ImageFile = 'img/blue.png', SpriteC = 1 },\n"
                         "  { Name = 'parts/hat_b', ImageFile = 'img/blue.png', SpriteC = 1 },\n"
                         "}\n");
    ui::SpriteSet::Instance().LoadSet("sets/parts.lua", false);
    AddAnimation("bd_names", {Still("arm", "arm", 0, 0, 0), Still("head", "head", 0, 0, 0)});
    BipedInstance biped;
    biped.SetAnimation("bd_names", false);
    biped.m_SkinPath = "parts/";
    biped.m_SkinSuffix = "_b";
    EXPECT_TRUE(biped.LoadSprites());
    EXPECT_EQ(biped.FindPart("arm")->m_Sprite.GetName(), "parts/arm_b");
    EXPECT_EQ(biped.FindPart("head")->m_Sprite.GetName(), "parts/head_b");

    biped.SetPartSuffix("arm", "_c");
    biped.SetPartImage("arm", "arm");
    EXPECT_EQ(biped.FindPart("arm")->m_Sprite.GetName(), "parts/arm_c");
    EXPECT_FALSE(biped.FindPart("arm")->IsSpriteMissing());

    testfiles::WriteText("skins/hat.lua", "Character = { { BodyPart = 'head', Sprite = 'hat', Sort = 4 } }\n");
    EXPECT_TRUE(biped.LoadSkin("skins/hat.lua"));
    EXPECT_EQ(biped.FindPart("head")->m_Sprite.GetName(), "hat_b");
    EXPECT_FLOAT_EQ(biped.FindPart("head")->m_SortKeyMirrored, 4.0f);

    biped.SetPartSprite("head", "parts/hat_b");
    EXPECT_EQ(biped.FindPart("head")->m_Sprite.GetName(), "parts/hat_b");
    EXPECT_EQ(biped.ReleasePartSprite("head"), 0);
    EXPECT_TRUE(biped.FindPart("head")->IsSpriteMissing());
}

TEST_F(BipedDeviceTest, PreciseHitBuildsMasksOnceAndReadsThemFacingTheRightWay)
{
    StartDevice(64, 48);
    // A 16 x 16 sprite standing up from the origin at pixel (32, 32).
    AddAnimation("bd_hit", {Still("body", "img/half.png", 0, 0, 0)});
    BipedInstance biped;
    biped.SetAnimation("bd_hit", false);
    biped.LoadSprites();
    biped.SetPosition(math::Vec2(0.5f, 32.0f / 48.0f));
    ui::UISprite& sprite = biped.FindPart("body")->m_Sprite;
    const math::Vec2 size = sprite.GetSize();
    auto at = [](float x, float y) { return math::Vec2(x / 64.0f, y / 48.0f); };

    // Without masks the whole rectangle hits.
    EXPECT_TRUE(biped.HitTestSprites(at(27, 24)));
    EXPECT_TRUE(biped.HitTestSprites(at(37, 24)));
    EXPECT_FALSE(biped.HitTestSprites(at(42, 24)));
    EXPECT_FALSE(biped.HitTestSprites(at(32, 34)));

    biped.SetPreciseHit(true, false);
    const AlphaMask* pMask = sprite.GetMask();
    ASSERT_NE(pMask, nullptr);
    biped.SetPreciseHit(true, false);
    EXPECT_EQ(sprite.GetMask(), pMask);
    EXPECT_TRUE(biped.HitTestSprites(at(27, 24)));
    EXPECT_FALSE(biped.HitTestSprites(at(37, 24)));

    // Mirrored, the opaque half is drawn on the right.
    biped.SetFlipped(true);
    EXPECT_FALSE(biped.HitTestSprites(at(27, 24)));
    EXPECT_TRUE(biped.HitTestSprites(at(37, 24)));

    // Twice the size: the test scales its own copy, never the sprite.
    biped.SetFlipped(false);
    biped.m_Scale = 2.0f;
    EXPECT_TRUE(biped.HitTestSprites(at(20, 10)));
    EXPECT_FALSE(biped.HitTestSprites(at(44, 10)));
    EXPECT_EQ(sprite.GetSize(), size);

    biped.SetPreciseHit(false, false);
    EXPECT_EQ(sprite.GetMask(), nullptr);
}

}  // namespace
