// What the kinds draw, read back from the headless device.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "lang/lang_util.h"
#include "lang/tables/strman.h"
#include "ui/ui_checkbox.h"
#include "ui/ui_dropdown.h"
#include "ui/ui_multiline.h"
#include "ui/ui_progress.h"
#include "ui/ui_slider.h"
#include "support/files.h"
#include "support/ui_image_fixture.h"

namespace {

using ui::UIWidget;

// Loads small panel texts, draws a widget from them on a 200 x 100 headless device and checks the
// pixels read back. The fixture writes one-colour images and adds a block font, so a pixel's
// colour tells which layer drew it. Load turns a text into a panel, Draw renders it, and the pixel
// checks then look at that frame, so a change to a widget shows only after another Draw. Panels,
// the open drop-down, left alignment and the font live in shared managers, which set-up and
// tear-down put back between tests.
const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
const int W = 200, H = 100;

class KindsRender : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        logcap::Start();
        StartDevice(W, H);
        ui::GetUIMan().ClearPanels();
        // The top byte is alpha: the images are opaque, so a drawn pixel compares equal to the
        // plain colour constant unless the widget itself blends or tints.
        testfiles::WriteSolidPng("kr/red.png", 4, 4, 0xFF000000 | RED);
        testfiles::WriteSolidPng("kr/green.png", 4, 4, 0xFF000000 | GREEN);
        testfiles::WriteSolidPng("kr/blue.png", 4, 4, 0xFF000000 | BLUE);
        testfiles::WriteSolidPng("kr/knob.png", 16, 16, 0xFF000000 | WHITE);
        Font* font = uitest::AddBlockFont("kr", "SmallFont");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // font.
        ASSERT_NE(font, nullptr);
        lang::StrMan::Instance().ClearSet();
    }
    // Undoes the manager state here rather than in the tests, because a failed ASSERT leaves a
    // test early and would carry its left alignment or open list into the next one.
    void TearDown() override
    {
        ui::UIManager& man = ui::GetUIMan();
        man.ClearPanels();
        man.SetOpenDropDown(nullptr);
        man.ForceLeftAlign(false);
        FontManager::Instance().RemoveFont("SmallFont", true);
        logcap::Stop();
        UIImageTest::TearDown();
    }

    void Draw(UIWidget& widget)
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(uitest::CLEAR, 1.0f, 0, true, false, false);
        widget.Render(false);
        // Text is queued while the widget renders and drawn only here, so it lands over the
        // widget's images; without this call no text would reach the frame.
        FontManager::Instance().RenderQueue();
        EndAndRead();
    }
    UIWidget* Load(const std::string& name, const std::string& text)
    {
        testfiles::WriteText(name, text);
        return ui::GetUIMan().AddPanel(name);
    }
    template <class Kind>
    Kind* Get(const std::string& name)
    {
        Kind* kind = dynamic_cast<Kind*>(ui::GetUIMan().GetWidget(name));
        // A non-fatal check, since gtest's ASSERT macros only compile in functions returning void.
        EXPECT_NE(kind, nullptr) << name;
        return kind;
    }
};

std::string ReadText(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bar over the whole screen: red background, green fill.
std::string Bar(const std::string& keys)
{
    // The caller's keys go in just before the closing brace and must supply the progress type and
    // value, with commas between them but none needed at the end.
    return "Panel = { Name = 'Bar', Type = 'progress', Pos = { 0, 0 }, Size = { 1, 1 }, "
           "ProgressEmpty = 'kr/red.png', ProgressFull = 'kr/green.png', " + keys + " }";
}

struct BarCase {
    // Serves both as the panel's file name and as the gtest case name, so it must be unique and
    // hold only letters, digits and underscores.
    const char* name;
    const char* keys;
    int x0, y0, x1, y1;  // the green box, inclusive; x1 < 0: no green at all
};

class BarFill : public KindsRender, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarFill, FillCoversTheValuesPart)
{
    const BarCase& c = GetParam();
    UIWidget* bar = Load(std::string("kr/") + c.name + ".ui", Bar(c.keys));
    ASSERT_NE(bar, nullptr);
    Draw(*bar);
    int x0, y0, x1, y1;
    // Without any green there is no box to compare, so the case ends once red is found on all 200
    // * 100 pixels.
    if (c.x1 < 0) {
        EXPECT_FALSE(BoxOf(GREEN, x0, y0, x1, y1));
        EXPECT_EQ(CountOf(RED), W * H);
        return;
    }
    ASSERT_TRUE(BoxOf(GREEN, x0, y0, x1, y1));
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y0, c.y0);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
    // Only pure green and pure red may appear: a blended column at the fill's edge or an undrawn
    // gap would make the sum fall short.
    EXPECT_EQ(CountOf(GREEN) + CountOf(RED), W * H);
}

INSTANTIATE_TEST_SUITE_P(
    Progress, BarFill,
    ::testing::Values(BarCase{"horz", "ProgressType = 'horz', Progress = 0.25", 0, 0, 49, 99},
                      BarCase{"horz_flipped", "ProgressType = 'horz', Progress = 0.25, Flipped = true", 0, 0, 149, 99},
                      // Vertical bars fill from the bottom for 1 - progress.
                      BarCase{"vert", "ProgressType = 'vert', Progress = 0.25", 0, 25, 199, 99},
                      BarCase{"vert_flipped", "Progress = 0.25, Flipped = true", 0, 75, 199, 99},
                      BarCase{"horz_empty", "HorizProgress = true, Progress = 0", 0, 0, -1, -1},
                      BarCase{"vert_full", "ProgressType = 'VERT', Progress = 1", 0, 0, -1, -1}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST_F(KindsRender, FadeDrawsTheFillWholeAtHalfItsAlpha)
{
    // At 0.5 the fade and its flipped form give the same alpha, so one set of expected values
    // serves both.
    for (const char* keys : {"ProgressType = 'fade', Progress = 0.5",
                             "ProgressType = 'fade', Progress = 0.5, FlipFade = true"}) {
        ui::GetUIMan().ClearPanels();
        UIWidget* bar = Load("kr/fade.ui", Bar(keys));
        ASSERT_NE(bar, nullptr);
        Draw(*bar);
        // Alpha 127 of green over red: 255 - 127 of red stays.
        const uint32_t p = Pixel(100, 50);
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 1) << keys;
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 127, 1) << keys;
        EXPECT_EQ(p & 0xFF, 0u) << keys;
        // Opposite corners match the middle, which shows that the fill covers the whole bar
        // instead of the half that a horizontal bar would show.
        EXPECT_EQ(Pixel(0, 0), p) << keys;
        EXPECT_EQ(Pixel(199, 99), p) << keys;
    }
}

TEST_F(KindsRender, SetColorTintsBothLayers)
{
    UIWidget* bar = Load("kr/tint.ui", Bar("ProgressType = 'horz', Progress = 0.5"));
    ASSERT_NE(bar, nullptr);
    // At half progress an untinted fill would leave the left half green, and an untinted
    // background would leave the right half red.
    bar->SetColor(0, 0, 1, 1);  // blue only: red and green vanish
    Draw(*bar);
    EXPECT_EQ(CountOf(0), W * H);
}

TEST_F(KindsRender, SliderKnobIsCentredOnItsValue)
{
    UIWidget* panel = Load("kr/slider.ui", R"(Panel = { Name = 'S', Type = 'slider', Pos = { 0, 0.3 },
        Size = { 1, 0.4 }, MouseOff = 'kr/blue.png', SliderIcon = 'kr/knob.png', SliderValue = 0.5 })");
    ASSERT_NE(panel, nullptr);
    Draw(*panel);
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(WHITE, x0, y0, x1, y1));
    // The value 0.5 puts the centre at column 100, so the 16-pixel knob spans 92 to 107. The
    // widget covers rows 30 to 69, whose middle, 50, gives 42 to 57.
    EXPECT_EQ(x0, 92);
    EXPECT_EQ(x1, 107);
    EXPECT_EQ(y0, 42);
    EXPECT_EQ(y1, 57);
    EXPECT_EQ(CountOf(WHITE), 16 * 16);
    EXPECT_EQ(CountOf(BLUE), W * 40 - 16 * 16);

    ui::UISlider* s = Get<ui::UISlider>("S");
    s->SetSlider(0.0f);
    Draw(*panel);
    ASSERT_TRUE(BoxOf(WHITE, x0, y0, x1, y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 7);  // half the knob hangs past the left edge
}

TEST_F(KindsRender, SavedSliderTakesItsKnobFromTheIconAgain)
{
    UIWidget* panel = Load("kr/slider2.ui", R"(Panel = { Name = 'S', Type = 'slider', Pos = { 0, 0.3 },
        Size = { 1, 0.4 }, SliderIcon = 'kr/knob.png', SliderValue = 0.5 })");
    ASSERT_NE(panel, nullptr);
    ui::UISlider* s = Get<ui::UISlider>("S");
    EXPECT_NEAR(s->GetSliderSize().x, 16.0f / W, 1e-6f);
    EXPECT_NEAR(s->GetSliderSize().y, 16.0f / H, 1e-6f);
    ui::GetUIMan().SavePanel(panel, "kr/slider2_saved.ui");
    const std::string saved = ReadText("kr/slider2_saved.ui");
    // The size is saved as a fraction of the screen: 16 / 200 is 0.08 and 16 / 100 is 0.16.
    EXPECT_NE(saved.find("SliderSize = { 0.080000, 0.160000 },"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SliderIcon = \"kr/knob.png\","), std::string::npos) << saved;
    // A "SliderSize" edited in the file is not read: the knob is the icon's again.
    std::string edited = saved;
    // 18 is the length of the text searched for, two numbers of eight characters and the comma and
    // space between them.
    edited.replace(edited.find("0.080000, 0.160000"), 18, "0.300000, 0.300000");
    // The first panel has a widget of the same name, so it must go before Get looks up "S" again.
    ui::GetUIMan().ClearPanels();
    UIWidget* again = Load("kr/slider2_edited.ui", edited);
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(Get<ui::UISlider>("S")->GetSliderSize().x, 16.0f / W, 1e-6f);
}

TEST_F(KindsRender, VerticalSliderKnobFollowsItsValueDownwards)
{
    UIWidget* panel = Load("kr/vslider.ui", R"(Panel = { Name = 'V', Type = 'verslider', Pos = { 0.4, 0 },
        Size = { 0.2, 1 }, SliderIcon = 'kr/knob.png', SliderValue = 0.25 })");
    ASSERT_NE(panel, nullptr);
    Draw(*panel);
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(WHITE, x0, y0, x1, y1));
    EXPECT_EQ(x0, 92);
    // A quarter of 100 rows puts the knob's centre at row 25, hence 17 to 32; a slider growing
    // upwards would have it around row 75.
    EXPECT_EQ(y0, 17);
    EXPECT_EQ(y1, 32);
}

TEST_F(KindsRender, CheckBoxShowsOneOfItsImagesAndNoText)
{
    // MouseOff and Text are given on purpose, so that the zero count of blue and white below
    // proves the checkbox leaves them out.
    UIWidget* panel = Load("kr/check.ui", R"(Panel = { Name = 'C', Type = 'checkbox', Pos = { 0, 0 },
        Size = { 0.5, 0.5 }, CheckedImg = 'kr/green.png', UncheckedImg = 'kr/red.png', MouseOff = 'kr/blue.png',
        Text = 'XX' })");
    ASSERT_NE(panel, nullptr);
    ui::UICheckBox* c = Get<ui::UICheckBox>("C");
    Draw(*panel);
    EXPECT_EQ(CountOf(RED), 100 * 50);
    EXPECT_EQ(CountOf(BLUE) + CountOf(WHITE), 0);  // no state image, no text
    c->SetChecked(true);
    Draw(*panel);
    EXPECT_EQ(CountOf(GREEN), 100 * 50);
    EXPECT_EQ(CountOf(RED), 0);
}

TEST_F(KindsRender, OpenDropDownDrawsItsRowsOverItsBackground)
{
    UIWidget* panel = Load("kr/drop.ui", R"(Panel = { Name = 'D', Type = 'dropdown', Pos = { 0, 0 },
        Size = { 0.5, 0.2 }, BorderSize = { 0, 0 }, Options = { 'a', 'b', 'c' }, DropBG = 'kr/blue.png',
        DropButton = 'kr/red.png' })");
    ASSERT_NE(panel, nullptr);
    ui::UIDropDown* d = Get<ui::UIDropDown>("D");
    Draw(*panel);
    EXPECT_EQ(CountOf(BLUE), 0);  // closed: no list
    // The button is a square of the height at the right end.
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1));
    // Square in screen fractions, not in pixels: 0.2 of the width is 40 columns, 60 to 99, while
    // 0.2 of the height is 20 rows.
    EXPECT_EQ(x0, 60);
    EXPECT_EQ(x1, 99);
    EXPECT_EQ(y1, 19);

    // The point is pixel (90, 10), inside the button; positions are fractions of the screen here
    // too.
    ASSERT_TRUE(d->OnMouseUp(math::Vec2(0.45f, 0.1f), 0));
    ASSERT_TRUE(d->IsOpen());
    Draw(*panel);
    ASSERT_TRUE(BoxOf(BLUE, x0, y0, x1, y1));
    EXPECT_EQ(y0, 20);
    EXPECT_EQ(y1, 79);  // three rows of the widget's height
    EXPECT_EQ(x1, 99);
    // One text block per row, in the row's left part, over the background.
    for (int row = 1; row <= 3; ++row) {
        int whites = 0;
        for (int y = row * 20; y < row * 20 + 20; ++y)
            for (int x = 0; x < 100; ++x) whites += Pixel(x, y) == WHITE ? 1 : 0;
        // Each option is a single letter and the block font draws it as 8 x 8 white pixels, so one
        // row holds exactly 64.
        EXPECT_EQ(whites, 8 * 8) << "row " << row;
    }
    // 5 % of the width in: the rows' text starts 5 pixels right of the edge.
    int left = W;
    for (int y = 20; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if (Pixel(x, y) == WHITE) left = std::min(left, x);
    EXPECT_GE(left, 5);
    EXPECT_LE(left, 8);  // plus the text's own border and the glyph's offset
    // Clears the manager's pointer while the widget still exists; TearDown removes the panels
    // before it resets this pointer.
    ui::GetUIMan().SetOpenDropDown(nullptr);
}

// Each word is four letters, so two words with their space take 9 * 8 = 72 pixels, and a third
// would need 112, more than the 80 available.
const char* const WORDS = "aaaa bbbb cccc dddd eeee ffff";

class MultiLineRender : public KindsRender {
protected:
    // 80 x 40 pixels: two words (72 pixels) a line, five lines of 8.
    ui::UIMultiLine* Make()
    {
        // A failed load and a widget of another class both come back as null, so callers need a
        // single check.
        UIWidget* panel = Load("kr/multi.ui", std::string(R"(Panel = { Name = 'M', Type = 'multiline',
            Pos = { 0.1, 0.1 }, Size = { 0.4, 0.4 }, BorderSize = { 0, 0 }, Text = ')") + WORDS + "' }");
        return panel ? dynamic_cast<ui::UIMultiLine*>(panel) : nullptr;
    }
    int BottomWhite()
    {
        for (int y = H - 1; y >= 0; --y)
            if (WhiteCount(y) > 0) return y;
        return -1;
    }
    int WhiteCount(int y)
    {
        int n = 0;
        for (int x = 0; x < W; ++x) n += Pixel(x, y) == WHITE ? 1 : 0;
        return n;
    }
    // The first white column at a pixel row.
    int LeftmostWhite(int y)
    {
        for (int x = 0; x < W; ++x)
            if (Pixel(x, y) == WHITE) return x;
        return -1;
    }
};

TEST_F(MultiLineRender, WrapsCentredOrLeftAndScrollsByALine)
{
    ui::UIMultiLine* m = Make();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetLineCount(), 3);
    Draw(*m);
    // "aaaa bbbb" is 72 pixels in an 80-pixel box starting at 20: centred at 24.
    const int centred = LeftmostWhite(12);
    EXPECT_EQ(LeftmostWhite(20), centred);
    EXPECT_EQ(LeftmostWhite(28), centred);
    EXPECT_EQ(LeftmostWhite(36), -1);

    ui::GetUIMan().ForceLeftAlign(true);
    Draw(*m);
    const int left = LeftmostWhite(12);
    EXPECT_GE(left, 20);
    EXPECT_EQ(centred - left, 4);  // half of the 8 pixels the line leaves free
    ui::GetUIMan().ForceLeftAlign(false);

    // A longer text: its lines scroll one at a time, and the drawing starts
    // at the first line kept, so the block loses a line at the bottom and
    // the last, shorter line moves up by one line height.
    m->SetText(std::string(WORDS) + " " + WORDS + " gggg");
    // Thirteen words at two a line make seven lines, the last holding "gggg" alone; that short
    // line is what marks the bottom of the block below.
    ASSERT_EQ(m->GetLineCount(), 7);
    Draw(*m);
    const int bottom = BottomWhite();
    const int lastWidth = WhiteCount(bottom);
    EXPECT_LT(lastWidth, WhiteCount(12));
    m->ScrollDown();
    EXPECT_EQ(m->GetFirstLine(), 1);
    Draw(*m);
    EXPECT_EQ(BottomWhite(), bottom - 8);
    EXPECT_EQ(WhiteCount(bottom - 8), lastWidth);
    EXPECT_EQ(LeftmostWhite(12), centred);
    m->ScrollUp();
    m->ScrollUp();
    EXPECT_EQ(m->GetFirstLine(), 0);
}

TEST_F(MultiLineRender, SavesItsTextAndLocalisesIt)
{
    ui::UIMultiLine* m = Make();
    ASSERT_NE(m, nullptr);
    // The text lives in the widget's own stored text, which is what the checks on the reloaded
    // copy and the clone read.
    EXPECT_TRUE(m->GetText().empty());  // the text object stays empty
    ui::GetUIMan().SavePanel(m, "kr/multi_saved.ui");
    ui::GetUIMan().ClearPanels();
    UIWidget* again = ui::GetUIMan().AddPanel("kr/multi_saved.ui");
    ASSERT_NE(again, nullptr);
    auto* copy = dynamic_cast<ui::UIMultiLine*>(again);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(lang::FromUnicode(copy->GetStoredText()), WORDS);
    EXPECT_EQ(copy->GetLineCount(), 3);

    // The clone is not a panel of the manager, so the test owns and frees it.
    std::unique_ptr<UIWidget> clone(copy->Clone());
    auto* cloned = dynamic_cast<ui::UIMultiLine*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetStoredText(), copy->GetStoredText());
    // The clone must have its wrapped lines as well as its text, without being drawn first.
    EXPECT_EQ(cloned->GetLineCount(), 3);
}

}  // namespace
