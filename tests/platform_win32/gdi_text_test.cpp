// Fonts and text of the GDI layer, over the fonts Debian installs
// (fonts-dejavu-core, fonts-ipafont-gothic).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "win32/testing.h"
#include "win32/windows.h"

namespace {

const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Lower(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The sign of the height picks its meaning, cell when positive and em when negative. The caller
// owns the font and has to delete it.
HFONT MakeFont(const char* face, int height, DWORD charSet = DEFAULT_CHARSET, int weight = FW_NORMAL)
{
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charSet, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
}

// A memory DC with a 32-bit DIB of the size selected, white text on black.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Points into memory that belongs to the bitmap, so it is good only as long as the bitmap is.
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;

    Canvas(int w, int h, bool topDown = true) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info;
        std::memset(&info, 0, sizeof(info));
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height asks for rows stored from the top down, a positive one for rows from
        // the bottom up.
        info.bmiHeader.biHeight = topDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<uint32_t*>(bits);
        SelectObject(dc, bitmap);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
    }
    ~Canvas()
    {
        // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The pixel at (x, y) counted from the top of the picture, for either row order.
    uint32_t At(int x, int y, bool topDown = true) const
    {
        // For a bottom-up canvas 30 high, y = 0 reads stored row 29. The caller passes the same
        // order as to the constructor, since the canvas does not keep it. Rows of 32-bit pixels
        // have no padding, so the width serves as the stride.
        return pixels[static_cast<size_t>(topDown ? y : height - 1 - y) * width + x];
    }
    int Lit() const
    {
        int lit = 0;
        for (int i = 0; i < width * height; ++i) lit += pixels[i] != 0;
        return lit;
    }
};

}  // namespace

TEST(GdiText, PositiveHeightIsTheCellAndNegativeTheEm)
{
    for (int height : {12, 20, 33}) {
        HFONT font = MakeFont("DejaVu Sans", height);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(win32::testing::FontFileOf(font), DEJAVU);
        Canvas canvas(8, 8);
        SelectObject(canvas.dc, font);
        TEXTMETRICW metrics;
        ASSERT_TRUE(GetTextMetricsW(canvas.dc, &metrics));
        EXPECT_EQ(metrics.tmHeight, height);
        SIZE size;
        ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"MM", 2, &size));
        EXPECT_EQ(size.cy, height);
        EXPECT_GT(size.cx, 0);
        DeleteObject(font);
    }
    // An em of 20 pixels gives a larger cell than a cell of 20.
    HFONT em = MakeFont("DejaVu Sans", -20);
    Canvas canvas(8, 8);
    SelectObject(canvas.dc, em);
    TEXTMETRICW metrics;
    ASSERT_TRUE(GetTextMetricsW(canvas.dc, &metrics));
    // The cell holds the em and the internal leading on top of it, so it comes out larger than the
    // 20 asked for.
    EXPECT_GT(metrics.tmHeight, 20);
    DeleteObject(em);
}

TEST(GdiText, MissingFacesTakeSubstitutesAndCjkSetsAskForCoverage)
{
    struct Case {
        const char* face;
        DWORD charSet;
        bool japanese;
    };
    // The character set can outweigh the face: DejaVu Sans is installed, yet with the Shift-JIS
    // set a Japanese font is expected. IPAGothic gives one with the default set as well, because
    // it is asked for by name.
    const Case cases[] = {
        {"Verdana", ANSI_CHARSET, false},
        {"Verdana", SHIFTJIS_CHARSET, true},
        {"DejaVu Sans", SHIFTJIS_CHARSET, true},
        {"IPAGothic", DEFAULT_CHARSET, true},
        {"No Such Face At All", DEFAULT_CHARSET, false},
    };
    for (const Case& c : cases) {
        HFONT font = MakeFont(c.face, 20, c.charSet);
        ASSERT_NE(font, nullptr) << c.face;
        const std::string file = Lower(win32::testing::FontFileOf(font));
        EXPECT_FALSE(file.empty()) << c.face;
        // A Japanese font is recognised by its path, which is in lower case by now. The comparison
        // works both ways, so an unexpected Japanese font fails too.
        EXPECT_EQ(file.find("ipa") != std::string::npos || file.find("japanese") != std::string::npos, c.japanese)
            << c.face << " set " << c.charSet << " gave " << file;
        DeleteObject(font);
    }
}

TEST(GdiText, UnicodeRangesComeFromTheFacesCharacterMap)
{
    HFONT font = MakeFont("DejaVu Sans", 20);
    Canvas canvas(8, 8);
    SelectObject(canvas.dc, font);
    // The first call has no buffer and only asks for the size in bytes, which varies with the
    // number of ranges. The second fills storage of that size.
    const DWORD size = GetFontUnicodeRanges(canvas.dc, nullptr);
    ASSERT_GE(size, sizeof(GLYPHSET));
    std::vector<uint8_t> storage(size);
    GLYPHSET* set = reinterpret_cast<GLYPHSET*>(storage.data());
    set->cbThis = size;
    ASSERT_EQ(GetFontUnicodeRanges(canvas.dc, set), size);
    auto has = [set](char16_t code) {
        // A range covers cGlyphs codes from wcLow on, with its end left out: a low of 0x20 and a
        // count of 3 would cover 0x20 to 0x22.
        for (DWORD i = 0; i < set->cRanges; ++i)
            if (code >= set->ranges[i].wcLow && code < set->ranges[i].wcLow + set->ranges[i].cGlyphs) return true;
        return false;
    };
    DWORD total = 0;
    for (DWORD i = 0; i < set->cRanges; ++i) total += set->ranges[i].cGlyphs;
    // The total in the header must agree with the sum over the ranges.
    EXPECT_EQ(total, set->cGlyphsSupported);
    EXPECT_TRUE(has(u'A'));
    EXPECT_TRUE(has(u'\u00E9'));
    EXPECT_FALSE(has(u'\u3042'));  // hiragana: not in DejaVu
    EXPECT_FALSE(has(0x0001));
    DeleteObject(font);
}

TEST(GdiText, GreyCoverageInsideTheCellOfEitherRowOrder)
{
    HFONT font = MakeFont("DejaVu Sans", 20);
    // The same text is drawn into both row orders, so that the pictures can be compared pixel by
    // pixel.
    Canvas top(40, 30, true), bottom(40, 30, false);
    for (Canvas* canvas : {&top, &bottom}) {
        SelectObject(canvas->dc, font);
        ASSERT_TRUE(ExtTextOutW(canvas->dc, 5, 4, ETO_OPAQUE, nullptr, u"W", 1, nullptr));
    }
    SIZE size;
    GetTextExtentPoint32W(top.dc, u"W", 1, &size);
    int lit = 0;
    for (int y = 0; y < top.height; ++y) {
        for (int x = 0; x < top.width; ++x) {
            const uint32_t p = top.At(x, y);
            EXPECT_EQ(p, bottom.At(x, y, false)) << x << "," << y;
            const uint32_t b = p & 0xFF;
            // All three colours must be equal and the top byte zero: a coverage of 0x80 has to
            // read 0x00808080.
            EXPECT_EQ(p, (b << 16) | (b << 8) | b) << "not grey at " << x << "," << y;
            // The cell starts at the drawing position (5, 4) and leaves out its right and bottom
            // edges.
            const bool inCell = x >= 5 && x < 5 + size.cx && y >= 4 && y < 4 + size.cy;
            if (!inCell) {
                EXPECT_EQ(p, 0u) << "outside the cell at " << x << "," << y;
            }
            // Counts fully covered pixels only, so a letter made of nothing but faint edges would
            // not pass.
            if (b == 255) ++lit;
        }
    }
    EXPECT_GT(lit, 10);
    DeleteObject(font);
}

TEST(GdiText, CharactersTheFaceLacksAreDrawnFromALinkedFace)
{
    HFONT font = MakeFont("DejaVu Sans", 24);
    Canvas canvas(64, 32);
    SelectObject(canvas.dc, font);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"\u3042", 1, &size));
    EXPECT_GT(size.cx, 10);
    // The height stays that of the selected font, even though the glyph comes from another face.
    EXPECT_EQ(size.cy, 24);
    ASSERT_TRUE(ExtTextOutW(canvas.dc, 0, 0, ETO_OPAQUE, nullptr, u"\u3042", 1, nullptr));
    EXPECT_GT(canvas.Lit(), 30);
    DeleteObject(font);
}

TEST(GdiText, ApplicationFontsWinByFamilyUntilRemovedAsOftenAsAdded)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::current_path() / "gdi_fonts";
    fs::create_directories(folder);
    const fs::path copy = folder / "DejaVuSans.ttf";
    // A copy left by an earlier run is overwritten, so the test can be repeated in the same
    // folder.
    fs::copy_file(DEJAVU, copy, fs::copy_options::overwrite_existing);
    // The layer reports the canonical path of an added font, so the expected value is brought into
    // that form.
    const std::string canonical = fs::canonical(copy).string();

    // Each call creates a new font, so the answer reflects the fonts registered at that moment.
    // The family is written in lower case to show that case does not matter.
    auto fileOfFamily = [] {
        HFONT font = MakeFont("dejavu sans", 20);
        const std::string file = win32::testing::FontFileOf(font);
        DeleteObject(font);
        return file;
    };
    EXPECT_EQ(fileOfFamily(), DEJAVU);
    EXPECT_EQ(AddFontResourceA(copy.c_str()), 1);
    EXPECT_EQ(AddFontResourceA(copy.c_str()), 1);
    EXPECT_EQ(fileOfFamily(), canonical);
    // The file was added twice, so one removal leaves it in force. Only the second brings the
    // system's copy back, and a third finds nothing to remove.
    EXPECT_TRUE(RemoveFontResourceA(copy.c_str()));
    EXPECT_EQ(fileOfFamily(), canonical);
    EXPECT_TRUE(RemoveFontResourceA(copy.c_str()));
    EXPECT_EQ(fileOfFamily(), DEJAVU);
    EXPECT_FALSE(RemoveFontResourceA(copy.c_str()));

    const fs::path junk = folder / "junk.ttf";
    {
        // The file is closed before it is offered as a font, so that its buffered text has reached
        // the disk.
        FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("not a font", f);
        std::fclose(f);
    }
    // The result is the number of fonts added, so a file that is no font and a missing file both
    // give 0.
    EXPECT_EQ(AddFontResourceA(junk.c_str()), 0);
    EXPECT_EQ(AddFontResourceA("no/such/file.ttf"), 0);
}
