// Elements: the factory, the screen tests, the restore and copy, the decal
// kinds' motion and the game's own components.
#include <cmath>

#include "background/bg_decal.h"
#include "background/bg_effect_elements.h"
#include "bg_fixture.h"
#include "support/biped_fixture.h"
#include "bones/biped_instance.h"

namespace {

using background::BGDecal;
using background::BGElement;
using background::BGScene;
using bgtest::SceneTest;

// Kind numbers double as indexes into this list, so its order has to match the kind numbering. The
// round trip goes number to name, name to number, and then from an upper-case spelling to a
// created element.
TEST_F(SceneTest, TypeNamesAndKindsMapBothWays)
{
    const char* const names[] = {"partsys", "decal", "uvdecal", "bobdecal", "rotdecal",
                                 "glowdecal", "pandecal", "biped", "softbody"};
    BGScene scene;
    for (int kind = 0; kind < 9; ++kind) {
        EXPECT_EQ(BGElement::TypeName(kind), names[kind]);
        EXPECT_EQ(BGElement::TypeFromName(names[kind]), kind);
        std::string upper = names[kind];
        for (char& c : upper) c = static_cast<char>(std::toupper(c));
        EXPECT_EQ(BGElement::TypeFromName(upper), kind);
        // Create hands back an element that this test deletes itself. The upper-case spelling is
        // used only for the lookup: the saved name comes back in lower case.
        BGElement* element = BGElement::Create(&scene, upper);
        ASSERT_NE(element, nullptr) << names[kind];
        EXPECT_EQ(element->GetKind(), kind);
        EXPECT_EQ(element->GetSavedTypeName(), names[kind]);
        delete element;
    }
    EXPECT_EQ(BGElement::TypeFromName("Lamp"), BGElement::KIND_UNKNOWN);
    // Both sides of the valid range 0 to 8 are tried, so a kind out of range must give a name and
    // not read past a table.
    EXPECT_EQ(BGElement::TypeName(9), "unknown");
    EXPECT_EQ(BGElement::TypeName(-1), "unknown");
    EXPECT_EQ(BGElement::Create(&scene, "nothing"), nullptr);
}

TEST_F(SceneTest, ElementsStartWithTheirKindsDefaults)
{
    BGScene scene;
    BGDecal decal(&scene);
    EXPECT_FLOAT_EQ(decal.m_Size.x, 0.0f);
    // The radius starts at 32 parts of 1024 across and of 768 down, 0.03125 and about 0.0417,
    // although the size starts at zero.
    EXPECT_FLOAT_EQ(decal.m_Radius.x, 32.0f / 1024.0f);
    EXPECT_FLOAT_EQ(decal.m_Radius.y, 32.0f / 768.0f);
    // The timer has no single start value to compare with, so only its range is pinned: from 0 up
    // to, but not including, 10.
    EXPECT_GE(decal.m_Timer, 0.0f);
    EXPECT_LT(decal.m_Timer, 10.0f);
    background::BGPartSys system(&scene);
    EXPECT_FLOAT_EQ(system.m_Size.x, 0.1f);
    EXPECT_TRUE(system.m_Pickable);
}

// The size stays zero throughout, so a visible result can only come from the radius.
TEST_F(SceneTest, TheScreenTestUsesTheRadiusNotTheSize)
{
    BGScene scene;
    BGDecal decal(&scene);
    decal.m_Pos = math::Vec2(-0.3f, 0.5f);
    decal.m_Size = math::Vec2(0.0f, 0.0f);
    decal.m_Radius = math::Vec2(0.3f, 0.3f);
    // The decal reaches from -0.6 to 0.0 across and so just touches the left edge of the view.
    // Touching counts as visible.
    EXPECT_TRUE(decal.IsOnScreen(math::Vec2(0, 0), 1.0f));
    decal.m_Radius = math::Vec2(0.2f, 0.2f);
    // With radius 0.2 the right edge is at -0.3 + 0.2 = -0.1, which is short of the view.
    EXPECT_FALSE(decal.IsOnScreen(math::Vec2(0, 0), 1.0f));
    // Zoom scales the position and the radius alike.
    EXPECT_TRUE(decal.IsOnScreen(math::Vec2(0, 0), 0.25f));
    decal.m_Pos = math::Vec2(1.0f, 1.0f);
    EXPECT_TRUE(decal.IsOnScreen(math::Vec2(0, 0), 1.0f));
    // The scroll is subtracted from the position: 1.0 + 0.3 = 1.3, and a radius of 0.2 reaches
    // back only to 1.1, past the view's right edge at 1.
    EXPECT_FALSE(decal.IsOnScreen(math::Vec2(-0.3f, 0), 1.0f));
}

// With a scene 3 wide and no scroll, the position shown is the repeat closest to the view's middle
// at 0.5, so results stay within 1.5 of it, between -1 and 2.
TEST_F(SceneTest, AWrappingSceneShowsAnElementAtItsNearestRepeat)
{
    BGScene scene;
    scene.SetMax(math::Vec2(3.0f, 2.0f));
    scene.m_Wrap = true;
    BGDecal decal(&scene);
    struct Case {
        float x;
        float seen;
    };
    // 2.5 moves back one width to -0.5, while 2.0 is exactly 1.5 from the middle and stays put.
    // 302.5 needs 101 widths (302.5 - 303 = -0.5) and -297.5 needs 99 the other way, so more than
    // one step has to work.
    for (const Case& c : {Case{2.5f, -0.5f}, Case{1.5f, 1.5f}, Case{2.0f, 2.0f}, Case{-1.5f, 1.5f},
                          Case{302.5f, -0.5f}, Case{-297.5f, -0.5f}}) {
        decal.m_Pos = math::Vec2(c.x, 0.25f);
        EXPECT_NEAR(decal.GetScreenPos(math::Vec2(0, 0), 1.0f).x, c.seen, 1e-4) << c.x;
    }
    // Distances no loop could walk come back at once.
    decal.m_Pos = math::Vec2(3e30f, -3e30f);
    // At 3e30 a float cannot register a change of 3, so stepping by one width at a time would
    // never arrive.
    const math::Vec2 far = decal.GetScreenPos(math::Vec2(0, 0), 1.0f);
    // Stated as a negated comparison, this accepts NaN as well as a number up to 2.
    EXPECT_FALSE(far.x > 2.0f);
    scene.m_Wrap = false;
    decal.m_Pos = math::Vec2(2.5f, 0.0f);
    // Without wrapping 2.5 is left alone, and the zoom of 2 takes it to 5.0.
    EXPECT_FLOAT_EQ(decal.GetScreenPos(math::Vec2(0, 0), 2.0f).x, 5.0f);
}

// The position is the rectangle's top left corner here, so the decal covers 0.2 to 0.3 on both
// axes, borders included.
TEST_F(SceneTest, RectanglesAndPointsIncludeTheEdges)
{
    BGScene scene;
    BGDecal decal(&scene);
    decal.m_Pos = math::Vec2(0.2f, 0.2f);
    decal.m_Size = math::Vec2(0.1f, 0.1f);
    EXPECT_TRUE(decal.ContainsPoint(math::Vec2(0.2f, 0.3f)));
    EXPECT_FALSE(decal.ContainsPoint(math::Vec2(0.19f, 0.25f)));
    // The two rectangles share only the corner point (0.2, 0.2), and that is enough to intersect.
    EXPECT_TRUE(decal.IntersectsRect(math::Vec2(0.0f, 0.0f), math::Vec2(0.2f, 0.2f)));
    EXPECT_FALSE(decal.IntersectsRect(math::Vec2(0.31f, 0.0f), math::Vec2(0.5f, 0.5f)));
}

// Loading records the values that a reset brings back. Changes made afterwards are dropped for a
// loaded element, but one that was never loaded has nothing recorded and keeps what it holds.
TEST_F(SceneTest, RestoringGoesBackToTheLoadedValuesOnly)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, R"(BGScene = { Background = {
        { Type = "rotdecal", Pos = { 0.5, 0.5 }, Size = { 0.1, 0.1 }, Dir = { 1, 0 }, Rotation = 10, Alpha = 0.5,
          Additive = 1, SpriteImg = "fan.tga" } } })"));
    // The element gives no Sort and lands in the front list, where it is the only entry.
    BGDecal* decal = dynamic_cast<BGDecal*>(scene.GetFrontElements()[0]);
    ASSERT_NE(decal, nullptr);
    decal->m_Pos = math::Vec2(0.9f, 0.9f);
    decal->m_Rotation = 200.0f;
    decal->m_Alpha = 0.1f;
    decal->m_Additive = false;
    scene.ResetElements();
    EXPECT_FLOAT_EQ(decal->m_Pos.x, 0.5f);
    EXPECT_FLOAT_EQ(decal->m_Rotation, 10.0f);
    EXPECT_FLOAT_EQ(decal->m_Alpha, 0.5f);
    EXPECT_TRUE(decal->m_Additive);

    // This decal is built in code, so its restore must not overwrite the placed values with
    // defaults.
    BGDecal placed(&scene);
    placed.m_Pos = math::Vec2(0.7f, 0.1f);
    placed.m_Alpha = 0.3f;
    placed.RestoreInitialState();
    EXPECT_FLOAT_EQ(placed.m_Pos.x, 0.7f);
    EXPECT_FLOAT_EQ(placed.m_Alpha, 0.3f);
}

// Clone has to keep the derived type as well as the values, since a plain decal with the same
// fields would move differently. The caller owns the result.
TEST_F(SceneTest, ACloneIsTheSameKindWithTheSameValuesAndStartsUnloaded)
{
    BGScene scene;
    background::BGBobDecal decal(&scene);
    decal.m_Pos = math::Vec2(0.1f, 0.2f);
    decal.m_Size = math::Vec2(0.3f, 0.4f);
    decal.m_Dir = math::Vec2(0.5f, 0.6f);
    decal.m_Sort = -0.25f;
    decal.m_Rotation = 45.0f;
    decal.m_ImageName = "weed.tga";
    decal.m_Alpha = 0.4f;
    // Both flags are set on the source so that finding them false on the copy proves they were not
    // carried over.
    decal.m_Loaded = true;
    decal.m_KeepSize = true;
    BGElement* clone = decal.Clone();
    ASSERT_NE(clone, nullptr);
    auto* copy = dynamic_cast<background::BGBobDecal*>(clone);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->m_Pos.y, 0.2f);
    EXPECT_FLOAT_EQ(copy->m_Size.x, 0.3f);
    EXPECT_FLOAT_EQ(copy->m_Dir.y, 0.6f);
    EXPECT_FLOAT_EQ(copy->m_Sort, -0.25f);
    EXPECT_FLOAT_EQ(copy->m_Rotation, 45.0f);
    EXPECT_FLOAT_EQ(copy->m_Alpha, 0.4f);
    // The timer is copied too, in place of the start value a newly built element gets for itself.
    EXPECT_FLOAT_EQ(copy->m_Timer, decal.m_Timer);
    EXPECT_EQ(copy->GetFileName(), "weed.tga");
    EXPECT_FALSE(copy->m_Loaded);
    EXPECT_FALSE(copy->m_KeepSize);
    delete clone;

    background::BGPartSys system(&scene);
    system.m_FileName = "smoke.p2d";
    BGElement* other = system.Clone();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetFileName(), "smoke.p2d");
    delete other;
}

TEST_F(SceneTest, ARotDecalTurnsBy300DegreesASecondTimesItsDirection)
{
    BGScene scene;
    background::BGRotDecal decal(&scene);
    decal.m_Dir = math::Vec2(1.0f, 0.0f);
    // 300 degrees * 1 * 0.5 s = 150.
    decal.Tick(0.5f);
    EXPECT_FLOAT_EQ(decal.m_Rotation, 150.0f);
    // The two components are summed, so 1 and -1 cancel and a whole second adds no rotation.
    decal.m_Dir = math::Vec2(1.0f, -1.0f);
    decal.Tick(1.0f);
    EXPECT_FLOAT_EQ(decal.m_Rotation, 150.0f);
}

TEST_F(SceneTest, APanDecalReentersAcrossTheViewOnItsStartLine)
{
    BGScene scene;
    scene.SetMax(math::Vec2(4.0f, 4.0f));
    scene.SetScroll(math::Vec2(1.0f, 1.0f));
    // Width = 0 means no grid, which lets the file's Max of 4 by 4 stand instead of bounds worked
    // out from tiles.
    ASSERT_TRUE(LoadText(scene, R"(BGScene = { Info = { Width = 0, Max = { 4, 4 } }, Background = {
        { Type = "pandecal", Pos = { 1.8, 1.3 }, Size = { 0.2, 0.1 }, Dir = { 0.1, 0 } },
        { Type = "pandecal", Pos = { 1.5, 1.2 }, Size = { 0.2, 0.1 }, Dir = { 0.1, -0.1 } } } })"));
    // The view is set again after the load, so that it spans 1 to 2 on both axes when the elements
    // tick.
    scene.SetScroll(math::Vec2(1.0f, 1.0f));
    auto* right = scene.GetFrontElements()[0];
    auto* up = scene.GetFrontElements()[1];
    // Fixed radii of 0.1 give the checks a known margin at the view's edges.
    right->m_Radius = math::Vec2(0.1f, 0.1f);
    up->m_Radius = math::Vec2(0.1f, 0.1f);
    // Drifting right: on screen it just moves.
    right->Tick(1.0f);
    // 1.8 + 0.1 * 1 s = 1.9, still inside the view that ends at 2.
    EXPECT_NEAR(right->m_Pos.x, 1.9f, 1e-5);
    // Moving it off its line lets the next step show that re-entry returns to the loaded y of 1.3.
    right->m_Pos.y = 1.5f;
    // Off the right edge it comes back with its right edge at the view's left.
    right->Tick(5.0f);
    // Five more seconds carry it to 2.4, wholly past the edge at 2. It restarts one width of 0.2
    // before the view's left at 1.0, which is 0.8.
    EXPECT_NEAR(right->m_Pos.x, 1.0f - 0.2f, 1e-5);
    EXPECT_NEAR(right->m_Pos.y, 1.3f, 1e-5);
    // Equal speeds re-enter vertically: moving up, at the bottom edge.
    up->Tick(20.0f);
    // Twenty seconds take it to (3.5, -0.8), out of view. It comes in again at the view's bottom,
    // 1 + 1 = 2, with x back at its loaded 1.5.
    EXPECT_NEAR(up->m_Pos.y, 2.0f, 1e-5);
    EXPECT_NEAR(up->m_Pos.x, 1.5f, 1e-5);
}

TEST_F(SceneTest, AGlowDecalPulsesBetweenHalfAndFullAndSavesTheMomentsAlpha)
{
    BGScene scene;
    background::BGGlowDecal glow(&scene);
    // A start value below the pulse's range shows that the animation replaces the alpha and does
    // not scale it.
    glow.m_Alpha = 0.2f;
    float low = 1.0f, high = 0.0f;
    // A hundred steps of 0.05 s cover 5 seconds, long enough to come near both ends of the pulse
    // from whatever value the timer started at.
    for (int i = 0; i < 100; ++i) {
        glow.Tick(0.05f);
        glow.Render(math::Vec2(0, 0), 1.0f);
        low = std::min(low, glow.m_Alpha);
        high = std::max(high, glow.m_Alpha);
    }
    EXPECT_GE(low, 0.5f);
    EXPECT_LE(high, 1.0f);
    EXPECT_LT(low, 0.55f);
    EXPECT_GT(high, 0.95f);
    script::WriteLua writer;
    writer.OpenMemory();
    glow.Save(writer);
    // The expected text goes through the writer's own number format, so the comparison does not
    // depend on how many digits it prints.
    EXPECT_NE(writer.GetMemoryText().find("Alpha = " + script::WriteLua::FormatFloat(glow.m_Alpha)), std::string::npos);
}

// An unknown name still yields a biped instance. It merely has no box to measure, so the default
// size of 0.1 and the radius both drop to zero.
TEST_F(SceneTest, ABipedOfAnUnknownAnimationHasNoSize)
{
    BGScene scene;
    background::BGBiped biped(&scene);
    EXPECT_FLOAT_EQ(biped.m_Size.x, 0.1f);
    biped.SetFile("no_such_animation");
    ASSERT_NE(biped.GetBiped(), nullptr);
    EXPECT_FLOAT_EQ(biped.m_Size.x, 0.0f);
    EXPECT_FLOAT_EQ(biped.m_Size.y, 0.0f);
    EXPECT_FLOAT_EQ(biped.m_Radius.x, 0.0f);
    EXPECT_FLOAT_EQ(biped.m_Radius.y, 0.0f);
    // An empty name keeps the biped there is.
    bones::BipedInstance* before = biped.GetBiped();
    biped.SetFile("");
    // Comparing pointers shows that the same instance is kept, not an equal one built anew.
    EXPECT_EQ(biped.GetBiped(), before);
}

TEST_F(SceneTest, ComponentsAreCreatedByNameAndRegisteredOnce)
{
    BGScene scene;
    // "Lamp" is registered already and names match without regard to case, so this second entry
    // with its null pointers must be ignored. Had it taken over, the creation below could not
    // produce a Lamp.
    background::CustomComponentFactory::Register("lamp", nullptr, 1, nullptr);
    BGElement* lamp = background::CustomComponentFactory::CreateComponent(&scene, "LAMP");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetKind(), BGElement::KIND_CUSTOM);
    // The component reports the spelling it was registered with, not the "LAMP" it was asked for
    // by.
    EXPECT_EQ(lamp->GetTypeName(), "Lamp");
    EXPECT_EQ(lamp->GetSavedTypeName(), "Lamp");
    BGElement* clone = lamp->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(dynamic_cast<bgtest::Lamp*>(clone), nullptr);
    delete clone;
    delete lamp;
    background::CustomComponentFactory::Register("Shadow", nullptr, 2, nullptr);
    // "Shadow" is a new name, so its entry is accepted, but with null pointers it has nothing to
    // build from. Creation answers null, just as for a name nobody registered.
    EXPECT_EQ(background::CustomComponentFactory::CreateComponent(&scene, "Shadow"), nullptr);
    EXPECT_EQ(background::CustomComponentFactory::CreateComponent(&scene, "Nothing"), nullptr);
}

TEST_F(SceneTest, ABipedTakesItsAnimationsBoxAndKeepsItsMirroring)
{
    bones::BipedAnimation* animation =
        bipedtest::AddAnimation("bg_walker", {bipedtest::Still("body", "", 100.0f, 50.0f, 0.0f),
                                              bipedtest::Still("head", "", -40.0f, -120.0f, 0.0f)});
    ASSERT_NE(animation, nullptr);
    // The animation's box is in pixels, and dividing by 1024 and 768 turns it into the screen
    // fractions that elements use.
    const math::Vec2 box((animation->m_Max.x - animation->m_Min.x) / 1024.0f,
                         (animation->m_Max.y - animation->m_Min.y) / 768.0f);
    // An empty box would let the size checks below pass without proving anything.
    ASSERT_GT(box.x, 0.0f);
    BGScene scene;
    // The file's Size of 0.9 by 0.9 is there to be overruled: the animation's box decides.
    ASSERT_TRUE(LoadText(scene, R"(BGScene = { Background = {
        { Type = "biped", Pos = { 0.5, 0.5 }, Size = { 0.9, 0.9 }, Biped = "bg_walker", Flipped = 1 } } })"));
    auto* biped = dynamic_cast<background::BGBiped*>(scene.GetFrontElements()[0]);
    ASSERT_NE(biped, nullptr);
    ASSERT_NE(biped->GetBiped(), nullptr);
    EXPECT_NEAR(biped->m_Size.x, box.x, 1e-6);
    EXPECT_NEAR(biped->m_Size.y, box.y, 1e-6);
    EXPECT_NEAR(biped->m_Radius.x, box.x * 0.5f, 1e-6);
    EXPECT_NEAR(biped->m_Radius.y, box.y * 0.5f, 1e-6);
    EXPECT_TRUE(biped->GetBiped()->IsFlipped());
    biped->Tick(0.5f);
    EXPECT_GT(biped->GetBiped()->GetTime(), 0.0f);
    // The reset rewinds the animation but leaves the mirroring, which the saved text confirms.
    scene.ResetElements();
    EXPECT_FLOAT_EQ(biped->GetBiped()->GetTime(), 0.0f);
    ASSERT_TRUE(scene.Save(Path("walker.lua")));
    EXPECT_NE(testfiles::ReadText(Path("walker.lua")).find("Flipped = 1,"), std::string::npos);
}

}  // namespace
