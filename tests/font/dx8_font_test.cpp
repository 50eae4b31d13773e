// System fonts on the running headless device: cells, texels, the outline,
// the shadow, Japanese text, the cache and the failures.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "font/dx8_font.h"
#include "support/engine_device.h"
#include "support/fault_recorder.h"
#include "support/files.h"
#include "util/frame_timer.h"

using namespace devicetest;

namespace {

// The tests compare this path with the file that win32::testing::FontFileOf reports, so it must be
// spelled exactly as the font lookup returns it. One test also copies the file into fonts/.
const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Ticks handed to the frame timer by DrivenCounter. With a frequency of 1000 ticks a second,
// adding 100 moves the timer's clock by a tenth of a second.
int64_t s_Counter = 0;
void DrivenCounter(int64_t& counter, int64_t& frequency)
{
    counter = s_Counter;
    frequency = 1000;
}

// Runs each test on a 256 x 192 device and owns at most one DX8Font at a time. Tests get the font
// from MakeFont, print with it, and then either read back the font texture through Texels or
// compare the back buffer.
class SystemFontTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice(256, 192);
    }
    // The font is deleted while the device is still up, because its texture belongs to that
    // device. The counter source is reset so that no later test runs on the frozen s_Counter.
    void TearDown() override
    {
        delete m_pFont;
        m_pFont = nullptr;
        FontManager::Instance().Shutdown();
        util::FrameTimer::SetCounterSource(nullptr);
        DeviceTest::TearDown();
    }

    // Replaces the fixture's font, so a font or glyph pointer from an earlier call is dead
    // afterwards; copy out what must be compared first. The result of Create is not checked here,
    // which lets the refusal tests receive a font whose creation failed.
    DX8Font* MakeFont(const std::string& face, uint32_t height, uint32_t charSet = 0, bool border = false)
    {
        delete m_pFont;
        m_pFont = new DX8Font("test");
        m_pFont->SetBorder(border);
        m_pFont->Create(face, 0, height, 400, charSet, false);
        return m_pFont;
    }

    // The top level of the font texture, A4R4G4B4 words.
    std::vector<uint16_t> Texels(DX8Font* font)
    {
        // An empty vector means that the lock failed, so callers assert that the result is not
        // empty before indexing it.
        std::vector<uint16_t> texels;
        D3DLOCKED_RECT locked;
        if (FAILED(font->GetTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return texels;
        texels.resize(static_cast<size_t>(DX8Font::TEXTURE_SIZE) * DX8Font::TEXTURE_SIZE);
        for (int y = 0; y < DX8Font::TEXTURE_SIZE; ++y) {
            // Pitch counts bytes and may exceed the width of a row, so the step is made on a byte
            // pointer before the cast to 16-bit texels.
            const uint16_t* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                    static_cast<size_t>(y) * locked.Pitch);
            std::copy(row, row + DX8Font::TEXTURE_SIZE, texels.begin() + static_cast<ptrdiff_t>(y) * DX8Font::TEXTURE_SIZE);
        }
        font->GetTexture()->UnlockRect(0);
        return texels;
    }

    // Every texel of the glyph's cell against the staging coverage it came from.
    void ExpectCellFromStaging(DX8Font* font, const Font::GlyphData* glyph, bool border)
    {
        // Recomputes each texel of the cell from the staging bitmap. The glyph's x and y locate
        // its picture in staging, while Extra[0] and Extra[1] locate its cell in the texture. The
        // staging bitmap must still hold this glyph when the helper is called.
        const std::vector<uint16_t> texels = Texels(font);
        ASSERT_FALSE(texels.empty());
        const int cell = font->GetCellSize();
        // A bordered glyph sits one texel to the right in its cell, so cell column j comes from
        // staging column glyph->x + j - 1, and column 0 must stay empty.
        const int shift = border ? 1 : 0;
        int covered = 0, outline = 0;
        for (int i = 0; i < cell; ++i) {
            for (int j = 0; j < cell; ++j) {
                const uint16_t texel = texels[static_cast<size_t>(glyph->Extra[1] + i) * DX8Font::TEXTURE_SIZE +
                                              glyph->Extra[0] + j];
                // Texels outside the glyph's rectangle keep this zero, so anything left in the
                // unused part of the cell fails the comparison.
                uint16_t expected = 0;
                const int sx = glyph->x + j - shift, sy = glyph->y + i;
                if (j >= shift && j - shift < glyph->w && i < glyph->h) {
                    // Eight bits of coverage shrink to the four of the alpha channel: 0xC8 becomes
                    // 12 and gives the texel 0xCFFF, white with alpha 12. Coverage below 16
                    // becomes 0 and counts as uncovered, so such a pixel can still become outline.
                    const uint32_t c = (font->ReadPixel(sx, sy) & 0xFF) >> 4;
                    if (c > 0) {
                        expected = static_cast<uint16_t>((c << 12) | 0x0FFF);
                    } else if (border) {
                        // An uncovered pixel turns opaque black when one of its eight neighbours
                        // has any coverage. The neighbours are tested at full precision, so a
                        // coverage of 8, too faint to draw itself, still raises an outline around
                        // it.
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if ((dx || dy) && font->ReadPixel(sx + dx, sy + dy) > 0) expected = 0xF000;
                    }
                }
                // A covered texel has 0xFFF in its colour bits and therefore cannot be mistaken
                // for the outline value 0xF000.
                covered += expected != 0 && expected != 0xF000;
                outline += expected == 0xF000;
                ASSERT_EQ(texel, expected) << "texel " << j << "," << i << " of the cell";
            }
        }
        // An empty cell would match empty staging texel for texel, so a minimum number of covered
        // texels is required as well.
        EXPECT_GT(covered, 20);
        if (border)
            EXPECT_GT(outline, 20);
        else
            EXPECT_EQ(outline, 0);
    }

    // Leaves the frame open: the caller prints and then calls EndFrame before reading the back
    // buffer.
    void Frame(uint32_t clear = 0xFF808080)
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->Clear(clear, 1.0f, 0, true, false, false);
    }

    static std::string Lower(std::string s)
    {
        // The parameter is unsigned char because std::tolower is undefined for negative values
        // other than EOF, which a plain char above 127 can be.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }

    // Owned by the fixture and deleted by MakeFont and TearDown; tests must not delete it.
    DX8Font* m_pFont = nullptr;
};

}  // namespace

TEST_F(SystemFontTest, TwentyPixelsGiveSeventyEightyFourCellsAndTheFirstGlyphTakesTheLast)
{
    DX8Font* font = MakeFont("DejaVu Sans", 20);
    // The cell is 1.8 times the height, 20 x 1.8 = 36. A 1024 texel side holds 28 whole cells of
    // that size, which gives 28 x 28 = 784.
    EXPECT_EQ(font->GetCellSize(), 36);
    EXPECT_EQ(font->GetFreeCellCount(), 784);
    EXPECT_EQ(win32::testing::FontFileOf(font->GetGdiFont()), DEJAVU);
    Frame();
    font->PrintW(u"A", math::Vec2(0.1f, 0.1f), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    Gfx()->EndFrame();
    Font::GlyphData* glyph = font->GetGlyph(u'A');
    ASSERT_NE(glyph, nullptr);
    // Cells are handed out from the far end, so the first glyph lands in column 27 and row 27, at
    // texel 27 x 36 = 972 both ways.
    EXPECT_EQ(glyph->Extra[0], 27 * 36);
    EXPECT_EQ(glyph->Extra[1], 27 * 36);
    EXPECT_FLOAT_EQ(glyph->UVOrigin.x, 972.0f / 1024.0f);
    // Pending is cleared once the glyph's picture has been copied from staging to the texture, so
    // the print has already done the copy.
    EXPECT_FALSE(glyph->Pending);
    EXPECT_EQ(glyph->h, 20);
    ExpectCellFromStaging(font, glyph, false);
    // The layout also caches the space, whose width it needs.
    EXPECT_EQ(font->GetFreeCellCount(), 782);
}

TEST_F(SystemFontTest, TheBorderWidensEveryGlyphAndOutlinesItInBlack)
{
    DX8Font* plain = MakeFont("DejaVu Sans", 20);
    plain->PrintW(u"O", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    // The sizes are copied out now because the next MakeFont deletes the plain font together with
    // its glyphs.
    const int w = plain->GetGlyph(u'O')->w, h = plain->GetGlyph(u'O')->h;
    DX8Font* font = MakeFont("DejaVu Sans", 20, 0, true);
    font->PrintW(u"O", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    Font::GlyphData* glyph = font->GetGlyph(u'O');
    EXPECT_EQ(glyph->w, w + 3);
    EXPECT_EQ(glyph->h, h + 2);
    ExpectCellFromStaging(font, glyph, true);
}

TEST_F(SystemFontTest, TheDropShadowFallsThreePixelsLeftAndDown)
{
    DX8Font* font = MakeFont("DejaVu Sans", 20);
    // The text itself transparent: only the shadow pass shows.
    font->SetDropShadow(true);
    Frame();
    // The text starts at pixel (20, 24), so its shadow must start at (17, 27), where the second
    // frame prints the same letters in opaque black.
    font->PrintW(u"Hk", math::Vec2(20.0f / 256.0f, 24.0f / 192.0f), math::Vec2(1, 1), 0, 0x00FFFFFF);
    Gfx()->EndFrame();
    const std::vector<uint32_t> shadow = BackBuffer();

    font->SetDropShadow(false);
    Frame();
    font->PrintW(u"Hk", math::Vec2(17.0f / 256.0f, 27.0f / 192.0f), math::Vec2(1, 1), 0, 0xFF000000);
    Gfx()->EndFrame();
    const std::vector<uint32_t> moved = BackBuffer();
    ASSERT_EQ(shadow.size(), moved.size());
    int dark = 0;
    for (size_t i = 0; i < shadow.size(); ++i) {
        // Only the colour bits are compared; the alpha byte of the back buffer is masked off.
        ASSERT_EQ(shadow[i] & 0xFFFFFF, moved[i] & 0xFFFFFF) << "pixel " << i % 256 << "," << i / 256;
        // The background is 0x80 grey, so values below 0x40 can only come from the shadow. Without
        // this count two blank frames would pass as equal.
        dark += (shadow[i] & 0xFF) < 0x40;
    }
    EXPECT_GT(dark, 20);
}

// A print changes states that the graphics object caches: the cache must see
// them, or the next sprite asking for the same state again is skipped and
// draws with what the text left behind.
TEST_F(SystemFontTest, StatesSetAfterAPrintReachTheDevice)
{
    DX8Font* font = MakeFont("DejaVu Sans", 20);
    // Makes point filtering the game's setting, which the last two checks expect to find again
    // after the print has used smoothing.
    Gfx()->SetBilinearFilter(false);
    Gfx()->SetTextureStageState(1, Graphics::ST_COLOR_OP, Graphics::SV_MODULATE);
    Gfx()->SetRenderState(Graphics::RS_ALPHA_TEST, TRUE);
    Gfx()->SetTextureStageState(0, Graphics::ST_MIP_FILTER, Graphics::SV_NONE);
    Frame();
    font->PrintW(u"Hk", math::Vec2(0.1f, 0.1f), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    // The same three values as before the print. If the print had changed the device behind the
    // cache's back, the cache would take these calls for repeats and drop them.
    Gfx()->SetTextureStageState(1, Graphics::ST_COLOR_OP, Graphics::SV_MODULATE);
    Gfx()->SetRenderState(Graphics::RS_ALPHA_TEST, TRUE);
    Gfx()->SetTextureStageState(0, Graphics::ST_MIP_FILTER, Graphics::SV_NONE);
    Gfx()->EndFrame();

    // The values are read from the device itself, since the cache could hold the right value while
    // the device holds another.
    DWORD value = 0;
    Dev()->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    Dev()->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    Dev()->GetTextureStageState(0, D3DTSS_MIPFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_NONE));
    // The text is smoothed; the game's point filtering comes back after it.
    Dev()->GetTextureStageState(0, D3DTSS_MAGFILTER, &value);
    // The test does not set the filters again after the print, so point filtering here means that
    // they were put back without its help.
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    Dev()->GetTextureStageState(0, D3DTSS_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
}

TEST_F(SystemFontTest, JapaneseThroughIpaGothic)
{
    // 128 is the Windows character set number for Shift-JIS.
    DX8Font* font = MakeFont("MS Gothic", 24, 128);
    // The path is resolved through any links first, so that the name of the real font file is what
    // gets searched for "ipa".
    const std::string file = std::filesystem::canonical(win32::testing::FontFileOf(font->GetGdiFont())).string();
    EXPECT_NE(Lower(file).find("ipa"), std::string::npos) << file;
    Frame();
    font->PrintW(u"日本語のテキスト", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    Gfx()->EndFrame();
    for (char16_t c : std::u16string(u"日本語")) {
        Font::GlyphData* glyph = font->GetGlyph(static_cast<uint16_t>(c));
        ASSERT_NE(glyph, nullptr);
        // Ideographs are about as wide as they are high, so at a height of 24 each must be wider
        // than half of that.
        EXPECT_GT(glyph->w, 12);
        ExpectCellFromStaging(font, glyph, false);
    }
    // 26085 is U+65E5, the first character of the text; the log gives codes in decimal.
    EXPECT_FALSE(Logged("Unable to find support for glyph 26085 in either font!"));
}

TEST_F(SystemFontTest, AboveLatinOneTheFaceDrawsWhatItLacksAndBelowVerdanaDoes)
{
    DX8Font* font = MakeFont("DejaVu Sans", 24);
    font->PrintW(u"\u3042", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    // The helper also demands more than 20 covered texels, so a blank picture for U+3042 would
    // fail here even if nothing had been logged.
    ExpectCellFromStaging(font, font->GetGlyph(0x3042), false);
    EXPECT_FALSE(Logged("Unable to find support for glyph 12354 in either font!"));
    // A control code no face has goes to the fallback and is reported.
    font->PrintW(u"\u0001", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    EXPECT_TRUE(Logged("Unable to find support for glyph 1 in either font!"));
}

TEST_F(SystemFontTest, AFullCacheNeverRecyclesAGlyphOfTheTextInHand)
{
    util::FrameTimer::SetCounterSource(&DrivenCounter);
    s_Counter = 100000;
    // The new counter value only takes effect with an update, so the clock is set before the first
    // glyph is cached.
    util::FrameTimer::Instance().Update();
    DX8Font* font = MakeFont("DejaVu Sans", 200);  // cells of 360: four of them
    // 200 x 1.8 = 360, and 1024 / 360 leaves two whole cells a side, so 2 x 2 = 4.
    ASSERT_EQ(font->GetFreeCellCount(), 4);
    math::Vec2 position, size;
    // Measuring alone is enough to cache glyphs; nothing is drawn in this test.
    font->GetTextExtentW(u"abcde", math::Vec2(1, 1), position, size, 0, nullptr);
    // Four cells, five characters cached within 0.01 s: "e" is left out.
    std::vector<const Font::GlyphData*> first;
    // These pointers stay valid through the recycling below, because a recycled glyph record is
    // rewritten in place. That is how the test sees which one was taken.
    for (char16_t c : std::u16string(u"abcd")) first.push_back(font->GetGlyph(static_cast<uint16_t>(c)));
    EXPECT_EQ(font->GetGlyphCount(), 5);  // the four and the colour toggle
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i]->Code, u"abcd"[i]);

    // Five updates of 100 ticks each move the clock on by half a second.
    for (int frame = 0; frame < 5; ++frame) {
        s_Counter += 100;
        util::FrameTimer::Instance().Update();
    }
    // Now the four are old enough; "a" came first among equals and goes.
    font->GetTextExtentW(u"be", math::Vec2(1, 1), position, size, 0, nullptr);
    // The record of "a" now carries "e". "b" is just as old but belongs to the text being
    // measured, so it must keep its cell.
    EXPECT_EQ(first[0]->Code, u'e');
    EXPECT_EQ(first[1]->Code, u'b');
    // The toggle stays, with no cell of its own.
    const Font::GlyphData* toggle = font->GetGlyph(163);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->ControlMarker);
}

// Tab and line feed move the pen and end the line; no face has a picture
// for them, and none is asked for.
TEST_F(SystemFontTest, TabAndLineFeedAreLayoutNotMissingGlyphs)
{
    DX8Font* font = MakeFont("DejaVu Sans", 20);
    const int cells = font->GetFreeCellCount();
    Frame(0xFF000000);
    font->PrintW(u"\tk", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    Gfx()->EndFrame();
    const std::vector<uint32_t> tabbed = BackBuffer();
    Frame(0xFF000000);
    // From the left edge a tab moves the pen to pixel 30, so a lone "k" printed there must give
    // the same picture.
    font->PrintW(u"k", math::Vec2(30.0f / 256.0f, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    Gfx()->EndFrame();
    const std::vector<uint32_t> moved = BackBuffer();
    ASSERT_EQ(tabbed.size(), moved.size());
    int lit = 0;
    for (size_t i = 0; i < tabbed.size(); ++i) {
        ASSERT_EQ(tabbed[i] & 0xFFFFFF, moved[i] & 0xFFFFFF) << "pixel " << i % 256 << "," << i / 256;
        // White text on black: counting bright pixels rules out a match between two empty frames.
        lit += (tabbed[i] & 0xFF) > 0x80;
    }
    EXPECT_GT(lit, 10);

    math::Vec2 position, size;
    int lines = 0;
    font->GetTextExtentW(u"k\nk", math::Vec2(1, 1), position, size, 0, &lines);
    EXPECT_EQ(lines, 2);
    // Two lines of 20 pixels each, turned back from a fraction of the 192 pixel high screen.
    EXPECT_FLOAT_EQ(size.y * 192.0f, 40.0f);
    for (const char* line : {"Unable to find support for glyph 9 in either font!",
                             "Unable to find support for glyph 10 in either font!"})
        EXPECT_FALSE(Logged(line)) << line;
    // Only "k" and the space the layout measures with took cells.
    EXPECT_EQ(font->GetFreeCellCount(), cells - 2);
}

// More new glyphs in one print than the staging bitmap has rows for: every
// glyph that got a cell shows, the same as when it came in a small print.
TEST_F(SystemFontTest, ABorderedPrintOfMoreGlyphsThanTheStagingHoldsCopiesThemAll)
{
    // 24 pixels: cells of 43, 23 x 23 = 529 of them; the outline's wider
    // staging steps hold fewer than 520 at a time.
    std::u16string text;
    // U+0100 to U+02E9 gives 490 characters and U+03A3 to U+03C0 gives 30 more, all different, so
    // each one needs a cell of its own.
    for (char16_t c = 0x100; c < 0x100 + 490; ++c) text += c;
    for (char16_t c = 0x3A3; c < 0x3A3 + 30; ++c) text += c;
    ASSERT_EQ(text.size(), 520u);

    // The reference font lives beside the fixture's font, since MakeFont would delete the one
    // before. The unique_ptr frees it when the test body ends, before TearDown takes the device
    // away.
    auto single = std::make_unique<DX8Font>("alone");
    single->SetBorder(true);
    single->Create("DejaVu Sans", 0, 24, 400, 0, false);
    // Six prints, five of 100 characters and a last one of 20; substr shortens the last by itself.
    for (size_t at = 0; at < text.size(); at += 100)
        single->PrintW(text.substr(at, 100), math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    const std::vector<uint16_t> expected = Texels(single.get());

    DX8Font* font = MakeFont("DejaVu Sans", 24, 0, true);
    ASSERT_EQ(font->GetFreeCellCount(), 529);
    Frame();
    font->PrintW(text, math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    Gfx()->EndFrame();
    // 520 characters and the space take 521 of the 529 cells. Eight stay free, so nothing had to
    // be recycled and each character must still be present.
    EXPECT_EQ(font->GetFreeCellCount(), 529 - 521);  // with the space
    const std::vector<uint16_t> texels = Texels(font);
    ASSERT_FALSE(texels.empty());
    ASSERT_FALSE(expected.empty());

    const int cell = font->GetCellSize();
    int wrong = 0;
    // The two fonts filled their caches in a different order, so each glyph is read from its own
    // cell in its own texture.
    for (char16_t c : text) {
        const Font::GlyphData* mine = font->GetGlyph(c);
        const Font::GlyphData* alone = single->GetGlyph(c);
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(alone, nullptr);
        ASSERT_EQ(mine->w, alone->w);
        ASSERT_EQ(mine->h, alone->h);
        int covered = 0;
        bool same = true;
        for (int i = 0; i < cell && same; ++i) {
            for (int j = 0; j < cell; ++j) {
                const uint16_t t = texels[static_cast<size_t>(mine->Extra[1] + i) * DX8Font::TEXTURE_SIZE +
                                          mine->Extra[0] + j];
                const uint16_t e = expected[static_cast<size_t>(alone->Extra[1] + i) * DX8Font::TEXTURE_SIZE +
                                            alone->Extra[0] + j];
                covered += t != 0 && t != 0xF000;
                // The outline ring looks one pixel beyond the glyph's staging
                // rectangle, where its neighbours there differ.
                const bool ring = i == 0 || i == mine->h - 1 || j == 1 || j == mine->w;
                if (t != e && !ring) same = false;
            }
        }
        // The counter goes up only for a bad glyph, and only the first eight are printed in
        // detail. The check after the loop still reports the full number.
        if ((!same || covered == 0) && wrong++ < 8)
            ADD_FAILURE() << "U+" << std::hex << static_cast<int>(c) << (same ? " is empty" : " differs");
    }
    EXPECT_EQ(wrong, 0);
}

// 600 pixels high: the underline's 0.0016666667 of the screen is one pixel.
class UnderlinedSystemFont : public SystemFontTest {
protected:
    // Calls DeviceTest::SetUp directly, passing over the base fixture's version, which would start
    // the 256 x 192 device. TearDown is inherited unchanged.
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice(800, 600);
    }
};

TEST_F(UnderlinedSystemFont, TheUnderlineIsAnOpaqueBlackBarUnderEachLine)
{
    DX8Font* font = MakeFont("DejaVu Sans", 20);
    font->SetUnderline(true);
    Frame(0xFF808080);
    font->PrintW(u"Hk\nHH", math::Vec2(8.0f / 800.0f, 8.0f / 600.0f), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    Gfx()->EndFrame();
    UINT w = 0, h = 0;
    const std::vector<uint32_t> pixels = BackBuffer(&w, &h);
    ASSERT_EQ(w, 800u);
    // Three quarters of the height below each line's top, as wide as the line.
    const int widths[2] = {font->GetGlyph(u'H')->w + font->GetGlyph(u'k')->w, 2 * font->GetGlyph(u'H')->w};
    for (int line = 0; line < 2; ++line) {
        // The text starts at y = 8, the bar lies 0.75 x 20 = 15 pixels lower, and lines are 20
        // apart, so the bars are in rows 23 and 43.
        const UINT y = 8 + 15 + 20 * line;
        for (int x = 8; x < 8 + widths[line]; ++x)
            ASSERT_EQ(pixels[y * w + static_cast<UINT>(x)] & 0xFFFFFF, 0u) << "pixel " << x << "," << y;
        // The bar must end with its line: two pixels beyond its last one the grey background shows
        // again. The next check looks one row below and one column to the left of the bar.
        EXPECT_EQ(pixels[y * w + static_cast<UINT>(8 + widths[line] + 1)] & 0xFFFFFF, 0x808080u);
        EXPECT_EQ(pixels[(y + 1) * w + 7] & 0xFFFFFF, 0x808080u);
    }
}

// One way for font creation to fail. FAIL_POINT_COUNT in fail means that no device failure is
// injected and the height alone causes the refusal; line is the message expected in the log.
struct RefusedCase {
    const char* name;
    int height;
    d3d8::FailPoint fail;
    const char* line;
};

class RefusedFont : public SystemFontTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFont, LogsOnceAndDrawsNothing)
{
    const RefusedCase& c = GetParam();
    // Armed before the font is made, because the texture is created inside Create.
    if (c.fail != d3d8::FAIL_POINT_COUNT) d3d8::FailNext(c.fail);
    // A height of -4 wraps to 4294967292 in this cast, yet the expected message shows -4, so the
    // font must read the value as signed again.
    DX8Font* font = MakeFont("DejaVu Sans", static_cast<uint32_t>(c.height));
    EXPECT_TRUE(Logged(c.line)) << c.line;
    Frame(0xFF000000);
    d3d8::ResetStats();
    font->PrintW(u"Text", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    Gfx()->EndFrame();
    // The frame was cleared to black and the text is white, so one drawn glyph would show.
    for (uint32_t p : BackBuffer()) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

// A height of 600 asks for a cell of 1080 texels, more than the 1024 of the texture. The name of
// each case becomes part of the test name, so names must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, RefusedFont,
    ::testing::Values(
        RefusedCase{"ZeroHeight", 0, d3d8::FAIL_POINT_COUNT,
                    "Unable to create Font test of height 0: its glyph cell does not fit the font texture"},
        RefusedCase{"NegativeHeight", -4, d3d8::FAIL_POINT_COUNT,
                    "Unable to create Font test of height -4: its glyph cell does not fit the font texture"},
        RefusedCase{"CellWiderThanTheTexture", 600, d3d8::FAIL_POINT_COUNT,
                    "Unable to create Font test of height 600: its glyph cell does not fit the font texture"},
        RefusedCase{"NoTexture", 20, d3d8::FAIL_CREATE_TEXTURE,
                    "Unable to create Font texture for DejaVu Sans : D3DERR_OUTOFVIDEOMEMORY"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(SystemFontTest, AFailedLockCopiesNothingAndWarns)
{
    DX8Font* font = MakeFont("DejaVu Sans", 20);
    // Armed after the font is made, so that the failure hits the lock taken by the print.
    d3d8::FailNext(d3d8::FAIL_LOCK);
    font->PrintW(u"A", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    EXPECT_TRUE(Logged("Unable to lock rect!"));
    // The glyph has its record but its picture never reached the texture, so it must stay marked
    // as waiting for the copy.
    EXPECT_TRUE(font->GetGlyph(u'A')->Pending);
}

TEST_F(SystemFontTest, ASecondCreateStartsWithAnEmptyCache)
{
    DX8Font* font = MakeFont("DejaVu Sans", 20);
    font->PrintW(u"abc", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    EXPECT_EQ(font->GetGlyphCount(), 5);  // with the space and the colour toggle
    font->Create("DejaVu Sans", 0, 30, 400, 0, false);
    // Only the colour toggle remains; the letters and the space of the former size are gone.
    EXPECT_EQ(font->GetGlyphCount(), 1);
    // 30 x 1.8 = 54, and 1024 / 54 leaves 18 whole cells a side.
    EXPECT_EQ(font->GetCellSize(), 54);
    EXPECT_EQ(font->GetFreeCellCount(), 18 * 18);
}

TEST_F(SystemFontTest, FontFilesUnderFontsAreSelectableWhileTheManagerRuns)
{
    namespace fs = std::filesystem;
    fs::create_directories("fonts");
    // Overwriting lets the copy succeed even if an earlier run left its file behind.
    fs::copy_file(DEJAVU, "fonts/DejaVuSans.ttf", fs::copy_options::overwrite_existing);
    const std::string copy = fs::canonical("fonts/DejaVuSans.ttf").string();
    FontManager& manager = FontManager::Instance();
    ASSERT_TRUE(manager.Init("DejaVu Sans", 0, 20));
    DX8Font* font = dynamic_cast<DX8Font*>(manager.GetDefaultFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(manager.GetFont("default"), font);
    // The copy and the installed font share one face name, so only the file path tells which of
    // them was chosen.
    EXPECT_EQ(win32::testing::FontFileOf(font->GetGdiFont()), copy);
    manager.Shutdown();
    EXPECT_EQ(manager.GetFontCount(), 0);
    // The same face is asked for once more after Shutdown. Getting the installed file shows that
    // the copy under fonts/ is no longer registered.
    HFONT after = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    EXPECT_EQ(win32::testing::FontFileOf(after), DEJAVU);
    DeleteObject(after);
    fs::remove_all("fonts");
}

// A font file the data ships under fonts/ that gives no font is said to the
// game's fault handler once, with why: bytes that are no font, or what
// stands at its name in place of a file.
TEST_F(SystemFontTest, FontFilesThatGiveNoFontAreSaidWithWhy)
{
    using testfiles::NotAFile;
    ASSERT_TRUE(testfiles::WriteText("fonts/a_noise.ttf", "no font at all, only words"));
    ASSERT_TRUE(testfiles::PlaceAt("fonts/b_folder.ttf", NotAFile::FOLDER));
    ASSERT_TRUE(testfiles::PlaceAt("fonts/c_fifo.ttf", NotAFile::FIFO));
    ASSERT_TRUE(testfiles::PlaceAt("fonts/d_nothing.ttf", NotAFile::LINK_TO_NOTHING));
    // Must exist before Init, during which the font files are loaded and the faults are reported.
    faults::FaultRecorder faults;
    FontManager& manager = FontManager::Instance();
    // Bad files do not make Init fail: the default font still comes from an installed face.
    ASSERT_TRUE(manager.Init("DejaVu Sans", 0, 20));
    const std::string instead = "; texts in its faces show in another face, or not at all";
    // Comparing the whole list fixes the number of reports, one for each file, and their order,
    // which follows the file names from a_ to d_.
    EXPECT_EQ(faults.Said(),
              (std::vector<std::string>{"fonts/a_noise.ttf did not load: it holds no font" + instead,
                                        "fonts/b_folder.ttf did not load: it is a folder, not a file" + instead,
                                        "fonts/c_fifo.ttf did not load: it is a FIFO, not a file" + instead,
                                        "fonts/d_nothing.ttf did not load: it is a link to nothing" + instead}));
    manager.Shutdown();
    std::filesystem::remove_all("fonts");
}
