// Bitmap fonts from Lua descriptions over a generated image, drawn on the
// headless device.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "font/bitmap_font.h"
#include "support/engine_device.h"
#include "resman/resman.h"
#include "script/scripthelper.h"
#include "support/fault_recorder.h"
#include "support/files.h"

using namespace devicetest;

namespace {

using testfiles::WriteText;

class BitmapFontTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // 600 pixels high: the underline's 0.0016666667 is one pixel.
        StartDevice(800, 600);
        // Only the glyphs' part of the atlas is opaque, as in a real one.
        std::vector<uint32_t> atlas(32 * 8, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) atlas[y * 32 + x] = 0xFFFFFFFF;
        testfiles::WriteTga("blocks.tga", 32, 8, atlas);
    }
    void TearDown() override
    {
        delete m_pFont;
        FontManager::Instance().Shutdown();
        // The surfaces the manager keeps must not outlive the device's textures.
        res::ResMan::Instance().ReleaseAll();
        DeviceTest::TearDown();
        std::remove("blocks.tga");
        std::remove("blocks.lua");
    }
    BitmapFont* Load(const std::string& description)
    {
        WriteText("blocks.lua", description);
        delete m_pFont;
        m_pFont = new BitmapFont("blocks");
        m_Loaded = m_pFont->Init("blocks.lua", 0, 0, false, false, 900);
        return m_pFont;
    }
    BitmapFont* m_pFont = nullptr;
    bool m_Loaded = false;
};

const uint32_t BACKGROUND = 0x204060;

}  // namespace

TEST_F(BitmapFontTest, AHighlightedUnderlinedLineOfBlocks)
{
    BitmapFont* font = Load(
        "Img = 'blocks.tga'\nOffset = 2\n"
        "Font = { { Glyph = 'A', x = 0, y = 0, w = 8, h = 8, Offset = 1 },\n"
        "         { Glyph = 'B', x = 8, y = 0, w = 8, h = 8, Offset = 1, PreOffset = 2 } }\n");
    ASSERT_TRUE(m_Loaded);
    EXPECT_EQ(font->GetPixelHeight(), 8u);
    EXPECT_EQ(font->GetLineSpacing(), 2);
    EXPECT_EQ(font->GetTextureWidth(), 32);
    font->SetUnderline(true);

    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->SetDefaultRenderStates();
    Gfx()->Clear(0xFF000000 | BACKGROUND, 1.0f, 0, true, false, false);
    font->PrintW(u"A\u00A3B\u00A3A", math::Vec2(8.0f / 800.0f, 8.0f / 600.0f), math::Vec2(1, 1), 0, 0xFFFF0000);
    Gfx()->EndFrame();

    // A at 8, B at 8 + 9 + 2 (its PreOffset moves it, not the pen), A at
    // 8 + 9 + 9; glyph corners sit half a pixel further than the engine's
    // other quads, so each block lands one pixel right and down. The
    // underline, 0.75 of the height below the top, is as wide as the
    // measured 9 + 11 + 9 and is drawn last.
    UINT w = 0, h = 0;
    const std::vector<uint32_t> pixels = BackBuffer(&w, &h);
    int wrong = 0;
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            uint32_t expected = BACKGROUND;
            const bool row = y >= 9 && y < 17;
            if (row && x >= 9 && x < 17) expected = 0xFF0000;
            if (row && x >= 20 && x < 28) expected = 0xFFFF00;
            if (row && x >= 27 && x < 35) expected = 0xFF0000;
            if (y == 14 && x >= 8 && x < 37) expected = 0x000000;
            if ((pixels[y * w + x] & 0xFFFFFF) != expected && wrong++ < 8)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixels[y * w + x] << " not "
                              << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

struct DescriptionCase {
    const char* name;
    const char* font;
    uint32_t height;
    std::vector<std::pair<uint16_t, int>> glyphs;  // code and its x
};

class BitmapDescription : public BitmapFontTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(BitmapDescription, ReadsCodesAndHeights)
{
    const DescriptionCase& c = GetParam();
    BitmapFont* font = Load(std::string("Img = 'blocks.tga'\nFont = ") + c.font + "\n");
    ASSERT_TRUE(m_Loaded);
    EXPECT_EQ(font->GetPixelHeight(), c.height);
    EXPECT_EQ(font->GetGlyphCount(), static_cast<int>(c.glyphs.size()) + 1);  // and the colour toggle
    for (const auto& glyph : c.glyphs) {
        const Font::GlyphData* data = font->GetGlyph(glyph.first);
        ASSERT_NE(data, nullptr) << glyph.first;
        EXPECT_EQ(data->x, glyph.second);
        EXPECT_FLOAT_EQ(data->UVOrigin.x, glyph.second / 32.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BitmapDescription,
    ::testing::Values(
        DescriptionCase{"TallestEntryCountsEvenWithoutACode",
                        "{ { Glyph = 'a', h = 20 }, { h = 24 } }", 24, {{u'a', 0}}},
        DescriptionCase{"GlyphGivesItsFirstByteAndGlyphIdTheRest",
                        "{ { Glyph = 'A', x = 1 }, { GlyphID = 233, x = 2 }, { Glyph = '\\195\\169', x = 3 } }", 0,
                        {{65, 1}, {233, 2}, {0xFFC3, 3}}},
        DescriptionCase{"TheFirstOfTwoEntriesForACodeStays",
                        "{ { Glyph = 'A', x = 4 }, { GlyphID = 65, x = 5 }, 'skipped', 7 }", 0, {{65, 4}}}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.name); });

TEST_F(BitmapFontTest, MissingDescriptionOrImageLoadsNoGlyph)
{
    m_pFont = new BitmapFont("none");
    EXPECT_FALSE(m_pFont->Init("no_such_font.lua", 0, 0, false, false, 900));
    EXPECT_TRUE(Logged("Unable to load font file no_such_font.lua!"));
    BitmapFont* font = Load("Img = 'missing.tga'\nFont = { { Glyph = 'A', w = 8, h = 8 } }\n");
    EXPECT_FALSE(m_Loaded);
    EXPECT_EQ(font->GetGlyphCount(), 1);
    // Registered by the manager all the same.
    FontManager& manager = FontManager::Instance();
    Font* registered = manager.CreateBitmapFont("broken", "no_such_font.lua");
    EXPECT_EQ(manager.GetFont("BROKEN"), registered);
}

// What stands at a description's name ("blocks.lua"), and what the fault
// handler is handed for it after the name.
struct DescriptionFault {
    const char* name;
    const char* text;  // null: `standing`, or nothing at all
    const testfiles::NotAFile* standing;
    const char* said;  // empty: nothing
    // What is said before it of the image the description names, if anything.
    const char* imageSaid = "";
};

void PrintTo(const DescriptionFault& c, std::ostream* out) { *out << c.name; }

class DescriptionFaults : public BitmapFontTest, public ::testing::WithParamInterface<DescriptionFault> {};

// A description that gives no font (its texts then show in the default one)
// is handed to the game's fault handler with the reason, also one that is not
// there at all (a misspelt Bitmap entry); an image it names that does not
// load is said too, as the file it is.
TEST_P(DescriptionFaults, AreSaidToTheFaultHandler)
{
    const DescriptionFault& c = GetParam();
    faults::FaultRecorder faults;
    if (c.standing) {
        ASSERT_TRUE(testfiles::PlaceAt("blocks.lua", *c.standing));
    }
    if (c.text) {
        Load(c.text);
    } else {
        m_pFont = new BitmapFont("blocks");
        m_Loaded = m_pFont->Init("blocks.lua", 0, 0, false, false, 900);
    }
    // A font used all but its values of the wrong kind loads.
    EXPECT_EQ(m_Loaded, std::string(c.said).rfind("is not used whole", 0) == 0);
    std::vector<std::string> said;
    if (*c.imageSaid) said.push_back(c.imageSaid);
    if (*c.said) said.push_back(std::string("blocks.lua ") + c.said);
    EXPECT_EQ(faults.Said(), said);
}

const testfiles::NotAFile FOLDER = testfiles::NotAFile::FOLDER;
const testfiles::NotAFile LINK_TO_NOTHING = testfiles::NotAFile::LINK_TO_NOTHING;
#define WITHOUT_THE_FONT "; its texts show in the default font"

INSTANTIATE_TEST_SUITE_P(
    Files, DescriptionFaults,
    ::testing::Values(
        DescriptionFault{"Missing", nullptr, nullptr, "did not load: it is not there" WITHOUT_THE_FONT},
        DescriptionFault{"DoesNotCompile", "Img = 'blocks.tga'\nFont = {\n", nullptr,
                         "did not load: blocks.lua:3: unexpected symbol near <eof>" WITHOUT_THE_FONT},
        DescriptionFault{"WithoutItsGlyphTable", "x = 1\n", nullptr,
                         "did not load: it holds no table Font" WITHOUT_THE_FONT},
        DescriptionFault{"GlyphTableANumber", "Img = 'blocks.tga'\nFont = 5\n", nullptr,
                         "did not load: its Font is a number, not a table" WITHOUT_THE_FONT},
        DescriptionFault{"ImageNotAText", "Img = { 'blocks.tga' }\nFont = {}\n", nullptr,
                         "did not load: its Img is a table, not a text" WITHOUT_THE_FONT},
        DescriptionFault{"WithoutAnImage", "Font = { { Glyph = 'A', w = 8, h = 8 } }\n", nullptr,
                         "did not load: it names no image Img" WITHOUT_THE_FONT},
        DescriptionFault{"ImageThatDoesNotLoad", "Img = 'missing.tga'\nFont = { { Glyph = 'A', w = 8, h = 8 } }\n",
                         nullptr, "did not load: its image missing.tga did not load" WITHOUT_THE_FONT,
                         "missing.tga did not load: it is not there; the game draws nothing in its place"},
        DescriptionFault{"GlyphNotATable", "Img = 'blocks.tga'\nFont = { 5 }\n", nullptr,
                         "is not used whole: an entry of its Font is a number, not a table; the game uses the "
                         "default in its place"},
        DescriptionFault{"AFolder", nullptr, &FOLDER, "did not load: it is a folder, not a file" WITHOUT_THE_FONT},
        DescriptionFault{"ALinkToNothing", nullptr, &LINK_TO_NOTHING,
                         "did not load: it is a link to nothing" WITHOUT_THE_FONT}),
    [](const ::testing::TestParamInfo<DescriptionFault>& info) { return std::string(info.param.name); });
