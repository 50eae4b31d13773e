// What the manager draws, read back from the headless device: a panel file
// against its golden picture, the panel order, the tips panel and the drag
// target above the panels, and nothing while disabled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "lang/tables/strman.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/ui_image_fixture.h"

namespace {

using ui::UIWidget;

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, YELLOW = 0xFFFF00;
const int W = 160, H = 120;

class ManagerRender : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        logcap::Start();
        StartDevice(W, H);
        ui::GetUIMan().ClearPanels();
        testfiles::WriteSolidPng("mr/red.png", 4, 4, 0xFF000000 | RED);
        testfiles::WriteSolidPng("mr/green.png", 4, 4, 0xFF000000 | GREEN);
        testfiles::WriteSolidPng("mr/blue.png", 4, 4, 0xFF000000 | BLUE);
        testfiles::WriteSolidPng("mr/yellow.png", 4, 4, 0xFF000000 | YELLOW);
        Font* font = uitest::AddBlockFont("mr", "SmallFont");
        ASSERT_NE(font, nullptr);
        lang::StrMan::Instance().ClearSet();
    }
    void TearDown() override
    {
        ui::UIManager& man = ui::GetUIMan();
        man.ClearPanels();
        man.SetEnabled(true);
        man.SetDragTarget(nullptr);
        FontManager::Instance().RemoveFont("SmallFont", true);
        logcap::Stop();
        UIImageTest::TearDown();
    }

    // One frame as the UI state draws it: the manager's render, then the
    // queued texts of the font manager.
    void DrawFrame()
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(uitest::CLEAR, 1.0f, 0, true, false, false);
        ui::GetUIMan().Render();
        FontManager::Instance().RenderQueue();
        EndAndRead();
    }
    UIWidget* Load(const std::string& name, const std::string& text)
    {
        testfiles::WriteText(name, text);
        return ui::GetUIMan().AddPanel(name);
    }
    uint32_t At(float u, float v) const
    {
        return Pixel(static_cast<int>(u * static_cast<float>(W)), static_cast<int>(v * static_cast<float>(H)));
    }
};

const char* const FIXTURE = R"(Panel = {
    Name = 'Golden', Pos = { 0.05, 0.05 }, Size = { 0.9, 0.6 }, MouseOff = 'mr/blue.png',
    Children = {
        { Name = 'Left', Pos = { 0.05, 0.1 }, Size = { 0.3, 0.3 }, MouseOff = 'mr/red.png',
          Text = 'AB', HJust = 'left', VJust = 'top' },
        { Name = 'Right', Pos = { 0.5, 0.1 }, Size = { 0.3, 0.4 }, MouseOff = 'mr/green.png',
          Color = { 1, 1, 1, 0.5 },
          Children = { { Name = 'Inner', Pos = { 0.05, 0.05 }, Size = { 0.1, 0.1 }, MouseOff = 'mr/yellow.png' } } },
        { Name = 'Hidden', Pos = { 0.0, 0.45 }, Size = { 0.2, 0.1 }, MouseOff = 'mr/yellow.png' },
    } })";

// A panel drawn headless matches the picture kept beside this test, channel
// by channel within 2.
TEST_F(ManagerRender, PanelFileMatchesItsGoldenPicture)
{
    UIWidget* panel = Load("mr/golden.ui", FIXTURE);
    ASSERT_NE(panel, nullptr);
    panel->GetWidgetByName("Hidden")->SetIsVisible(false);
    DrawFrame();
    EXPECT_EQ(ui::GetUIMan().GetRenderedPanelCount(), 1);
    EXPECT_EQ(ui::GetUIMan().GetRenderedWidgetCount(), 4);

    const std::string golden = std::string(TARVIK_TEST_DIR) + "/fixtures/panel_golden.png";
    std::vector<uint32_t> opaque;
    for (uint32_t p : m_Pixels) opaque.push_back(0xFF000000 | p);
    // Channels within 2: blending rounds differently between drivers.
    pictures::ExpectMatchesReference(pictures::Picture{W, H, opaque}, golden, pictures::Tolerance{2, 0.0});
}

TEST_F(ManagerRender, PanelsDrawBottomToTopAndThePushesReorderThem)
{
    ASSERT_NE(Load("mr/a.ui", "Panel = { Name = 'A', Pos = { 0.1, 0.1 }, Size = { 0.5, 0.5 }, MouseOff = 'mr/red.png' }"),
              nullptr);
    ASSERT_NE(Load("mr/b.ui", "Panel = { Name = 'B', Pos = { 0.3, 0.3 }, Size = { 0.5, 0.5 }, MouseOff = 'mr/blue.png' }"),
              nullptr);
    DrawFrame();
    EXPECT_EQ(At(0.45f, 0.45f), BLUE);  // the overlap shows the top panel
    EXPECT_EQ(At(0.2f, 0.2f), RED);
    ui::GetUIMan().PushPanelToFront(ui::GetUIMan().GetPanel("A"));
    DrawFrame();
    EXPECT_EQ(At(0.45f, 0.45f), RED);
    ui::GetUIMan().PushPanelToBack(ui::GetUIMan().GetPanel("A"));
    DrawFrame();
    EXPECT_EQ(At(0.45f, 0.45f), BLUE);

    // Hidden panels are skipped and not counted.
    ui::GetUIMan().GetPanel("B")->SetIsVisible(false);
    DrawFrame();
    EXPECT_EQ(At(0.45f, 0.45f), RED);
    EXPECT_EQ(ui::GetUIMan().GetRenderedPanelCount(), 1);

    // Disabled: nothing at all, and the counts of the last frame stay.
    ui::GetUIMan().SetEnabled(false);
    DrawFrame();
    EXPECT_EQ(At(0.2f, 0.2f), 0u);
    EXPECT_EQ(ui::GetUIMan().GetRenderedPanelCount(), 1);
}

TEST_F(ManagerRender, TipsPanelAndDragTargetDrawAboveThePanels)
{
    EXPECT_EQ(Load("mr/tips.ui", R"(Panel = { Name = '_TipsPanel', Pos = { 0.0, 0.0 }, Size = { 1, 1 },
        Children = { { Name = 'Tip', Pos = { 0.2, 0.2 }, Size = { 0.2, 0.2 }, MouseOff = 'mr/yellow.png' } } })"),
              nullptr);
    UIWidget* panel = Load("mr/p.ui", R"(Panel = { Name = 'P', Pos = { 0.1, 0.1 }, Size = { 0.8, 0.8 },
        MouseOff = 'mr/blue.png', Children = {
          { Name = 'Piece', Pos = { 0.5, 0.5 }, Size = { 0.1, 0.1 }, MouseOff = 'mr/red.png', CanDrag = 1 },
          { Name = 'Cover', Pos = { 0.0, 0.0 }, Size = { 0.8, 0.8 }, MouseOff = 'mr/green.png' } } })");
    ASSERT_NE(panel, nullptr);
    DrawFrame();
    EXPECT_EQ(At(0.3f, 0.3f), GREEN);  // the tip's children start hidden
    EXPECT_EQ(At(0.65f, 0.65f), GREEN);  // the piece is under the cover

    ui::GetUIMan().GetTipsPanel()->GetWidgetByName("Tip")->SetIsVisible(true);
    UIWidget* piece = panel->GetWidgetByName("Piece");
    ui::GetUIMan().SetDragTarget(piece);
    piece->SetPosition(math::Vec2(0.15f, 0.15f));  // over the tip
    DrawFrame();
    EXPECT_EQ(At(0.22f, 0.22f), YELLOW);
    EXPECT_EQ(At(0.28f, 0.28f), RED);  // the drag target above everything
    ui::GetUIMan().SetDragTarget(nullptr);
}

// The scene behind the UI asks before it acts on a click: only something
// drawn that takes clicks (a script, or block-all) captures the point.
TEST_F(ManagerRender, PointTestsSeeOnlyWhatIsDrawn)
{
    ASSERT_NE(Load("mr/pt.ui", R"(Panel = { Name = 'Points', Pos = { 0.0, 0.0 }, Size = { 1, 1 }, Children = {
        { Name = 'Button', Pos = { 0.1, 0.1 }, Size = { 0.2, 0.2 }, MouseOff = 'mr/red.png', lmb_click = "x = 1" },
        { Name = 'Picture', Pos = { 0.5, 0.1 }, Size = { 0.2, 0.2 }, MouseOff = 'mr/green.png' },
        { Name = 'Wall', Pos = { 0.1, 0.5 }, Size = { 0.2, 0.2 }, MouseOff = 'mr/blue.png', BlockAll = 1 },
        { Name = 'Bare', Pos = { 0.5, 0.5 }, Size = { 0.2, 0.2 }, lmb_click = "x = 2" } } })"),
              nullptr);
    ui::UIManager& man = ui::GetUIMan();
    struct PointCase {
        float x, y;
        bool captures, visual;
    };
    for (const PointCase& c : {PointCase{0.2f, 0.2f, true, true}, PointCase{0.6f, 0.2f, false, true},
                               PointCase{0.2f, 0.6f, true, true}, PointCase{0.6f, 0.6f, false, false},
                               PointCase{0.9f, 0.9f, false, false}}) {
        EXPECT_EQ(man.CapturesPoint(math::Vec2(c.x, c.y)), c.captures) << c.x << "," << c.y;
        EXPECT_EQ(man.IsPointOverVisual(math::Vec2(c.x, c.y)), c.visual) << c.x << "," << c.y;
    }
    man.SetEnabled(false);
    EXPECT_FALSE(man.CapturesPoint(math::Vec2(0.2f, 0.2f)));
    man.SetEnabled(true);
    man.GetPanel("Points")->SetIsActive(false);
    EXPECT_FALSE(man.CapturesPoint(math::Vec2(0.2f, 0.2f)));
}

}  // namespace
