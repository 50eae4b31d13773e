// A screen's scene beneath its popups: the main menu with a level placed
// beside its panel file ("ui/main_menu.lua", as the level editor saves it),
// drawn on the headless device with the settings popup over it, and the way
// back to it from the credits.
#include "shell_fixture.h"

#include "background/bg_decal.h"
#include "background/bg_scene.h"
#include "gameflow/ui_state.h"
#include "graphics/dx8_surface.h"
#include "graphics/image.h"
#include "support/files.h"

namespace shelltest {
namespace {

const int W = 320, H = 240;
// Level files give places in units of a 1024 x 768 screen; the scene's are
// the screen's.
const float TO_REFERENCE_X = W / 1024.0f;
const float TO_REFERENCE_Y = H / 768.0f;
// The settings popup's box.
const float BOX_LEFT = 0.1f, BOX_TOP = 0.1f, BOX_RIGHT = 0.9f, BOX_BOTTOM = 0.9f;
// A solid decal image, and the dimming's alpha over it (ui_img/dim.png).
const uint32_t DECAL_GREEN = 0xFF00FF00u;
const int DIM_ALPHA = 160;

// One element of a level, placed in screen units.
std::string Element(const std::string& type, const std::string& keys, float x, float y, float w, float h)
{
    return "{ Type = '" + type + "', Pos = { " + std::to_string(x * TO_REFERENCE_X) + ", " +
           std::to_string(y * TO_REFERENCE_Y) + " }, Size = { " + std::to_string(w * TO_REFERENCE_X) + ", " +
           std::to_string(h * TO_REFERENCE_Y) +
           " }, Sort = 1, " + keys + " },";
}

std::string Level(const std::string& elements)
{
    return "BGScene = { Info = { Min = { 0, 0 }, Max = { 1, 1 } }, Background = { " + elements + " } }\n";
}

struct PlacedCase {
    const char* name;
    const char* type;
    const char* keys;
};

class SceneLayers : public ShellTest {
protected:
    // The main menu's level, a solid green decal image, and an opaque box
    // for the settings popup, so what lies beneath the box cannot show.
    void WriteData(const std::string& elements)
    {
        WriteFile("ui/main_menu.lua", Level(elements));
        ASSERT_TRUE(testfiles::WriteSolidPng(m_Dir + "/data/decals/green.png", 4, 4, DECAL_GREEN));
        ASSERT_TRUE(testfiles::WriteSolidPng(m_Dir + "/data/ui_img/panel.png", 4, 4, 0xFF203050u));
    }
    static gameflow::UIState* Menu()
    {
        return static_cast<gameflow::UIState*>(gameflow::GameFlowManager::Instance().GetCurrentState());
    }
    // Pixels of the popup's box that differ between two pictures of the
    // 320 x 240 game.
    static int BoxDifferences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        EXPECT_EQ(a.size(), size_t(W) * H);
        EXPECT_EQ(b.size(), a.size());
        if (a.size() != size_t(W) * H || b.size() != a.size()) return -1;
        int differ = 0;
        for (int y = static_cast<int>(BOX_TOP * H); y < static_cast<int>(BOX_BOTTOM * H); ++y)
            for (int x = static_cast<int>(BOX_LEFT * W); x < static_cast<int>(BOX_RIGHT * W); ++x)
                differ += a[size_t(y) * W + x] != b[size_t(y) * W + x];
        return differ;
    }
    static uint32_t At(const std::vector<uint32_t>& picture, float x, float y)
    {
        EXPECT_EQ(picture.size(), size_t(W) * H);
        if (picture.size() != size_t(W) * H) return 0;
        return picture[static_cast<size_t>(y * H) * W + static_cast<size_t>(x * W)] & 0xFFFFFFu;
    }
    void ShowSettings()
    {
        ui::UIWidget* settings = VisibleWidget("SETTINGS");
        ASSERT_NE(settings, nullptr);
        settings->FireEvent(ui::WE_LMB_RELEASE);
        Settle();
        ASSERT_TRUE(Shown("Settings"));
    }
};

class PlacedUnderPopups : public SceneLayers, public ::testing::WithParamInterface<PlacedCase> {};

// The element lies in the middle of the screen, under the box of the
// settings popup: while the popup shows, the box looks the same with the
// element as without it.
TEST_P(PlacedUnderPopups, APopupCoversTheElement)
{
    const PlacedCase& c = GetParam();
    WriteData(Element(c.type, c.keys, 0.3f, 0.3f, 0.4f, 0.4f));
    ASSERT_TRUE(StartWithScreens(W, H));
    ASSERT_EQ(Menu()->GetScene().GetFrontElements().size(), 1u);
    Frames(30);
    const std::vector<uint32_t> shown = Picture();
    ShowSettings();
    const std::vector<uint32_t> covered = Picture();

    Menu()->GetScene().RemoveAll();
    const std::vector<uint32_t> popupAlone = Picture();
    ASSERT_TRUE(ClickWidget("Resume"));
    const std::vector<uint32_t> menuAlone = Picture();
    ASSERT_GT(BoxDifferences(shown, menuAlone), 0) << "the element draws where the box will be";
    EXPECT_EQ(BoxDifferences(covered, popupAlone), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlacedUnderPopups,
    ::testing::Values(PlacedCase{"Decal", "decal", "SpriteImg = 'decals/green.png'"},
                      PlacedCase{"Particles", "partsys", "PartSys = 'effects/sparks.p2d'"},
                      PlacedCase{"SoftBody", "softbody", "Softbody = 'effects/banner.sbd'"},
                      PlacedCase{"Biped", "biped", "Biped = 'sway'"}),
    [](const ::testing::TestParamInfo<PlacedCase>& info) { return std::string(info.param.name); });

// Beside the box the dimming lies over the element: the decal's green shows
// darkened by the dimming's alpha.
TEST_F(SceneLayers, TheDimmingCoversTheElement)
{
    WriteData(Element("decal", "SpriteImg = 'decals/green.png'", 0.0f, 0.45f, 0.5f, 0.1f));
    ASSERT_TRUE(StartWithScreens(W, H));
    EXPECT_EQ(At(Picture(), 0.05f, 0.5f), DECAL_GREEN & 0xFFFFFFu);
    ShowSettings();
    const uint32_t dimmed = At(Picture(), 0.05f, 0.5f);
    EXPECT_EQ(dimmed >> 16, 0u);
    EXPECT_NEAR(static_cast<int>((dimmed >> 8) & 0xFF), 255 * (255 - DIM_ALPHA) / 255, 1);
    EXPECT_EQ(dimmed & 0xFF, 0u);
}

// Settings, Credits, Back: the main menu is entered again, and its scene's
// textures are made for it without a draw outside a frame.
TEST_F(SceneLayers, ReturningToTheScreenDrawsNothingOutsideAFrame)
{
    WriteData(Element("decal", "SpriteImg = 'decals/green.png'", 0.0f, 0.45f, 0.5f, 0.1f) +
              Element("partsys", "PartSys = 'effects/sparks.p2d'", 0.3f, 0.3f, 0.4f, 0.4f) +
              Element("softbody", "Softbody = 'effects/banner.sbd'", 0.3f, 0.3f, 0.4f, 0.4f) +
              Element("biped", "Biped = 'sway'", 0.3f, 0.3f, 0.4f, 0.4f));
    Make(W, H)->m_WithScreens = true;
    ASSERT_TRUE(m_pGame->Init());
    // The first frame enters the main menu, whose first draw is the next
    // frame's: its decal's texture is there before it.
    Frame();
    ASSERT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "MainMenu");
    const std::vector<background::BGElement*>& elements = Menu()->GetScene().GetFrontElements();
    ASSERT_EQ(elements.size(), 4u);
    auto* decal = dynamic_cast<background::BGDecal*>(elements.front());
    ASSERT_NE(decal, nullptr);
    Image* image = decal->GetSprite().GetImage();
    ASSERT_NE(image, nullptr);
    auto* surface = dynamic_cast<Dx8Surface*>(image->GetSurface());
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(surface->GetTexture(), nullptr);
    Settle();

    logcap::Clear();
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    ASSERT_TRUE(ClickWidget("Credits"));
    ASSERT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "credits");
    ASSERT_TRUE(ClickWidget("ReturnWidget"));
    ASSERT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "MainMenu");
    EXPECT_TRUE(Shown("Settings"));
    EXPECT_FALSE(logcap::Has("Unable to draw"));
    EXPECT_FALSE(logcap::Has("D3DERR_INVALIDCALL"));
}

}  // namespace
}  // namespace shelltest
