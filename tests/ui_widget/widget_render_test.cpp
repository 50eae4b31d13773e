// What widgets draw, read back from the headless device: the image of each
// mouse state and the fallback to image 0, a skin, the movers' draw flags,
// the text with its alignment, replace words, passwords and caret, and the
// overlay with its frame.
#include <gtest/gtest.h>

#include <vector>

#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "lang/tables/strman.h"
#include "ui/replace_word_table.h"
#include "ui/ui_manager.h"
#include "ui/ui_mover.h"
#include "ui/ui_skin.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "support/ui_image_fixture.h"
#include "support/widget_fixture.h"

namespace {

using math::Vec2;
using ui::UIWidget;

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, YELLOW = 0xFFFF00, WHITE = 0xFFFFFF;
const uint32_t CARET = 0x00FFFF;

// A mover that only holds the draw flags of the queue's first mover.
class FlagMover : public ui::UIMover {
public:
    FlagMover(UIWidget* widget, bool drawImage, bool drawText) : ui::UIMover(widget, 100.0f, 1.0f, true)
    {
        m_DrawImage = drawImage;
        m_DrawText = drawText;
    }
    void Update(float) override {}
};

class WidgetRender : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        logcap::Start();
        StartDevice(200, 100);
        testfiles::WriteSolidPng("wr/red.png", 4, 4, 0xFF000000 | RED);
        testfiles::WriteSolidPng("wr/green.png", 4, 4, 0xFF000000 | GREEN);
        testfiles::WriteSolidPng("wr/blue.png", 4, 4, 0xFF000000 | BLUE);
        testfiles::WriteSolidPng("wr/yellow.png", 4, 4, 0xFF000000 | YELLOW);
        testfiles::WriteSolidPng("ui_img/cursor.png", 4, 4, 0xFF000000 | CARET);
        // 'X' is the red half of the font image, every other glyph white: a
        // password shows as red blocks.
        std::vector<uint32_t> pixels(16 * 8, 0xFFFFFFFF);
        for (int y = 0; y < 8; ++y)
            for (int x = 8; x < 16; ++x) pixels[static_cast<size_t>(y) * 16 + x] = 0xFF000000 | RED;
        testfiles::WritePng("wr/font.png", 16, 8, pixels);
        testfiles::WriteText("wr/font.lua",
                             "Img = 'wr/font.png'\nFont = {}\n"
                             "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = i == 88 and 8 or 0, y = 0, "
                             "w = 8, h = 8 } end\n");
        Font* font = new BitmapFont("wrfont");
        ASSERT_TRUE(font->Init("wr/font.lua", 0, 0, false, false, 0));
        ASSERT_TRUE(FontManager::Instance().AddFont("wrfont", font));
        lang::StrMan::Instance().ClearSet();
        ui::GetUIMan().ClearEditWidget();
    }
    void TearDown() override
    {
        ui::GetUIMan().ClearEditWidget();
        FontManager::Instance().RemoveFont("wrfont", true);
        logcap::Stop();
        UIImageTest::TearDown();
    }

    // A frame with the widget drawn as the UI manager draws a panel.
    void Draw(UIWidget& widget)
    {
        Frame();
        widget.Render(false);
        widget.RenderOverlay();
        EndAndRead();
    }
    // The device started in SetUp; each frame is cleared to black.
    void Frame()
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(uitest::CLEAR, 1.0f, 0, true, false, false);
    }
    void ExpectBox(uint32_t rgb, int x0, int y0, int x1, int y1)
    {
        int a, b, c, d;
        ASSERT_TRUE(BoxOf(rgb, a, b, c, d)) << std::hex << rgb;
        EXPECT_EQ(x0, a);
        EXPECT_EQ(y0, b);
        EXPECT_EQ(x1, c);
        EXPECT_EQ(y1, d);
    }
};

struct StateCase {
    const char* name;
    bool overImage, clickImage;
    int state;  // reached through the mouse handlers
    uint32_t drawn;
};

class WidgetStates : public WidgetRender, public ::testing::WithParamInterface<StateCase> {};

TEST_P(WidgetStates, DrawTheStateImageOrImageZero)
{
    const StateCase& c = GetParam();
    UIWidget w(nullptr, "w");
    w.SetPosition(Vec2(0.1f, 0.1f));
    w.SetSize(Vec2(0.2f, 0.2f));
    w.SetOffImage("wr/red.png");
    if (c.overImage) w.SetOverImage("wr/green.png");
    if (c.clickImage) w.SetClickImage("wr/blue.png");
    if (c.state >= 1) w.OnMouseMove(Vec2(0, 0), Vec2(0.2f, 0.2f));
    if (c.state == 2) w.OnMouseHeld(Vec2(0.2f, 0.2f), 0);
    EXPECT_EQ(c.clickImage ? c.state : std::min(c.state, 1), w.GetCurrentState());
    Draw(w);
    ExpectBox(c.drawn, 20, 10, 59, 29);
    EXPECT_EQ(40 * 20, CountOf(c.drawn));
}

INSTANTIATE_TEST_SUITE_P(Cases, WidgetStates,
                         ::testing::Values(StateCase{"Off", true, true, 0, RED},
                                           StateCase{"Over", true, true, 1, GREEN},
                                           StateCase{"Click", true, true, 2, BLUE},
                                           StateCase{"OverWithoutImage", false, true, 1, RED},
                                           StateCase{"HeldWithoutClickImageStaysOver", true, false, 2, GREEN}),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST_F(WidgetRender, NothingWithoutImagesAndNothingWhenHidden)
{
    UIWidget w(nullptr, "w");
    w.SetSize(Vec2(1, 1));
    w.OnMouseMove(Vec2(2, 2), Vec2(0.5f, 0.5f));
    Draw(w);
    EXPECT_EQ(200 * 100, CountOf(uitest::CLEAR));
    w.SetOffImage("wr/red.png");
    w.SetIsVisible(false);
    Draw(w);
    EXPECT_EQ(0, CountOf(RED));
    EXPECT_TRUE(w.Render(true));  // forced, as the manager draws its drag target
}

TEST_F(WidgetRender, ASkinDrawsInsteadOfTheStateImageUntilRemoved)
{
    testfiles::WriteText("wr/skins.lua", "Skin = { { Name = 'Frame', MouseOff = 'wr/yellow.png' } }");
    ui::UISkinManager::Instance().LoadSkins("wr/skins.lua");
    UIWidget w(nullptr, "w");
    w.SetPosition(Vec2(0.5f, 0.5f));
    w.SetSize(Vec2(0.25f, 0.3f));
    w.SetOffImage("wr/red.png");
    w.SetSkinElement("Frame");
    EXPECT_EQ("Frame", w.GetSkinElementName());
    Draw(w);
    ExpectBox(YELLOW, 100, 50, 149, 79);
    EXPECT_EQ(0, CountOf(RED));

    w.SetSkinElement("");
    EXPECT_EQ("", w.GetSkinElementName());
    Draw(w);
    ExpectBox(RED, 100, 50, 149, 79);
}

TEST_F(WidgetRender, TheFirstMoversFlagsHideTheImageOrTheTextAndChildren)
{
    UIWidget w(nullptr, "w");
    w.SetSize(Vec2(0.5f, 0.5f));
    w.SetOffImage("wr/red.png");
    UIWidget* child = widgettest::Box(w, "child", 0.6f, 0.6f, 0.2f, 0.2f);
    child->SetOffImage("wr/blue.png");

    w.AddMover(new FlagMover(&w, false, true));
    w.AddMover(new FlagMover(&w, true, false));  // not first: no say
    Draw(w);
    EXPECT_EQ(0, CountOf(RED));
    EXPECT_GT(CountOf(BLUE), 0);

    w.DeleteMovers();
    w.AddMover(new FlagMover(&w, true, false));
    Draw(w);
    EXPECT_GT(CountOf(RED), 0);
    EXPECT_EQ(0, CountOf(BLUE));
}

TEST_F(WidgetRender, TextIsAlignedInTheWidgetAndAPasswordShowsXs)
{
    UIWidget w(nullptr, "w");
    w.Init("w", Vec2(0.1f, 0.2f), Vec2(0.5f, 0.5f));
    w.SetFont("wrfont");
    w.SetHJust("RIGHT");
    w.SetVJust("top");
    w.SetText("abc");
    EXPECT_EQ("right", w.GetHJust());
    EXPECT_EQ("top", w.GetVJust());
    Draw(w);
    // Three blocks at the right edge of the widget (pixels 20..119), at its top.
    ExpectBox(WHITE, 96, 21, 119, 28);
    EXPECT_EQ(3 * 64, CountOf(WHITE));

    w.SetIsPassword(true);
    EXPECT_EQ("abc", w.GetText());
    Draw(w);
    EXPECT_EQ(3 * 64, CountOf(RED));
    EXPECT_EQ(0, CountOf(WHITE));
}

TEST_F(WidgetRender, AReplaceWordIsDrawnInTheHighlightColour)
{
    ui::ReplaceWordTable::Instance().AddReplaceWord("WrScore", "9");
    UIWidget w(nullptr, "w");
    w.Init("w", Vec2(0.1f, 0.2f), Vec2(0.5f, 0.5f));
    w.SetFont("wrfont");
    w.SetHJust("left");
    w.SetVJust("top");
    w.SetTextColor(0, 0, 1, 1);
    EXPECT_EQ(0xFF0000FFu, w.GetTextColor());
    w.SetText("a%WrScore%b");
    EXPECT_EQ("a%WrScore%b", w.GetSourceText());
    Draw(w);
    const uint32_t highlight = FontManager::Instance().GetFont("wrfont")->GetHighlightColor() & 0xFFFFFF;
    ExpectBox(highlight, 30, 21, 37, 28);  // the second block
    EXPECT_EQ(2 * 64, CountOf(BLUE));
}

TEST_F(WidgetRender, TheEditWidgetDrawsItsCaret)
{
    UIWidget w(nullptr, "w");
    w.Init("w", Vec2(0.1f, 0.2f), Vec2(0.5f, 0.2f));
    w.SetFont("wrfont");
    w.SetCanEdit(true);
    w.SetText("ab");
    Draw(w);
    EXPECT_EQ(0, CountOf(CARET));
    const int glyphs = CountOf(WHITE);
    ASSERT_GT(glyphs, 0);
    ASSERT_TRUE(w.OnMouseUp(Vec2(0.2f, 0.3f), 0));  // a release makes it the edit widget
    // Its whole text is selected: the box lies under the glyphs, which show
    // as before.
    EXPECT_EQ(w.GetTextObject().GetSelEnd(), 2);
    Draw(w);
    EXPECT_EQ(CountOf(WHITE), glyphs);
    // A caret bar stands in front of the text.
    w.GetTextObject().SetSelection(2, 2);
    w.GetTextObject().LayoutCaret();
    Draw(w);
    EXPECT_GT(CountOf(CARET), 0);
}

TEST_F(WidgetRender, TheOverlayFramesImageZeroWhileTheMouseIsOver)
{
    // Image 0 is 10 x 10 pixels; the frame reaches 5 pixels further each way.
    testfiles::WriteSolidPng("wr/big.png", 10, 10, 0xFF000000 | GREEN);
    UIWidget w(nullptr, "w");
    w.SetPosition(Vec2(0.5f, 0.5f));
    w.SetSize(Vec2(0.2f, 0.2f));
    w.SetOffImage("wr/big.png");
    w.SetOverMode(2);
    Draw(w);
    const int widgetPixels = 40 * 20;
    EXPECT_EQ(widgetPixels, CountOf(GREEN));  // not hovered: no overlay

    w.OnMouseMove(Vec2(0, 0), Vec2(0.6f, 0.6f));
    Draw(w);
    // Centred on the widget (pixels 100..139 x 50..69), p is pixel (115, 55): the frame
    // covers p - margin to p + size + margin (110..129 x 50..69) and the image sits at
    // p + margin (120..129 x 60..69).
    const uint32_t frame = Pixel(111, 51);
    const uint32_t blended = (((0x88 * 0xAA + 0x00 * 0x55) / 255) << 16) | (((0xAA * 0xAA + 0xFF * 0x55) / 255) << 8) |
                             ((0x88 * 0xAA + 0x00 * 0x55) / 255);
    EXPECT_NEAR(static_cast<int>(frame >> 16), static_cast<int>(blended >> 16), 1);
    EXPECT_NEAR(static_cast<int>((frame >> 8) & 255), static_cast<int>((blended >> 8) & 255), 1);
    EXPECT_NEAR(static_cast<int>(frame & 255), static_cast<int>(blended & 255), 1);
    EXPECT_EQ(frame, Pixel(119, 59));
    EXPECT_EQ(frame, Pixel(129, 50));
    EXPECT_EQ(GREEN, Pixel(120, 60));
    EXPECT_EQ(GREEN, Pixel(129, 69));
    EXPECT_EQ(GREEN, Pixel(109, 55));  // the widget's own image
    EXPECT_EQ(GREEN, Pixel(130, 55));

    // Mode 1 puts the image at the top-left corner of the screen; kept on the
    // screen, p is the margin (5, 5).
    w.SetOverMode(1);
    Draw(w);
    EXPECT_EQ(GREEN, Pixel(10, 10));
    EXPECT_EQ(GREEN, Pixel(19, 19));
    EXPECT_EQ(uitest::CLEAR & 0xFFFFFF, Pixel(20, 20));
    const uint32_t onBlack = Pixel(0, 0);
    EXPECT_NEAR(static_cast<int>(onBlack >> 16), 0x88 * 0xAA / 255, 1);
    EXPECT_NEAR(static_cast<int>((onBlack >> 8) & 255), 0xAA * 0xAA / 255, 1);
    EXPECT_EQ(onBlack, Pixel(9, 9));
}

TEST_F(WidgetRender, AnOverlayImageWiderThanTheScreenStartsAMarginIn)
{
    testfiles::WriteSolidPng("wr/wide.png", 300, 10, 0xFF000000 | GREEN);
    UIWidget w(nullptr, "w");
    w.SetPosition(Vec2(0.1f, 0.5f));
    w.SetSize(Vec2(0.1f, 0.1f));
    w.SetOffImage("wr/wide.png");
    w.SetOverMode(1);
    w.OnMouseMove(Vec2(0, 0), Vec2(0.15f, 0.55f));
    Frame();
    w.RenderOverlay();
    EndAndRead();
    // p.x is the margin, 5 pixels; the image starts a margin further.
    EXPECT_NE(GREEN, Pixel(9, 12));
    EXPECT_EQ(GREEN, Pixel(10, 12));
    EXPECT_EQ(GREEN, Pixel(199, 12));
}

}  // namespace
