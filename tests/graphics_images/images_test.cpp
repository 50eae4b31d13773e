/*
 * Checks how images and textures get from files, memory and drawing into Direct3D 8 surfaces, and
 * what comes back out as pixels. Where a test needs a file it writes a small TGA with known ARGB
 * words, loads it through the graphics object or the resource manager, and compares names, states,
 * sizes or pixels. Screenshots and render targets are checked against the back buffer once
 * EndFrame has run. Surfaces are shared through one resource manager that lives longer than a
 * test, so the fixture empties it before the device is torn down. Each test has to call
 * StartDevice before it loads or creates anything.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_device.h"
#include "graphics/dx8_dynamic_image.h"
#include "graphics/dx8_image_cache.h"
#include "graphics/dx8_surface.h"
#include "graphics/image.h"
#include "resman/resman.h"
#include "win32/files.h"
#include "support/files.h"

namespace {

using devicetest::DeviceTest;
using testfiles::WriteTga;

std::vector<uint32_t> Fill(int count, uint32_t color) { return std::vector<uint32_t>(static_cast<size_t>(count), color); }

// The pixels of a 24-bit BMP as opaque ARGB words, rows from the top.
bool ReadBmp(const std::string& name, int& width, int& height, std::vector<uint32_t>& pixels)
{
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    // 54 bytes are the 14-byte file header plus the 40-byte info header, so every fixed field read
    // below lies inside the buffer.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    // Words are stored lowest byte first: the bytes 40 00 00 00 in hexadecimal give 64.
    auto u32 = [&](size_t at) { return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24); };
    const uint32_t offset = u32(10);
    width = static_cast<int>(u32(18));
    const int32_t rawHeight = static_cast<int32_t>(u32(22));
    // A BMP marks rows stored from the top down with a negative height. The sign stays in
    // rawHeight to choose the row order below.
    height = rawHeight < 0 ? -rawHeight : rawHeight;
    const int bpp = bytes[28] | (bytes[29] << 8);
    if (bpp != 24) return false;
    // Stored rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // (15 + 3) & ~3 = 16.
    const size_t pitch = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        // With a positive height the bottom row comes first in the file, so y = 0 reads stored row
        // height - 1.
        const int row = rawHeight < 0 ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const size_t at = offset + row * pitch + x * 3;
            // at + 2 is the highest byte this pixel reads, so a file cut short fails here. Width,
            // height and some of the pixels are already filled in by then, so a caller must not
            // use them after false.
            if (at + 2 >= bytes.size()) return false;
            // The file holds blue, green, red. Alpha is set to 0xFF so that a result can be
            // compared with whole ARGB words.
            pixels[static_cast<size_t>(y) * width + x] =
                0xFF000000u | (bytes[at + 2] << 16) | (bytes[at + 1] << 8) | bytes[at];
        }
    }
    return true;
}

class ImagesTest : public DeviceTest {
protected:
    void TearDown() override
    {
        // The surfaces the manager keeps must not outlive the device's textures.
        res::ResMan::Instance().ReleaseAll();
        // The base teardown comes last because the surfaces released above still need the device
        // it takes down.
        DeviceTest::TearDown();
    }
    // A quad over the given pixels with the texture of stage 0.
    void DrawTexturedQuad(float left, float top, float right, float bottom)
    {
        // Two triangles share the diagonal from top left to bottom right. The coordinates run from
        // 0 to 1, so the whole texture is stretched over the rectangle whatever its size.
        ScreenVertex v[6];
        v[0].Set(left, top, 0xFFFFFFFF, 0, 0);
        v[1].Set(right, top, 0xFFFFFFFF, 1, 0);
        v[2].Set(right, bottom, 0xFFFFFFFF, 1, 1);
        v[3].Set(left, top, 0xFFFFFFFF, 0, 0);
        v[4].Set(right, bottom, 0xFFFFFFFF, 1, 1);
        v[5].Set(left, bottom, 0xFFFFFFFF, 0, 1);
        Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
    }
};

// Names that differ only in case lead to one surface. Each image keeps the spelling it was asked
// for, while the surface carries the lower-case name, which is also the name it is released by.
TEST_F(ImagesTest, ImagesShareSurfacesAcrossCaseAndReloadAfterRelease)
{
    StartDevice();
    CreateDirectoryA("ui", nullptr);
    WriteTga("ui/Button.tga", 4, 2, Fill(8, 0xFF336699));
    std::unique_ptr<Image> a(Gfx()->LoadImage("ui/Button.tga"));
    std::unique_ptr<Image> b(Gfx()->LoadImage("UI/BUTTON.TGA"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetSurface(), b->GetSurface());
    EXPECT_EQ(a->GetName(), "ui/Button.tga");
    EXPECT_EQ(b->GetName(), "UI/BUTTON.TGA");
    EXPECT_EQ(a->GetWidth(), 4);
    EXPECT_EQ(b->GetHeight(), 2);
    Surface* surface = a->GetSurface();
    EXPECT_EQ(surface->GetState(), res::ResourceFile::STATE_READY);
    EXPECT_EQ(surface->GetName(), "ui/button.tga");

    // Releasing by name changes the state but leaves the surface object in place, so the raw
    // pointer and both images can still use it.
    res::ResMan::Instance().ReleaseResource("ui/button.tga");
    EXPECT_EQ(surface->GetState(), res::ResourceFile::STATE_RELEASED);
    EXPECT_TRUE(a->SetTexture(0));  // the bind reads the file again
    EXPECT_EQ(surface->GetState(), res::ResourceFile::STATE_READY);
    EXPECT_EQ(surface->GetWidth(), 4);

    // A forced surface ignores Release and stays ready. The flag is taken off again so that the
    // teardown meets an ordinary surface.
    surface->SetForced(true);
    surface->Release();
    EXPECT_EQ(surface->GetState(), res::ResourceFile::STATE_READY);
    surface->SetForced(false);
}

TEST_F(ImagesTest, LoadImageNameRules)
{
    StartDevice();
    EXPECT_EQ(Gfx()->LoadImage(""), nullptr);
    EXPECT_TRUE(devicetest::Logged("Trying to load texture, but no file-name given"));
    EXPECT_EQ(Gfx()->LoadImage("ab"), nullptr);
    EXPECT_EQ(Gfx()->LoadImage("file_png"), nullptr);
    EXPECT_TRUE(devicetest::Logged("Unable to find the file-type of image file file_png"));
    // The log is emptied so that the next check sees only what the .gif name causes: an extension
    // that is not supported is refused without a message, while a name with no extension is
    // logged.
    devicetest::LogLines().clear();
    EXPECT_EQ(Gfx()->LoadImage("a.gif"), nullptr);
    EXPECT_TRUE(devicetest::LogLines().empty());
    EXPECT_EQ(Gfx()->LoadImage("missing.tga"), nullptr);
    // An empty resource name fails like a missing file, never stops the program.
    EXPECT_EQ(res::ResMan::Instance().GetResource(""), nullptr);
}

TEST_F(ImagesTest, ReadBackValuesAndMasks)
{
    StartDevice();
    // Opaque white, opaque red, half-transparent and fully transparent: the alpha bytes 255, 255,
    // 0x80 and 0 are what the mask has to return.
    const std::vector<uint32_t> pixels = {0xFFFFFFFF, 0xFFFF0000, 0x80102030, 0x00000000};
    WriteTga("readback.tga", 2, 2, pixels);
    // The same pixels written without an alpha channel, for the mask request at the end that must
    // give null.
    WriteTga("opaque24.tga", 2, 2, pixels, 24);
    auto* surface = static_cast<Dx8Surface*>(res::ResMan::Instance().GetResource("readback.tga"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetFormat(), D3DFMT_A8R8G8B8);

    // The caller owns the returned array, as it does the floats and the mask below, hence the
    // smart pointers.
    std::unique_ptr<uint32_t[]> words(surface->GetPixels32());
    ASSERT_TRUE(words);
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(words[i], pixels[i]) << i;
    std::unique_ptr<float[]> floats(surface->GetPixelsFloat());
    ASSERT_TRUE(floats);
    // Covers the first two pixels. Opaque red, 0xFFFF0000, comes out as 0, 0, 255, 255, so the
    // order is blue, green, red, alpha and the values are not scaled down to 1.
    const float expected[8] = {255, 255, 255, 255, 0, 0, 255, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(floats[i], expected[i]) << i;
    std::unique_ptr<AlphaMask> mask(surface->GetAlphaMask());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->Width, 2);
    EXPECT_EQ(mask->data, (std::vector<uint8_t>{255, 255, 0x80, 0}));

    // A released surface is read from its file again.
    surface->Release();
    words.reset(surface->GetPixels32());
    ASSERT_TRUE(words);
    EXPECT_EQ(words[1], 0xFFFF0000u);

    // Four pixels of four bytes make 16, counted as uncompressed and in the total.
    uint32_t total, compressed, uncompressed, other;
    surface->GetMemoryUsage(total, compressed, uncompressed, other);
    EXPECT_EQ(uncompressed, 16u);
    EXPECT_EQ(total, 16u);

    auto* opaque = static_cast<Dx8Surface*>(res::ResMan::Instance().GetResource("opaque24.tga"));
    ASSERT_NE(opaque, nullptr);
    std::unique_ptr<AlphaMask> none(opaque->GetAlphaMask());
    EXPECT_FALSE(none);  // no alpha to read from a surface without alpha
}

TEST_F(ImagesTest, ComposeImageBlendsExactlyAndClips)
{
    StartDevice();
    WriteTga("part_a.tga", 2, 2, {0xFFFFFFFF, 0xFFFF0000, 0x80FF0000, 0x00000000});
    WriteTga("part_b.tga", 2, 2, Fill(4, 0xFF0000FF));
    std::unique_ptr<Image> a(Gfx()->LoadImage("part_a.tga"));
    std::unique_ptr<Image> b(Gfx()->LoadImage("part_b.tga"));
    std::unique_ptr<DynamicImage> dynamic(Gfx()->CreateDynamicImage(2, 2, 32));
    ASSERT_TRUE(a && b && dynamic);
    // Each part is an image with the x and y of its top left corner. The blue one at (-1, 2) has a
    // single pixel inside the 3 x 3 target, at (0, 2), and the other at (1, 1) fits whole. The
    // dynamic image and the null entry add nothing and must not make the call fail.
    std::vector<ImagePart> parts = {{b.get(), -1, 2}, {a.get(), 1, 1}, {dynamic.get(), 0, 0}, {nullptr, 0, 0}};
    std::unique_ptr<Image> composed(Gfx()->ComposeImage(3, 3, 32, parts));
    ASSERT_TRUE(composed);
    auto* surface = static_cast<Dx8Surface*>(composed->GetSurface());
    ASSERT_NE(surface, nullptr);
    // 3 x 3 pixels of four bytes.
    EXPECT_EQ(surface->GetMemorySize(), 36);
    std::unique_ptr<uint32_t[]> words(surface->GetPixels32());
    ASSERT_TRUE(words);
    // The half-transparent red 0x80FF0000 lands on an empty pixel and becomes 0x80800000: red is
    // scaled by alpha, 255 * 128 / 255 = 128, while alpha itself stays 128.
    const uint32_t expected[9] = {0,          0,          0,  //
                                  0,          0xFFFFFFFF, 0xFFFF0000,  //
                                  0xFF0000FF, 0x80800000, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(words[i], expected[i]) << i;
    IDirect3DTexture8* texture = static_cast<IDirect3DTexture8*>(surface->GetTexture());
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    composed.reset();  // frees its own surface: LeakSanitizer would tell

    EXPECT_EQ(Gfx()->ComposeImage(3, 3, 16, parts), nullptr);
    // The depth is valid in the call that follows, so its null comes from the failed texture
    // creation and not from the 16-bit refusal just tested.
    d3d8::FailNext(d3d8::FAIL_CREATE_TEXTURE);
    EXPECT_EQ(Gfx()->ComposeImage(3, 3, 32, parts), nullptr);
}

TEST_F(ImagesTest, ScreenshotsMatchTheBackBufferAtFullAndHalfSize)
{
    // 64 x 48 halves evenly to the 32 x 24 expected of the second shot.
    StartDevice(64, 48);
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->Clear(0xFFFFFFFF, 1.0f, 0, true, false, false);
    ScreenVertex v[6];
    const float l = 32, t = 0, r = 64, b = 24;
    v[0].SetNoOffset(32, 0, 0xFF2040C0, 0, 0);
    v[1].SetNoOffset(64, 0, 0xFF2040C0, 0, 0);
    v[2].SetNoOffset(64, 24, 0xFF2040C0, 0, 0);
    v[3].SetNoOffset(32, 0, 0xFF2040C0, 0, 0);
    v[4].SetNoOffset(64, 24, 0xFF2040C0, 0, 0);
    v[5].SetNoOffset(32, 24, 0xFF2040C0, 0, 0);
    (void)l, (void)t, (void)r, (void)b;
    // With no texture bound the quad shows its plain vertex colour over the white clear, in the
    // top right quarter.
    Gfx()->SetTexture(0, nullptr);
    Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
    // The request only leaves a name behind. The file is written by the time EndFrame returns, and
    // the name is empty again, so one request gives one shot.
    Gfx()->RequestScreenshot("full_shot", false);
    Gfx()->EndFrame();
    EXPECT_TRUE(Gfx()->GetScreenshotName().empty());
    UINT bw = 0, bh = 0;
    const std::vector<uint32_t> back = BackBuffer(&bw, &bh);

    int w = 0, h = 0;
    std::vector<uint32_t> shot;
    ASSERT_TRUE(ReadBmp("full_shot.bmp", w, h, shot));
    ASSERT_EQ(static_cast<UINT>(w), bw);
    ASSERT_EQ(static_cast<UINT>(h), bh);
    // ReadBmp makes its pixels opaque, so the back buffer's alpha is forced to 0xFF as well before
    // comparing.
    for (size_t i = 0; i < shot.size(); ++i) ASSERT_EQ(shot[i], back[i] | 0xFF000000u) << i;

    Gfx()->RequestScreenshot("half_shot", true);
    // This frame draws nothing, so the half-size shot is expected to show what the first frame
    // left behind.
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->EndFrame();
    ASSERT_TRUE(ReadBmp("half_shot.bmp", w, h, shot));
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 24);
    // White stays white: the half-size copy has no colour key.
    EXPECT_EQ(shot[0], 0xFFFFFFFFu);
    // Index 31 is x = 31, y = 0, which stands for x = 62 at full size and lies in the quad. The
    // next index is the bottom right pixel, below the quad, and must still be white.
    EXPECT_EQ(shot[31], 0xFF2040C0u);
    EXPECT_EQ(shot[23 * 32 + 31], 0xFFFFFFFFu);
}

TEST_F(ImagesTest, ImageCacheDrawnToTheBackBuffer)
{
    StartDevice(64, 48);
    SetScreenSize(64, 48);
    std::unique_ptr<ImageCache> cache(Gfx()->CreateImageCache(16, 16, 12));
    ASSERT_TRUE(cache);
    EXPECT_EQ(Gfx()->GetImageCaches().size(), 1u);
    ASSERT_TRUE(Gfx()->BeginFrame());
    // Any value but zero will do: BeginRender must draw into the cache without the screen's
    // offset, and EndRender must bring the offset back.
    g_DrawOffsetX = 3;
    ASSERT_TRUE(cache->BeginRender());
    EXPECT_EQ(g_DrawOffsetX, 0);
    cache->Clear(0xFF10E020);
    cache->EndRender();
    EXPECT_EQ(g_DrawOffsetX, 3);
    // The offset is a global, so it goes back to zero before the quad is drawn and before other
    // tests run.
    g_DrawOffsetX = 0;
    // Viewport, render states and texture stages are set anew so that the quad does not depend on
    // what rendering into the cache left.
    Gfx()->SetViewport({0, 0, 64, 48, 0.0f, 1.0f});
    Gfx()->Clear(0xFF000000, 1.0f, 0, true, false, false);
    Gfx()->SetDefaultRenderStates();
    Gfx()->SetDefaultTextureStages();
    // With blending off the alpha kept in the cache cannot change the result.
    Gfx()->SetRenderState(Graphics::RS_ALPHA_BLEND, 0);
    cache->SetTexture(0);
    DrawTexturedQuad(8, 8, 24, 24);
    Gfx()->EndFrame();
    const std::vector<uint32_t> back = BackBuffer();
    // Pixels (10, 10) and (23, 23) lie inside the quad, the second being the last before its edge
    // at 24, and (30, 30) lies outside. Alpha is masked off.
    EXPECT_EQ(back[10 * 64 + 10] & 0xFFFFFF, 0x10E020u);
    EXPECT_EQ(back[23 * 64 + 23] & 0xFFFFFF, 0x10E020u);
    EXPECT_EQ(back[30 * 64 + 30] & 0xFFFFFF, 0x000000u);
    cache.reset();
    EXPECT_TRUE(Gfx()->GetImageCaches().empty());
}

// Four bytes that are no picture still give an image with a surface, and binding it succeeds. A
// caller learns of the failure from the surface's state, not from a null pointer.
TEST_F(ImagesTest, ImageFromMemoryIsMadeEvenWhenTheBytesAreBad)
{
    StartDevice();
    const uint8_t junk[4] = {1, 2, 3, 4};
    std::unique_ptr<Image> image(Gfx()->LoadImageFromMemory(junk, sizeof(junk)));
    ASSERT_TRUE(image);
    ASSERT_NE(image->GetSurface(), nullptr);
    EXPECT_EQ(image->GetSurface()->GetState(), res::ResourceFile::STATE_FAILED);
    EXPECT_TRUE(devicetest::Logged("Failed to loaded texture FROM_MEMORY"));
    EXPECT_TRUE(image->SetTexture(0));
}

TEST_F(ImagesTest, StrictResetWithLiveCachesAndDynamicImages)
{
    StartDevice();
    std::unique_ptr<ImageCache> cache(Gfx()->CreateImageCache(16, 16, 32));
    std::unique_ptr<DynamicImage> dynamic(Gfx()->CreateDynamicImage(8, 8, 32));
    auto* dx8Dynamic = static_cast<Dx8DynamicImage*>(dynamic.get());
    ASSERT_NE(dx8Dynamic->GetTexture(), nullptr);
    // Makes sure that default-pool objects exist, as the reset would otherwise prove nothing.
    ASSERT_GT(LivePool(), 0);

    // Strict mode refuses the reset while any default-pool object lives.
    ASSERT_TRUE(m_pHandler->ResetDevice());
    EXPECT_FALSE(Gfx()->IsDeviceLost());
    // Dynamic images come back with the device; caches at their next use.
    EXPECT_NE(dx8Dynamic->GetTexture(), nullptr);
    std::vector<uint32_t> picture(64, 0xFF123456);
    EXPECT_TRUE(dynamic->Upload(picture.data()));
    auto* dx8Cache = static_cast<DX8ImageCache*>(cache.get());
    // The reset gives up the cache's render target and leaves it missing until BeginRender makes
    // it again.
    EXPECT_FALSE(dx8Cache->IsReady());
    ASSERT_TRUE(Gfx()->BeginFrame());
    EXPECT_TRUE(dx8Cache->BeginRender());
    dx8Cache->EndRender();
    Gfx()->EndFrame();
    EXPECT_TRUE(dx8Cache->IsReady());
    EXPECT_TRUE(devicetest::Logged("recreating render target 16x16"));
    // And a second reset still finds nothing left behind.
    EXPECT_TRUE(m_pHandler->ResetDevice());
}

TEST_F(ImagesTest, DynamicImageKinds)
{
    StartDevice();
    // uploads marks the depths whose texture must be 32 bits wide. For the others either outcome
    // is accepted. A depth of 0 is treated like 32.
    struct Case {
        uint16_t depth;
        D3DFORMAT format;
        bool uploads;
    };
    for (const Case& c : {Case{16, D3DFMT_R5G6B5, false}, Case{24, D3DFMT_R8G8B8, false},
                          Case{32, D3DFMT_A8R8G8B8, true}, Case{0, D3DFMT_A8R8G8B8, true}}) {
        EXPECT_EQ(Dx8DynamicImage::FormatForDepth(c.depth), c.format);
        std::unique_ptr<DynamicImage> image(Gfx()->CreateDynamicImage(8, 8, c.depth));
        EXPECT_EQ(image->GetName(), "dynamic");
        EXPECT_FALSE(image->Update());
        EXPECT_EQ(image->GetSurfaceV(), nullptr);
        EXPECT_EQ(image->GetType(), 0x64796E78u);
        std::vector<uint32_t> picture(64, 0xFF123456);
        // A texture whose rows are too short for 32-bit pixels takes nothing;
        // the device may have given a 32-bit format for the one asked for.
        D3DSURFACE_DESC desc{};
        static_cast<Dx8DynamicImage*>(image.get())->GetTexture()->GetLevelDesc(0, &desc);
        const bool wide = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8;
        // Reads as an implication: if uploads is set the format must be wide, otherwise this line
        // accepts either.
        EXPECT_TRUE(!c.uploads || wide);
        EXPECT_EQ(image->Upload(picture.data()), wide) << c.depth;
    }
}

// On a device of power-of-two sides a 5 x 3 dynamic image's texture is
// padded; the image says what share the picture covers, and the padding
// repeats the picture's edges, far ones first, so no filtered sample at an
// edge reads anything else. Three rows would leave one spare: it gets five.
TEST_F(ImagesTest, APaddedDynamicImageSaysItsShareAndRepeatsItsEdges)
{
    StartDevice();
    std::unique_ptr<DynamicImage> image(Gfx()->CreateDynamicImage(5, 3, 32));
    ASSERT_TRUE(image);
    IDirect3DTexture8* texture = static_cast<Dx8DynamicImage*>(image.get())->GetTexture();
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    ASSERT_EQ(desc.Width, 8u);
    ASSERT_EQ(desc.Height, 8u);
    EXPECT_FLOAT_EQ(image->GetPictureU(), 5.0f / 8.0f);
    EXPECT_FLOAT_EQ(image->GetPictureV(), 3.0f / 8.0f);
    std::vector<uint32_t> picture(15);
    // Each texel gets its own value, 1 to 15, so a copy taken from the wrong place shows up.
    for (uint32_t i = 0; i < 15; ++i) picture[i] = 0xFF000000u | (i + 1);
    ASSERT_TRUE(image->Upload(picture.data()));
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows are stepped by Pitch, since a locked row may be longer than its 8 texels of four bytes.
    const auto texel = [&](int x, int y) {
        uint32_t word = 0;
        std::memcpy(&word, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        return word;
    };
    // Columns 5 and 6 repeat the last, 7 the first; rows 3 to 5 the last, 6 and 7 the first.
    const int fromColumn[8] = {0, 1, 2, 3, 4, 4, 4, 0};
    // Texel (5, 4) maps to row 2, column 4, so it must equal picture[14], the last pixel; texel
    // (7, 7) maps to picture[0], the first.
    const int fromRow[8] = {0, 1, 2, 2, 2, 2, 0, 0};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(texel(x, y), picture[fromRow[y] * 5 + fromColumn[x]]) << x << "," << y;
    texture->UnlockRect(0);
}

TEST_F(ImagesTest, SquareOnlyDevicesKeepPowerOfTwoSides)
{
    // The capability has to be in the profile before StartDevice, so that the device starts with
    // it.
    d3d8::CapabilityProfile profile = d3d8::CurrentProfile();
    profile.caps.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
    d3d8::SetProfile(profile);
    StartDevice();
    WriteTga("odd_100x60.tga", 100, 60, Fill(6000, 0xFFFFFFFF));
    WriteTga("pow_64x32.tga", 64, 32, Fill(2048, 0xFFFFFFFF));
    auto* odd = static_cast<Dx8Surface*>(res::ResMan::Instance().GetResource("odd_100x60.tga"));
    auto* pow = static_cast<Dx8Surface*>(res::ResMan::Instance().GetResource("pow_64x32.tga"));
    ASSERT_TRUE(odd && pow);
    // 100 x 60 becomes 64 x 64: the longer side goes down to a power of two and the shorter goes
    // up to match. 64 x 32 becomes square by growing its height.
    EXPECT_EQ(odd->GetWidth(), 64);
    EXPECT_EQ(odd->GetHeight(), 64);
    EXPECT_EQ(pow->GetWidth(), 64);
    EXPECT_EQ(pow->GetHeight(), 64);
    EXPECT_TRUE(devicetest::Logged("Clamping texture size for texture odd_100x60.tga"));
    D3DSURFACE_DESC desc{};
    static_cast<IDirect3DTexture8*>(pow->GetTexture())->GetLevelDesc(0, &desc);
    // The size counted is that of the texture really made, after squaring, and not that of the 64
    // x 32 picture in the file.
    EXPECT_EQ(pow->GetMemorySize(), static_cast<int32_t>(desc.Size));
}

}  // namespace
