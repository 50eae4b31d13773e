// The biped widget on the headless device: where the character stands, how
// it is scaled, when the layout is done again, and what the widget saves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ui_image_fixture.h"
#include "support/biped_fixture.h"
#include "bones/biped_widget.h"
#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_manager.h"

using bipedtest::AddAnimation;
using bipedtest::BoneSpec;
using bipedtest::Key;
using bipedtest::Still;
using ui::UIBipedWidget;

namespace {

const uint32_t RED = 0xFFFF0000;

// The fixture registers one animation whose drawn part is a solid red square, so the tests can
// tell where the character stands and how large it is from the box of red pixels alone. Tests that
// look at pixels start the 64 x 48 device themselves; those that only check numbers set a screen
// size instead.
class BipedWidgetTest : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        testfiles::WriteSolidPng("img/red.png", 10, 10, RED);
        // One 10 x 10 part standing up from the origin.
        AddAnimation("bw_solid", {Still("body", "img/red.png", 0, 0, 0)});
    }

    // A 32 x 24-pixel widget at (16, 12) of a 64 x 48 screen.
    std::unique_ptr<UIBipedWidget> MakeWidget()
    {
        std::unique_ptr<UIBipedWidget> widget(new UIBipedWidget(nullptr, "biped"));
        // The last argument is a size, not the far corner: half of 64 x 48 is 32 x 24 pixels, so
        // the right edge lies at 48 and the bottom edge at 36. The bottom centre, where the
        // character stands, is therefore pixel (32, 36).
        widget->Init("biped", math::Vec2(16.0f / 64.0f, 12.0f / 48.0f), math::Vec2(0.5f, 0.5f));
        return widget;
    }
    // Draws the widget in a frame of its own and answers the red box.
    bool DrawAndFindRed(UIBipedWidget& widget, int& x0, int& y0, int& x1, int& y1)
    {
        // Every draw clears its frame first, so the box found below cannot include pixels left by
        // an earlier draw in the same test.
        EXPECT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(uitest::CLEAR, 1.0f, 0, true, false, false);
        widget.Render(false);
        EndAndRead();
        // False means that no red pixel was drawn, which the hidden case relies on. The corners
        // are inclusive, hence the + 1 when a width is taken from them.
        return BoxOf(RED, x0, y0, x1, y1);
    }
};

TEST_F(BipedWidgetTest, StandsTheCharacterOnTheBottomCentreAtItsScale)
{
    StartDevice(64, 48);
    std::unique_ptr<UIBipedWidget> widget = MakeWidget();
    EXPECT_EQ(widget->GetWidgetType(), ui::WT_BIPED);
    widget->SetBiped("bw_solid");
    ASSERT_NE(widget->GetBipedInstance()->GetAnimation(), nullptr);
    int x0, y0, x1, y1;
    ASSERT_TRUE(DrawAndFindRed(*widget, x0, y0, x1, y1));
    // The layout is done inside Render, so the position is read only after a draw. Here x = 0.25 +
    // 0.5 / 2 = 0.5 and y = 0.25 + 0.5 = 0.75.
    EXPECT_EQ(widget->GetBipedInstance()->GetPosition(), math::Vec2(0.5f, 0.75f));
    // The 10 x 10 square is centred on x = 32 and ends just above y = 36, which gives columns 27
    // to 36 and rows 26 to 35.
    EXPECT_EQ(x0, 27);
    EXPECT_EQ(x1, 36);
    EXPECT_EQ(y0, 26);
    EXPECT_EQ(y1, 35);

    // A new scale only marks the layout as due; the next draw carries it out and clears the mark.
    widget->SetBipedScale(2.0f);
    EXPECT_TRUE(widget->NeedsLayout());
    ASSERT_TRUE(DrawAndFindRed(*widget, x0, y0, x1, y1));
    EXPECT_FALSE(widget->NeedsLayout());
    // The part grows from its feet: the bottom row stays at 35 while the top rises from 26 to 16,
    // and the columns become 22 to 41.
    EXPECT_EQ(x1 - x0 + 1, 20);
    EXPECT_EQ(y0, 16);
    EXPECT_EQ(y1, 35);

    // The offset moves the drawing only.
    widget->SetBipedOffset(math::Vec2(4.0f / 64.0f, 0));
    ASSERT_TRUE(DrawAndFindRed(*widget, x0, y0, x1, y1));
    // A positive offset moves the picture left, as moving a camera to the right would: the left
    // edge goes from 22 to 22 - 4 = 18. The instance keeps its position, so the offset must not be
    // added into the layout.
    EXPECT_EQ(x0, 18);
    EXPECT_EQ(widget->GetBipedInstance()->GetPosition(), math::Vec2(0.5f, 0.75f));
}

TEST_F(BipedWidgetTest, AutomaticScaleIsTheExtentOverTheSize)
{
    // No device is started here, so the size that turns pixels into screen units is set by hand.
    // It is global state, and a test that ran earlier may have left another size.
    SetScreenSize(800, 600);
    // A box 80 x 180 pixels: extents (0.1, 0.3) of the screen.
    AddAnimation("bw_box", {BoneSpec{"a", "", 5, 0, 0, {Key(-40, -180, 0), Key(40, 0, 0)}}});
    UIBipedWidget widget(nullptr, "auto");
    widget.Init("auto", math::Vec2(0.1f, 0.1f), math::Vec2(0.2f, 0.4f));
    // Scale 0 stands for the automatic scale, which the layout works out from the extent of the
    // animation and the size of the widget.
    widget.SetBipedScale(0.0f);
    widget.SetBiped("bw_box");
    widget.Render(false);
    // Across, the ratio is 0.1 / 0.2 = 0.5; down, it is 0.3 / 0.4 = 0.75. The smaller one is
    // expected.
    EXPECT_FLOAT_EQ(widget.GetBipedInstance()->m_Scale, 0.5f);

    // No animation: nothing to measure.
    UIBipedWidget empty(nullptr, "empty");
    empty.Init("empty", math::Vec2(0.1f, 0.1f), math::Vec2(0.2f, 0.4f));
    empty.SetBipedScale(0.0f);
    empty.SetBiped("bw_no_such");
    empty.Render(false);
    // The unknown name leaves the instance without an animation, so the 0 that was set reaches the
    // instance unchanged, and the draw must cope with that.
    EXPECT_FLOAT_EQ(empty.GetBipedInstance()->m_Scale, 0.0f);
}

TEST_F(BipedWidgetTest, CentringUsesTheLargerHeightOfTheBoxes)
{
    SetScreenSize(800, 600);
    // The joint travels from 120 pixels above the origin down to the origin, so the box is 120 /
    // 600 = 0.2 of the screen high.
    AddAnimation("bw_tall", {BoneSpec{"a", "", 5, 0, 0, {Key(0, -120, 0), Key(0, 0, 0)}}});
    UIBipedWidget widget(nullptr, "centre");
    widget.Init("centre", math::Vec2(0.1f, 0.2f), math::Vec2(0.4f, 0.6f));
    widget.SetIsCentered(true);
    widget.SetBiped("bw_tall");
    widget.Render(false);
    // The box is 0.2 high: the feet go 0.1 below the middle.
    const math::Vec2 pos = widget.GetBipedInstance()->GetPosition();
    // Centring changes the height only; across, the character still stands in the middle: 0.1 +
    // 0.4 / 2 = 0.3.
    EXPECT_FLOAT_EQ(pos.x, 0.3f);
    // The middle of the widget is 0.2 + 0.6 / 2 = 0.5, and half the box height is 0.1, so the feet
    // come to 0.6.
    EXPECT_FLOAT_EQ(pos.y, 0.2f + (0.6f + 0.2f) * 0.5f);

    // Without a size the position stays.
    widget.SetSize(math::Vec2(0, 0));
    // The position is set by hand to a value that the layouts in this test do not produce, so a
    // draw that moved the character would show.
    widget.GetBipedInstance()->SetPosition(math::Vec2(0.7f, 0.7f));
    widget.SetIsCentered(true);
    widget.Render(false);
    EXPECT_EQ(widget.GetBipedInstance()->GetPosition(), math::Vec2(0.7f, 0.7f));
}

TEST_F(BipedWidgetTest, AMoveSeenByATickLaysOutAgainAtTheNextDraw)
{
    StartDevice(64, 48);
    std::unique_ptr<UIBipedWidget> widget = MakeWidget();
    widget->SetBiped("bw_solid");
    int x0, y0, x1, y1;
    ASSERT_TRUE(DrawAndFindRed(*widget, x0, y0, x1, y1));
    // Moving the widget does not ask for a layout by itself. Tick notices the change and marks the
    // layout, and the draw after it moves the character, so a draw between the two still shows the
    // old place.
    widget->SetPosition(math::Vec2(8.0f / 64.0f, 12.0f / 48.0f));
    // Not yet: no tick has seen the move.
    ASSERT_TRUE(DrawAndFindRed(*widget, x0, y0, x1, y1));
    EXPECT_EQ(x0, 27);
    widget->Tick(0.0f);
    EXPECT_TRUE(widget->NeedsLayout());
    ASSERT_TRUE(DrawAndFindRed(*widget, x0, y0, x1, y1));
    // The widget went from pixel 16 to pixel 8, so the left edge moves by the same 8 pixels, from
    // 27 to 19.
    EXPECT_EQ(x0, 19);
}

TEST_F(BipedWidgetTest, HiddenCharactersStillPlayUnlessPaused)
{
    StartDevice(64, 48);
    std::unique_ptr<UIBipedWidget> widget = MakeWidget();
    widget->SetBiped("bw_solid");
    widget->SetBipedHidden(true);
    widget->Tick(0.1f);
    // The instance's time runs at 30 units a second, so a tick of 0.1 seconds gives 3.
    EXPECT_FLOAT_EQ(widget->GetBipedInstance()->GetTime(), 3.0f);
    int x0, y0, x1, y1;
    EXPECT_FALSE(DrawAndFindRed(*widget, x0, y0, x1, y1));
    // A hidden draw leaves the layout undone, so the request is still open and is met by the first
    // draw after the character is shown again.
    EXPECT_TRUE(widget->NeedsLayout());

    widget->SetBipedPaused(true);
    widget->Tick(0.1f);
    // The second tick adds nothing: without the pause the time would be 6.
    EXPECT_FLOAT_EQ(widget->GetBipedInstance()->GetTime(), 3.0f);
    widget->SetBipedHidden(false);
    // Pausing stops the time only; a paused character is still drawn.
    EXPECT_TRUE(DrawAndFindRed(*widget, x0, y0, x1, y1));
}

TEST_F(BipedWidgetTest, SavesItsKeysAndClonesWithItsOwnInstance)
{
    StartDevice(64, 48);
    std::unique_ptr<UIBipedWidget> widget = MakeWidget();
    {
        // Each writer has a block of its own, so the second text starts empty. A widget without an
        // animation still writes all four keys, with their defaults.
        script::WriteLua writer;
        writer.OpenMemory();
        ASSERT_TRUE(widget->SaveProperties(writer));
        EXPECT_EQ(writer.GetMemoryText(), "Biped = \"\",\n"
                                          "BipedOffset = { 0.000000, 0.000000 },\n"
                                          "BipedScale = 1.000000,\n"
                                          "CenterBiped = 0,\n");
    }
    widget->SetBiped("bw_solid");
    widget->SetIsCentered(true);
    widget->SetBipedOffset(math::Vec2(0.25f, -0.5f));
    widget->SetBipedScale(2.0f);
    {
        script::WriteLua writer;
        writer.OpenMemory();
        ASSERT_TRUE(widget->SaveProperties(writer));
        EXPECT_EQ(writer.GetMemoryText(), "Biped = \"bw_solid\",\n"
                                          "BipedOffset = { 0.250000, -0.500000 },\n"
                                          "BipedScale = 2.000000,\n"
                                          "CenterBiped = 1,\n");
    }

    bones::BipedInstance host;
    // The widget now plays on an instance that it does not own, and passes its current animation
    // on to it.
    widget->SetBipedInstance(&host);
    EXPECT_EQ(widget->GetBipedInstance(), &host);
    EXPECT_EQ(host.GetAnimationName(), "bw_solid");
    widget->SetBipedPaused(true);
    // Clone hands over a new widget that the caller must delete, hence the unique_ptr.
    std::unique_ptr<ui::UIWidget> clone(widget->Clone());
    UIBipedWidget* copy = dynamic_cast<UIBipedWidget*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidgetType(), ui::WT_BIPED);
    // The clone must not share the borrowed instance, or two widgets would drive one character and
    // the clone could outlive it. It gets its own, with the same animation and the sprites already
    // loaded.
    EXPECT_NE(copy->GetBipedInstance(), &host);
    EXPECT_EQ(copy->GetBipedInstance()->GetAnimationName(), "bw_solid");
    EXPECT_FALSE(copy->GetBipedInstance()->FindPart("body")->IsSpriteMissing());
    EXPECT_TRUE(copy->GetIsCentered());
    EXPECT_TRUE(copy->GetBipedPaused());
    EXPECT_FLOAT_EQ(copy->GetBipedScale(), 2.0f);
    EXPECT_EQ(copy->GetBipedOffset(), math::Vec2(0.25f, -0.5f));
    // The host is declared after the widget and so is destroyed before it. The pointer is taken
    // back here, so that the widget does not hold a dead instance when its own destructor runs.
    widget->SetBipedInstance(nullptr);
}

// One spelling of the key in a panel file and the state expected from it. The label also becomes
// part of the test name, the file names and the panel name, so it has to be unique and made of
// letters, digits and underscores.
struct CentreCase {
    const char* label;
    const char* value;  // the Lua text of "CenterBiped"
    bool centred;
};

class BipedWidgetPanel : public BipedWidgetTest, public ::testing::WithParamInterface<CentreCase> {
protected:
    void TearDown() override
    {
        // The manager is global and keeps the panels it loads, so they are removed before the base
        // fixture takes down what the test ran on.
        ui::GetUIMan().ClearPanels();
        BipedWidgetTest::TearDown();
    }
};

// "CenterBiped" is read as a number: a boolean counts as absent.
TEST_P(BipedWidgetPanel, PanelFilesMakeBipedWidgetsThatScriptsReach)
{
    const CentreCase& c = GetParam();
    StartDevice(64, 48);
    // The kind has to be known to the manager before AddPanel reads a file with Type = 'Biped'.
    UIBipedWidget::AddToUIManager();
    UIBipedWidget::AddToUIManager();  // a second call changes nothing
    const std::string file = std::string("panels/bw_") + c.label + ".ui";
    testfiles::WriteText(file, std::string("Panel = { Name = 'BW_") + c.label +
                                   "', Type = 'Biped', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 }, "
                                   "Biped = 'bw_solid', BipedScale = 2, BipedOffset = { 0.1, 0 }, CenterBiped = " +
                                   c.value + " }\n");
    // The manager keeps the panel; the pointer is only borrowed and must not be deleted here.
    ui::UIWidget* panel = ui::GetUIMan().AddPanel(file);
    ASSERT_NE(panel, nullptr);
    UIBipedWidget* widget = dynamic_cast<UIBipedWidget*>(panel);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetWidgetType(), ui::WT_BIPED);
    EXPECT_EQ(widget->GetIsCentered(), c.centred);
    EXPECT_FLOAT_EQ(widget->GetBipedScale(), 2.0f);
    EXPECT_EQ(widget->GetBipedOffset(), math::Vec2(0.1f, 0.0f));
    EXPECT_EQ(widget->GetBipedInstance()->GetAnimationName(), "bw_solid");
    EXPECT_FALSE(widget->GetBipedInstance()->FindPart("body")->IsSpriteMissing());

    LuaPlus::LuaState* pState = script::CreateState();
    ASSERT_NE(pState, nullptr);
    // The chunk below uses both registrations: Vec2 to build an offset, and GetUIMan to reach the
    // panel.
    math::Vec2::RegisterLua(pState->GetCState());
    ui::UIManager::RegisterLua(pState->GetCState());
    // The lookup by name includes the widget it is called on, but only for the matching kind: the
    // slider lookup with the same name gives nil. GetBipedOffset hands out a copy, so writing 5
    // into o.x leaves the widget at 0.1 until SetBipedOffset is called.
    const std::string chunk = std::string("local w = GetUIMan():GetPanel('BW_") + c.label + "')\n" +
                              "assert(w:GetBipedScale() == 2)\n"
                              "local b = w:GetBipedWidgetByName('BW_" + c.label + "')\n"
                              "assert(b and b:GetBipedScale() == 2)\n"
                              "assert(w:GetSliderByName('BW_" + c.label + "') == nil)\n"
                              "assert(w:GetBipedWidgetByName('nothing') == nil)\n"
                              "w:SetBipedScale(0.5)\n"
                              "w:SetIsCentered(not w:GetIsCentered())\n"
                              "w:SetBipedHidden(true) assert(w:GetBipedHidden())\n"
                              "w:SetBipedPaused(true) assert(w:GetBipedPaused())\n"
                              "local o = w:GetBipedOffset() o.x = 5\n"
                              "assert(w:GetBipedOffset().x < 1)\n"
                              "w:SetBipedOffset(Vec2(0.2, 0.3))\n";
    // A failed assert in the chunk makes DoString answer non-zero, and the message then tells
    // which one it was.
    EXPECT_EQ(pState->DoString(chunk.c_str()), 0) << pState->GetLastError();
    LuaPlus::LuaState::Destroy(pState);
    // The script worked on the manager's own widget, so its changes outlast the Lua state.
    EXPECT_FLOAT_EQ(widget->GetBipedScale(), 0.5f);
    EXPECT_EQ(widget->GetIsCentered(), !c.centred);
    EXPECT_TRUE(widget->GetBipedHidden());
    EXPECT_EQ(widget->GetBipedOffset(), math::Vec2(0.2f, 0.3f));

    // Saved after the base keys, the kind's four.
    const std::string saved = std::string("panels/saved_") + c.label + ".ui";
    ui::GetUIMan().SavePanel(widget, saved);
    const std::vector<uint8_t> bytes = testfiles::ReadBytes(saved);
    const std::string text(bytes.begin(), bytes.end());
    // The script has turned centring round, so a panel that was loaded centred is saved with 0 and
    // the others with 1. The keys are indented because they stand inside the panel's table.
    const std::string keys = std::string("   Biped = \"bw_solid\",\n   BipedOffset = { 0.200000, 0.300000 },\n"
                                         "   BipedScale = 0.500000,\n   CenterBiped = ") +
                             (c.centred ? "0" : "1") + ",\n";
    EXPECT_NE(text.find(keys), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Centring, BipedWidgetPanel,
                         ::testing::Values(CentreCase{"number_one", "1", true}, CentreCase{"boolean", "true", false},
                                           CentreCase{"number_zero", "0", false}),
                         [](const ::testing::TestParamInfo<CentreCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
