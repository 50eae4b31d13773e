// Images, masks, fitting and copies of widgets on the headless device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "ui/ui_skin.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "support/ui_image_fixture.h"
#include "support/widget_fixture.h"

namespace {

using math::Vec2;
using ui::UIWidget;

// Counts the mask notifications a kind would get.
class MaskWidget : public UIWidget {
public:
    explicit MaskWidget(const std::string& name) : UIWidget(nullptr, name) {}
    // Stands in for the base class's handler, so the count rises once for each notification and
    // shows when a repeated setting is ignored.
    void OnMaskChanged() override { ++m_Changes; }
    int m_Changes = 0;
};

// Does nothing. It exists so that a callback can be bound and the copy then asked whether it has
// one.
void NoteEvent(int, UIWidget*) {}

// Starts a 200 by 100 device and writes the images the tests load. An image's natural size is its
// pixels over the screen's, so the shape of the device enters the expected sizes.
class WidgetImages : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        logcap::Start();
        StartDevice(200, 100);
        // Left half transparent, right half opaque.
        std::vector<uint32_t> half(16 * 16);
        // The pixels go row by row, and the top byte of each is its alpha. Both halves have the
        // same red, so only the alpha can tell them apart in a mask.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) half[static_cast<size_t>(y) * 16 + x] = x < 8 ? 0x00FF0000 : 0xFFFF0000;
        testfiles::WritePng("wi/half.png", 16, 16, half);
        // Opaque all over, so a mask made from it lets every point in.
        testfiles::WriteSolidPng("wi/solid.png", 4, 4, 0xFF00FF00);
        testfiles::WriteSolidPng("wi/wide.png", 40, 10, 0xFF0000FF);  // 0.2 x 0.1 of the screen
    }
    void TearDown() override
    {
        logcap::Stop();
        UIImageTest::TearDown();
    }
};

TEST_F(WidgetImages, MaskHitTestsFollowTheStateImageOrImageZero)
{
    MaskWidget w("w");
    w.SetSize(Vec2(0.4f, 0.4f));
    w.SetOffImage("wi/half.png");
    // Across a width of 0.4 the 16 columns put x = 0.05 in column 2, in the transparent half, and
    // x = 0.35 in column 14, in the opaque one.
    const Vec2 clear(0.05f, 0.2f), opaque(0.35f, 0.2f);
    EXPECT_TRUE(w.IsInside(clear));  // no mask: the rectangle alone
    EXPECT_TRUE(w.IsInside(Vec2(0.4f, 0.4f)));  // right and bottom edges included
    EXPECT_FALSE(w.IsInside(Vec2(0.41f, 0.2f)));

    w.SetUseMask(true);
    EXPECT_EQ(1, w.m_Changes);
    // The address is kept so that the checks below can tell a mask that stayed from one that was
    // built again.
    const void* mask = w.GetImageSlot(0)->GetMask();
    ASSERT_NE(nullptr, mask);
    w.SetUseMask(true);  // no change: nothing built again
    EXPECT_EQ(1, w.m_Changes);
    EXPECT_EQ(mask, w.GetImageSlot(0)->GetMask());
    EXPECT_FALSE(w.IsInside(clear));
    EXPECT_TRUE(w.IsInside(opaque));

    // Over, without an over image: image 0's mask decides.
    w.OnMouseMove(Vec2(1, 1), opaque);
    ASSERT_EQ(ui::WS_MOUSE_OVER, w.GetCurrentState());
    EXPECT_FALSE(w.IsInside(clear));
    // An over image of its own (solid, its mask built on loading) decides for itself.
    w.SetOverImage("wi/solid.png");
    EXPECT_TRUE(w.IsInside(clear));

    // Switched off, the masks stay but are not asked.
    w.SetUseMask(false);
    // Only the two real switches of the flag are counted. Loading the over image in between, with
    // its mask, gave no notification.
    EXPECT_EQ(2, w.m_Changes);
    EXPECT_EQ(mask, w.GetImageSlot(0)->GetMask());
    // Back to the off state, where the half-transparent image is the one in use. In the over state
    // the solid image would let the clear point in anyway, and the check would prove nothing.
    w.OnMouseMove(opaque, Vec2(1, 1));
    EXPECT_TRUE(w.IsInside(clear));
}

TEST_F(WidgetImages, EnteringAWidgetWithAnOverImageButNoScriptPlaysTheOverSound)
{
    widgettest::StartSounds();
    widgettest::SoundsHeard();
    UIWidget w(nullptr, "w");
    w.SetSize(Vec2(0.4f, 0.4f));
    w.SetOverImage("wi/solid.png");
    w.OnMouseMove(Vec2(1, 1), Vec2(0.2f, 0.2f));
    // An over image is reason enough for entering to count as handled, even with no script.
    EXPECT_TRUE(w.FireEnterEvents());
    EXPECT_EQ(widgettest::HEARD_OVER, widgettest::SoundsHeard());
    w.Tick(0.1f);
    // The pointer has to leave before it can enter again, since a move that stays inside makes no
    // new crossing.
    w.OnMouseMove(Vec2(0.2f, 0.2f), Vec2(1, 1));
    w.SetDisableOverSound(true);
    w.OnMouseMove(Vec2(1, 1), Vec2(0.2f, 0.2f));
    // Disabling the sound changes only what is heard; the entry is still answered.
    EXPECT_TRUE(w.FireEnterEvents());
    EXPECT_EQ(0, widgettest::SoundsHeard());
}

TEST_F(WidgetImages, FitToRectKeepsTheAspectAndFitsSmallImagesOnlyWhenForced)
{
    UIWidget w(nullptr, "w");
    w.SetSize(Vec2(0.5f, 0.5f));
    w.FitToRect(Vec2(0.4f, 0.4f), false);
    widgettest::ExpectVec(Vec2(0.5f, 0.5f), w.GetSize());  // no image: nothing
    w.SetOffImage("wi/wide.png");
    w.FitToRect(Vec2(0.4f, 0.4f), false);
    // The image is smaller than the 0.4 by 0.4 rectangle, so without force the widget takes its
    // natural size, 40/200 by 10/100.
    widgettest::ExpectVec(Vec2(0.2f, 0.1f), w.GetSize());
    w.FitToRect(Vec2(0.4f, 0.4f), true);
    // Forced, it grows by the smaller of 0.4/0.2 = 2 and 0.4/0.1 = 4, which gives 0.4 by 0.2.
    widgettest::ExpectVec(Vec2(0.4f, 0.2f), w.GetSize());
    w.FitToRect(Vec2(0.1f, 0.02f), false);  // too high: the height decides
    // Shrinking needs no force. The factors are 0.1/0.2 = 0.5 and 0.02/0.1 = 0.2, and the smaller
    // gives 0.04 by 0.02.
    widgettest::ExpectVec(Vec2(0.04f, 0.02f), w.GetSize());
    w.SetSize(Vec2(0, 0));
    w.FitToImage();
    widgettest::ExpectVec(Vec2(0.2f, 0.1f), w.GetSize());
}

TEST_F(WidgetImages, FitToTextTakesTheLaidOutSizePlusAMargin)
{
    Font* font = uitest::AddBlockFont("wi", "wifont");
    ASSERT_NE(font, nullptr);
    UIWidget w(nullptr, "w");
    w.Init("w", Vec2(0.1f, 0.1f), Vec2(0.3f, 0.3f));
    w.SetFont("wifont");
    w.FitToText();
    widgettest::ExpectVec(Vec2(0.3f, 0.3f), w.GetSize());  // empty text: unchanged
    w.SetText("abc");
    w.FitToText();
    // The text size is read back after the fit and not written as numbers, so the test depends on
    // the margin of 0.01 each way and not on the font's measures.
    const Vec2 text = w.GetTextObject().GetTextSize();
    EXPECT_GT(text.x, 0.0f);
    widgettest::ExpectVec(Vec2(text.x + 0.01f, text.y + 0.01f), w.GetSize());
    // The font manager is shared by the whole process, so the font must not stay behind for other
    // tests.
    FontManager::Instance().RemoveFont("wifont", true);
}

TEST_F(WidgetImages, StateUVsAndAdditiveBlending)
{
    UIWidget w(nullptr, "w");
    w.Init("w", Vec2(0, 0), Vec2(0.1f, 0.1f));
    Vec2 uv1, uv2;
    w.GetStateUVs(uv1, uv2);  // no image: the widget's own corners
    widgettest::ExpectVec(Vec2(0, 0), uv1);
    widgettest::ExpectVec(Vec2(1, 1), uv2);
    EXPECT_FALSE(w.GetAdditive());
    w.SetImage(ui::WI_BACKGROUND, "wi/solid.png");
    w.SetAdditive(true);
    EXPECT_TRUE(w.GetAdditive());  // the first loaded slot answers
    w.SetOffImage("wi/solid.png");
    w.SetStateUVs(Vec2(0.25f, 0), Vec2(0.5f, 1));
    w.GetStateUVs(uv1, uv2);
    widgettest::ExpectVec(Vec2(0.25f, 0), uv1);
    w.SetAdditive(false);
    // The background slot is asked directly, because the widget's own answer comes from one slot
    // only and would not show that both were switched.
    EXPECT_FALSE(w.GetImageSlot(ui::WI_BACKGROUND)->IsAdditive());
    EXPECT_TRUE(w.HasStateImage(0));
    // The background image is loaded, but it is not a state image and does not fill in for the
    // missing one.
    EXPECT_FALSE(w.HasStateImage(2));
}

TEST_F(WidgetImages, CopyFromTakesImagesEventsSkinAndTextButNotTheRest)
{
    UIWidget parent(nullptr, "parent");
    UIWidget* w = widgettest::Box(parent, "w", 0.1f, 0.1f, 0.3f, 0.2f);
    w->SetOffImage("wi/half.png");
    w->SetImage(ui::WI_CHECKED, "wi/solid.png");
    w->SetUseMask(true);
    w->SetSkinElement("Frame");
    w->SetEventScript(ui::WE_LMB_RELEASE, "Go()");
    w->SetEventCallback(ui::WE_MOUSE_OVER, ui::WidgetEventCallback(&NoteEvent));
    w->SetColor(1, 0, 0, 1);
    w->SetText("label");
    w->SetCanEdit(true);
    w->SetIsPassword(true);
    w->SetTip("tip");
    // Over mode, visibility and the sound flag are given values other than a new widget's, so the
    // checks at the end can tell a value left out from one copied.
    w->SetOverMode(2);
    w->SetIsVisible(false);
    w->SetPlaySoundEvent(false);
    widgettest::Child(*w, "child");

    // The clone knows its parent but is not among the parent's children, so the test must own it.
    // Declared after parent, it is also destroyed first.
    std::unique_ptr<UIWidget> copy(w->Clone());
    EXPECT_EQ(&parent, copy->GetParent());
    EXPECT_FALSE(copy->IsListed());
    widgettest::ExpectVec(w->GetPosition(), copy->GetPosition());
    widgettest::ExpectVec(w->GetSize(), copy->GetSize());
    // Red and alpha at 1 pack into alpha, red, green, blue order as FF FF 00 00.
    EXPECT_EQ(0xFFFF0000u, copy->GetColor());
    EXPECT_EQ("wi/half.png", copy->GetImageSlot(0)->GetName());
    EXPECT_NE(nullptr, copy->GetImageSlot(0)->GetMask());
    EXPECT_EQ("wi/solid.png", copy->GetImageSlot(ui::WI_CHECKED)->GetName());
    EXPECT_EQ("Frame", copy->GetSkinElementName());
    // Same name but a different object, so the two widgets do not share one element.
    EXPECT_NE(w->GetSkinElement(), copy->GetSkinElement());
    EXPECT_EQ("Go()", copy->GetEventScript(ui::WE_LMB_RELEASE));
    EXPECT_TRUE(copy->GetEventCallback(ui::WE_MOUSE_OVER).IsBound());
    EXPECT_EQ("label", copy->GetText());
    EXPECT_TRUE(copy->GetCanEdit());
    EXPECT_TRUE(copy->GetIsPassword());
    // The text must point at the copy. A pointer taken over from the original would tie it to the
    // wrong widget.
    EXPECT_EQ(copy.get(), copy->GetTextObject().GetOwner());
    EXPECT_EQ("tip", copy->GetTip());
    // Not copied: children, visible flag, sound flags, over mode.
    EXPECT_EQ(0, copy->GetElementCount());
    EXPECT_TRUE(copy->GetIsVisible());
    EXPECT_TRUE(copy->GetPlaySoundEvent());
    EXPECT_EQ(0, copy->GetOverMode());
}

TEST_F(WidgetImages, ImagesFromMemoryAndUnloadedTextures)
{
    const std::vector<uint8_t> bytes = testfiles::ReadBytes("wi/solid.png");
    UIWidget w(nullptr, "w");
    // Takes the bytes of the PNG file as they are on disk, not decoded pixels.
    ASSERT_TRUE(w.SetStateImageFromMemory(1, bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_TRUE(w.HasStateImage(1));
    w.SetAllImage("wi/solid.png");
    // State 2 had no image before, so this shows that SetAllImage fills more than the slot set
    // from memory.
    EXPECT_TRUE(w.HasStateImage(2));
    w.UnloadTextures();
    w.PreloadImages();
    w.ReloadLocalizedImages();
    // After unloading, preloading and reloading in turn, the slot must still count as having its
    // image.
    EXPECT_TRUE(w.HasStateImage(0));
}

}  // namespace
