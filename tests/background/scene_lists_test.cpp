// The scene's two element lists: which layer draws where, ticking what is
// seen, picking, erasing and copying a region.
#include "background/bg_decal.h"
#include "bg_fixture.h"
#include "math/spline.h"

namespace {

using background::BGDecal;
using background::BGElement;
using background::BGScene;
using bgtest::Lamp;
using bgtest::SceneTest;

// Fills scenes with labelled lamps and decals and checks which list each lands in and how the
// lists are drawn, ticked, picked, erased and copied. A negative m_Sort puts an element in the
// back list, zero or more in the front one. Lamps log their calls to one Events list that they all
// share, so a test that compares it twice clears it in between. AddLamp sets the sort value before
// AddElement, because the element is filed by it.
Lamp* AddLamp(BGScene& scene, const std::string& label, float sort, const math::Vec2& pos = math::Vec2(0.4f, 0.4f))
{
    // Create returns the base type, and the static_cast checks nothing: it holds only while the
    // name "Lamp" makes a Lamp.
    Lamp* lamp = static_cast<Lamp*>(BGElement::Create(&scene, "Lamp"));
    lamp->m_Label = label;
    lamp->m_Sort = sort;
    lamp->m_Pos = pos;
    lamp->m_Size = math::Vec2(0.1f, 0.1f);
    scene.AddElement(lamp);
    return lamp;
}

TEST_F(SceneTest, TheBackLayerDrawsBeforeThePanelsAndTheFrontLayerAfter)
{
    BGScene scene;
    AddLamp(scene, "zero", 0.0f);
    AddLamp(scene, "behind", -0.5f);
    AddLamp(scene, "far", -2.0f);
    AddLamp(scene, "near", 3.0f);
    AddLamp(scene, "second zero", 0.0f);
    scene.RenderBackground(1.0f);
    Lamp::Events().push_back("panels");
    scene.RenderForeground(1.0f);
    // Each layer draws in rising sort order, so -2 comes before -0.5. The two lamps at 0 keep the
    // order in which they were added.
    EXPECT_EQ(Lamp::Events(), (std::vector<std::string>{"render far", "render behind", "panels", "render zero",
                                                         "render second zero", "render near"}));
}

TEST_F(SceneTest, OnlyElementsOnScreenAreTickedAndDrawnButTickAllReachesEvery)
{
    BGScene scene;
    scene.SetMax(math::Vec2(3, 3));
    AddLamp(scene, "seen", 1.0f, math::Vec2(0.5f, 0.5f));
    AddLamp(scene, "away", 1.0f, math::Vec2(2.5f, 2.5f));
    AddLamp(scene, "back away", -1.0f, math::Vec2(2.5f, 0.5f));
    scene.Tick(0.1f);
    scene.RenderForeground(1.0f);
    // "away" lies at 2.5 on both axes and "back away" on x alone; being outside the view on one
    // axis is enough to miss the tick.
    EXPECT_EQ(Lamp::Events(), (std::vector<std::string>{"tick seen", "render seen"}));
    Lamp::Events().clear();
    scene.TickAll();
    // TickAll goes through the back list before the front one, whatever the order of adding.
    EXPECT_EQ(Lamp::Events(), (std::vector<std::string>{"tick back away", "tick seen", "tick away"}));
    // Scrolled to them, the others are seen.
    Lamp::Events().clear();
    // "away" now shows at 2.5 - 2.0 = 0.5, while "seen" has moved to 0.5 - 2.0 = -1.5, off the
    // screen.
    scene.SetScroll(math::Vec2(2.0f, 2.0f));
    scene.RenderForeground(1.0f);
    EXPECT_EQ(Lamp::Events(), (std::vector<std::string>{"render away"}));
}

TEST_F(SceneTest, ChangingLayersMovesAnElementBetweenTheLists)
{
    BGScene scene;
    Lamp* lamp = AddLamp(scene, "a", 0.0f);
    ASSERT_EQ(scene.GetFrontElements().size(), 1u);
    // Removing hands the lamp back without deleting it, so it can be changed and added again. The
    // second call finds it in neither list and returns false.
    EXPECT_TRUE(scene.RemoveElement(lamp));
    EXPECT_FALSE(scene.RemoveElement(lamp));
    // The sort value changes while the lamp is in no list; AddElement then files it by the new
    // sign.
    lamp->m_Sort = -1.0f;
    scene.AddElement(lamp);
    EXPECT_TRUE(scene.GetFrontElements().empty());
    EXPECT_EQ(scene.GetBackElements().size(), 1u);
}

TEST_F(SceneTest, PickingAndErasingTakeTheTopmostPickableElement)
{
    BGScene scene;
    scene.SetMax(math::Vec2(2, 2));
    Lamp* back = AddLamp(scene, "back", -1.0f);
    Lamp* low = AddLamp(scene, "low", 1.0f);
    Lamp* high = AddLamp(scene, "high", 2.0f);
    // All three lamps cover 0.4 to 0.5. "high" lies on top but is passed over, so the pick falls
    // to "low".
    high->m_Pickable = false;
    EXPECT_EQ(scene.PickElement(math::Vec2(0.45f, 0.45f)), low);
    // Picking takes the view position off the point it is given.
    scene.SetScroll(math::Vec2(0.25f, 0.0f));
    // 0.7 - 0.25 = 0.45 is inside the lamp; the next point, 0.45 - 0.25 = 0.2, is left of it.
    EXPECT_EQ(scene.PickElement(math::Vec2(0.7f, 0.45f)), low);
    EXPECT_EQ(scene.PickElement(math::Vec2(0.45f, 0.45f)), nullptr);
    scene.SetScroll(math::Vec2(0.0f, 0.0f));
    // Erasing picks by the same rule and takes one element a call: first "low", then "back".
    // "high" is never taken and is the one left in front at the end.
    EXPECT_TRUE(scene.RemoveElementAt(math::Vec2(0.45f, 0.45f)));
    EXPECT_EQ(scene.PickElement(math::Vec2(0.45f, 0.45f)), back);
    EXPECT_TRUE(scene.RemoveElementAt(math::Vec2(0.45f, 0.45f)));
    EXPECT_FALSE(scene.RemoveElementAt(math::Vec2(0.45f, 0.45f)));
    EXPECT_EQ(scene.GetFrontElements().size(), 1u);
    EXPECT_TRUE(scene.GetBackElements().empty());
}

TEST_F(SceneTest, ElementsAreFoundAndRemovedByTheirFiles)
{
    BGScene scene;
    for (const char* name : {"img/rock.tga", "img/Rock2.tga", "img/tree.tga"}) {
        BGDecal* decal = new BGDecal(&scene);
        decal->SetFile(name);
        scene.AddElement(decal);
    }
    // Finding compares the whole name and ignores letter case, so "tree.tga" without its folder
    // finds nothing.
    EXPECT_EQ(scene.FindElementByFile("IMG/TREE.TGA")->GetFileName(), "img/tree.tga");
    EXPECT_EQ(scene.FindElementByFile("tree.tga"), nullptr);
    // A part of the name is enough, with its letter case.
    EXPECT_TRUE(scene.RemoveElementsUsingFile("rock"));
    // "rock" matches img/rock.tga but not img/Rock2.tga, whose capital differs. The "img/" below
    // takes both that remain in one call.
    ASSERT_EQ(scene.GetFrontElements().size(), 2u);
    EXPECT_TRUE(scene.RemoveElementsUsingFile("img/"));
    EXPECT_TRUE(scene.GetFrontElements().empty());
}

TEST_F(SceneTest, ACopiedRegionHoldsClonesOfTheOverlappingElementsOnly)
{
    BGScene scene;
    AddLamp(scene, "in", 1.0f, math::Vec2(0.3f, 0.3f));
    AddLamp(scene, "edge", -1.0f, math::Vec2(0.55f, 0.55f));
    AddLamp(scene, "out", 1.0f, math::Vec2(0.8f, 0.8f));
    math::Spline2D spline;
    spline.AddPoint(math::Vec2(0.3f, 0.3f));
    scene.AddPath(spline, 1);
    scene.AddWaypoint(math::Vec2(0.3f, 0.3f), 1);
    // The region spans 0.2 to 0.6. "in" lies wholly inside, "edge" starts at 0.55 and reaches past
    // the border, and "out" starts at 0.8. The caller owns the new scene and deletes it.
    BGScene* region = scene.CopyRegion(math::Vec2(0.2f, 0.2f), math::Vec2(0.6f, 0.6f));
    ASSERT_NE(region, nullptr);
    // The copy's extent is the region's size, 0.6 - 0.2 = 0.4.
    EXPECT_NEAR(region->GetMax().x, 0.4f, 1e-6);
    EXPECT_TRUE(region->HasTiles());
    // HasTiles is true here with no columns at all, so it does not tell whether the grid holds a
    // tile.
    EXPECT_EQ(region->GetColumns(), 0);
    EXPECT_TRUE(region->GetPaths().empty());
    EXPECT_TRUE(region->GetWaypoints().empty());
    ASSERT_EQ(region->GetFrontElements().size(), 1u);
    ASSERT_EQ(region->GetBackElements().size(), 1u);
    Lamp* in = dynamic_cast<Lamp*>(region->GetFrontElements()[0]);
    ASSERT_NE(in, nullptr);
    // Clones are placed relative to the region's second corner, not its first: 0.3 - 0.6 = -0.3.
    // The start position moves along with the current one.
    EXPECT_NEAR(in->m_Pos.x, 0.3f - 0.6f, 1e-6);
    EXPECT_NEAR(in->m_StartPos.y, 0.3f - 0.6f, 1e-6);
    EXPECT_EQ(scene.GetFrontElements().size(), 2u);
    // The region saves and reads back as a level of its own.
    EXPECT_TRUE(region->Save(Path("prefab.lua")));
    delete region;
    BGScene prefab;
    ASSERT_TRUE(prefab.Load(Path("prefab.lua")));
    // The count spans both lists, as "edge" belongs to the back layer.
    EXPECT_EQ(prefab.GetFrontElements().size() + prefab.GetBackElements().size(), 2u);
}

TEST_F(SceneTest, ClearRestoresEveryElement)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, "BGScene = { Background = { { Type = \"Lamp\", Pos = { 0.5, 0.5 } } } }"));
    BGElement* lamp = scene.GetFrontElements()[0];
    lamp->m_Pos = math::Vec2(0.1f, 0.1f);
    scene.Clear();
    // Clear keeps the element itself, so the pointer taken before it still works, and puts back
    // the position from the file.
    EXPECT_FLOAT_EQ(lamp->m_Pos.x, 0.5f);
    EXPECT_EQ(scene.GetEditor(), nullptr);
}

}  // namespace
