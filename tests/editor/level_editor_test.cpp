// The level editor over a background scene: its snapshots, its erase, the
// element brushes and the path, waypoint, prefab and background brushes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "background/bg_decal.h"
#include "background/bg_editor.h"
#include "background/bg_effect_elements.h"
#include "background/bg_path.h"
#include "background/bg_scene.h"
#include "background/element_brush.h"
#include "background/element_brushes.h"
#include "background/scene_brushes.h"
#include "editor/sprite_selection_panel.h"
#include "editor/sprite_set_panel.h"
#include "editor_fixture.h"
#include "graphics/graphics_util.h"
#include "math/spline.h"
#include "win32/dialogs.h"

namespace {

using background::BGDecal;
using background::BGEditor;
using background::BGScene;
using editor::EditorMain;
using edtest::EditorTest;

// The search compares pointers and never looks inside the element, so a test can still ask about
// an element that an erase has already taken out of the scene.
bool Holds(const std::vector<background::BGElement*>& list, const background::BGElement* element)
{
    return std::find(list.begin(), list.end(), element) != list.end();
}

// The scene keeps its elements in two lists and a layer step can move one from the front to the
// back, so an element counts as present when either list has it.
bool InScene(const BGScene& scene, const background::BGElement* element)
{
    return Holds(scene.GetFrontElements(), element) || Holds(scene.GetBackElements(), element);
}

class LevelEditor : public EditorTest {
protected:
    // The base fixture is set up first, and the screen size is given before a test builds its
    // scene and editor.
    void SetUp() override
    {
        EditorTest::SetUp();
        SetScreenSize(1024, 768);
    }
    // A decal of the given rectangle, added to the scene.
    static BGDecal* AddDecal(BGScene& scene, const math::Vec2& pos, const math::Vec2& size, const char* image)
    {
        BGDecal* decal = new BGDecal(&scene);
        decal->SetFile(image);
        decal->m_Pos = pos;
        decal->m_Size = size;
        decal->m_KeepSize = true;
        scene.AddElement(decal);
        return decal;
    }
    // The old position is the editor's own, so successive calls join into one track. The
    // shift-drag test calls OnMouseMove itself instead, because it needs a drag of known length.
    static void MoveMouse(EditorMain& editor, const math::Vec2& to) { editor.OnMouseMove(editor.GetMousePos(), to); }
};

// The opening snapshot and the later ones follow different naming schemes, and undo has to walk
// back across both: from background_001 to auto_000.
TEST_F(LevelEditor, OpensWithTheFramesSnapshotAndNamesTheLaterOnesItself)
{
    BGScene scene;
    {
        BGEditor editor(&scene);
        EXPECT_TRUE(std::filesystem::exists("autosave/auto_000"));
        EXPECT_EQ(std::string(BGEditor::HelpText()), editor.GetHelpText());
        EXPECT_EQ("autosave/background_001", editor.GetAutosaveName());
        // Something placed after opening, then snapshotted by a right click.
        AddDecal(scene, math::Vec2(0.1f, 0.1f), math::Vec2(0.1f, 0.1f), "a.png");
        // The click is on empty ground, since the decal covers only 0.1 to 0.2 on both axes. It
        // therefore takes a snapshot but erases nothing.
        Click(editor, 1, math::Vec2(0.9f, 0.9f));
        EXPECT_TRUE(std::filesystem::exists("autosave/background_001"));
        HoldCtrl(true);
        Key(editor, EditorMain::KEY_Z);
        // The first undo reads background_001, which was written with the decal already in place,
        // so the count stays at one. Only the second undo reaches the empty opening scene.
        EXPECT_EQ(1u, scene.GetFrontElements().size());
        // Back to the opening state, which was written under the frame's name.
        Key(editor, EditorMain::KEY_Z);
        EXPECT_TRUE(scene.GetFrontElements().empty());
        HoldCtrl(false);
    }
}

TEST_F(LevelEditor, RegistersTheEightBrushesInOrderWithTheirKeys)
{
    BGScene scene;
    BGEditor editor(&scene);
    // The list is in order of registration, not of keys. The numbers are key codes: 53 is '5' and
    // 87 is 'W', the same keys that other tests press to get the spline and waypoint brushes. A
    // new brush needs its row at the matching place.
    const std::vector<std::pair<std::string, int>> expected = {{"Spline", 53}, {"Waypoint", 87},   {"Prefab", 118},
                                                               {"Decal", 49},  {"Background", 50}, {"Part2D", 51},
                                                               {"Biped", 52},  {"Softbody", 54}};
    // This has to be an ASSERT: the loop below indexes the expected list by the editor's own count
    // and would run past its end if the editor had more brushes.
    ASSERT_EQ(static_cast<int>(expected.size()), editor.GetBrushCount());
    for (int i = 0; i < editor.GetBrushCount(); ++i) {
        EXPECT_EQ(expected[i].first, editor.GetBrushEntry(i)->m_Name);
        EXPECT_EQ(expected[i].second, editor.GetBrushEntry(i)->m_Key);
    }
    const std::string help = editor.GetHelpText();
    // Finding the text at position 0 pins the start of the help, heading included. The tabs are
    // part of the compared text, so a change in the padding fails here too.
    EXPECT_EQ(0u, help.find("Editor Help [H]:\t\t\t\t\t\t\n(1) : Edit Decals\t\t\t\t\t\t\n"));
    EXPECT_NE(std::string::npos, help.find("(5) : \tEdit spline\t\t\t\t\t\t\n"));
    EXPECT_NE(std::string::npos, help.find("(F10) : Load\t\t\t\t\t\t\t\n"));
}

TEST_F(LevelEditor, ClosingShowsTheUIAgain)
{
    BGScene scene;
    {
        // The editor lives in its own block so that its destructor runs before the last check. The
        // render switch belongs to the shared UI manager, so it would stay off after the editor is
        // gone if closing did not turn it on again.
        BGEditor editor(&scene);
        Key(editor, EditorMain::KEY_U);
        EXPECT_FALSE(ui::GetUIMan().IsRenderEnabled());
    }
    EXPECT_TRUE(ui::GetUIMan().IsRenderEnabled());
}

TEST_F(LevelEditor, ARightClickWithoutABrushErasesAnElementOrAWaypointAndKeepsPaths)
{
    BGScene scene;
    BGEditor editor(&scene);
    editor.Render(math::Vec2(0.0f, 0.0f), 1.0f);
    EXPECT_FALSE(editor.EraseAt(math::Vec2(0.5f, 0.5f)));

    math::SplineCache2D spline(0.001f);
    spline.AddPoint(math::Vec2(0.2f, 0.2f));
    spline.AddPoint(math::Vec2(0.4f, 0.2f));
    scene.AddPath(spline, -1);
    // The point lies halfway along the segment from 0.2 to 0.4. EraseAt answers true because it
    // hit the path, yet the path stays, so true does not mean that something was removed.
    EXPECT_TRUE(editor.EraseAt(math::Vec2(0.3f, 0.2f)));
    EXPECT_EQ(1u, scene.GetPaths().size());

    scene.AddWaypoint(math::Vec2(0.7f, 0.7f), -1);
    Click(editor, 1, math::Vec2(0.7f, 0.7f));
    EXPECT_TRUE(scene.GetWaypoints().empty());

    AddDecal(scene, math::Vec2(0.5f, 0.5f), math::Vec2(0.1f, 0.1f), "a.png");
    // The click lands in the middle of the decal, which runs from 0.5 to 0.6 on both axes.
    Click(editor, 1, math::Vec2(0.55f, 0.55f));
    EXPECT_TRUE(scene.GetFrontElements().empty());
}

// The held element and the placed decal both lie under the click at 0.5, 0.5. The erase has to
// pass over the first and take the second, without dropping the brush.
TEST_F(LevelEditor, ARightClickKeepsTheHeldElementAndItsBrushAndErasesAnotherUnderTheMouse)
{
    BGScene scene;
    // Opened by the scene's key, so the scene knows what the brush holds.
    input::KeyRecord f2;
    f2.code = BGScene::EDITOR_KEY;
    scene.OnKeyDown(&f2);
    ASSERT_NE(nullptr, scene.GetEditor());
    BGEditor& editor = *scene.GetEditor();
    editor.Render(math::Vec2(0.0f, 0.0f), 1.0f);
    // A brush given to SetBrush is made with new and not deleted by the test, because the editor
    // takes it over. Brushes that a test keeps on the stack are never passed to SetBrush.
    auto* brush = new background::DecalBrush(&editor);
    editor.SetBrush(brush);
    brush->CreateElement("held.png");
    background::BGElement* held = brush->GetElement();
    held->m_Size = math::Vec2(0.2f, 0.2f);
    MoveMouse(editor, math::Vec2(0.5f, 0.5f));
    editor.Render(math::Vec2(0.0f, 0.0f), 1.0f);
    BGDecal* other = AddDecal(scene, math::Vec2(0.45f, 0.45f), math::Vec2(0.1f, 0.1f), "other.png");
    Click(editor, 1, math::Vec2(0.5f, 0.5f));
    EXPECT_EQ(brush, editor.GetBrush());
    EXPECT_EQ(held, brush->GetElement());
    EXPECT_TRUE(InScene(scene, held));
    EXPECT_FALSE(InScene(scene, other));
    // The snapshot of that click holds the placed decal, not the held one.
    const std::string snapshot = ReadText("autosave/background_001");
    // The snapshot is written before the erase, so it still names the decal that this very click
    // removed; undo could not bring it back otherwise. The held element belongs to the brush and
    // must not be saved as if it had been placed.
    EXPECT_NE(std::string::npos, snapshot.find("other.png"));
    EXPECT_EQ(std::string::npos, snapshot.find("held.png"));
    // Nothing else under the mouse: the frame's erase runs and still spares it.
    Click(editor, 1, math::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(InScene(scene, held));
    // The element has to come out of the click still pickable: whatever the erase does to pass
    // over it must not last beyond the erase, or the element could not be picked once it is
    // placed.
    EXPECT_TRUE(held->m_Pickable);
}

// One turn starting from zero degrees. The flag chooses RotateStep over Rotate, the amount is what
// is passed to it, and the rotation is the angle expected afterwards, within 0 to 360.
struct TurnCase {
    const char* name;
    bool step;
    int amount;
    float rotation;
};

class ElementTurns : public LevelEditor, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ElementTurns, WrapAndSnap)
{
    const TurnCase& c = GetParam();
    BGScene scene;
    BGEditor editor(&scene);
    background::PartBrush brush(&editor);
    // The pick comes first because a particle brush holds no element before it, and the last check
    // reads the rotation from the element.
    brush.OnPick("effects/none.p2d");
    if (c.step)
        brush.RotateStep(c.amount);
    else
        brush.Rotate(c.amount);
    // The brush keeps an angle of its own beside the element's, and the two have to agree after
    // the turn.
    EXPECT_FLOAT_EQ(c.rotation, brush.GetRotation());
    EXPECT_FLOAT_EQ(c.rotation, brush.GetElement()->m_Rotation);
}

// Rotate only wraps: -1 becomes 359 and 365 becomes 5. RotateStep ends on a quarter turn, and its
// directions are not mirror images: one degree back from zero gives 270, while one degree on stays
// at 0 and 175 goes to 180. The case names become part of the test names, so googletest needs them
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Brushes, ElementTurns,
                         ::testing::Values(TurnCase{"RotateBackFromZero", false, -1, 359.0f},
                                           TurnCase{"RotatePastAFullTurn", false, 365, 5.0f},
                                           TurnCase{"StepBackFromZero", true, -1, 270.0f},
                                           TurnCase{"StepOnFromZero", true, 1, 0.0f},
                                           TurnCase{"StepAQuarter", true, 90, 90.0f},
                                           TurnCase{"StepPastAHalf", true, 175, 180.0f}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST_F(LevelEditor, ALayerBelowZeroMovesTheElementToTheBackList)
{
    BGScene scene;
    BGEditor editor(&scene);
    background::PartBrush brush(&editor);
    brush.OnPick("effects/none.p2d");
    background::BGElement* element = brush.GetElement();
    ASSERT_NE(nullptr, element);
    // The first step ends on layer 0, which still belongs to the front list; the second ends on -1
    // and moves the element. Both lists are then checked, since an element left in the front list
    // as well would be in the scene twice.
    brush.LayerStep(-1);
    EXPECT_FLOAT_EQ(0.0f, element->m_Sort);
    EXPECT_TRUE(Holds(scene.GetFrontElements(), element));
    brush.LayerStep(-1);
    EXPECT_FLOAT_EQ(-1.0f, element->m_Sort);
    EXPECT_TRUE(Holds(scene.GetBackElements(), element));
    EXPECT_FALSE(Holds(scene.GetFrontElements(), element));
}

TEST_F(LevelEditor, KindsWithoutMotionPlaceWithOneClickAndTheOthersWithTwo)
{
    BGScene scene;
    BGEditor editor(&scene);
    // The view is shifted by 1 in x, so a mouse at 0.25 means 1.25 in the scene. A brush that
    // forgot the offset would place the decal at 0.25 and fail the position checks.
    editor.Render(math::Vec2(1.0f, 0.0f), 1.0f);
    auto* brush = new background::DecalBrush(&editor);
    editor.SetBrush(brush);
    MoveMouse(editor, math::Vec2(0.25f, 0.5f));
    // The pointer is taken before the click, because the click leaves this element in the scene
    // and gives the brush a new one. A changed pointer is how the test sees that a placement took
    // place.
    background::BGElement* first = brush->GetElement();
    Click(editor, 0, math::Vec2(0.25f, 0.5f));
    EXPECT_NE(first, brush->GetElement());
    EXPECT_TRUE(InScene(scene, first));
    EXPECT_FLOAT_EQ(1.25f, first->m_Pos.x);
    EXPECT_FLOAT_EQ(0.5f, first->m_Pos.y);
    EXPECT_FLOAT_EQ(0.0f, first->m_Dir.x);

    // Rotating decals need a second click, which sets their vector.
    Key(editor, EditorMain::KEY_CTRL);
    Key(editor, EditorMain::KEY_CTRL);
    // Two presses lead from plain past transient to rotating. The steps below make sense only for
    // a kind with motion, so the test stops here if the order of kinds has changed.
    ASSERT_EQ(background::DecalBrush::ROTATING, brush->GetKind());
    background::BGElement* second = brush->GetElement();
    Click(editor, 0, math::Vec2(0.25f, 0.5f));
    // The first click only fixes the position: the brush keeps the same element and waits in
    // motion mode for the vector.
    EXPECT_EQ(second, brush->GetElement());
    EXPECT_TRUE(brush->IsInMotionMode());
    MoveMouse(editor, math::Vec2(0.35f, 0.4f));
    editor.Render(math::Vec2(1.0f, 0.0f), 1.0f);
    Click(editor, 0, math::Vec2(0.35f, 0.4f));
    EXPECT_NE(second, brush->GetElement());
    // The vector is the second click minus the first: 0.35 - 0.25 = 0.1 and 0.4 - 0.5 = -0.1. The
    // view offset cancels out, and the position stays at 1.25 where the first click put it. Float
    // subtraction is not exact, hence the tolerance.
    EXPECT_NEAR(0.1f, second->m_Dir.x, 1e-6f);
    EXPECT_NEAR(-0.1f, second->m_Dir.y, 1e-6f);
    EXPECT_FLOAT_EQ(1.25f, second->m_Pos.x);
    EXPECT_FALSE(brush->IsInMotionMode());
}

TEST_F(LevelEditor, CtrlSixTimesReturnsToAPlainDecalOfTheSameSize)
{
    BGScene scene;
    BGEditor editor(&scene);
    background::DecalBrush brush(&editor);
    // Width and height differ so that a change of kind which swapped them or fell back to a
    // default size would show.
    brush.GetElement()->m_Size = math::Vec2(0.3f, 0.2f);
    std::vector<std::string> statuses;
    for (int i = 0; i < 6; ++i) {
        brush.OnCtrl();
        // The status is read after the press, so entry 0 belongs to the first kind after plain and
        // entry 4 to the fifth. The sixth press closes the circle.
        statuses.push_back(brush.GetStatus());
    }
    EXPECT_EQ(background::DecalBrush::PLAIN, brush.GetKind());
    EXPECT_EQ(background::BGElement::KIND_DECAL, brush.GetElement()->GetKind());
    EXPECT_FLOAT_EQ(0.3f, brush.GetElement()->m_Size.x);
    EXPECT_FLOAT_EQ(0.2f, brush.GetElement()->m_Size.y);
    EXPECT_EQ("Decal Type [CTRL]: transient\n[SHIFT] Toggle Additive", statuses[0]);
    EXPECT_EQ("Decal Type [CTRL]: GLOW\n[SHIFT] Toggle Additive", statuses[4]);
    // One element in the scene means that no earlier kind left its element behind on the way
    // round.
    EXPECT_EQ(1u, scene.GetFrontElements().size());
}

TEST_F(LevelEditor, AdditiveModeReachesEveryNewDecalAndSoftBodyAndTheirStatus)
{
    BGScene scene;
    BGEditor editor(&scene);
    background::DecalBrush decals(&editor);
    // The mode is kept in the brush and not only in the element, so it has to reach the element
    // already held as well as the one that CreateElement makes next.
    decals.OnShift();
    EXPECT_TRUE(static_cast<BGDecal*>(decals.GetElement())->m_Additive);
    decals.CreateElement("x.png");
    EXPECT_TRUE(static_cast<BGDecal*>(decals.GetElement())->m_Additive);
    // The status names what the next Shift will do and not the present state: an additive brush
    // offers Non-Additive.
    EXPECT_EQ("Decal Type [CTRL]: Plain\n[SHIFT] Toggle Non-Additive", decals.GetStatus());

    background::SoftbodyBrush bodies(&editor);
    EXPECT_EQ("[SHIFT] Toggle Additive", bodies.GetStatus());
    // Shift is pressed while the brush holds no element. The mode has to be accepted without one
    // and applied when the pick creates it. That this brush started non-additive also shows that
    // the mode is not shared with the decal brush.
    bodies.OnShift();
    bodies.OnPick("effects/none.sbd");
    EXPECT_TRUE(static_cast<background::BGSoftbody*>(bodies.GetElement())->m_Additive);
    EXPECT_EQ("[SHIFT] Toggle Non-Additive", bodies.GetStatus());
    bodies.AlphaStep(-0.25f);
    EXPECT_FLOAT_EQ(0.75f, static_cast<background::BGSoftbody*>(bodies.GetElement())->m_Alpha);
}

// A particle or soft-body brush has nothing to load before a file is picked:
// it holds no element, adds none to the scene and logs no failed load.
TEST_F(LevelEditor, ParticleAndSoftBodyBrushesHoldNothingUntilAFileIsPicked)
{
    BGScene scene;
    BGEditor editor(&scene);
    background::PartBrush systems(&editor);
    background::SoftbodyBrush bodies(&editor);
    EXPECT_EQ(nullptr, systems.GetElement());
    EXPECT_EQ(nullptr, bodies.GetElement());
    EXPECT_TRUE(scene.GetFrontElements().empty());
    EXPECT_TRUE(scene.GetBackElements().empty());
    // The words must be the ones the loaders log. The loop checks that they are absent, so a
    // message reworded elsewhere has to be changed here as well.
    for (const char* line : {"Failed to load script file", "Error loading Particle system object",
                             "Attempt to cache invalid part2d file", "Error loading Softbody object"})
        EXPECT_FALSE(logcap::Has(line)) << line;
    // A click without an element places nothing.
    editor.SetBrush(new background::PartBrush(&editor));
    Click(editor, 0, math::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(scene.GetFrontElements().empty());
}

TEST_F(LevelEditor, AShiftDragWidensADecalTwiceAsMuchAsAParticleSystem)
{
    BGScene scene;
    BGEditor editor(&scene);
    HoldShift(true);
    auto* decals = new background::DecalBrush(&editor);
    editor.SetBrush(decals);
    decals->GetElement()->m_Size = math::Vec2(0.1f, 0.1f);
    editor.OnMouseMove(math::Vec2(0.2f, 0.2f), math::Vec2(0.3f, 0.2f));
    // The drag is 0.1 in x and a decal takes it twice: 0.1 + 2 * 0.1 = 0.3. The mouse does not
    // move in y, so the height keeps its 0.1.
    EXPECT_NEAR(0.3f, decals->GetElement()->m_Size.x, 1e-6f);
    EXPECT_NEAR(0.1f, decals->GetElement()->m_Size.y, 1e-6f);
    auto* systems = new background::PartBrush(&editor);
    editor.SetBrush(systems);
    // The pick follows SetBrush, which has by then removed the decal brush together with its
    // element; the particle system is the one element left for the count at the end.
    systems->OnPick("effects/none.p2d");
    editor.OnMouseMove(math::Vec2(0.2f, 0.2f), math::Vec2(0.3f, 0.2f));
    EXPECT_NEAR(0.2f, systems->GetElement()->m_Size.x, 1e-6f);
    // The decal brush's element left the scene with its brush.
    EXPECT_EQ(1u, scene.GetFrontElements().size());
}

TEST_F(LevelEditor, AlphaStepsReachDecalsButNotParticleSystems)
{
    BGScene scene;
    BGEditor editor(&scene);
    background::DecalBrush decals(&editor);
    decals.AlphaStep(-0.5f);
    EXPECT_FLOAT_EQ(0.5f, static_cast<BGDecal*>(decals.GetElement())->m_Alpha);
    background::PartBrush systems(&editor);
    systems.AlphaStep(-0.5f);
    // No file was picked, so this brush holds no element and the step has to work without one.
    // What changes is the brush's own alpha.
    EXPECT_FLOAT_EQ(0.5f, systems.GetAlpha());
}

TEST_F(LevelEditor, ASplineOfThreeClicksBecomesOnePathWhenTheEditorCloses)
{
    BGScene scene;
    {
        // The inner block ends the editor's life before the scene is checked, because the spline
        // turns into a path only when the editor closes.
        BGEditor editor(&scene);
        editor.Render(math::Vec2(0.0f, 0.0f), 1.0f);
        Key(editor, '5');
        auto* brush = dynamic_cast<background::SplineBrush*>(editor.GetBrush());
        ASSERT_NE(nullptr, brush);
        // All three clicks fall on empty ground, away from the points already set, so none of them
        // selects a point and the spline grows by one each time.
        for (float x : {0.1f, 0.3f, 0.5f}) {
            MoveMouse(editor, math::Vec2(x, 0.5f));
            Click(editor, 0, math::Vec2(x, 0.5f));
        }
        EXPECT_EQ(3, brush->GetSpline().GetNodeC());
        // The middle point is selected, follows the mouse, and the next click only lets go.
        MoveMouse(editor, math::Vec2(0.3f, 0.5f));
        Click(editor, 0, math::Vec2(0.3f, 0.5f));
        EXPECT_EQ(1, brush->GetSelected());
        MoveMouse(editor, math::Vec2(0.3f, 0.6f));
        // The selected point is checked after a Tick and not straight after the move, so a point
        // that is moved along in the tick has had its turn.
        editor.Tick(0.01f);
        EXPECT_FLOAT_EQ(0.6f, brush->GetSpline().GetPoint(1)->y);
        Click(editor, 0, math::Vec2(0.3f, 0.6f));
        EXPECT_EQ(-1, brush->GetSelected());
        EXPECT_EQ(3, brush->GetSpline().GetNodeC());
        // A right click on empty ground with no selection leaves it to the erase.
        MoveMouse(editor, math::Vec2(0.9f, 0.1f));
        // False means that the brush did not use the click, which leaves it to the editor's own
        // erase. True, as in the next test, keeps the click with the brush.
        EXPECT_FALSE(brush->OnRightUp(math::Vec2(0.9f, 0.1f)));
        EXPECT_TRUE(scene.GetPaths().empty());
    }
    // An ASSERT, since the next line reads the first path.
    ASSERT_EQ(1u, scene.GetPaths().size());
    EXPECT_EQ(3, scene.GetPaths()[0]->GetSpline().GetNodeC());
}

TEST_F(LevelEditor, ASplineRightClickRemovesThePointUnderTheMouseAndOnePointMakesNoPath)
{
    BGScene scene;
    {
        BGEditor editor(&scene);
        Key(editor, '5');
        auto* brush = static_cast<background::SplineBrush*>(editor.GetBrush());
        MoveMouse(editor, math::Vec2(0.1f, 0.1f));
        Click(editor, 0, math::Vec2(0.1f, 0.1f));
        MoveMouse(editor, math::Vec2(0.2f, 0.1f));
        Click(editor, 0, math::Vec2(0.2f, 0.1f));
        // The point under the mouse goes and one is left. A lone point has no segment to follow,
        // so closing the editor drops it and adds no path.
        EXPECT_TRUE(brush->OnRightUp(math::Vec2(0.2f, 0.1f)));
        EXPECT_EQ(1, brush->GetSpline().GetNodeC());
    }
    EXPECT_TRUE(scene.GetPaths().empty());
}

TEST_F(LevelEditor, TheWaypointBrushAddsAndRemovesWaypointsAndNothingElse)
{
    BGScene scene;
    BGEditor editor(&scene);
    editor.Render(math::Vec2(0.0f, 0.0f), 1.0f);
    Key(editor, 'W');
    // The decal covers the whole view, so a right click that got through to the editor's erase
    // would remove it wherever it fell.
    BGDecal* decal = AddDecal(scene, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), "under.png");
    MoveMouse(editor, math::Vec2(0.4f, 0.4f));
    Click(editor, 0, math::Vec2(0.4f, 0.4f));
    ASSERT_EQ(1u, scene.GetWaypoints().size());
    EXPECT_EQ(1, scene.GetWaypoints()[0]->GetID());
    MoveMouse(editor, math::Vec2(0.6f, 0.6f));
    // The brush claims the right click even with no waypoint there. That is what shields the
    // decal; the spline brush answers false in the same situation. The full click below then goes
    // the whole way through the editor.
    EXPECT_TRUE(editor.GetBrush()->OnRightUp(math::Vec2(0.6f, 0.6f)));
    Click(editor, 1, math::Vec2(0.6f, 0.6f));
    EXPECT_TRUE(InScene(scene, decal));
    EXPECT_EQ(1u, scene.GetWaypoints().size());
    MoveMouse(editor, math::Vec2(0.4f, 0.4f));
    Click(editor, 1, math::Vec2(0.4f, 0.4f));
    EXPECT_TRUE(scene.GetWaypoints().empty());
    EXPECT_TRUE(InScene(scene, decal));
}

std::string g_PrefabAnswer;
// Takes the place of the file dialog. False counts as a cancelled dialog, and so does an empty
// answer. A request with another title or extension is refused too, so the saving half of the test
// passes only if the brush asks with exactly these words.
bool PrefabAnswer(const win32::FileDialogRequest& request, std::string& chosen)
{
    if (request.title != "Save Prefab File" || request.defaultExtension != "lua") return false;
    chosen = g_PrefabAnswer;
    return !chosen.empty();
}

TEST_F(LevelEditor, APrefabIsSavedOnlyWhenTheDialogNamesAFile)
{
    win32::SetFileDialogHook(PrefabAnswer);
    BGScene scene;
    BGEditor editor(&scene);
    AddDecal(scene, math::Vec2(0.2f, 0.2f), math::Vec2(0.1f, 0.1f), "inside.png");
    AddDecal(scene, math::Vec2(0.8f, 0.8f), math::Vec2(0.1f, 0.1f), "outside.png");
    Key(editor, 118);
    auto* brush = static_cast<background::PrefabSaveBrush*>(editor.GetBrush());
    MoveMouse(editor, math::Vec2(0.1f, 0.1f));
    editor.Render(math::Vec2(0.0f, 0.0f), 1.0f);
    Click(editor, 0, math::Vec2(0.1f, 0.1f));
    EXPECT_TRUE(brush->IsFirstCornerSet());
    MoveMouse(editor, math::Vec2(0.5f, 0.5f));
    editor.Render(math::Vec2(0.0f, 0.0f), 1.0f);
    // An empty answer cancels the dialog. The brush must stay with both corners kept, so that the
    // next click can ask again for the same rectangle.
    g_PrefabAnswer.clear();
    Click(editor, 0, math::Vec2(0.5f, 0.5f));
    editor.Tick(0.01f);
    ASSERT_EQ(brush, editor.GetBrush());
    EXPECT_FLOAT_EQ(0.1f, brush->GetFirstCorner().x);
    EXPECT_FLOAT_EQ(0.5f, brush->GetSecondCorner().x);
    g_PrefabAnswer = "prefab.lua";
    Click(editor, 0, math::Vec2(0.5f, 0.5f));
    editor.Tick(0.01f);
    EXPECT_EQ(nullptr, editor.GetBrush());
    win32::SetFileDialogHook(nullptr);
    const std::string prefab = ReadText("prefab.lua");
    // The corners span 0.1 to 0.5, so the decal at 0.2 is saved and the one at 0.8 is not. Loading
    // the file into a fresh scene then shows that it is a complete scene of its own.
    EXPECT_NE(std::string::npos, prefab.find("inside.png"));
    EXPECT_EQ(std::string::npos, prefab.find("outside.png"));
    BGScene loaded;
    EXPECT_TRUE(loaded.Load("prefab.lua"));
    EXPECT_EQ(1u, loaded.GetFrontElements().size());
}

TEST_F(LevelEditor, TheBackgroundBrushSetsOneTileOrAllInQuarterTurns)
{
    BGScene scene;
    // Three columns by two rows of tiles 0.5 wide and high. The point 0.7, 0.2 used below
    // therefore falls in column 1, row 0.
    scene.SetTiles(3, 2, math::Vec2(0.5f, 0.5f));
    BGEditor editor(&scene);
    editor.Render(math::Vec2(0.0f, 0.0f), 1.0f);
    background::BackgroundBrush* brush = new background::BackgroundBrush(&editor);
    editor.SetBrush(brush);
    EXPECT_FALSE(brush->IsReplaceAll());
    EXPECT_EQ("Toggle [CTRL] to replace all tiles", brush->GetStatus());
    brush->SetImage("tiles/grass.png");
    // Wheel and arrows turn a quarter whatever the amount.
    editor.OnMouseWheel(3, math::Vec2(0.5f, 0.5f));
    EXPECT_EQ(1, brush->GetTileRotation());
    EXPECT_EQ(1, brush->GetPreview().GetOrientation());
    Held(editor, EditorMain::KEY_LEFT);
    Held(editor, EditorMain::KEY_LEFT);
    // Left turns back a quarter each time and wraps: 1, 0, 3. The rotation is kept as a count of
    // quarter turns from 0 to 3, not in degrees.
    EXPECT_EQ(3, brush->GetTileRotation());
    MoveMouse(editor, math::Vec2(0.7f, 0.2f));
    Click(editor, 0, math::Vec2(0.7f, 0.2f));
    EXPECT_EQ("tiles/grass.png", scene.GetTile(1, 0)->m_ImageName);
    EXPECT_EQ(3, scene.GetTile(1, 0)->m_Orientation);
    EXPECT_EQ("", scene.GetTile(0, 0)->m_ImageName);

    Key(editor, EditorMain::KEY_CTRL);
    // As with the decal brush, the status tells what the next press will do, so in replace-all
    // mode it offers the single tile.
    EXPECT_EQ("Toggle [CTRL] to replace single tile", brush->GetStatus());
    brush->SetImage("tiles/sand.png");
    Click(editor, 0, math::Vec2(0.7f, 0.2f));
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) EXPECT_EQ("tiles/sand.png", scene.GetTile(x, y)->m_ImageName);

    // A right click clears the tile, then the frame's erase takes the element there.
    BGDecal* decal = AddDecal(scene, math::Vec2(0.6f, 0.1f), math::Vec2(0.2f, 0.2f), "rock.png");
    Click(editor, 1, math::Vec2(0.7f, 0.2f));
    EXPECT_EQ("", scene.GetTile(1, 0)->m_ImageName);
    // Replace-all is still on, but a right click clears only the tile under the mouse; the
    // neighbour keeps its sand.
    EXPECT_EQ("tiles/sand.png", scene.GetTile(0, 0)->m_ImageName);
    EXPECT_FALSE(InScene(scene, decal));
}

TEST_F(LevelEditor, EachCreatorFillsItsPickerFromItsFolders)
{
    edtest::WritePanels();
    for (const char* folder : {"effects", "bganim", "backgrounds", "ui_img", "img", "decals"})
        std::filesystem::create_directories(folder);
    // The files hold a single letter because the pickers list them by name. Their content is not
    // needed to fill a panel.
    for (const char* file : {"effects/fire.p2d", "effects/flag.sbd", "bganim/walk.sbp", "backgrounds/sky.jpg",
                             "backgrounds/sea.png", "ui_img/frame.jpg", "img/photo.jpg"})
        std::ofstream(file) << "x";
    std::ofstream("decals/sprites2.lua") << "Sprites = { { Name = 'leaf' }, { Name = 'rock' } }\n";
    std::ofstream("more.lua") << "Sprites = { { Name = 'shell' } }\n";
    background::AddDecalSpriteFile("more.lua");
    // The same file in other letter case. The decal picker below must list its shell once, so the
    // second call may add nothing.
    background::AddDecalSpriteFile("MORE.lua");

    BGScene scene;
    BGEditor editor(&scene);
    struct Expect {
        int key;
        std::vector<std::string> names;
    };
    // The order counts: jpg before png within backgrounds, then ui_img, then img. Bipeds are
    // listed by bare title, without folder or extension, while the other file pickers show the
    // path.
    const std::vector<Expect> expected = {
        {'3', {"effects/fire.p2d"}},
        {'6', {"effects/flag.sbd"}},
        {'4', {"walk"}},
        {'2', {"backgrounds/sky.jpg", "backgrounds/sea.png", "ui_img/frame.jpg", "img/photo.jpg"}},
        {'1', {"leaf", "rock", "shell"}},
    };
    for (const Expect& e : expected) {
        Key(editor, e.key);
        ASSERT_NE(nullptr, editor.GetPanel()) << e.key;
        EXPECT_EQ(editor.GetBrush(), editor.GetPanel()->GetBrush());
        EXPECT_TRUE(editor.IsPanelVisible());
        std::vector<std::string> names;
        // Two unrelated panel types can be open here, and both have a GetNames of their own. The
        // cast finds out which one the key opened.
        if (auto* sprites = dynamic_cast<editor::SpriteSetPanel*>(editor.GetPanel()))
            names = sprites->GetNames();
        else
            names = static_cast<editor::SpriteSelectionPanel*>(editor.GetPanel())->GetNames();
        EXPECT_EQ(e.names, names) << e.key;
    }
    // The biped panel hands the title, which becomes the brush's name.
    Key(editor, '4');
    auto* panel = static_cast<editor::SpriteSelectionPanel*>(editor.GetPanel());
    panel->GetEntry(0)->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_EQ("walk", editor.GetBrush()->GetName());
    EXPECT_EQ("walk", static_cast<background::ElementBrush*>(editor.GetBrush())->GetElement()->GetFileName());
}

}  // namespace
