// Widget texts: layout through the string table and the replace words,
// drawing on the headless device, and input editing with its sounds.
#include "ui/ui_text_fixture.h"

#include "lang/lang_util.h"
#include "ui/replace_word_table.h"
#include "ui/ui_mover.h"
#include "ui/ui_sprite.h"
#include "ui/ui_widget.h"

namespace {

using uitext::UITextTest;

// The mark a replace word leaves on both sides of its text: "%TxName%" with the word "Ann" reads
// back as this mark, "Ann" and the mark again. The marks stay in GetText() but take up no room
// when drawn, as the highlight colour test measures.
const std::u16string L = u"\u00A3";

// Numbers other than 1 and 2 read as "center", shown here with 7 and -1. Names match without
// regard to case but only as a whole: "topmost" starts with "top" and still gives 0, the same as
// an unknown or empty name.
TEST(UITextNames, AlignmentNamesBothWays)
{
    EXPECT_EQ(ui::HJustToString(1), "left");
    EXPECT_EQ(ui::HJustToString(2), "right");
    EXPECT_EQ(ui::HJustToString(7), "center");
    EXPECT_EQ(ui::VJustToString(1), "top");
    EXPECT_EQ(ui::VJustToString(2), "bottom");
    EXPECT_EQ(ui::VJustToString(-1), "center");
    EXPECT_EQ(ui::HJustFromString("RIGHT"), 2);
    EXPECT_EQ(ui::HJustFromString("Left"), 1);
    EXPECT_EQ(ui::VJustFromString("Bottom"), 2);
    EXPECT_EQ(ui::VJustFromString("middle"), 0);
    EXPECT_EQ(ui::VJustFromString("topmost"), 0);
    EXPECT_EQ(ui::HJustFromString(""), 0);
}

// Needs neither device nor font, so it is a plain TEST. Trimming changes the shown text only; the
// source text still has its spaces afterwards.
TEST(UITextNames, TrimSpacesKeepsOneSpaceBetweenWords)
{
    struct Case {
        std::u16string in, out;
    };
    // "  a  b " loses the spaces at both ends, and the two in the middle become one. A text of
    // spaces alone ends up empty. The tab between "x" and "y" stays a tab.
    for (const Case& c : {Case{u"  a  b ", u"a b"}, Case{u"   ", u""}, Case{u"a b", u"a b"}, Case{u"", u""},
                          Case{u" x\ty  ", u"x\ty"}}) {
        ui::UIText text;
        text.SetText(c.in);
        text.TrimSpaces();
        EXPECT_EQ(text.GetText(), c.out);
        EXPECT_EQ(text.GetSourceText(), c.in);
    }
}

TEST_F(UITextTest, StringTableKeysShowTheirTextUnlessEdited)
{
    // The table is a flat list in which each key is followed by its text, so an entry left out
    // would pair every later key with the wrong text.
    testfiles::WriteText("strings.lua", "Strings = { 'HELLO_TXT', 'Hello there', 'NAME_TXT', 'Name: %TxName%' }\n");
    ASSERT_TRUE(lang::StrMan::Instance().LoadScript("strings.lua"));
    // The word is registered without the percent signs that surround it in a text.
    ui::ReplaceWordTable::Instance().AddReplaceWord("TxName", "Ann");

    ui::UIText shown;
    Place(shown, {0, 0}, {1, 1});
    shown.SetText(u"HELLO_TXT");
    EXPECT_EQ(shown.GetText(), u"Hello there");
    EXPECT_EQ(shown.GetSourceText(), u"HELLO_TXT");
    // The measure is of the shown text: 11 blocks of 8 pixels.
    EXPECT_FLOAT_EQ(shown.GetTextSize().x, 88.0f / 200.0f);
    // Both steps apply in turn: the key gives "Name: %TxName%", then the word inside that text is
    // replaced.
    shown.SetText(u"NAME_TXT");
    EXPECT_EQ(shown.GetText(), u"Name: " + L + u"Ann" + L);
    shown.SetText(u"no such key");
    EXPECT_EQ(shown.GetText(), u"no such key");
    // The appended piece is looked up by itself. The joined "no such keyHELLO_TXT" is not a key,
    // yet the piece still turns into "Hello there".
    shown.AppendText(u"HELLO_TXT");
    EXPECT_EQ(shown.GetText(), u"no such keyHello there");
    shown.AppendText(u"!");
    EXPECT_EQ(shown.GetText(), u"no such keyHello there!");

    ui::UIText edited;
    Place(edited, {0, 0}, {1, 1});
    // The flag is set before the text, so that the text counts as something a user typed: a user
    // who types the name of a key must see that name and not the table's text.
    edited.SetCanEdit(true);
    edited.SetText(u"HELLO_TXT");
    EXPECT_EQ(edited.GetText(), u"HELLO_TXT");
    // Replace words apply to every text.
    edited.SetText(u"%TxName%");
    EXPECT_EQ(edited.GetText(), L + u"Ann" + L);
}

// The filter changes the source text of an editable field too, so the word a user typed cannot be
// read back from either getter. A plain text keeps it.
TEST_F(UITextTest, OnlyEditableTextsPassTheSwearFilter)
{
    testfiles::WriteText("swear.lua", "Swear = { { From = { 'darn' }, To = '****' } }\n");
    ASSERT_TRUE(lang::SwearFilter::Instance().Load("swear.lua"));
    ui::UIText plain, edited;
    Place(plain, {0, 0}, {1, 1});
    Place(edited, {0, 0}, {1, 1});
    edited.SetCanEdit(true);
    plain.SetText(u"oh darn");
    edited.SetText(u"oh darn");
    EXPECT_EQ(plain.GetSourceText(), u"oh darn");
    EXPECT_EQ(edited.GetSourceText(), u"oh ****");
    EXPECT_EQ(edited.GetText(), u"oh ****");
}

TEST_F(UITextTest, BorderSizeWaitsForTheNextRectangle)
{
    ui::UIText text;
    text.SetFont("blocks");
    // The border in force here is 0.005 on each side, which leaves 0.5 - 2 x 0.005 = 0.49 of the
    // width.
    text.SetRect({0.1f, 0.2f}, {0.5f, 0.4f});
    text.SetHJust(ui::UIText::HJUST_LEFT);
    text.SetVJust(ui::UIText::VJUST_TOP);
    EXPECT_FLOAT_EQ(text.GetInnerSize().x, 0.49f);
    // Setting the border does not lay the text out again: the inner size and the text position
    // keep their old values until SetRect is called, even if it is called with the same rectangle.
    text.SetBorderSize({0.05f, 0.1f});
    EXPECT_FLOAT_EQ(text.GetInnerSize().x, 0.49f);
    EXPECT_FLOAT_EQ(text.GetTextPos().x, 0.1f + 0.005f);
    // Now the new border counts on both sides: 0.5 - 2 x 0.05 = 0.4 wide and 0.4 - 2 x 0.1 = 0.2
    // high, starting at 0.1 + 0.05 and 0.2 + 0.1.
    text.SetRect({0.1f, 0.2f}, {0.5f, 0.4f});
    EXPECT_FLOAT_EQ(text.GetInnerSize().x, 0.4f);
    EXPECT_FLOAT_EQ(text.GetInnerSize().y, 0.2f);
    EXPECT_FLOAT_EQ(text.GetTextPos().x, 0.15f);
    EXPECT_FLOAT_EQ(text.GetTextPos().y, 0.3f);
}

TEST_F(UITextTest, AFontTheManagerDoesNotKnowFallsBackToTheDefault)
{
    ui::UIText text;
    text.SetFont("nonesuch");
    // The name asked for is kept, although another font stands in for it.
    EXPECT_EQ(text.GetFontName(), "nonesuch");
    EXPECT_EQ(text.GetFont(), FontManager::Instance().GetFont("blocks"));
    // With the default gone as well there is no font at all. Setting the rectangle and the text
    // must still work, and Render reports false and draws nothing.
    FontManager::Instance().SetDefaultFont(nullptr);
    text.SetRect({0, 0}, {1, 1});
    text.SetText(u"abc");
    EXPECT_EQ(text.GetFont(), nullptr);
    Begin();
    EXPECT_FALSE(text.Render());
    EndAndRead();
    EXPECT_EQ(CountOf(0xFFFFFF), 0);
}

// ---- drawing ----

struct AlignCase {
    const char* name;
    // 0 centres, 1 is left or top, 2 is right or bottom.
    int32_t hjust, vjust;
    int x0, y0;  // the top-left pixel of "ab"
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// AlignCase; without it a failing case would be shown as raw bytes.
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class UITextAlign : public UITextTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(UITextAlign, PrintsInsideTheBorderAtItsAlignment)
{
    const AlignCase& c = GetParam();
    Begin();
    ui::UIText text;
    // Inside the border the box starts at (20.5, 20.5) and is 100 x 40; the
    // font places glyphs at whole positions, which cover the pixels from the
    // next one on.
    Place(text, {0.0975f, 0.2f}, {0.51f, 0.41f});
    text.SetHJust(c.hjust);
    text.SetVJust(c.vjust);
    text.SetText(u"ab");
    EXPECT_TRUE(text.Render());
    EndAndRead();
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(0xFFFFFF, x0, y0, x1, y1));
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y0, c.y0);
    // The box includes its last pixel, so two blocks of 8 span 15. The count below then proves
    // that the box is filled, with no gap between the glyphs.
    EXPECT_EQ(x1 - x0, 15);
    EXPECT_EQ(y1 - y0, 7);
    EXPECT_EQ(CountOf(0xFFFFFF), 16 * 8);
}

// "ab" is 16 x 8 in a box of 100 x 40 that starts at 20.5. Centred, it begins at 20.5 + 84 / 2 =
// 62.5 and 20.5 + 32 / 2 = 36.5, so its first pixel is (63, 37). At the right and bottom it begins
// at 104.5 and 52.5, which gives (105, 53).
INSTANTIATE_TEST_SUITE_P(Alignments, UITextAlign,
                         ::testing::Values(AlignCase{"LeftTop", 1, 1, 21, 21}, AlignCase{"CenterCenter", 0, 0, 63, 37},
                                           AlignCase{"RightBottom", 2, 2, 105, 53}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST_F(UITextTest, AReplaceWordDrawsInTheHighlightColour)
{
    ui::ReplaceWordTable::Instance().AddReplaceWord("TxScore", "9");
    Begin();
    ui::UIText text;
    Place(text, {0.0975f, 0.2f}, {0.51f, 0.41f});
    text.SetHJust(ui::UIText::HJUST_LEFT);
    text.SetVJust(ui::UIText::VJUST_TOP);
    text.SetColor(0xFF0000FF);
    // Three glyphs are drawn, "a", "9" and "b", at pixels 21, 29 and 37. Had the marks around the
    // "9" any width, the "b" would end beyond pixel 44.
    text.SetText(u"a%TxScore%b");
    text.Render();
    EndAndRead();
    // The alpha byte is dropped because the box and count helpers are given plain RGB values.
    const uint32_t highlight = FontManager::Instance().GetFont("blocks")->GetHighlightColor() & 0xFFFFFF;
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(highlight, x0, y0, x1, y1));
    EXPECT_EQ(x0, 29);  // the second block
    EXPECT_EQ(x1, 36);
    ASSERT_TRUE(BoxOf(0x0000FF, x0, y0, x1, y1));
    EXPECT_EQ(x0, 21);
    EXPECT_EQ(x1, 44);
    // Blue reaches from the first block to the third, but only two blocks of 64 pixels have it, so
    // the middle one is wholly in the highlight colour.
    EXPECT_EQ(CountOf(0x0000FF), 2 * 64);
}

TEST_F(UITextTest, APasswordPrintsAnXPerCharacter)
{
    // 'X' is the red half of a second font image, every other glyph white.
    std::vector<uint32_t> pixels(16 * 8, 0xFFFFFFFF);
    // Each row is 16 pixels: the left 8 stay white for the common glyph, the right 8 turn red for
    // "X", whose code 88 the font script picks out.
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) pixels[static_cast<size_t>(y) * 16 + x] = 0xFFFF0000;
    testfiles::WritePng("ui_img/xfont.png", 16, 8, pixels);
    testfiles::WriteText(
        "ui_img/xfont.lua",
        "Img = 'ui_img/xfont.png'\nFont = {}\n"
        "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = i == 88 and 8 or 0, y = 0, w = 8, h = 8 } "
        "end\n");
    Font* font = new BitmapFont("xfont");
    ASSERT_TRUE(font->Init("ui_img/xfont.lua", 0, 0, false, false, 0));
    ASSERT_TRUE(FontManager::Instance().AddFont("xfont", font));

    Begin();
    ui::UIText text;
    text.SetFont("xfont");
    text.SetRect({0.0975f, 0.2f}, {0.51f, 0.41f});
    text.SetPassword(true);
    text.SetText(u"abcde");
    // The password flag affects the drawing only. Both getters return what was typed, so callers
    // can still use the real text.
    EXPECT_EQ(text.GetText(), u"abcde");
    EXPECT_EQ(text.GetSourceText(), u"abcde");
    text.Render();
    EndAndRead();
    // The font manager outlives the test and TearDown removes only "blocks", so a test that adds
    // another font takes it out itself.
    FontManager::Instance().RemoveFont("xfont", true);
    EXPECT_EQ(CountOf(0xFF0000), 5 * 64);
    // No white pixel at all means that none of the real characters was drawn.
    EXPECT_EQ(CountOf(0xFFFFFF), 0);
}

TEST_F(UITextTest, OnlyTheEditTextDrawsItsCaret)
{
    ui::UIText empty;
    Place(empty, {0, 0}, {1, 1});
    Begin();
    EXPECT_FALSE(empty.Render());  // empty and not editable
    empty.SetCanEdit(true);
    EXPECT_TRUE(empty.Render());  // editable, but not being edited
    EndAndRead();
    EXPECT_EQ(CountOf(uitext::CARET_RGB), 0);
    // Being editable is not enough to get a caret image: it is made when the text is drawn as the
    // UI manager's edit text.
    EXPECT_EQ(empty.GetCaretImage(), nullptr);

    Begin();
    ui::GetUIMan().SetEditText(&empty);
    empty.SetText(u"");
    EXPECT_TRUE(empty.Render());
    EndAndRead();
    EXPECT_GT(CountOf(uitext::CARET_RGB), 0);
}

TEST_F(UITextTest, TheCaretStandsAfterTheTextAndBoxesASelection)
{
    ui::UIText text;
    EditAbc(text);
    // SetText puts the caret after the last character. Start and end being equal means a caret;
    // otherwise they enclose a selection, with the end just past its last character.
    EXPECT_EQ(text.GetSelStart(), 3);
    EXPECT_EQ(text.GetSelEnd(), 3);

    Begin();
    text.Render();
    EndAndRead();
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(uitext::CARET_RGB, x0, y0, x1, y1));
    // Two pixels wide, centred on the end of the text at 20.5 + 24 + 1 (the
    // caret offset counts the border once more).
    EXPECT_EQ(x0, 44);
    EXPECT_EQ(x1, 45);
    EXPECT_NEAR(y1 - y0, 7, 1);

    // The box of a selection lies under the glyphs: with the text see-through
    // it shows whole, half of the caret image's colour over the black.
    text.SetSelection(1, 2);
    // Measures the caret box for the new range, so it belongs after SetSelection and before the
    // drawing.
    text.LayoutCaret();
    text.SetColor(0x00FFFFFF);
    Begin();
    text.Render();
    EndAndRead();
    // The selection box replaces the caret: no pixel has the caret image at full strength.
    EXPECT_EQ(CountOf(uitext::CARET_RGB), 0);
    ASSERT_TRUE(BoxOfHalfCaret(x0, y0, x1, y1));
    EXPECT_EQ(x0, 29);  // over "b", shifted by the border
    EXPECT_EQ(x1, 36);
}

// The fonts made again while a field is edited (a language chosen): the
// text draws with the font its name stands for now, and its caret is
// measured with that font before it is drawn.
TEST_F(UITextTest, AFontMadeAgainDrawsTheTextAndMeasuresItsCaret)
{
    ui::UIText text;
    EditAbc(text);
    Begin();
    text.Render();
    EndAndRead();
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(uitext::CARET_RGB, x0, y0, x1, y1));
    EXPECT_EQ(x0, 44);

    // The same name, glyphs twice as wide.
    testfiles::WriteSolidPng("ui_img/widefont.png", 16, 16, 0xFFFFFFFF);
    testfiles::WriteText("ui_img/widefont.lua",
                         "Img = 'ui_img/widefont.png'\nOffset = 0\nFont = {}\n"
                         "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = 0, y = 0, w = 16, h = 16 } end\n");
    FontManager& fonts = FontManager::Instance();
    // The old font leaves the manager while the text still goes by its name. The text must find
    // the new font through that name, without another SetFont.
    fonts.RemoveFont("blocks", true);
    Font* wide = new BitmapFont("blocks");
    ASSERT_TRUE(wide->Init("ui_img/widefont.lua", 0, 0, false, false, 0));
    ASSERT_TRUE(fonts.AddFont("blocks", wide));
    fonts.SetDefaultFont(wide);

    EXPECT_EQ(text.GetFont(), wide);
    Begin();
    EXPECT_TRUE(text.Render());
    EndAndRead();
    ASSERT_TRUE(BoxOf(uitext::CARET_RGB, x0, y0, x1, y1));
    // After three glyphs of 16 pixels in place of 8.
    EXPECT_EQ(x0, 68);
    EXPECT_NEAR(y1 - y0, 15, 1);
}

// What the click into a field selects stays readable: the selected glyphs
// keep the text's colour in front of the box, and the box shows between them.
TEST_F(UITextTest, SelectedGlyphsStayInFrontOfTheSelectionBox)
{
    // Glyphs that cover the left half of their 8 x 8 cell only.
    std::vector<uint32_t> cell(64, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) cell[static_cast<size_t>(y * 8 + x)] = 0xFFFFFFFF;
    ASSERT_TRUE(testfiles::WritePng("ui_img/halves.png", 8, 8, cell));
    testfiles::WriteText("ui_img/halves.lua",
                         "Img = 'ui_img/halves.png'\nOffset = 0\nFont = {}\n"
                         "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = 0, y = 0, w = 8, h = 8 } end\n");
    Font* font = new BitmapFont("halves");
    ASSERT_TRUE(font->Init("ui_img/halves.lua", 0, 0, false, false, 0));
    ASSERT_TRUE(FontManager::Instance().AddFont("halves", font));

    const uint32_t RED = 0xFF0000;
    ui::UIText text;
    text.SetFont("halves");
    text.SetRect({0.0975f, 0.2f}, {0.51f, 0.41f});
    text.SetHJust(ui::UIText::HJUST_LEFT);
    text.SetCanEdit(true);
    text.SetText(u"abcd");
    text.SetColor(0xFF000000 | RED);
    ui::GetUIMan().SetEditText(&text);
    // LayoutCaret is not called here: the box has to come from SelectAll and Render alone.
    text.SelectAll();
    Begin();
    text.Render();
    EndAndRead();
    // Four half cells of glyph, in the text's colour; the box between them.
    EXPECT_EQ(CountOf(RED), 4 * 4 * 8);
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1));
    // From the left edge of the first glyph to the right edge of the fourth: three cells of 8 and
    // the 4 pixels of the last glyph, less one because the box includes its last pixel.
    EXPECT_EQ(x1 - x0, 3 * 8 + 3);
    EXPECT_EQ(CountOf(uitext::CARET_RGB), 0);
    int bx0, by0, bx1, by1;
    ASSERT_TRUE(BoxOfHalfCaret(bx0, by0, bx1, by1));
    // The part of the box under the glyphs is hidden, so its first visible pixel may be as late as
    // the gap after the first glyph, 4 pixels in. On the right it shows past the last glyph.
    EXPECT_LE(bx0, x0 + 4);
    EXPECT_GE(bx1, x1);

    ui::GetUIMan().SetEditText(nullptr);
    FontManager::Instance().RemoveFont("halves", true);
}

TEST_F(UITextTest, CopiesMakeTheirOwnCaretImage)
{
    ui::UIText text;
    Place(text, {0, 0}, {1, 1});
    text.SetCanEdit(true);
    text.SetText(u"abc");
    ui::GetUIMan().SetEditText(&text);
    Begin();
    text.Render();
    ASSERT_NE(text.GetCaretImage(), nullptr);
    {
        // The copy takes the text but starts without a caret image, and makes one when it is first
        // drawn as the edit text. Two texts that shared an image would both have a claim on it
        // when one of them is destroyed.
        ui::UIText copy(text);
        EXPECT_EQ(copy.GetText(), u"abc");
        EXPECT_EQ(copy.GetCaretImage(), nullptr);
        ui::GetUIMan().SetEditText(&copy);
        copy.Render();
        ASSERT_NE(copy.GetCaretImage(), nullptr);
        EXPECT_NE(copy.GetCaretImage(), text.GetCaretImage());
        ui::UIText assigned;
        // Assignment follows the same rule as copying, even from a text that already has its
        // image.
        assigned = copy;
        EXPECT_EQ(assigned.GetCaretImage(), nullptr);
        // The copy ends with this block, so the edit text is moved back to an object that lives
        // on.
        ui::GetUIMan().SetEditText(&text);
    }
    // Drawn once more after the copy is gone, to show that the copy did not take the original's
    // caret image with it.
    text.Render();
    EndAndRead();
    EXPECT_GT(CountOf(uitext::CARET_RGB), 0);
}

// ---- editing ----

struct Step {
    bool typed;  // a character through OnChar, else a key through OnKey
    int32_t code;
};
// Shorthand for the case table: K is a key press, C is a typed character.
Step K(int32_t code) { return {false, code}; }
Step C(char16_t c) { return {true, c}; }

// One run: the text and selection to start from, the steps to take, and the text, selection,
// events and number of key sounds expected afterwards.
struct EditCase {
    const char* name;
    std::u16string text;
    int32_t selStart, selEnd;
    std::vector<Step> steps;
    std::u16string expected;
    int32_t expStart, expEnd;
    std::vector<int> events;  // fired on the owner widget, in order
    int sounds;
};

// Kept outside the tests because the callback is a plain function that gets only the event and the
// widget. It lasts from one case to the next, so each test clears it before its first step.
std::vector<int>& Events()
{
    static std::vector<int> events;
    return events;
}
void RecordEvent(int event, ui::UIWidget*) { Events().push_back(event); }

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class UITextEdit : public UITextTest, public ::testing::WithParamInterface<EditCase> {};

// The text belongs to a widget here, since the events of a key are fired on the owner. The
// rectangle covers the whole screen, so eight blocks, 64 of 200 pixels, never reach the width
// limit, and only the maximum input can refuse a character.
TEST_P(UITextEdit, KeysChangeTextSelectionAndPlayTheKeySound)
{
    const EditCase& c = GetParam();
    ui::UIWidget owner(nullptr, "field");
    for (int event : {ui::WE_TEXT_ENTER, ui::WE_TEXT_INPUT}) owner.SetEventCallback(event, RecordEvent);
    Events().clear();
    ui::UIText& text = owner.GetTextObject();
    Place(text, {0, 0}, {1, 1});
    text.SetCanEdit(true);
    text.SetMaxInput(8);
    text.SetText(c.text);
    // Has to follow SetText, which moves the caret to the end. The range may lie past the text: 9
    // to 9 on "abc" acts as 3, so Backspace removes the "c".
    text.SetSelection(c.selStart, c.selEnd);
    text.LayoutCaret();
    // A typed step goes straight to OnChar, without the key press that comes with it on a real
    // keyboard. That is why typing alone fires no event and plays no sound in these cases.
    for (const Step& s : c.steps) {
        if (s.typed)
            text.OnChar(s.code);
        else
            Press(text, s.code);
    }
    EXPECT_EQ(lang::FromUnicode(text.GetText()), lang::FromUnicode(c.expected));
    EXPECT_EQ(text.GetSelStart(), c.expStart);
    EXPECT_EQ(text.GetSelEnd(), c.expEnd);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(SoundsStarted(), c.sounds);
}

const int ENTER = ui::WE_TEXT_ENTER, IN = ui::WE_TEXT_INPUT;
// Windows virtual key codes, as OnKey receives them.
const int32_t BACK = 8, RET = 13, SHIFT = 16, CTRL = 17, END = 0x23, HOME = 0x24, LEFT = 0x25, RIGHT = 0x27,
              DEL = 0x2e, F1 = 0x70;

// A key can fire the input event and sound without changing anything: Left at position 0 does
// both, while Backspace at position 0 of "abc" only sounds. Shift and Control fire the event
// silently, so of Shift, Control and F1 one sounds. A selection is removed before the limit of 8
// is checked: "abcdefgh" with 2 to 4 selected loses "cd", takes the "Z" and becomes "abZefgh" with
// the caret at 3. Return fires its enter event first, then the input event, and selects the whole
// text.
INSTANTIATE_TEST_SUITE_P(
    Sequences, UITextEdit,
    ::testing::Values(
        EditCase{"BackspaceAtZeroOnlySounds", u"abc", 0, 0, {K(BACK)}, u"abc", 0, 0, {}, 1},
        EditCase{"BackspaceInTheMiddle", u"abcdef", 3, 3, {K(BACK)}, u"abdef", 2, 2, {IN}, 1},
        EditCase{"BackspaceOverASelectionLandsWhereItBegan", u"abcdefgh", 3, 6, {K(BACK)}, u"abcgh", 3, 3, {IN}, 1},
        EditCase{"BackspaceOverASelectionFromTheStart", u"abcdef", 0, 4, {K(BACK)}, u"ef", 0, 0, {IN}, 1},
        EditCase{"BackspaceOverTheWholeText", u"abcdef", 0, 6, {K(BACK)}, u"", 0, 0, {IN}, 1},
        EditCase{"BackspaceOnEmptyText", u"", 0, 0, {K(BACK)}, u"", 0, 0, {IN}, 1},
        EditCase{"DeleteOverASelection", u"abcdefgh", 3, 6, {K(DEL)}, u"abcgh", 3, 3, {IN}, 1},
        EditCase{"DeleteAfterTheLastCharacter", u"abc", 3, 3, {K(DEL)}, u"abc", 3, 3, {IN}, 1},
        EditCase{"DeleteBeforeTheLastCharacter", u"abc", 2, 2, {K(DEL)}, u"ab", 2, 2, {IN}, 1},
        EditCase{"DeleteAtTheStart", u"abc", 0, 0, {K(DEL)}, u"bc", 0, 0, {IN}, 1},
        EditCase{"DeleteASelectionToTheEnd", u"abcdef", 2, 6, {K(DEL)}, u"ab", 2, 2, {IN}, 1},
        EditCase{"LeftCollapsesASelectionToItsStart", u"abcdef", 2, 4, {K(LEFT)}, u"abcdef", 2, 2, {IN}, 1},
        EditCase{"RightCollapsesASelectionToItsEnd", u"abcdef", 2, 4, {K(RIGHT)}, u"abcdef", 4, 4, {IN}, 1},
        EditCase{"LeftAndRightStopAtTheEnds", u"ab", 0, 0, {K(LEFT), K(END), K(RIGHT), K(RIGHT)}, u"ab", 2, 2, {IN, IN, IN, IN}, 4},
        EditCase{"HomeThenType", u"bc", 2, 2, {K(HOME), C(u'a')}, u"abc", 1, 1, {IN}, 1},
        EditCase{"ShiftAndControlAreSilent", u"ab", 1, 1, {K(SHIFT), K(CTRL), K(F1)}, u"ab", 1, 1, {IN, IN, IN}, 1},
        EditCase{"TypingIsSilentAndInsertsAtTheCaret", u"ac", 1, 1, {C(u'b'), C(u'd')}, u"abdc", 3, 3, {}, 0},
        EditCase{"TypingReplacesASelection", u"abcdef", 1, 5, {C(u'X')}, u"aXf", 2, 2, {}, 0},
        EditCase{"TypingIntoEmptyText", u"", 0, 0, {C(u'q')}, u"q", 1, 1, {}, 0},
        EditCase{"AFullFieldTakesNoMore", u"abcdefgh", 8, 8, {C(u'i')}, u"abcdefgh", 8, 8, {}, 0},
        EditCase{"AFullFieldStillLosesItsSelection", u"abcdefgh", 2, 4, {C(u'Z')}, u"abZefgh", 3, 3, {}, 0},
        EditCase{"ReturnEntersAndInputsLikeAClick", u"ab", 1, 1, {K(RET)}, u"ab", 0, 2, {ENTER, IN}, 1},
        EditCase{"SelectionPastTheTextIsClamped", u"abc", 9, 9, {K(BACK)}, u"ab", 2, 2, {IN}, 1}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A mover that only waits.
class Waiting : public ui::UIMover {
public:
    explicit Waiting(ui::UIWidget* widget) : UIMover(widget, 0.0f, 10.0f, true) {}
    // Does nothing, so the widget stays where it is and still counts as having a mover.
    void Update(float) override {}
};

TEST_F(UITextTest, ReturnEntersOnlyWhileTheOwnerStandsStill)
{
    ui::UIWidget owner(nullptr, "field");
    owner.SetEventCallback(ui::WE_TEXT_ENTER, RecordEvent);
    owner.SetEventCallback(ui::WE_TEXT_INPUT, RecordEvent);
    ui::UIText& text = owner.GetTextObject();
    Place(text, {0, 0}, {1, 1});
    text.SetCanEdit(true);
    owner.AddMover(new Waiting(&owner));
    ASSERT_TRUE(owner.HasMovers());
    Events().clear();
    // The same key fires both events on a widget without movers; here the enter event is held back
    // and only the input event arrives.
    Press(text, RET);
    EXPECT_EQ(Events(), std::vector<int>{IN});
}

std::u16string g_TextSeen;
// Notes the text as it stands while the event is being handled, which a check after the key press
// could not tell.
void RecordText(int, ui::UIWidget* widget) { g_TextSeen = widget->GetTextObject().GetText(); }

TEST_F(UITextTest, TheInputEventOfAKeyComesBeforeItsCharacter)
{
    ui::UIWidget owner(nullptr, "field");
    owner.SetEventCallback(ui::WE_TEXT_INPUT, RecordText);
    ui::UIText& text = owner.GetTextObject();
    Place(text, {0, 0}, {1, 1});
    text.SetCanEdit(true);
    text.SetText(u"ab");
    // The letter's virtual key code equals its capital in ASCII. A listener on the input event
    // sees "ab", the text before this key's character; code that needs the new text has to read it
    // later.
    Press(text, 'C');
    text.OnChar(u'c');
    EXPECT_EQ(g_TextSeen, u"ab");
    EXPECT_EQ(text.GetText(), u"abc");
    EXPECT_TRUE(text.IsInside(math::Vec2(0.5f, 0.5f)) == owner.IsInside(math::Vec2(0.5f, 0.5f)));
}

TEST_F(UITextTest, ASingleLineFieldKeepsWhatFitsItsWidth)
{
    ui::UIText text;
    // 0.2 wide with border 0.005: 0.97 x 0.19 - 0.01 = 0.1743, 34.9 pixels.
    Place(text, {0, 0}, {0.2f, 0.2f});
    text.SetCanEdit(true);
    // Four blocks take 32 of the 34.9 pixels and a fifth would need 40, so each letter from "e" on
    // is tried and dropped from the shown text again.
    for (char16_t c : std::u16string(u"abcdefgh")) text.OnChar(c);
    EXPECT_EQ(text.GetText(), u"abcd");
    EXPECT_EQ(text.GetSelStart(), 4);
    // The source keeps the last character typed until the next edit sets it.
    EXPECT_EQ(text.GetSourceText(), u"abcdh");
}

TEST_F(UITextTest, AMultiLineFieldGrowsDownToItsHeight)
{
    ui::UIText text;
    // 38 x 29 pixels inside: four blocks a line, and three lines of 8 fit.
    Place(text, {0, 0}, {0.2f, 0.3f});
    // This call alone makes the field editable, with no SetCanEdit beside it.
    text.SetCanEditMultiline(true);
    EXPECT_TRUE(text.IsEditable());
    for (char16_t c : std::u16string(u"aaaa bbbb cccc dddd")) text.OnChar(c);
    // A space that ends a full line does not start a new one, so three lines hold "aaaa ", "bbbb "
    // and "cccc ". The first "d" would open a fourth line, 32 pixels down in 29, and is refused
    // like those after it.
    EXPECT_EQ(text.GetText(), u"aaaa bbbb cccc ");
}

TEST_F(UITextTest, PastingAppendsCodePageTextAtTheEndAndCutsItToFit)
{
    Modifier(225, true);
    ASSERT_TRUE(input::IsShiftDown());

    ui::UIText text;
    Place(text, {0, 0}, {1, 0.2f});
    text.SetCanEdit(true);
    text.SetMaxInput(4);  // pasting ignores it
    text.SetText(u"ab");
    // The caret is put at the start to show that pasting does not insert there.
    text.SetSelection(0, 0);
    text.LayoutCaret();
    ASSERT_TRUE(input::SetClipboardTextW(u"\u00E9\u20AC"));
    // 0x2d is the Insert key, which pastes while Shift is held and copies while Control is held.
    Press(text, 0x2d);
    EXPECT_EQ(text.GetText(), u"ab\u00E9\u20AC");
    EXPECT_EQ(text.GetSelStart(), 4);

    // 0.97 x 0.99 - 0.01 of 200 pixels: 23 blocks.
    ASSERT_TRUE(input::SetClipboardText(std::string(5000, 'z')));
    Press(text, 0x2d);
    // Four of the 23 blocks are already taken, so 19 of the 5000 letters stay.
    EXPECT_EQ(text.GetText(), u"ab\u00E9\u20AC" + std::u16string(19, u'z'));
    EXPECT_EQ(text.GetSelStart(), 23);
    EXPECT_EQ(SoundsStarted(), 2);
    Modifier(225, false);
}

TEST_F(UITextTest, CopyingTakesTheSelectionOrTheWholeText)
{
    Modifier(224, true);
    ASSERT_TRUE(input::IsCtrlDown());
    ui::UIText text;
    Place(text, {0, 0}, {1, 0.2f});
    text.SetCanEdit(true);
    text.SetText(u"hello");
    std::string got;
    Press(text, 0x2d);
    ASSERT_TRUE(input::GetClipboardText(got));
    EXPECT_EQ(got, "hello");
    // The end is exclusive: 1 to 3 of "hello" is "el". Without a selection, as in the press
    // before, the whole text is copied.
    text.SetSelection(1, 3);
    Press(text, 0x2d);
    ASSERT_TRUE(input::GetClipboardText(got));
    EXPECT_EQ(got, "el");
    EXPECT_EQ(text.GetText(), u"hello");
    Modifier(224, false);
}

TEST_F(UITextTest, ClicksPlaceTheCaretAndDragsSelect)
{
    ui::UIText text;
    // Left aligned, the first block starts at pixel 1.
    Place(text, {0, 0}, {1, 0.2f});
    text.SetHJust(ui::UIText::HJUST_LEFT);
    text.SetCanEdit(true);
    text.SetText(u"abcd");
    // Turns a pixel column into a screen position halfway down the field.
    auto at = [](float px) { return math::Vec2(px / 200.0f, 0.1f); };

    // The blocks begin at pixels 1, 9, 17 and 25. A click puts the caret before the block it hits,
    // except on the last one, where it goes after it.
    text.OnMouseDown(at(13));  // on "b"
    EXPECT_EQ(text.GetSelStart(), 1);
    text.OnMouseDown(at(29));  // on "d", the last: after it
    EXPECT_EQ(text.GetSelStart(), 4);
    text.OnMouseDown(at(0.5f));  // left of the text
    EXPECT_EQ(text.GetSelStart(), 0);
    text.OnMouseDown(at(150));  // right of it
    EXPECT_EQ(text.GetSelStart(), 4);

    struct DragCase {
        float from, to;
        int32_t start, end;
    };
    // A drag selects the blocks under both of its ends, whichever comes first: 13 to 21 and 21 to
    // 13 both take "b" and "c", 1 to 3. A drag that stays on one block selects that block, and an
    // end right of the text counts as the last one.
    for (const DragCase& d : {DragCase{13, 21, 1, 3}, DragCase{21, 13, 1, 3}, DragCase{29, 5, 0, 4},
                              DragCase{13, 13, 1, 2}, DragCase{5, 150, 0, 4}}) {
        text.OnDrag(at(d.from), at(d.to));
        EXPECT_EQ(text.GetSelStart(), d.start) << d.from << " to " << d.to;
        EXPECT_EQ(text.GetSelEnd(), d.end) << d.from << " to " << d.to;
    }
    text.SelectAll();
    EXPECT_EQ(text.GetSelStart(), 0);
    EXPECT_EQ(text.GetSelEnd(), 4);
}

TEST_F(UITextTest, APasswordCaretFollowsTheXsButClicksHitTheRealText)
{
    // Wide glyphs for "W" against the blocks: a click lands by the real text.
    testfiles::WriteText("ui_img/wfont.lua",
                         "Img = 'ui_img/textfont.png'\nFont = {}\n"
                         "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = 0, y = 0, w = i == 87 and 8 or 4, "
                         "h = 8, Offset = i == 87 and 8 or 0 } end\n");
    Font* font = new BitmapFont("wfont");
    ASSERT_TRUE(font->Init("ui_img/wfont.lua", 0, 0, false, false, 0));
    ASSERT_TRUE(FontManager::Instance().AddFont("wfont", font));
    ui::UIText text;
    text.SetFont("wfont");
    text.SetRect({0, 0}, {1, 0.2f});
    text.SetHJust(ui::UIText::HJUST_LEFT);
    text.SetCanEdit(true);
    text.SetPassword(true);
    text.SetText(u"WWWW");  // 16 pixels each; as X 4 pixels each
    // The caret after four X: 16 pixels, plus the border, less half the caret.
    EXPECT_FLOAT_EQ(text.GetCaretOffset().x * 200.0f, 16.0f);
    // The third W covers pixels 33 to 49, so the caret goes before it. Measured by the four X,
    // which end at pixel 17, the same click would be right of the text and give 4.
    text.OnMouseDown(math::Vec2(40.0f / 200.0f, 0.1f));  // over the third W
    EXPECT_EQ(text.GetSelStart(), 2);
    FontManager::Instance().RemoveFont("wfont", true);
}

}  // namespace
