// Widget images: names, corners, the clock, clipped drawing and alpha masks.
#include "graphics/image.h"
#include "ui/ui_sprite.h"
#include "support/ui_image_fixture.h"

using namespace uitest;
using ui::UISprite;

namespace {

// Colours are ARGB, while Pixel answers without the alpha byte, which is why the checks mask with
// 0xFFFFFF.
const uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF;

// 64 x 16 in four 16-texel bands: red, green, blue, white.
std::vector<uint32_t> Bands()
{
    std::vector<uint32_t> p(64 * 16);
    const uint32_t colours[4] = {RED, GREEN, BLUE, WHITE};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) p[y * 64 + x] = colours[x / 16];
    return p;
}

class UISpriteTest : public UIImageTest {
protected:
    // Writes files but starts no device: each test picks its own screen size, against which sprite
    // sizes are measured.
    void SetUp() override
    {
        UIImageTest::SetUp();
        WritePng("img/bands.png", 64, 16, Bands());
        WriteSolidPng("img/red.png", 8, 8, RED);
        WriteSolidPng("a.png", 4, 4, GREEN);
        // Strip cuts the 64-pixel image into four frames of 16. FrameTime 8 acts as frames per
        // second, so a step of 0.125 is one frame.
        WriteText("sets/strip.lua",
                  "Sprites = { { Name = 'Strip', ImageFile = 'img/bands.png', SpriteC = 4, FrameTime = 8 } }");
    }
};

struct NameCase {
    const char* label;
    const char* name;
    bool loaded;
    bool owned;
    const char* nameAfter;
    const char* logged;  // null: no message
};

class UISpriteNames : public UISpriteTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(UISpriteNames, SetImageTakesSpritesThenFileNamesOnly)
{
    const NameCase c = GetParam();
    StartDevice(64, 48);
    ui::SpriteSet::Instance().LoadSet("sets/strip.lua", false);
    UISprite sprite;
    // Each case starts with an owned image, so a refused name shows that the old image is dropped
    // while its name, img/red.png, stays. An empty name clears the name as well.
    sprite.SetImage("img/red.png");
    ASSERT_TRUE(sprite.OwnsImage());
    devicetest::LogLines().clear();
    sprite.SetImage(c.name);
    EXPECT_EQ(sprite.IsLoaded(), c.loaded);
    EXPECT_EQ(sprite.OwnsImage(), c.owned);
    EXPECT_EQ(sprite.GetName(), c.nameAfter);
    // Where no message is expected the log may hold other lines, just none about a UI sprite.
    if (c.logged)
        EXPECT_TRUE(devicetest::Logged(c.logged));
    else
        for (const std::string& line : devicetest::LogLines()) EXPECT_EQ(line.find("UI sprite"), std::string::npos);
}

// The name strip finds the set's Strip, whatever the letter case, and is kept as given. a.png,
// with five characters, loads as a file; .png, with four, is refused silently, as is a name
// without an extension. gone.png is tried as a file, so its failure is logged.
INSTANTIATE_TEST_SUITE_P(
    Names, UISpriteNames,
    ::testing::Values(NameCase{"set_sprite", "strip", true, false, "strip", nullptr},
                      NameCase{"file", "img/bands.png", true, true, "img/bands.png", nullptr},
                      NameCase{"five_characters_dot_second", "a.png", true, true, "a.png", nullptr},
                      NameCase{"four_characters", ".png", false, false, "img/red.png", nullptr},
                      NameCase{"no_extension", "nothing", false, false, "img/red.png", nullptr},
                      NameCase{"missing_file", "gone.png", false, false, "img/red.png",
                               "Unable to load image gone.png into the UI sprite"},
                      NameCase{"empty", "", false, false, "", nullptr}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(UISpriteTest, CreateTakesFrameZeroForSpritesAndTheArgumentsForFiles)
{
    StartDevice(64, 48);
    ui::SpriteSet::Instance().LoadSet("sets/strip.lua", false);
    UISprite sprite;
    // The corners passed in are ignored for a set's sprite: frame 0 of four gives u from 0 to 0.25
    // over the full height.
    ASSERT_TRUE(sprite.Create("Strip", math::Vec2(0.5f, 0.5f), math::Vec2(1, 1), false));
    EXPECT_FLOAT_EQ(sprite.GetUV1().x, 0.0f);
    EXPECT_FLOAT_EQ(sprite.GetUV1().y, 0.0f);
    EXPECT_FLOAT_EQ(sprite.GetUV2().x, 0.25f);
    EXPECT_FLOAT_EQ(sprite.GetUV2().y, 1.0f);
    EXPECT_FLOAT_EQ(sprite.GetSize().x, 16.0f / 64);  // one frame
    EXPECT_FLOAT_EQ(sprite.GetSize().y, 16.0f / 48);

    UISprite file;
    ASSERT_TRUE(file.Create("img/bands.png", math::Vec2(0.5f, 0.5f), math::Vec2(1, 1), true));
    EXPECT_FLOAT_EQ(file.GetUV1().x, 0.5f);
    EXPECT_FLOAT_EQ(file.GetUV1().y, 0.5f);
    EXPECT_TRUE(file.IsAdditive());
    EXPECT_FLOAT_EQ(file.GetSize().x, 64.0f / 64);  // measured with the corners held before
    // An empty name answers false and drops the image. A true result does not prove that an image
    // is there; IsLoaded tells.
    EXPECT_FALSE(file.Create("", math::Vec2(), math::Vec2(1, 1), false));
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_TRUE(file.Create("absent.png", math::Vec2(), math::Vec2(1, 1), false));  // true also when it fails
}

TEST_F(UISpriteTest, FourFramesAtEightPerSecondCycleAndPauseHolds)
{
    StartDevice(64, 48);
    ui::SpriteSet::Instance().LoadSet("sets/strip.lua", false);
    UISprite sprite;
    sprite.Create("Strip", math::Vec2(), math::Vec2(1, 1), false);
    const float expectedU[5] = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f};
    const bool expectedResult[5] = {true, true, true, false, true};
    // Tick sets the corners from the frame reached so far and then moves the clock on, so the
    // first step still shows frame 0. The fourth shows frame 3, passes the end, resets the time,
    // counts a loop and answers false; the fifth starts over at frame 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sprite.Tick(0.125f), expectedResult[i]) << i;
        EXPECT_FLOAT_EQ(sprite.GetUV1().x, expectedU[i]) << i;
        if (i == 3) {
            EXPECT_EQ(sprite.GetTime(), 0.0f);
        }
    }
    EXPECT_EQ(sprite.GetLoopCount(), 1);
    // The fifth step has already moved the clock to frame 1, so that is the frame the paused ticks
    // show, u = 0.25, without moving on.
    sprite.SetPaused(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sprite.Tick(0.125f));
        EXPECT_FLOAT_EQ(sprite.GetUV1().x, 0.25f);
    }
}

TEST_F(UISpriteTest, RenderClippedCutsTheQuadAndItsTextureInProportion)
{
    BeginFrame(128, 64);
    UISprite sprite;
    ASSERT_TRUE(sprite.Create("img/bands.png", math::Vec2(0, 0), math::Vec2(1, 1), false));
    // 64 x 16 pixels at (16, 8); the clip starts 24 pixels into it.
    sprite.SetRect(math::Vec2(16.0f / 128, 8.0f / 64), math::Vec2(64.0f / 128, 16.0f / 64), 0, 1, 0xFFFFFFFF);
    // The clip cuts off 24 of 64 pixels, so u starts at 24/64 = 0.375, inside the green band: 8
    // green pixels remain, then 16 blue and 16 white. Red lies wholly in the part cut off.
    ASSERT_TRUE(sprite.RenderClipped(math::Vec2(40.0f / 128, 0), math::Vec2(1, 1)));
    EndAndRead();
    const int y = 12;
    EXPECT_EQ(Pixel(39, y), 0u);
    for (int x = 40; x < 48; ++x) EXPECT_EQ(Pixel(x, y), GREEN & 0xFFFFFF) << x;
    for (int x = 48; x < 64; ++x) EXPECT_EQ(Pixel(x, y), BLUE & 0xFFFFFF) << x;
    for (int x = 64; x < 80; ++x) EXPECT_EQ(Pixel(x, y), WHITE & 0xFFFFFF) << x;
    EXPECT_EQ(Pixel(80, y), 0u);
    EXPECT_EQ(CountOf(RED), 0);
}

TEST_F(UISpriteTest, RenderClippedLeavesSpritesOutsideTheClipUndrawn)
{
    BeginFrame(128, 64);
    UISprite sprite;
    sprite.Create("img/bands.png", math::Vec2(0, 0), math::Vec2(1, 1), false);
    sprite.SetRect(math::Vec2(0, 0), math::Vec2(16.0f / 128, 16.0f / 64), 0, 1, 0xFFFFFFFF);
    // The sprite ends at pixel 16 and the clip starts at 64; false means nothing was drawn, and
    // the picture keeps its clear colour.
    EXPECT_FALSE(sprite.RenderClipped(math::Vec2(0.5f, 0), math::Vec2(1, 1)));
    EndAndRead();
    EXPECT_EQ(CountOf(CLEAR), 128 * 64);
}

TEST_F(UISpriteTest, MaskHitsNeedAlphaAboveTenAndClampToTheLastColumn)
{
    StartDevice(64, 48);
    // One row of alphas: texel 5 is 10, texel 6 is 11, the last column 200.
    std::vector<uint32_t> pixels(8 * 4, 0x00FFFFFF);
    // The colour is white throughout, so alpha alone can decide a hit; 10 and 11 sit on the two
    // sides of the threshold.
    for (int y = 0; y < 4; ++y) {
        pixels[y * 8 + 5] = 0x0AFFFFFF;
        pixels[y * 8 + 6] = 0x0BFFFFFF;
        pixels[y * 8 + 7] = 0xC8FFFFFF;
    }
    WritePng("img/mask.png", 8, 4, pixels);
    UISprite sprite;
    ASSERT_TRUE(sprite.Create("img/mask.png", math::Vec2(0, 0), math::Vec2(1, 1), false));
    sprite.SetPos(math::Vec2(0, 0));
    ASSERT_TRUE(sprite.CreateMask());
    ASSERT_NE(sprite.GetMask(), nullptr);
    // The sprite is 8 x 4 pixels at the origin, so one pixel is one texel: 3.5 plus 2 reads texel
    // 5, 4.5 plus 2 reads texel 6. At 7.9 the read would fall at 9.9, past the last column, 7, and
    // is held there.
    const float px = 1.0f / 64, py = 1.0f / 48;
    // The mask is read two texels right of and below the point.
    EXPECT_FALSE(sprite.IsInsideMask(math::Vec2(2.5f * px, 0.5f * py)));  // texel 4: alpha 0
    EXPECT_FALSE(sprite.IsInsideMask(math::Vec2(3.5f * px, 0.5f * py)));  // texel 5: alpha 10
    EXPECT_TRUE(sprite.IsInsideMask(math::Vec2(4.5f * px, 0.5f * py)));   // texel 6: alpha 11
    EXPECT_TRUE(sprite.IsInsideMask(math::Vec2(7.9f * px, 3.9f * py)));   // beyond: the last column
    EXPECT_TRUE(sprite.IsInside(sprite.GetSize()));                       // right and bottom edges
    EXPECT_FALSE(sprite.IsInsideMask(math::Vec2(9 * px, 0.5f * py)));     // outside the rectangle
}

TEST_F(UISpriteTest, Dxt5TexturesGiveTheirDecodedAlphaAsMask)
{
    StartDevice(64, 48);
    std::vector<uint32_t> pixels(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = (static_cast<uint32_t>(x * 32 + y) << 24) | 0x336699;
    WriteDxt5("img/alpha.dds", 8, 8, pixels);
    // DXT5 stores alpha with loss, so the mask is compared with the same pixels after a round
    // trip, not with the originals. x * 32 + y reaches 231 at most and fits a byte.
    const std::vector<uint32_t> reference = Dxt5RoundTrip(8, 8, pixels);
    UISprite sprite;
    sprite.SetImage("img/alpha.dds");
    ASSERT_TRUE(sprite.CreateMask());
    const AlphaMask* mask = sprite.GetMask();
    ASSERT_EQ(mask->Width, 8);
    ASSERT_EQ(mask->Height, 8);
    for (size_t i = 0; i < reference.size(); ++i) EXPECT_EQ(mask->data[i], reference[i] >> 24) << i;
}

TEST_F(UISpriteTest, CopiesShareTheOwnedImageAndMaskUntilTheLastGoes)
{
    StartDevice(64, 48);
    std::unique_ptr<UISprite> first(new UISprite);
    first->SetImage("img/red.png");
    ASSERT_TRUE(first->CreateMask());
    UISprite copy(*first);
    UISprite assigned;
    assigned.SetImage("a.png");
    // Assignment lets go of a.png, 4 pixels high, and takes a share in the 8-pixel image; the
    // height checked at the end tells them apart.
    assigned = *first;
    // Released and then destroyed: the first sprite's hold goes, but image and mask must stay for
    // the other two.
    first->Release();
    first.reset();
    ASSERT_NE(copy.GetImage(), nullptr);
    EXPECT_EQ(copy.GetImage()->GetWidth(), 8);
    EXPECT_TRUE(copy.IsOpaque(7, 7));
    copy.Release();
    EXPECT_EQ(assigned.GetImage()->GetHeight(), 8);
    EXPECT_TRUE(assigned.IsOpaque(0, 0));
}

TEST_F(UISpriteTest, MemoryImagesRefuseNullAndUndecodableBytes)
{
    StartDevice(64, 48);
    UISprite sprite;
    // Null is refused whatever length comes with it, and has a message of its own; a successful
    // load returns the sprite itself.
    EXPECT_EQ(sprite.LoadFromMemory(nullptr, 10), nullptr);
    EXPECT_TRUE(devicetest::Logged("Unable to load image from memory: provided null data"));
    const uint8_t junk[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(sprite.LoadFromMemory(junk, sizeof(junk)), nullptr);
    EXPECT_TRUE(devicetest::Logged("Unable to load image from memory: provided invalid data"));
    EXPECT_FALSE(sprite.IsLoaded());
    const std::vector<uint8_t> png = ReadBytes("img/red.png");
    EXPECT_EQ(sprite.LoadFromMemory(png.data(), static_cast<int>(png.size())), &sprite);
    EXPECT_TRUE(sprite.OwnsImage());
    EXPECT_EQ(sprite.GetImage()->GetWidth(), 8);
}

}  // namespace
