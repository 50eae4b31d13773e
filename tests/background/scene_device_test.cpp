// Scenes on the headless device: tiles and decals drawn at 800 x 600, the
// background image, and the elements whose files need a device to load.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "support/engine_device.h"
// After the device header: the platform header it brings renames device names.
#include "background/bg_decal.h"
#include "background/bg_editor.h"
#include "background/bg_effect_elements.h"
#include "background/bg_scene.h"
#include "background/scene_brushes.h"
#include "bg_fixture.h"
#include "graphics/graphics_util.h"
#include "num/random.h"
#include "part2d/particle_system.h"
#include "resman/resman.h"
#include "support/files.h"
#include "support/pictures.h"
#include "vfx/softbody.h"

namespace {

using background::BGScene;

const uint32_t BLACK = 0xFF000000;
const int W = 800, H = 600;
// Every 8th pixel of each axis is kept in the stored picture.
const int STEP = 8;

void WriteSolid(const std::string& name, int width, int height, uint32_t argb)
{
    testfiles::WriteTga(name, width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), argb));
}

class SceneDevice : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice(W, H);
        SetScreenSize(W, H);
        num::RandomGenerator::Instance().Seed(20261214);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Prefix = std::string("device_") + info->name() + "_";
        m_pScene.reset(new BGScene());
    }
    void TearDown() override
    {
        // The scene's images go back before the device and its resources.
        m_pScene.reset();
        res::ResMan::Instance().ReleaseAll();
        DeviceTest::TearDown();
    }

    std::string Name(const std::string& name) const { return m_Prefix + name; }
    bool LoadText(BGScene& scene, const std::string& text)
    {
        testfiles::WriteText(Name("level.lua"), text);
        return scene.Load(Name("level.lua"));
    }
    std::vector<uint32_t> Draw(BGScene& scene)
    {
        BeginClearedFrame(BLACK);
        scene.Tick(0.0f);
        scene.RenderBackground(1.0f);
        scene.RenderForeground(1.0f);
        Gfx()->EndFrame();
        return BackBuffer();
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y)
    {
        return pixels[static_cast<size_t>(y * W + x)] & 0xFFFFFF;
    }

    BGScene& Scene() { return *m_pScene; }

    std::string m_Prefix;
    std::unique_ptr<BGScene> m_pScene;
};

// A 9 x 9 grid of 512-pixel tiles seen from (0, 0) at 800 x 600 shows the
// tiles of columns 0 and 1 and rows 0 and 1; a decal of the back layer lies
// under one of the front layer.
TEST_F(SceneDevice, TilesAndDecalsMatchTheReferencePicture)
{
    const uint32_t colours[4] = {0xFFC00000, 0xFF00C000, 0xFF0000C0, 0xFFC0C000};
    for (int i = 0; i < 4; ++i) WriteSolid(Name("tile" + std::to_string(i) + ".tga"), 4, 4, colours[i]);
    WriteSolid(Name("other.tga"), 4, 4, 0xFF404040);
    WriteSolid(Name("back.tga"), 8, 8, 0xFFFFFFFF);
    WriteSolid(Name("front.tga"), 8, 8, 0xFFFF00FF);
    std::string tiles;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            tiles += "{ Img = '" + Name(x < 2 && y < 2 ? "tile" + std::to_string(y * 2 + x) + ".tga" : "other.tga") +
                     "' }, ";
    // Positions in 1024 x 768 units: the back decal at pixels (400, 200) to
    // (560, 280), the front one over its right half (480 to 560).
    ASSERT_TRUE(LoadText(Scene(), "BGScene = { Info = { Width = 9, Height = 9, TileSize = { 0.64, 0.85333333 } },"
                                 " BackgroundTiles = { " + tiles + " }, Background = {"
                                 " { Type = 'decal', Pos = { 0.390625, 0.26041667 }, Size = { 0.15625, 0.10416667 },"
                                 " Sort = -1, SpriteImg = '" + Name("back.tga") + "' },"
                                 " { Type = 'decal', Pos = { 0.46875, 0.26041667 }, Size = { 0.078125, 0.10416667 },"
                                 " Sort = 1, SpriteImg = '" + Name("front.tga") + "' } } }"));
    ASSERT_EQ(Scene().GetColumns(), 9);
    const std::vector<uint32_t> drawn = Draw(Scene());

    EXPECT_EQ(At(drawn, 10, 10), 0xC00000u);
    EXPECT_EQ(At(drawn, 511, 100), 0xC00000u);
    EXPECT_EQ(At(drawn, 513, 100), 0x00C000u);
    EXPECT_EQ(At(drawn, 790, 500), 0x00C000u);
    EXPECT_EQ(At(drawn, 100, 513), 0x0000C0u);
    EXPECT_EQ(At(drawn, 700, 590), 0xC0C000u);
    EXPECT_EQ(At(drawn, 420, 240), 0xFFFFFFu);
    EXPECT_EQ(At(drawn, 500, 240), 0xFF00FFu);
    EXPECT_EQ(At(drawn, 580, 240), 0x00C000u);

    std::vector<uint32_t> sampled;
    for (int y = 0; y < H; y += STEP)
        for (int x = 0; x < W; x += STEP) sampled.push_back(drawn[static_cast<size_t>(y * W + x)] | 0xFF000000u);
    const std::string reference = std::string(TARVIK_TEST_DIR) + "/fixtures/tiles_800x600.tga";
    pictures::ExpectMatchesReference(pictures::Picture{W / STEP, H / STEP, sampled}, reference);

    // Scrolled by a tile and a half, column 1 shows at the left edge and the
    // grid repeats past its end.
    Scene().SetScroll(math::Vec2(0.96f, 0.0f));
    const std::vector<uint32_t> scrolled = Draw(Scene());
    EXPECT_EQ(At(scrolled, 10, 10), 0x00C000u);
    EXPECT_EQ(At(scrolled, 300, 10), 0x404040u);
}

TEST_F(SceneDevice, ABackgroundImageReplacesTheTilesWithOneOfItsOwnSize)
{
    WriteSolid(Name("sky.tga"), 80, 60, 0xFF2040A0);
    WriteSolid(Name("tile.tga"), 4, 4, 0xFFC00000);
    ASSERT_TRUE(LoadText(Scene(), "BGScene = { Info = { BackgroundImg = '" + Name("sky.tga") +
                                     "', Width = 2, Height = 2, TileSize = { 0.5, 0.5 } },"
                                     " BackgroundTiles = { { Img = '" + Name("tile.tga") + "' } } }"));
    EXPECT_EQ(Scene().GetColumns(), 1);
    EXPECT_EQ(Scene().GetRows(), 1);
    EXPECT_NEAR(Scene().GetTileSize().x, 0.1f, 1e-6);
    EXPECT_NEAR(Scene().GetTileSize().y, 0.1f, 1e-6);
    ASSERT_NE(Scene().GetTile(0, 0), nullptr);
    EXPECT_EQ(Scene().GetTile(0, 0)->m_ImageName, Name("sky.tga"));
    // The tile's texture stops a texel short of every edge.
    EXPECT_NEAR(Scene().GetTile(0, 0)->m_Sprite.GetUV1().x, 1.0f / 80.0f, 1e-6);
    EXPECT_NEAR(Scene().GetTile(0, 0)->m_Sprite.GetUV2().y, 1.0f - 1.0f / 60.0f, 1e-6);
    EXPECT_EQ(At(Draw(Scene()), 40, 30), 0x2040A0u);

    // An image that does not load leaves no tiles.
    Scene().SetBackground(Name("missing.tga"));
    EXPECT_FALSE(Scene().HasTiles());
}

TEST_F(SceneDevice, SoftBodiesTakeTheirFilesSizeAndParticleSystemsKeepTheRecords)
{
    WriteSolid(Name("cloth.tga"), 160, 120, 0xFFFFFFFF);
    testfiles::WriteText(Name("cloth.sbd"),
                         "Softbody = { Image = '" + Name("cloth.tga") + "', Width = 3, Height = 3 }");
    WriteSolid(Name("spark.tga"), 4, 4, 0xFFFFFFFF);
    testfiles::WriteText(Name("smoke.p2d"), "Part2D = { { Image = '" + Name("spark.tga") + "', MaxC = 10 } }");
    ASSERT_TRUE(LoadText(Scene(), "BGScene = { Background = {"
                                 " { Type = 'softbody', Pos = { 0.1, 0.1 }, Size = { 0.5, 0.5 }, Softbody = '" +
                                     Name("cloth.sbd") + "', Alpha = 0.5, Additive = 1 },"
                                     " { Type = 'partsys', Pos = { 0.2, 0.2 }, Size = { 0.3, 0.05 }, PartSys = '" +
                                     Name("smoke.p2d") + "' },"
                                     " { Type = 'partsys', Pos = { 0.4, 0.4 }, Size = { 0.3, 0.05 }, PartSys = '" +
                                     Name("smoke.p2d") + "' } } }"));
    ASSERT_EQ(Scene().GetFrontElements().size(), 3u);
    auto* body = dynamic_cast<background::BGSoftbody*>(Scene().GetFrontElements()[0]);
    auto* first = dynamic_cast<background::BGPartSys*>(Scene().GetFrontElements()[1]);
    auto* second = dynamic_cast<background::BGPartSys*>(Scene().GetFrontElements()[2]);
    ASSERT_TRUE(body && first && second);
    ASSERT_NE(body->GetSoftbody(), nullptr);
    EXPECT_NEAR(body->m_Size.x, 0.2f, 1e-5);
    EXPECT_NEAR(body->m_Size.y, 0.2f, 1e-5);
    EXPECT_NEAR(first->m_Size.x, 0.3f * 1024 / 800, 1e-5);
    ASSERT_NE(first->GetSystem(), nullptr);
    ASSERT_NE(second->GetSystem(), nullptr);
    EXPECT_NE(first->GetSystem(), second->GetSystem());

    // A reset brings back the loaded alpha and blending and a body rebuilt
    // from its file: its grid and size as loaded, every point at rest.
    const math::Vec2 loadedSize = body->GetSoftbody()->GetSize();
    for (int i = 0; i < 10; ++i) Scene().Tick(0.05f);
    body->m_Alpha = 0.1f;
    body->m_Additive = false;
    Scene().ResetElements();
    EXPECT_FLOAT_EQ(body->m_Alpha, 0.5f);
    EXPECT_TRUE(body->m_Additive);
    const vfx::SFXSoftbody* rebuilt = body->GetSoftbody();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->GetWidth(), 3);
    EXPECT_EQ(rebuilt->GetHeight(), 3);
    EXPECT_FLOAT_EQ(rebuilt->GetSize().x, loadedSize.x);
    EXPECT_FLOAT_EQ(rebuilt->GetSize().y, loadedSize.y);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const vfx::SFXSoftbodyPoint* point = rebuilt->GetPoint(col, row);
            ASSERT_NE(point, nullptr);
            EXPECT_NEAR(point->Pos.x, rebuilt->GetRestPosition(col, row).x, 1e-5) << col << "," << row;
            EXPECT_NEAR(point->Pos.y, rebuilt->GetRestPosition(col, row).y, 1e-5) << col << "," << row;
        }

    // The white cloth at half alpha, added over black, shows grey where it
    // lies and nothing beside it.
    // The picture's box of lit pixels: the cloth's image is 160 x 120.
    const auto litBox = [](const std::vector<uint32_t>& pixels) {
        int minX = W, minY = H, maxX = -1, maxY = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (At(pixels, x, y) != 0) {
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                    maxX = std::max(maxX, x);
                    maxY = std::max(maxY, y);
                }
        return std::vector<int>{minX, minY, maxX, maxY};
    };
    const std::vector<uint32_t> drawn = Draw(Scene());
    const std::vector<int> box = litBox(drawn);
    EXPECT_EQ(box[2] - box[0] + 1, 160);
    EXPECT_EQ(box[3] - box[1] + 1, 120);
    const uint32_t middle = At(drawn, (box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((middle >> shift) & 0xFF), 0x7F, 1) << std::hex << middle;
    for (int i = 0; i < 10; ++i) Scene().Tick(0.05f);
    const std::vector<uint32_t> later = Draw(Scene());
    const std::vector<int> laterBox = litBox(later);
    // Half a second on, the body has moved and the two systems have sent
    // their sparks out beyond the cloth's box.
    EXPECT_NE(later, drawn);
    EXPECT_GT(laterBox[2], box[2]);
    EXPECT_GT(laterBox[3], box[3]);
}

TEST_F(SceneDevice, ADecalLoadedWithoutASizeKeepsItAndOnePlacedTakesItsImages)
{
    WriteSolid(Name("rock.tga"), 80, 60, 0xFFFFFFFF);
    ASSERT_TRUE(LoadText(Scene(), "BGScene = { Background = { { Type = 'decal', SpriteImg = '" + Name("rock.tga") +
                                     "' } } }"));
    background::BGElement* loaded = Scene().GetFrontElements()[0];
    Scene().Tick(0.1f);
    EXPECT_FLOAT_EQ(loaded->m_Size.x, 0.0f);
    background::BGDecal* placed = new background::BGDecal(&Scene());
    placed->SetFile(Name("rock.tga"));
    Scene().AddElement(placed);
    placed->Tick(0.1f);
    EXPECT_NEAR(placed->m_Size.x, 0.1f, 1e-6);
    EXPECT_NEAR(placed->m_Radius.x, 0.05f, 1e-6);
}

// A level saved before its first tile and loaded over a scene that has tiles
// (the editor's undo to that snapshot) leaves the scene as a fresh load of
// the file does: no tiles, so the tile brush lays its image again and the
// next save holds that tile under its own grid.
TEST_F(SceneDevice, ALevelWithoutAGridLoadedOverTilesLeavesNoneAndTheBrushLaysTheNext)
{
    WriteSolid(Name("grass.tga"), 80, 60, 0xFF20A040);
    ASSERT_TRUE(Scene().Save(Name("empty.lua")));
    background::BGEditor editor(&Scene());
    background::BackgroundBrush* brush = new background::BackgroundBrush(&editor);
    editor.SetBrush(brush);
    brush->SetImage(Name("grass.tga"));
    const math::Vec2 at(0.05f, 0.05f);
    const int LEFT = 0;  // the editor's left button
    editor.OnMouseDown(LEFT, at);
    editor.OnMouseUp(LEFT, at);
    ASSERT_TRUE(Scene().HasTiles());

    ASSERT_TRUE(Scene().Load(Name("empty.lua")));
    BGScene fresh;
    ASSERT_TRUE(fresh.Load(Name("empty.lua")));
    EXPECT_FALSE(fresh.HasTiles());
    EXPECT_EQ(Scene().HasTiles(), fresh.HasTiles());
    EXPECT_EQ(Scene().GetColumns(), fresh.GetColumns());
    EXPECT_EQ(Scene().GetRows(), fresh.GetRows());
    ASSERT_TRUE(Scene().Save(Name("reloaded.lua")));
    ASSERT_TRUE(fresh.Save(Name("fresh.lua")));
    EXPECT_EQ(testfiles::ReadText(Name("reloaded.lua")), testfiles::ReadText(Name("fresh.lua")));

    editor.OnMouseDown(LEFT, at);
    editor.OnMouseUp(LEFT, at);
    ASSERT_NE(Scene().GetTile(0, 0), nullptr);
    EXPECT_EQ(Scene().GetTile(0, 0)->m_ImageName, Name("grass.tga"));
    EXPECT_EQ(At(Draw(Scene()), 40, 30), 0x20A040u);
    ASSERT_TRUE(Scene().Save(Name("placed.lua")));
    const std::string placed = testfiles::ReadText(Name("placed.lua"));
    EXPECT_NE(placed.find("Width = 1,"), std::string::npos) << placed;
    EXPECT_NE(placed.find("BackgroundTiles"), std::string::npos) << placed;
    BGScene again;
    ASSERT_TRUE(again.Load(Name("placed.lua")));
    ASSERT_NE(again.GetTile(0, 0), nullptr);
    EXPECT_EQ(again.GetTile(0, 0)->m_ImageName, Name("grass.tga"));
}

}  // namespace
