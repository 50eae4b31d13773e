// Text layout, measuring and the queue of the font manager with a
// fixed-width font and no device; drawing through the recording Graphics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/font.h"
#include "font/font_manager.h"
#include "support/recording_graphics.h"
#include "support/test_font.h"
#include "util/log.h"

namespace {

// Every printable ASCII character is a 10 x 20 cell; 'W' is 60 wide.
class GridFont : public testfont::FixedFont {
public:
    // 'W' is wider than the 50 pixel box of one layout case, which makes that text impossible to
    // lay out. The name tells several fonts apart in the manager tests and shows up in log
    // messages.
    explicit GridFont(const std::string& name = "grid") : FixedFont(name, 10, 20) { SetGlyphWidth('W', 60); }
};

// One line as indices into the text, from inclusive and to exclusive, with its width in pixels.
// For "ab" and a line feed the first line is 0 to 2, and the empty one after the feed is 3 to 3.
struct Expected {
    int from, to;
    float width;
};

// A text, the width of its box in pixels, and the lines it must break into.
struct LayoutCase {
    const char* name;
    std::u16string text;
    int box;
    std::vector<Expected> lines;  // empty: the layout fails
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// The lines of a text of line feeds only: line i holds nothing at i.
std::vector<Expected> EmptyLines(int count)
{
    // Count is the number of lines, one more than the line feeds in the text: 98 feeds give 99
    // lines, the last of them starting and ending at 98.
    std::vector<Expected> lines;
    for (int i = 0; i < count; ++i) lines.push_back(Expected{i, i, 0});
    return lines;
}

// The log callback is a plain function and has no fixture to write to, so the lines are kept in
// this shared list. LogCapture empties it before each of its tests.
std::vector<std::string>& Captured()
{
    static std::vector<std::string> lines;
    return lines;
}
void Capture(const char* text)
{
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    // The text is copied into a string and stored without its trailing line feeds and spaces, so
    // later comparisons need not allow for them.
    Captured().push_back(line);
}
// A log line carrying exactly this message (after the location prefix).
bool LoggedMessage(const std::string& message)
{
    // Cuts the prefix up to ")> " and the tag that starts with "  [MSG_", then compares the whole
    // remainder. A line such as "x)> Text  [MSG_A]" matches "Text" but not "Tex".
    for (const std::string& line : Captured()) {
        const size_t start = line.find(")> ");
        std::string body = start == std::string::npos ? line : line.substr(start + 3);
        const size_t tag = body.rfind("  [MSG_");
        if (tag != std::string::npos) body.erase(tag);
        while (!body.empty() && body.back() == ' ') body.pop_back();
        if (body == message) return true;
    }
    return false;
}

// Routes the log into Captured for the length of a test and sets the 800 x 600 screen by which
// fractions turn into pixels. The callback is removed afterwards, so other tests leave the list
// alone.
class LogCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Captured().clear();
        util::Log::Instance().SetCallback(&Capture);
        SetScreenSize(800, 600);
    }
    void TearDown() override { util::Log::Instance().SetCallback(nullptr); }
};

}  // namespace

TEST_P(Layout, BreaksIntoTheExpectedLines)
{
    const LayoutCase& c = GetParam();
    GridFont font;
    Font::Line lines[Font::MAX_LINES];
    Font::GlyphData* glyphs[Font::MAX_CHAR];
    // Both start at -1, so the failing cases show that BreakLines itself writes the zeros.
    int count = -1, length = -1;
    const bool ok = font.BreakLines(c.text, c.box, 0, lines, glyphs, count, length);
    if (c.lines.empty()) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(length, 0);
        return;
    }
    ASSERT_TRUE(ok);
    // The length counts each unit of the text, including line feeds, toggles and characters
    // without a glyph that add nothing to the width.
    EXPECT_EQ(length, static_cast<int>(c.text.size()));
    ASSERT_EQ(count, static_cast<int>(c.lines.size()));
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(lines[i].From, c.lines[i].from) << "line " << i;
        EXPECT_EQ(lines[i].To, c.lines[i].to) << "line " << i;
        EXPECT_FLOAT_EQ(lines[i].Width, c.lines[i].width) << "line " << i;
    }
}

// With 10 pixel glyphs and a box of 45, "abcdefgh" reaches 40 after "d" and "e" would make 50, so
// the line is cut before "d" and the rest, 50 wide, stays on one line. "abc defg" in 75 breaks at
// the space, index 3, and goes on at 4. The tab case runs from 10 to 40 and ends at 50 after "b".
// Ninety-eight line feeds make 99 lines, the most that is accepted; one more fails the layout.
INSTANTIATE_TEST_SUITE_P(
    Texts, Layout,
    ::testing::Values(
        LayoutCase{"LineFeedLeavesAnEmptyLastLine", u"ab\n", 100, {{0, 2, 20}, {3, 3, 0}}},
        LayoutCase{"TabAdvancesThirtyFromTen", u"a\tb", 100, {{0, 3, 50}}},
        LayoutCase{"LongWordIsCutBeforeTheLastFittingCharacter", u"abcdefgh", 45, {{0, 3, 30}, {3, 8, 50}}},
        LayoutCase{"WrapAtASpaceDropsTheSpace", u"abc defg", 75, {{0, 3, 30}, {4, 8, 40}}},
        LayoutCase{"LongWordAfterAWrapKeepsAllItsCharacters", u"ab cdefghij", 45,
                   {{0, 2, 20}, {3, 7, 40}, {7, 11, 40}}},
        LayoutCase{"ColourTogglesTakeNoWidth", u"a\u00A3b\u00A3c", 100, {{0, 5, 30}}},
        LayoutCase{"SpaceAdvanceTakesTheSpaceWidth", u"a\u00B7b", 100, {{0, 3, 30}}},
        LayoutCase{"CharactersWithoutGlyphsVanish", u"a\u4E00b", 100, {{0, 3, 20}}},
        LayoutCase{"AGlyphWiderThanTheBoxEmptiesTheText", u"aW", 50, {}},
        LayoutCase{"NinetyNineLinesFit", std::u16string(98, u'\n'), 100, EmptyLines(99)},
        LayoutCase{"AHundredLinesDoNot", std::u16string(99, u'\n'), 100, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

struct AlignCase {
    const char* name;
    uint32_t flags;
    float x, y;  // pixels of the text's top-left corner
};

class Align : public ::testing::TestWithParam<AlignCase> {};

// The box is half the screen each way, 400 x 300 pixels, and the text is 40 x 20. Centred it
// starts at (400 - 40) / 2 = 180 and (300 - 20) / 2 = 140; at the bottom right it starts at 360
// and 280.
TEST_P(Align, PlacesAOneLineTextInItsBox)
{
    SetScreenSize(800, 600);
    GridFont font;
    math::Vec2 position(0.0f, 0.0f), size(0.0f, 0.0f);
    int lines = 0;
    font.GetTextExtentW(u"abcd", math::Vec2(0.5f, 0.5f), position, size, GetParam().flags, &lines);
    EXPECT_EQ(lines, 1);
    // Positions and sizes come back as fractions of the screen, so they are multiplied by its size
    // before being compared with pixels.
    EXPECT_FLOAT_EQ(position.x * 800.0f, GetParam().x);
    EXPECT_FLOAT_EQ(position.y * 600.0f, GetParam().y);
    EXPECT_FLOAT_EQ(size.x * 800.0f, 40.0f);
    EXPECT_FLOAT_EQ(size.y * 600.0f, 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Flags, Align,
                         ::testing::Values(AlignCase{"TopLeft", 0x40, 0.0f, 0.0f},
                                           AlignCase{"CentredBothWays", 0x04 | 0x10, 180.0f, 140.0f},
                                           AlignCase{"BottomRight", 0x08 | 0x20, 360.0f, 280.0f},
                                           AlignCase{"CentreWinsOverRight", 0x04 | 0x08, 180.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST(Measure, EmptyTextLeavesTheOutputsAndGlyphlessTextGivesZero)
{
    SetScreenSize(800, 600);
    GridFont font;
    // Odd starting values, so that outputs left alone can be told from outputs set to zero.
    math::Vec2 position(7.0f, 8.0f), size(9.0f, 10.0f);
    int lines = 42;
    font.GetTextExtentW(u"", math::Vec2(1, 1), position, size, 0, &lines);
    EXPECT_EQ(position.x, 7.0f);
    EXPECT_EQ(size.y, 10.0f);
    EXPECT_EQ(lines, 42);
    // A text that is not empty but has no glyph to show does write its results: position and size
    // all become zero.
    font.GetTextExtentW(u"\u4E00\u4E01", math::Vec2(1, 1), position, size, 0, &lines);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_EQ(size.y, 0.0f);
}

TEST(Render, HighlightedPartsAndTheClampedColourMask)
{
    SetScreenSize(800, 600);
    RecordingGraphics graphics;
    GridFont font;
    // The mask doubles red, halves green and leaves blue and alpha. It is applied to the given
    // colour and to the yellow of highlighted text alike.
    font.SetColorMask(math::Vec4(2.0f, 0.5f, 1.0f, 1.0f));
    font.PrintW(u"a\u00A3b\u00A3c", math::Vec2(0, 0), math::Vec2(1, 1), 0, PackColorARGB(200, 100, 50, 255));
    EXPECT_EQ(font.binds, 1);
    // All glyphs go out in one draw, whatever their colours, with the texture bound once.
    ASSERT_EQ(graphics.kinds.size(), 1u);
    EXPECT_EQ(graphics.kinds[0], Graphics::PRIM_TRIANGLELIST);
    // Three visible glyphs of two triangles each, 3 x 6 = 18 vertices; the two toggles add none.
    ASSERT_EQ(graphics.drawn.size(), 18u);
    // Red 200 x 2 stays at 255 instead of wrapping; yellow 255 x 2 likewise.
    const uint32_t given = PackColorARGB(255, 50, 50, 255);
    // Yellow is 255, 255, 0. Red 510 is held at 255, and green 127.5 loses its fraction and
    // becomes 127.
    const uint32_t highlight = PackColorARGB(255, 127, 0, 255);
    const uint32_t colors[3] = {given, highlight, given};
    for (int g = 0; g < 3; ++g) {
        // Six vertices for each glyph. Vertex 1 is the top left corner, vertex 3 gives the right
        // edge and vertex 0 the bottom, all moved by half a pixel.
        const ScreenVertex* quad = &graphics.drawn[static_cast<size_t>(g) * 6];
        EXPECT_EQ(quad[0].color, colors[g]) << "glyph " << g;
        // Each glyph 10 pixels after the last: the toggles take no room.
        EXPECT_FLOAT_EQ(quad[1].x, g * 10.0f + 0.5f);
        EXPECT_FLOAT_EQ(quad[1].y, 0.5f);
        EXPECT_FLOAT_EQ(quad[3].x, g * 10.0f + 10.5f);
        EXPECT_FLOAT_EQ(quad[0].y, 20.5f);
    }
}

TEST(Render, UnderlinesGoInASecondDrawOfTheirOwn)
{
    SetScreenSize(800, 600);
    RecordingGraphics graphics;
    GridFont font;
    font.SetUnderline(true);
    font.PrintW(u"ab\ncd", math::Vec2(0, 0), math::Vec2(1, 1), 0, 0xFFFFFFFF);
    // The first draw holds the glyphs and the second the bars. The bars are black although the
    // text is white.
    ASSERT_EQ(graphics.kinds.size(), 2u);
    ASSERT_EQ(graphics.drawn.size(), 12u);  // the last draw: two underlines
    for (const ScreenVertex& v : graphics.drawn) EXPECT_EQ(v.color, 0xFF000000u);
    // One pixel high, 0.75 of the height below each line's top, as wide as the line.
    for (int line = 0; line < 2; ++line) {
        ScreenVertex expected[6];
        // The bars start at 0.75 x 20 = 15 pixels and, one line further down, at 35. Each is 20
        // pixels wide, the width of two glyphs.
        GraphicsUtil::BuildQuad(math::Vec2(0.0f, (15.0f + 20.0f * line) / 600.0f), math::Vec2(20.0f / 800.0f, 1.0f / 600.0f),
                                math::Vec2(0, 0), math::Vec2(1, 1), 0xFF000000, expected);
        for (int v = 0; v < 6; ++v) {
            EXPECT_FLOAT_EQ(graphics.drawn[static_cast<size_t>(line * 6 + v)].x, expected[v].x);
            EXPECT_FLOAT_EQ(graphics.drawn[static_cast<size_t>(line * 6 + v)].y, expected[v].y);
        }
    }
}

TEST_F(LogCapture, TextsOfAThousandAndTwentyFourUnitsAreCut)
{
    GridFont font;
    Font::Line lines[Font::MAX_LINES];
    Font::GlyphData* glyphs[Font::MAX_CHAR];
    int count = 0, length = 0;
    // The box is far wider than the 10230 pixels of 1023 characters, so wrapping plays no part and
    // only the length limit shortens the text.
    ASSERT_TRUE(font.BreakLines(std::u16string(1500, u'a'), 100000, 0, lines, glyphs, count, length));
    EXPECT_EQ(length, 1023);
    EXPECT_EQ(lines[count - 1].To, 1023);
    EXPECT_TRUE(LoggedMessage("Text of 1500 characters cut to 1023 for font grid"));
}

TEST_F(LogCapture, RenderQueueFallsBackToSmallFontThenToTheFirst)
{
    FontManager& manager = FontManager::Instance();
    // The manager is shared by the whole program, so each test starts by dropping whatever fonts
    // and texts an earlier one left.
    manager.Shutdown();
    manager.Printf(math::Vec2(0.1f, 0.2f), "score %d%%", 100);
    // Without any font nothing can be drawn, so the call returns null and leaves the text queued.
    // The fonts added below then print it.
    EXPECT_EQ(manager.RenderQueue(), nullptr);
    EXPECT_TRUE(LoggedMessage("Invalid default font!"));
    EXPECT_TRUE(LoggedMessage("No valid fonts!!"));
    ASSERT_EQ(manager.GetQueue().size(), 1u);  // kept for the next call

    GridFont* first = new GridFont("first");
    GridFont* small = new GridFont("smallfont");
    manager.AddFont("first", first);
    manager.AddFont("smallfont", small);
    manager.SetPrintColor(0xFF00FF00);
    // Emptied so that the check for a missing "No valid fonts!!" looks only at the next call.
    Captured().clear();
    // "smallfont" is preferred although "first" was registered before it.
    EXPECT_EQ(manager.RenderQueue(), small);
    EXPECT_TRUE(LoggedMessage("Invalid default font!"));
    EXPECT_FALSE(LoggedMessage("No valid fonts!!"));
    ASSERT_EQ(small->printed.size(), 1u);
    EXPECT_EQ(small->printed[0], u"score 100%");
    EXPECT_EQ(small->queueDrawn, 1);
    EXPECT_TRUE(manager.GetQueue().empty());
    // Drawing the queue also sets the print colour back to opaque white.
    EXPECT_EQ(manager.GetPrintColor(), 0xFFFFFFFFu);

    manager.RemoveFont("smallfont", true);
    Captured().clear();
    manager.Printf(first, math::Vec2(0, 0), "%s", "x");
    // With "smallfont" gone, the choice falls to the first font in the registry.
    EXPECT_EQ(manager.RenderQueue(), first);
    EXPECT_TRUE(LoggedMessage("Invalid default font!"));
    EXPECT_EQ(first->printed.size(), 1u);
    // An empty queue still tells the default font.
    EXPECT_EQ(manager.RenderQueue(), first);
    // Counts the RenderQueue calls this font has served: one with a text and one with an empty
    // queue.
    EXPECT_EQ(first->queueDrawn, 2);
    manager.Shutdown();
}

// The fonts made again between a queued text and the drawing of the queue
// (a script run inside the frame): the texts whose fonts went are drawn
// with the default font.
TEST_F(LogCapture, AQueuedTextWhoseFontWentIsDrawnWithTheDefault)
{
    FontManager& manager = FontManager::Instance();
    manager.Shutdown();
    GridFont* big = new GridFont("big");
    GridFont* small = new GridFont("smallfont");
    manager.AddFont("big", big);
    manager.AddFont("smallfont", small);
    manager.SetDefaultFont(big);
    manager.Printf(big, math::Vec2(0, 0), "%s", "named");
    // Measured and queued with the default font of now.
    manager.PrintfCentered(static_cast<Font*>(nullptr), math::Vec2(0.5f, 0.5f), "%s", "centred");
    // Both queued texts depend on this font, one by name and one as the default it was measured
    // with. From here on neither may be drawn through it.
    manager.RemoveFont("big", true);
    manager.SetDefaultFont(small);
    EXPECT_EQ(manager.RenderQueue(), small);
    // Both texts reach the new default font in the order in which they were queued.
    EXPECT_EQ(small->printed, (std::vector<std::u16string>{u"named", u"centred"}));
    manager.Shutdown();
}

TEST_F(LogCapture, FormattedTextsAreCutAtAWholeCharacter)
{
    FontManager& manager = FontManager::Instance();
    manager.Shutdown();
    // 1022 bytes of "a" and two characters of two bytes each make 1026 bytes.
    std::string text(1022, 'a');
    text += "\xC3\xA9\xC3\xA9";  // a two-byte character across the limit
    manager.Printf(math::Vec2(0, 0), "%s", text.c_str());
    ASSERT_EQ(manager.GetQueue().size(), 1u);
    // The first accented character takes bytes 1022 and 1023. The cut falls in front of it rather
    // than between its two bytes, which would leave invalid UTF-8.
    EXPECT_EQ(manager.GetQueue()[0].Text, std::string(1022, 'a'));
    EXPECT_TRUE(LoggedMessage("Text of 1026 bytes cut to 1022"));
    // A manager without fonts keeps its queue, so one is added to let the queue drain before
    // Shutdown.
    manager.AddFont("grid", new GridFont);
    manager.RenderQueue();
    manager.Shutdown();
}

TEST(FontManagerRegistry, NamesIgnoreCaseAndASecondCreateReturnsTheFirst)
{
    FontManager& manager = FontManager::Instance();
    manager.Shutdown();
    GridFont* font = new GridFont("SmallFont");
    ASSERT_TRUE(manager.AddFont("SmallFont", font));
    EXPECT_EQ(manager.GetFont("smallfont"), font);
    // A name that differs only in case is already taken, and AddFont reports the refusal with
    // false.
    EXPECT_FALSE(manager.AddFont("SMALLFONT", font));
    // The registered font is returned as it is, whatever is asked for.
    EXPECT_EQ(manager.CreateSystemFont("smallFONT", "DejaVu Sans", 0, 40, false, 0, 400, 0), font);
    // An empty font name or an empty face name is refused with null.
    EXPECT_EQ(manager.CreateSystemFont("", "DejaVu Sans", 0, 40, false, 0, 400, 0), nullptr);
    EXPECT_EQ(manager.CreateSystemFont("x", "", 0, 40, false, 0, 400, 0), nullptr);
    // No default font: a reset rebuilds nothing.
    manager.OnDeviceReset();
    manager.Shutdown();
    // Shutdown empties the registry, including the font that this test added.
    EXPECT_EQ(manager.GetFontCount(), 0);
}
