// Skins: nine pieces drawn to a widget's size, sizes fitted to whole pieces.
#include <memory>

#include "ui/ui_skin.h"
#include "ui/ui_widget.h"
#include "support/ui_image_fixture.h"

using namespace uitest;
using ui::UISkinElement;
using ui::UISkinManager;

namespace {

// One colour a piece, TL to BR.
const uint32_t PIECE_COLOURS[9] = {0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000, 0xFF800080,
                                   0xFF008080, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
// Names, keys and colours share one index, row by row from the top left, so 4 is the centre and 8
// the bottom right. The tests use the bare numbers, so a change of order must reach all three
// arrays and those calls.
const char* const PIECE_NAMES[9] = {"tl", "tc", "tr", "cl", "cc", "cr", "bl", "bc", "br"};
const char* const PIECE_KEYS[9] = {"TL", "TC", "TR", "CL", "CC", "CR", "BL", "BC", "BR"};

// Builds the Lua text of a nine-piece table, starting { TL = 'sk/tl.png', TC = 'sk/tc.png'. The
// comma left after the last entry is legal Lua.
std::string NinePieces(const std::string& folder)
{
    std::string table = "{ ";
    for (int i = 0; i < 9; ++i)
        table += std::string(PIECE_KEYS[i]) + " = '" + folder + "/" + PIECE_NAMES[i] + ".png', ";
    return table + "}";
}

class SkinTest : public UIImageTest {
protected:
    void WritePieces(const std::string& folder, int w, int h)
    {
        for (int i = 0; i < 9; ++i)
            WriteSolidPng(folder + "/" + PIECE_NAMES[i] + ".png", w, h, PIECE_COLOURS[i]);
    }
    void WriteSkins()
    {
        WritePieces("sk", 16, 16);
        WriteSolidPng("sk/over.png", 4, 4, 0xFFFFFFFF);
        // Frame has nine pieces for the off state, one plain image for the over state and none for
        // a click. The string in second place is there to be skipped.
        WriteText("skins.lua", "Skin = {\n"
                               "  { Name = 'Frame', MouseOff = " + NinePieces("sk") + ", MouseOver = 'sk/over.png' },\n"
                               "  'not a skin',\n"
                               "  { Name = 'Loose', ClampSize = false, MouseOff = " + NinePieces("sk") + " },\n"
                               "}\n");
    }
    // Draws the skin "Frame" at (4, 4) pixels with the given pixel size.
    void DrawFrame(int state, int w, int h)
    {
        std::unique_ptr<UISkinElement> element(UISkinManager::Instance().CreateElement("Frame"));
        // The divisors turn pixels into fractions of a 128 x 64 screen; a test that begins its
        // frame at another size would get other pixels.
        element->Render(state, math::Vec2(4.0f / 128, 4.0f / 64), math::Vec2(w / 128.0f, h / 64.0f), 0xFFFFFFFF);
    }
    // BoxOf gives the last covered pixel, hence the - 1. The count of w * h shows that the box is
    // filled without holes. A failed ASSERT here leaves just this helper, not the calling test.
    void ExpectPiece(int piece, int x0, int y0, int w, int h)
    {
        int bx0, by0, bx1, by1;
        ASSERT_TRUE(BoxOf(PIECE_COLOURS[piece], bx0, by0, bx1, by1)) << PIECE_NAMES[piece];
        EXPECT_EQ(bx0, x0) << PIECE_NAMES[piece];
        EXPECT_EQ(by0, y0) << PIECE_NAMES[piece];
        EXPECT_EQ(bx1, x0 + w - 1) << PIECE_NAMES[piece];
        EXPECT_EQ(by1, y0 + h - 1) << PIECE_NAMES[piece];
        EXPECT_EQ(CountOf(PIECE_COLOURS[piece]), w * h) << PIECE_NAMES[piece];
    }
};

}  // namespace

TEST_F(SkinTest, NinePiecesFrameAHundredByForty)
{
    BeginFrame(128, 64);
    WriteSkins();
    UISkinManager::Instance().LoadSkins("skins.lua");
    EXPECT_EQ(UISkinManager::Instance().GetElementCount(), 2);
    EXPECT_TRUE(devicetest::Logged("Skipping entry 2 of UI theme skins.lua: not a table"));
    // Corners keep their 16 pixels; the middle gets 100 - 32 = 68 by 40 - 32 = 8. The right column
    // then starts at 4 + 16 + 68 = 88 and the bottom row at 4 + 16 + 8 = 28.
    DrawFrame(0, 100, 40);
    EndAndRead();
    ExpectPiece(0, 4, 4, 16, 16);
    ExpectPiece(1, 20, 4, 68, 16);
    ExpectPiece(2, 88, 4, 16, 16);
    ExpectPiece(3, 4, 20, 16, 8);
    ExpectPiece(4, 20, 20, 68, 8);
    ExpectPiece(5, 88, 20, 16, 8);
    ExpectPiece(6, 4, 28, 16, 16);
    ExpectPiece(7, 20, 28, 68, 16);
    ExpectPiece(8, 88, 28, 16, 16);
}

TEST_F(SkinTest, SmallWidgetsDrawOnlyOverlappingCorners)
{
    BeginFrame(128, 64);
    WriteSkins();
    UISkinManager::Instance().LoadSkins("skins.lua");
    // Two 16-pixel corners do not fit into 24 pixels, so no middle is left; the right and bottom
    // corners start at 4 + 24 - 16 = 12.
    DrawFrame(0, 24, 24);
    EndAndRead();
    // Drawn column by column: TL, BL, TR, BR; later corners cover 8 pixels of earlier ones.
    ExpectPiece(0, 4, 4, 8, 8);
    ExpectPiece(6, 4, 12, 8, 16);
    ExpectPiece(2, 12, 4, 16, 8);
    ExpectPiece(8, 12, 12, 16, 16);
    for (int piece : {1, 3, 4, 5, 7}) EXPECT_EQ(CountOf(PIECE_COLOURS[piece]), 0) << PIECE_NAMES[piece];
}

TEST_F(SkinTest, AWidgetOnePieceWideDrawsOnlyTheFirstColumn)
{
    BeginFrame(128, 64);
    WriteSkins();
    UISkinManager::Instance().LoadSkins("skins.lua");
    // At 16 pixels the left column already fills the width, so the right one is left out rather
    // than drawn over it. The height still has a middle of 40 - 32 = 8.
    DrawFrame(0, 16, 40);
    EndAndRead();
    ExpectPiece(0, 4, 4, 16, 16);
    ExpectPiece(3, 4, 20, 16, 8);
    ExpectPiece(6, 4, 28, 16, 16);
    for (int piece : {1, 2, 4, 5, 7, 8}) EXPECT_EQ(CountOf(PIECE_COLOURS[piece]), 0) << PIECE_NAMES[piece];
}

TEST_F(SkinTest, AMissingClickStateDrawsTheOffStateAndASingleStateFillsTheWidget)
{
    BeginFrame(128, 64);
    WriteSkins();
    UISkinManager::Instance().LoadSkins("skins.lua");
    // State 2 is the click, for which Frame has no images; the centre piece found below is that of
    // the off state.
    DrawFrame(2, 100, 40);
    EndAndRead();
    ExpectPiece(4, 20, 20, 68, 8);

    // A new cleared frame, so that the white counted below comes from this draw alone: state 1, a
    // 4 x 4 image stretched over columns 4 to 103 and rows 4 to 43.
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->Clear(CLEAR, 1.0f, 0, true, false, false);
    DrawFrame(1, 100, 40);
    EndAndRead();
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(0xFFFFFF, x0, y0, x1, y1));
    EXPECT_EQ(x0, 4);
    EXPECT_EQ(x1, 103);
    EXPECT_EQ(y1, 43);
    EXPECT_EQ(CountOf(0xFFFFFF), 100 * 40);
}

TEST_F(SkinTest, ElementsOutliveTheSkinsTheyWereMadeFor)
{
    BeginFrame(128, 64);
    WriteSkins();
    UISkinManager::Instance().LoadSkins("skins.lua");
    std::unique_ptr<UISkinElement> element(UISkinManager::Instance().CreateElement("Frame"));
    ASSERT_NE(element->GetSkin(), nullptr);
    WriteText("other.lua", "Skin = { { Name = 'Other', MouseOff = 'sk/over.png' } }");
    UISkinManager::Instance().LoadSkins("other.lua");
    // A load replaces the earlier skins, and the element answers null instead of keeping a pointer
    // to a skin that is gone.
    EXPECT_EQ(element->GetSkin(), nullptr);
    const math::Vec2 size(100 / 128.0f, 40 / 64.0f);  // three pieces each way
    // Without a skin there are no pieces to fit, so the size comes back unchanged.
    EXPECT_EQ(element->FitSize(size).x, size.x);
    d3d8::ResetStats();
    element->Render(0, math::Vec2(0, 0), size, 0xFFFFFFFF);
    EXPECT_EQ(d3d8::Stats().draws, 0u);
    UISkinManager::Instance().LoadSkins("skins.lua");
    // The same element draws again once a skin of its name is back, with no need to create a new
    // one.
    element->Render(0, math::Vec2(0, 0), size, 0xFFFFFFFF);
    EXPECT_EQ(d3d8::Stats().draws, 9u);
    // A file that cannot be loaded still clears the skins loaded before.
    UISkinManager::Instance().LoadSkins("none.lua");
    EXPECT_TRUE(devicetest::Logged("Unable to load UI theme none.lua!"));
    EXPECT_EQ(UISkinManager::Instance().GetElementCount(), 0);
    Gfx()->EndFrame();
}

// Only a game's own code loads skins: a panel naming one that is not loaded
// gets a widget that shows nothing where its images would be, and the log
// says which widget and which skin, once, as the panel loads.
TEST_F(SkinTest, APanelWidgetNamingASkinNotLoadedSaysSoOnceAndDrawsNothing)
{
    BeginFrame(128, 64);
    WriteSkins();
    UISkinManager::Instance().LoadSkins("skins.lua");
    WriteSolidPng("sk/off.png", 4, 4, 0xFFFFFFFF);
    WriteText("sk/skinned.ui",
              "Panel = { Name = 'SkinPanel', Pos = { 0, 0 }, Size = { 1, 1 }, Children = {\n"
              "  { Name = 'Framed', SkinElement = 'FRAME', MouseOff = 'sk/off.png' },\n"
              "  { Name = 'Bare', SkinElement = 'Gone', MouseOff = 'sk/off.png' } } }\n");
    ui::UIWidget* panel = ui::GetUIMan().AddPanel("sk/skinned.ui");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(logcap::Count("which is not loaded"), 1) << logcap::Text();
    EXPECT_TRUE(devicetest::Logged(
        "Widget Bare names the skin Gone, which is not loaded: it draws neither the skin nor its state images"));
    d3d8::ResetStats();
    panel->GetWidgetByName("Bare")->Render(false);
    EXPECT_EQ(d3d8::Stats().draws, 0u);
    // FRAME finds the skin Frame, so letter case does not count. Bare added no draws, so the count
    // needs no reset; nine means the pieces were drawn and the widget's own MouseOff image was
    // not.
    panel->GetWidgetByName("Framed")->Render(false);
    EXPECT_EQ(d3d8::Stats().draws, 9u);
    Gfx()->EndFrame();
    ui::GetUIMan().ClearPanels();
}

// Sizes are screen fractions, both given and expected. The label ends the test's name, so it must
// be unique and made of letters, digits and underscores.
struct FitCase {
    const char* label;
    const char* skin;
    float w, h;
    float fitW, fitH;
};

class SkinFit : public SkinTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(SkinFit, FitSize)
{
    const FitCase c = GetParam();
    // Pieces of 2 x 3 pixels on a 100 x 100 screen: 0.02 x 0.03.
    StartDevice(100, 100);
    WritePieces("fit", 2, 3);
    WriteSolidPng("fit/single.png", 5, 5, 0xFFFFFFFF);
    WriteText("fit.lua", "Skin = {\n"
                         "  { Name = 'Clamped', MouseOff = " + NinePieces("fit") + " },\n"
                         "  { Name = 'Loose', ClampSize = false, MouseOff = " + NinePieces("fit") + " },\n"
                         "  { Name = 'Single', MouseOff = 'fit/single.png' },\n"
                         "}\n");
    UISkinManager::Instance().LoadSkins("fit.lua");
    // CreateElement returns an element for an unknown name too; the case no_such_skin depends on
    // it.
    std::unique_ptr<UISkinElement> element(UISkinManager::Instance().CreateElement(c.skin));
    const math::Vec2 fitted = element->FitSize(math::Vec2(c.w, c.h));
    EXPECT_NEAR(fitted.x, c.fitW, 1e-6);
    EXPECT_NEAR(fitted.y, c.fitH, 1e-6);
}

// 0.1 is five pieces of 0.02 across, but 3.33 of 0.03 down, which goes up to four: 0.12. A
// remainder under half a pixel is dropped: 0.10008 is 10.008 pixels and stays at five pieces. Zero
// gives a frame of three pieces, 0.06 x 0.09, or for a single image its own size, 5 of 100 pixels.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SkinFit,
    ::testing::Values(FitCase{"whole_pieces", "Clamped", 0.1f, 0.1f, 0.1f, 0.12f},
                      FitCase{"zero_is_three_pieces", "Clamped", 0, 0, 0.06f, 0.09f},
                      FitCase{"under_half_a_pixel_over", "Clamped", 0.10008f, 0.0601f, 0.1f, 0.06f},
                      FitCase{"not_clamped", "Loose", 0.1f, 0.1f, 0.1f, 0.1f},
                      FitCase{"single_keeps_size", "Single", 0.1f, 0.1f, 0.1f, 0.1f},
                      FitCase{"single_zero_is_its_image", "Single", 0, 0, 0.05f, 0.05f},
                      FitCase{"no_such_skin", "Nothing", 0.1f, 0.1f, 0.1f, 0.1f}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.label); });
