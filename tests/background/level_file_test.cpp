// The level file: what is read, what is written, and how both meet at
// every screen size.
#include <cmath>

#include "background/bg_decal.h"
#include "background/bg_effect_elements.h"
#include "background/bg_path.h"
#include "bg_fixture.h"
#include "script/scripthelper.h"
#include "support/bounded_child.h"

namespace {

using background::BGElement;
using background::BGScene;
using bgtest::SceneTest;

// One element of every kind, two paths, two waypoints and a 2 x 2 grid
// whose tiles name images that need not exist for the file to be read.
const char* const FULL_LEVEL = R"(
BGScene = {
   Info = { BackgroundImg = "", Min = { 0, 0 }, Max = { 1, 1 }, Width = 2, Height = 2, TileSize = { 0.5, 0.5 } },
   Background = {
      { Type = "decal", Pos = { 0.1, 0.2 }, Size = { 0.25, 0.125 }, Dir = { 0, 0 }, Sort = 0, Rotation = 15,
        SpriteImg = "rock.tga", Additive = 0, Alpha = 0.5 },
      { Type = "uvdecal", Pos = { 0.3, 0.4 }, Size = { 0.2, 0.2 }, Dir = { 0.1, 0 }, Sort = 1, SpriteImg = "water.tga" },
      { Type = "bobdecal", Pos = { 0.55, 0.15 }, Size = { 0.1, 0.3 }, Dir = { 0, 0.2 }, Sort = 2, SpriteImg = "weed.tga" },
      { Type = "rotdecal", Pos = { 1.7, 0.6 }, Size = { 0.05, 0.05 }, Dir = { 1, 0 }, Sort = 0.5, SpriteImg = "fan.tga" },
      { Type = "glowdecal", Pos = { 0.9, 0.9 }, Size = { 0.3, 0.3 }, Sort = 3, SpriteImg = "glow.tga", Additive = 1 },
      { Type = "pandecal", Pos = { 0.25, 0.05 }, Size = { 0.4, 0.1 }, Dir = { 0.05, 0 }, Sort = -2, SpriteImg = "cloud.tga" },
      { Type = "biped", Pos = { 0.6, 0.7 }, Sort = 4, Biped = "nobody" },
      { Type = "softbody", Pos = { 0.45, 0.35 }, Size = { 0.15, 0.2 }, Sort = -1, Softbody = "missing.sbd", Alpha = 0.75 },
      { Type = "partsys", Pos = { 0.05, 0.8 }, Size = { 0.3, 0.05 }, Sort = -0.5, PartSys = "missing.p2d" },
      { Type = "Lamp", Pos = { 0.7, 0.1 }, Size = { 0.02, 0.04 }, Sort = 5, Label = "porch" },
   },
   Paths = {
      { ID = 3, Nodes = { { 0.1, 0.1 }, { 0.5, 0.25 }, { 0.9, 0.1 } } },
      { ID = 7, Nodes = { { 0.2, 0.8 }, { 0.3, 0.85 } } },
   },
   BackgroundTiles = {
      { Img = "a.tga", x = 0, y = 0, Rot = 0 }, { Img = "b.tga", x = 1, y = 0, Rot = 1 },
      { Img = "c.tga", x = 0, y = 1, Rot = 2 }, { Img = "d.tga", x = 1, y = 1, Rot = 3 },
   },
   Waypoints = { { Pos = { 0.125, 0.5 }, ID = 1 }, { Pos = { 0.75, 0.625 }, ID = 4 } },
}
)";

struct ScreenCase {
    // Becomes the suffix of the test's name, which googletest limits to letters, digits and
    // underscores.
    const char* name;
    uint32_t width;
    uint32_t height;
};

class LevelRoundTrip : public SceneTest, public ::testing::WithParamInterface<ScreenCase> {};

// The level goes from text to scene to first.lua to a second scene to second.lua. Equal files mean
// that a save loses nothing a load needs, and that converting units back and forth does not drift
// in the written digits.
TEST_P(LevelRoundTrip, ASaveReadBackSavesTheSameTextAndKeepsReferenceUnits)
{
    Screen(GetParam().width, GetParam().height);
    // A stored position times this factor gives the one held in memory: 800 x 600 gives 1.28 on
    // both axes, 1280 x 720 gives 0.8 across and about 1.067 down.
    const float sx = 1024.0f / GetParam().width, sy = 768.0f / GetParam().height;
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, FULL_LEVEL));
    // The two lists together hold the ten elements: the seven with a Sort of zero or more in
    // front, the three negative ones at the back.
    EXPECT_EQ(scene.GetFrontElements().size() + scene.GetBackElements().size(), 10u);
    ASSERT_TRUE(scene.Save(Path("first.lua")));
    const std::string first = testfiles::ReadText(Path("first.lua"));

    BGScene again;
    ASSERT_TRUE(again.Load(Path("first.lua")));
    ASSERT_TRUE(again.Save(Path("second.lua")));
    EXPECT_EQ(testfiles::ReadText(Path("second.lua")), first);

    // In memory the scene holds units of this screen.
    BGElement* decal = again.FindElementByFile("rock.tga");
    ASSERT_NE(decal, nullptr);
    // On the 800 x 600 screen this is 0.1 * 1.28 = 0.128, while the file keeps saying 0.1.
    EXPECT_NEAR(decal->m_Pos.x, 0.1f * sx, 1e-6);
    EXPECT_NEAR(decal->m_Pos.y, 0.2f * sy, 1e-6);
    EXPECT_NEAR(decal->m_Size.x, 0.25f * sx, 1e-6);
    ASSERT_NE(again.FindWaypointByID(4), nullptr);
    EXPECT_NEAR(again.FindWaypointByID(4)->GetPos().x, 0.75f * sx, 1e-6);
    math::Vec2 node;
    // Point numbers start at 0, so 1 is the middle node, { 0.5, 0.25 }.
    ASSERT_TRUE(again.FindPathByID(3)->GetSpline().GetPointPos(1, node));
    EXPECT_NEAR(node.y, 0.25f * sy, 1e-6);

    // In the file it holds the reference units it was given.
    for (const char* text : {"Pos = { 0.100000, 0.200000 }", "Size = { 0.250000, 0.125000 }", "Pos = { 0.750000, 0.625000 }",
                             "{ 0.500000, 0.250000 }, \n", "Dir = { 1.000000, 0.000000 }", "Label = \"porch\""})
        EXPECT_NE(first.find(text), std::string::npos) << text << "\n" << first;
}

// The reference screen has factors of 1, the small one scales both axes alike, and the wide one
// scales them differently, which would expose an axis converted with the other's factor.
INSTANTIATE_TEST_SUITE_P(Screens, LevelRoundTrip,
                         ::testing::Values(ScreenCase{"Reference", 1024, 768}, ScreenCase{"Small", 800, 600},
                                           ScreenCase{"Wide", 1280, 720}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST_F(SceneTest, TheWrittenLevelHasItsTablesInOrderAndLeavesOutWhatIsEmpty)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, FULL_LEVEL));
    ASSERT_TRUE(scene.Save(Path("full.lua")));
    const std::string full = testfiles::ReadText(Path("full.lua"));
    size_t last = 0;
    // The " = " is part of each search text, so that "Background = " cannot match BackgroundTiles
    // or BackgroundImg.
    for (const char* table : {"BGScene = ", "Info = ", "Background = ", "Paths = ", "BackgroundTiles = ", "Waypoints = "}) {
        const size_t at = full.find(table);
        ASSERT_NE(at, std::string::npos) << table;
        // Each table has to start no earlier than the one before it, which checks the order
        // without fixing what stands between them.
        EXPECT_GE(at, last) << table;
        last = at;
    }
    // Front list first, then the back list, each by ascending sort.
    EXPECT_LT(full.find("\"rock.tga\""), full.find("\"fan.tga\""));
    // The source lists water.tga before fan.tga, but their sorts are 1 and 0.5, so the order
    // written comes from the sort and not from the file that was read.
    EXPECT_LT(full.find("\"fan.tga\""), full.find("\"water.tga\""));
    // The lamp has the highest sort of all, 5, and the cloud the lowest, -2. Seeing the lamp first
    // shows that the lists are written one after the other and not merged into one order.
    EXPECT_LT(full.find("\"porch\""), full.find("\"cloud.tga\""));
    EXPECT_LT(full.find("\"cloud.tga\""), full.find("\"missing.sbd\""));
    EXPECT_LT(full.find("\"missing.sbd\""), full.find("\"missing.p2d\""));
    // This pins the layout as well as the values: one field to a line, indented by nine spaces.
    EXPECT_NE(full.find("Img = \"b.tga\",\n         x = 1,\n         y = 0,\n         Rot = 1,"), std::string::npos) << full;

    // A scene that was never loaded still writes Info, Background and Paths, even with nothing in
    // them. Only the tile and waypoint tables are left out.
    BGScene empty;
    ASSERT_TRUE(empty.Save(Path("empty.lua")));
    const std::string text = testfiles::ReadText(Path("empty.lua"));
    EXPECT_NE(text.find("Info = "), std::string::npos);
    EXPECT_NE(text.find("Background = "), std::string::npos);
    EXPECT_NE(text.find("Paths = "), std::string::npos);
    EXPECT_EQ(text.find("BackgroundTiles"), std::string::npos);
    EXPECT_EQ(text.find("Waypoints"), std::string::npos);
}

TEST_F(SceneTest, SaveAnswersFalseAndKeepsTheOldFileWhenItCannotWrite)
{
    BGScene scene;
    // Save does not create a missing folder. It reports the failure through its return value.
    EXPECT_FALSE(scene.Save(Path("no_such_folder/level.lua")));
    testfiles::WriteText(Path("level.lua"), "BGScene = { }\n");
    ASSERT_TRUE(LoadText(scene, FULL_LEVEL, "full.lua"));
    EXPECT_TRUE(scene.Save(Path("level.lua")));
    // "porch" occurs only in the full level, so finding it shows that the earlier text was
    // replaced.
    EXPECT_NE(testfiles::ReadText(Path("level.lua")).find("porch"), std::string::npos);
}

// With a grid, the bounds run from zero to the tile count times the tile size, 4 * 0.64 = 2.56 and
// 2 * 0.8533 = 1.7066, and the file's Min and Max are discarded.
TEST_F(SceneTest, TheInfoGridSetsTheBoundsWhateverTheFileSays)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, "BGScene = { Info = { Width = 4, Height = 2, TileSize = { 0.64, 0.8533 },"
                                " Min = { 0.5, 0.5 }, Max = { 9, 9 } } }"));
    EXPECT_TRUE(scene.HasTiles());
    EXPECT_EQ(scene.GetColumns(), 4);
    EXPECT_EQ(scene.GetRows(), 2);
    EXPECT_FLOAT_EQ(scene.GetMin().x, 0.0f);
    EXPECT_FLOAT_EQ(scene.GetMin().y, 0.0f);
    EXPECT_NEAR(scene.GetMax().x, 2.56f, 1e-5);
    EXPECT_NEAR(scene.GetMax().y, 1.7066f, 1e-5);

    // Without a grid the file's bounds stay.
    BGScene flat;
    ASSERT_TRUE(LoadText(flat, "BGScene = { Info = { Width = 0, Min = { 0.5, 0.25 }, Max = { 3, 2 } } }", "flat.lua"));
    EXPECT_FALSE(flat.HasTiles());
    EXPECT_FLOAT_EQ(flat.GetMin().x, 0.5f);
    EXPECT_FLOAT_EQ(flat.GetMax().x, 3.0f);
}

// An entry without x and y takes its place from its position in the list: counting from 0, entry i
// goes to column i % 3 and row i / 3.
TEST_F(SceneTest, TilesWithoutCoordinatesFillTheGridRowByRow)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, R"(BGScene = {
        Info = { Width = 3, Height = 2, TileSize = { 0.25, 0.25 } },
        BackgroundTiles = { { Img = "t0.tga" }, { Img = "t1.tga" }, "skipped", { Img = "t3.tga", Rot = 2 },
                            { Img = "t4.tga", x = 0, y = 0 } } })"));
    ASSERT_NE(scene.GetTile(2, 0), nullptr);
    EXPECT_EQ(scene.GetTile(1, 0)->m_ImageName, "t1.tga");
    // The string in third place is not a tile, yet it uses up its position, so (2, 0) stays empty
    // and the next entry still lands at (0, 1).
    EXPECT_EQ(scene.GetTile(2, 0)->m_ImageName, "");
    EXPECT_EQ(scene.GetTile(0, 1)->m_ImageName, "t3.tga");
    EXPECT_EQ(scene.GetTile(0, 1)->m_Orientation, 2);
    // The last entry names its place and replaces the first tile.
    EXPECT_EQ(scene.GetTile(0, 0)->m_ImageName, "t4.tga");
    // Columns run from 0 to 2. Asking beyond them gives null, unlike a tile that exists but has no
    // image.
    EXPECT_EQ(scene.GetTile(3, 0), nullptr);
}

// Of the five entries only the two with a known Type survive. The unknown type, the record without
// a Type and the bare string are passed over without failing the load or stopping the entries
// after them.
TEST_F(SceneTest, ElementTypesMatchWithoutLetterCaseAndUnknownOnesAreSkipped)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, R"(BGScene = { Background = {
        { Type = "PanDecal", Pos = { 0.5, 0.5 }, Size = { 0.1, 0.1 }, SpriteImg = "cloud.tga" },
        { Type = "Teapot", Pos = { 0.2, 0.2 } },
        { Pos = { 0.3, 0.3 } },
        "not a record",
        { Type = "LAMP", Label = "x" } } })"));
    ASSERT_EQ(scene.GetFrontElements().size(), 2u);
    EXPECT_EQ(scene.GetFrontElements()[0]->GetKind(), BGElement::KIND_PANDECAL);
    EXPECT_NE(dynamic_cast<background::BGPanDecal*>(scene.GetFrontElements()[0]), nullptr);
    EXPECT_EQ(scene.GetFrontElements()[1]->GetKind(), BGElement::KIND_CUSTOM);
    // "LAMP" in the file becomes the registered spelling, which is also the one a save would
    // write.
    EXPECT_EQ(scene.GetFrontElements()[1]->GetTypeName(), "Lamp");
    EXPECT_TRUE(LogHas("\"Teapot\" is unknown"));
}

TEST_F(SceneTest, LoadingReplacesTheContentButAFailedLoadKeepsIt)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, FULL_LEVEL));
    // A file that cannot be opened must be noticed before the old content is cleared.
    EXPECT_FALSE(scene.Load(Path("missing.lua")));
    EXPECT_EQ(scene.GetPaths().size(), 2u);
    EXPECT_EQ(scene.GetWaypoints().size(), 2u);
    ASSERT_TRUE(LoadText(scene, "BGScene = { Background = { { Type = \"decal\" } } }", "small.lua"));
    // The new file mentions neither paths nor waypoints, so those left from the first level have
    // to be cleared and not merely overwritten.
    EXPECT_EQ(scene.GetPaths().size(), 0u);
    EXPECT_EQ(scene.GetWaypoints().size(), 0u);
    EXPECT_EQ(scene.GetFrontElements().size(), 1u);
    EXPECT_EQ(scene.GetBackElements().size(), 0u);
}

// One path of 100,000 nodes named by 20,000 paths: a few hundred bytes that
// would keep a level loading for hours. The level fails on its read budget
// with one line naming it, as a broken file does, and leaves an empty scene;
// the next level loads whole. The load runs in a child stopped past 60 s or
// 512 MiB (the refusal takes a few seconds at most).
TEST_F(SceneTest, ALevelAskingToCopyGigabytesFailsWithOneLineNamingIt)
{
    const std::string name = Path("ui/main_menu.lua");
    // Every path refers to the same table and every node to the same pair, so the script itself
    // needs little memory. Reading it by copying would yield 20,000 * 100,000 = 2 billion nodes.
    testfiles::WriteText(name, "local node = { 0.5, 0.25 } local nodes = {} for i = 1, 100000 do nodes[i] = node end\n"
                               "local path = { ID = 1, Nodes = nodes } BGScene = { Paths = {} }\n"
                               "for i = 1, 20000 do BGScene.Paths[i] = path end\n");
    BGScene scene;
    // Filling the scene first makes the later count of 0 paths and 0 elements meaningful. Running
    // out of budget empties the scene, whereas a missing file leaves it as it was.
    ASSERT_TRUE(LoadText(scene, FULL_LEVEL));
    const bounded::Limits limits{60.0, 512};
    // The outcome comes back as text because what the child does to the scene is not seen by the
    // parent. The checks therefore read the report and not the scene.
    const bounded::Outcome run = bounded::Run([this, &scene, &name] {
        // Messages from the setup load would otherwise be mixed into the report.
        logcap::Text().clear();
        const bool loaded = scene.Load(name);
        std::string report = std::string(loaded ? "loaded " : "refused ") + std::to_string(scene.GetPaths().size()) +
                             " paths, " +
                             std::to_string(scene.GetFrontElements().size() + scene.GetBackElements().size()) +
                             " elements\n" + logcap::MessagesAt("MSG_ERROR");
        // A full load straight after the refusal shows that the budget starts afresh for each
        // load.
        const bool next = LoadText(scene, FULL_LEVEL);
        return report + (next ? "next " : "next failed ") + std::to_string(scene.GetPaths().size()) + " paths\n";
    }, limits);
    // A child that was stopped has no complete report, so this has to hold before the text is
    // compared.
    ASSERT_TRUE(run.finished) << bounded::Describe(run, limits);
    // The whole report is compared, so a second error line would fail the test as surely as a
    // missing one.
    EXPECT_EQ(run.report, "refused 0 paths, 0 elements\nUnable to load " + name +
                              "! Reading it ran out of its read budget of 4,194,304 elements and string bytes\nnext 2 paths\n");
}

// Bad input: each is logged and leaves a usable scene.
struct BadLevel {
    const char* name;
    const char* text;
    // Part of the message the load must log, enough to tell which check caught the input.
    const char* logged;
};

class BadLevels : public SceneTest, public ::testing::WithParamInterface<BadLevel> {};

// The load itself succeeds, because bad content is reported and skipped. The scene is then ticked,
// drawn, scrolled, saved and read back, so a half-built grid or path would show up in one of those
// steps.
TEST_P(BadLevels, AreLoggedAndLeaveAUsableScene)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, GetParam().text));
    EXPECT_TRUE(LogHas(GetParam().logged)) << scratch::Captured();
    scene.Tick(0.1f);
    scene.RenderBackground(1.0f);
    scene.RenderForeground(1.0f);
    scene.SetScroll(math::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(scene.Save(Path("after.lua")));
    BGScene again;
    EXPECT_TRUE(again.Load(Path("after.lua")));
}

// HugeGrid asks for 100000 * 100000 = 10 billion tiles, more than 32 bits can count, so the limit
// must hold even where a plain int product would overflow. TinyTiles are about 0.001 pixel wide
// and fail the same check as a size of zero. In the last case "path 1" is the position counted
// from 1, not the ID, which is 2.
INSTANTIATE_TEST_SUITE_P(
    Files, BadLevels,
    ::testing::Values(
        BadLevel{"NoSceneTable", "Level = { }", "holds no table BGScene"},
        BadLevel{"SceneIsANumber", "BGScene = 4", "holds no table BGScene"},
        BadLevel{"HugeGrid", "BGScene = { Info = { Width = 100000, Height = 100000, TileSize = { 0.5, 0.5 } } }",
                 "is more than 65536 tiles"},
        BadLevel{"ZeroTiles", "BGScene = { Info = { Width = 4, Height = 4, TileSize = { 0, 0 } } }",
                 "has tiles below one pixel"},
        BadLevel{"TinyTiles", "BGScene = { Info = { Width = 4, Height = 4, TileSize = { 1e-6, 1e-6 } } }",
                 "has tiles below one pixel"},
        BadLevel{"UnknownElement", "BGScene = { Background = { { Type = \"spaceship\" } } }",
                 "\"spaceship\" is unknown"},
        BadLevel{"PathWithoutNodes", "BGScene = { Paths = { { ID = 2 }, { ID = 3, Nodes = { } } } }",
                 "path 1 has no Nodes"}),
    [](const ::testing::TestParamInfo<BadLevel>& info) { return std::string(info.param.name); });

// A refused grid leaves the scene with none at all, and it is saved as Width = 0 so that the bad
// size does not return on the next load.
TEST_F(SceneTest, ARejectedGridBuildsNoTilesAndAPathWithoutNodesNoPath)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, "BGScene = { Info = { Width = 100000, Height = 100000, TileSize = { 0.5, 0.5 } },"
                                " Paths = { { ID = 2 }, { ID = 3, Nodes = { } } } }"));
    EXPECT_FALSE(scene.HasTiles());
    EXPECT_EQ(scene.GetColumns(), 0);
    ASSERT_TRUE(scene.Save(Path("saved.lua")));
    EXPECT_NE(testfiles::ReadText(Path("saved.lua")).find("Width = 0,"), std::string::npos);
    // A path that lacks Nodes is dropped, while one with an empty Nodes table is kept with no
    // nodes. That is why the only path left has ID 3.
    ASSERT_EQ(scene.GetPaths().size(), 1u);
    EXPECT_EQ(scene.GetPaths()[0]->GetID(), 3);
    EXPECT_EQ(scene.GetPaths()[0]->GetSpline().GetNodeC(), 0);
    // One pixel exactly is a tile.
    ASSERT_TRUE(LoadText(scene, "BGScene = { Info = { Width = 2, Height = 2, TileSize = { 1 / 1024, 1 / 768 } } }",
                         "pixel.lua"));
    EXPECT_TRUE(scene.HasTiles());
    scene.RenderBackground(1.0f);
}

TEST_F(SceneTest, ConversionIsTheIdentityOnTheReferenceScreenAndScalesElsewhere)
{
    const math::Vec2 p(0.3f, 0.7f);
    // Exact equality is intended: on the reference screen the conversion may not change even the
    // last bit.
    EXPECT_EQ(BGScene::ConvertFromReference(p).x, p.x);
    EXPECT_EQ(BGScene::ConvertFromReference(p).y, p.y);
    Screen(800, 600);
    // 0.3 * 1024 / 800 = 0.384, and below 0.7 * 768 / 600 = 0.896.
    EXPECT_NEAR(BGScene::ConvertFromReference(p).x, 0.384f, 1e-6);
    EXPECT_NEAR(BGScene::ConvertFromReference(p).y, 0.896f, 1e-6);
    EXPECT_NEAR(BGScene::ConvertToReference(BGScene::ConvertFromReference(p)).x, 0.3f, 1e-7);
}

// Resizing matches tiles by column and row. Going from 2 x 2 to 3 x 1 keeps row 0 with its images
// and rotations, drops row 1, and adds an empty tile in the new column.
TEST_F(SceneTest, ANewGridKeepsTheTilesThatStillFit)
{
    BGScene scene;
    scene.SetTiles(2, 2, math::Vec2(0.5f, 0.5f));
    scene.SetTile(0, 0, "a.tga", 1);
    scene.SetTile(1, 1, "d.tga", 3);
    // Places outside the grid are ignored on either side; they neither enlarge it nor spill into
    // another row.
    scene.SetTile(2, 0, "outside.tga", 0);
    scene.SetTile(-1, 0, "outside.tga", 0);
    scene.SetTiles(3, 1, math::Vec2(0.25f, 0.75f));
    EXPECT_EQ(scene.GetColumns(), 3);
    EXPECT_EQ(scene.GetTile(0, 0)->m_ImageName, "a.tga");
    EXPECT_EQ(scene.GetTile(0, 0)->m_Orientation, 1);
    EXPECT_EQ(scene.GetTile(1, 0)->m_ImageName, "");
    // The added tile has to know its own column.
    EXPECT_EQ(scene.GetTile(2, 0)->m_X, 2);
    EXPECT_EQ(scene.GetTile(1, 1), nullptr);
    // 3 columns * 0.25 = 0.75 across, and 1 row * 0.75 down.
    EXPECT_NEAR(scene.GetMax().x, 0.75f, 1e-6);
    EXPECT_NEAR(scene.GetMax().y, 0.75f, 1e-6);
    scene.SetMax(math::Vec2(5, 5));
    // While a grid exists the bounds are worked out from it, so a maximum set by hand lasts only
    // until the next update.
    scene.UpdateBounds();
    EXPECT_NEAR(scene.GetMax().x, 0.75f, 1e-6);
    scene.ClearTiles();
    EXPECT_FALSE(scene.HasTiles());
    EXPECT_EQ(scene.GetRows(), 0);
    scene.SetMax(math::Vec2(5, 5));
    // Once the tiles are cleared there is nothing to derive bounds from, and the same call leaves
    // the 5 by 5 in place.
    scene.UpdateBounds();
    EXPECT_FLOAT_EQ(scene.GetMax().x, 5.0f);
    // No grid, no tile.
    scene.SetTile(0, 0, "a.tga", 0);
    EXPECT_EQ(scene.GetTile(0, 0), nullptr);
}

}  // namespace

// Scenes saved and read back twice: what they hold of tiles and bounds stays.
struct TileRoundTrip {
    const char* name;
    const char* level;  // null: a new scene, never loaded
    // Whether the scene has a grid after reading back. The columns and rows below are compared
    // only when it does.
    bool tiles;
    int columns;
    int rows;
    // Bounds expected after the round trip, whether they come from the file, the grid or the
    // defaults.
    math::Vec2 min;
    math::Vec2 max;
};

class TilesRoundTrip : public SceneTest, public ::testing::WithParamInterface<TileRoundTrip> {};

// Each scene is saved, read into a second scene and saved again. The second scene is checked for
// grid and bounds, and the two files must match, so a scene without a grid cannot gain one by
// being saved.
TEST_P(TilesRoundTrip, KeepTheirGridOrTheirLackOfOne)
{
    const TileRoundTrip& c = GetParam();
    BGScene scene;
    // With no level text the scene is saved just as its constructor left it.
    if (c.level) {
        ASSERT_TRUE(LoadText(scene, c.level));
    }
    ASSERT_TRUE(scene.Save(Path("first.lua")));
    const std::string first = testfiles::ReadText(Path("first.lua"));
    BGScene again;
    ASSERT_TRUE(again.Load(Path("first.lua")));
    EXPECT_EQ(again.HasTiles(), c.tiles);
    if (c.tiles) {
        EXPECT_EQ(again.GetColumns(), c.columns);
        EXPECT_EQ(again.GetRows(), c.rows);
    } else {
        EXPECT_EQ(first.find("BackgroundTiles"), std::string::npos) << first;
        // The zeros have to be written out, because an Info that leaves out Width and Height can
        // be read as the default 9 x 9 grid.
        EXPECT_NE(first.find("Width = 0,"), std::string::npos) << first;
        EXPECT_NE(first.find("Height = 0,"), std::string::npos) << first;
    }
    EXPECT_NEAR(again.GetMin().x, c.min.x, 1e-5);
    EXPECT_NEAR(again.GetMin().y, c.min.y, 1e-5);
    EXPECT_NEAR(again.GetMax().x, c.max.x, 1e-5);
    EXPECT_NEAR(again.GetMax().y, c.max.y, 1e-5);
    ASSERT_TRUE(again.Save(Path("second.lua")));
    EXPECT_EQ(testfiles::ReadText(Path("second.lua")), first);
}

// The first two cases pin the default bounds, 0 to 1 on both axes. Grid lists only two of its six
// tiles, so its size must come from Info: 3 * 0.5 = 1.5 by 2 * 0.25 = 0.5.
INSTANTIATE_TEST_SUITE_P(
    Levels, TilesRoundTrip,
    ::testing::Values(
        TileRoundTrip{"NewScene", nullptr, false, 0, 0, math::Vec2(0, 0), math::Vec2(1, 1)},
        TileRoundTrip{"NoInfo", "BGScene = { Background = { { Type = \"decal\" } } }", false, 0, 0, math::Vec2(0, 0),
                      math::Vec2(1, 1)},
        TileRoundTrip{"NoGrid", "BGScene = { Info = { Width = 0, Height = 0, Min = { 0.5, 0.25 }, Max = { 3, 2 } } }",
                      false, 0, 0, math::Vec2(0.5f, 0.25f), math::Vec2(3, 2)},
        TileRoundTrip{"Grid",
                      "BGScene = { Info = { Width = 3, Height = 2, TileSize = { 0.5, 0.25 } },"
                      " BackgroundTiles = { { Img = \"a.tga\" }, { Img = \"b.tga\", Rot = 1 } } }",
                      true, 3, 2, math::Vec2(0, 0), math::Vec2(1.5f, 0.5f)}),
    [](const ::testing::TestParamInfo<TileRoundTrip>& info) { return std::string(info.param.name); });

TEST_F(SceneTest, LevelsWithoutAGridSizeStillTakeTheSceneDefault)
{
    // Files that give tiles but no Width or Height read as they always have:
    // the scene's own 9 x 9 grid.
    BGScene scene;
    // A missing Width is not the same as Width = 0: the first takes the default grid, the second
    // asks for none.
    ASSERT_TRUE(LoadText(scene, "BGScene = { Info = { TileSize = { 0.5, 0.5 } },"
                                " BackgroundTiles = { { Img = \"a.tga\" } } }"));
    EXPECT_TRUE(scene.HasTiles());
    EXPECT_EQ(scene.GetColumns(), 9);
    EXPECT_EQ(scene.GetRows(), 9);
    EXPECT_EQ(scene.GetTile(0, 0)->m_ImageName, "a.tga");
    // 9 columns * 0.5 = 4.5, so the bounds follow the default grid just as they do one given in
    // the file.
    EXPECT_NEAR(scene.GetMax().x, 4.5f, 1e-5);
}
