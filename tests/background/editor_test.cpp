// The scene and its level editor: components bring their brushes to it.
#include "background/bg_editor.h"
#include "background/custom_component.h"
#include "background/element_brushes.h"
#include "input/keyboard.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "bg_fixture.h"
#include "editor/editor_brush.h"
#include "editor/editor_main.h"
#include "editor/sprite_set_panel.h"

namespace {

using background::BGElement;
using background::BGScene;
using bgtest::SceneTest;

// Drives the level editor mostly through the scene's own input and drawing calls, and checks what
// passes between the scene, the editor, its brushes and the sprite-set picker. LampBrush draws
// nothing; it gives tests a brush type they can recognise after a registered component has brought
// it to the editor. Tests enter the scratch folder first, then build the scene, and most send it
// the editor key to open the editor. From then on the scene holds the editor, and the editor holds
// the brush set on it.
class LampBrush : public editor::EditorBrush {
public:
    explicit LampBrush(editor::EditorMain* frame) : EditorBrush(frame) {}
    void Render(const math::Vec2&, float) override {}
    static editor::EditorBrush* Make(editor::EditorMain* frame) { return new LampBrush(frame); }
};

// This row and the next run once a process: the game's components stay
// registered as long as the process lives, and no call takes one away, so a
// repeated run (--gtest_repeat) finds the first run's, brushes and keys.
TEST_F(SceneTest, ComponentsWithABrushGiveItToTheEditor)
{
    bgtest::InScratchFolder folder(m_Dir);
    background::CustomComponentFactory::Register("Streetlight", &bgtest::Lamp::Make, 83, &LampBrush::Make);
    BGScene scene;
    editor::EditorMain frame(&scene);
    // Counted after construction, so the brushes a new editor already has do not enter the
    // comparison.
    const int before = frame.GetBrushCount();
    background::CustomComponentFactory::RegisterBrushes(&frame);
    // Lamp has no brush; Streetlight has.
    EXPECT_EQ(frame.GetBrushCount(), before + 1);
    // The component was registered as "Streetlight", so this also checks that the lookup ignores
    // case.
    editor::EditorBrush* brush = frame.CreateBrush("streetlight");
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(dynamic_cast<LampBrush*>(brush), nullptr);
    // CreateBrush hands the new brush to the caller; it was never set on the editor, so it is
    // deleted here.
    delete brush;
    // Registering again changes nothing.
    background::CustomComponentFactory::RegisterBrushes(&frame);
    EXPECT_EQ(frame.GetBrushCount(), before + 1);
}

// The sprite-set picker's panel: its arrows, its exit and its entries.
void WritePickerPanel()
{
    // The path is relative, so the caller must already be inside the scratch folder. The stream
    // closes when the function returns, which completes the file before a panel is opened from it.
    std::filesystem::create_directories("ui");
    std::ofstream out(editor::SpriteSetPanel::PANEL_FILE);
    out << "Panel = { Type = 'widget', Name = '" << editor::SpriteSetPanel::PANEL_NAME
        << "', Pos = { 0, 0 }, Size = { 0.3, 0.3 }, Children = {\n"
        << "  { Type = 'widget', Name = 'ArrowUp', Pos = { 0.25, 0 }, Size = { 0.02, 0.02 } },\n"
        << "  { Type = 'widget', Name = 'ArrowDown', Pos = { 0.25, 0.25 }, Size = { 0.02, 0.02 } },\n"
        << "  { Type = 'widget', Name = 'Exit', Pos = { 0.28, 0 }, Size = { 0.02, 0.02 } },\n";
    // Entries count from 1 to ENTRY_COUNT inclusive and stack without overlapping: Entry1 starts
    // at 0.005 and is 0.005 high, so Entry2 starts at 0.01.
    for (int i = 1; i <= editor::SpriteSetPanel::ENTRY_COUNT; ++i)
        out << "  { Type = 'widget', Name = 'Entry" << i << "', Pos = { 0, " << i * 0.005
            << " }, Size = { 0.1, 0.005 } },\n";
    out << "} }\n";
}

// Builds a fresh press: down and changed are both set. The handlers take a pointer, so callers
// keep the record in a local variable.
input::KeyRecord Key(int code)
{
    input::KeyRecord key;
    key.code = code;
    key.down = true;
    key.changed = true;
    return key;
}

TEST_F(SceneTest, TheEditorKeyOpensTheEditorAndClosesItAtTheNextPress)
{
    // Declared before the scene, so it is destroyed after it: the working folder is still the
    // scratch one while the scene goes away.
    bgtest::InScratchFolder folder(m_Dir);
    BGScene scene;
    input::KeyRecord other = Key('1');
    scene.OnKeyDown(&other);
    EXPECT_EQ(scene.GetEditor(), nullptr);
    input::KeyRecord f2 = Key(BGScene::EDITOR_KEY);
    scene.OnKeyDown(&f2);
    ASSERT_NE(scene.GetEditor(), nullptr);
    EXPECT_EQ(scene.GetEditor()->GetScene(), &scene);
    // The game's components with a brush come along.
    background::CustomComponentFactory::Register("Bollard", &bgtest::Lamp::Make, 66, &LampBrush::Make);
    // The editor was opened before Bollard was registered, and an open editor does not pick up
    // later components. The brush appears only after the editor is closed and opened again below.
    EXPECT_EQ(scene.GetEditor()->FindBrushForKey(66), nullptr);
    scene.Tick(0.1f);
    scene.RenderBackground(1.0f);
    scene.RenderForeground(1.0f);
    scene.OnKeyDown(&f2);
    EXPECT_EQ(scene.GetEditor(), nullptr);
    scene.OnKeyDown(&f2);
    ASSERT_NE(scene.GetEditor(), nullptr);
    editor::EditorBrush* light = scene.GetEditor()->FindBrushForKey(66);
    ASSERT_NE(light, nullptr);
    // As with CreateBrush, the brush found for a key belongs to the caller.
    delete light;
    // Clearing the scene closes the editor too.
    scene.Clear();
    EXPECT_EQ(scene.GetEditor(), nullptr);
}

TEST_F(SceneTest, ASaveLeavesOutTheElementABrushIsPlacingAndKeepsTheBrush)
{
    bgtest::InScratchFolder folder(m_Dir);
    BGScene scene;
    // One waypoint gives the saved level content of its own, which the load at the end must bring
    // back.
    ASSERT_TRUE(scene.AddWaypoint(math::Vec2(0.5f, 0.5f), 1));
    input::KeyRecord f2 = Key(BGScene::EDITOR_KEY);
    scene.OnKeyDown(&f2);
    ASSERT_NE(scene.GetEditor(), nullptr);
    background::DecalBrush* brush = new background::DecalBrush(scene.GetEditor());
    // The editor owns the brush from here on, so the test never deletes it.
    scene.GetEditor()->SetBrush(brush);
    brush->CreateElement("held_rock.tga");
    ASSERT_NE(brush->GetElement(), nullptr);
    // The element being placed is already in the scene, so a save has to leave it out
    // deliberately.
    EXPECT_EQ(scene.FindElementByFile("held_rock.tga"), brush->GetElement());

    ASSERT_TRUE(scene.Save("level.lua"));
    EXPECT_EQ(testfiles::ReadText("level.lua").find("held_rock"), std::string::npos);
    // Leaving the element out of the file must not disturb the placing: brush and element are both
    // still there afterwards.
    EXPECT_EQ(scene.GetEditor()->GetBrush(), brush);
    EXPECT_NE(scene.FindElementByFile("held_rock.tga"), nullptr);

    // Loading drops the brush with its element before the scene empties.
    ASSERT_TRUE(scene.Load("level.lua"));
    EXPECT_EQ(scene.GetEditor()->GetBrush(), nullptr);
    EXPECT_EQ(scene.FindElementByFile("held_rock.tga"), nullptr);
    // The scene held one waypoint and the file holds one; a count of 1 shows that the load
    // replaced the old one instead of adding to it.
    EXPECT_EQ(scene.GetWaypoints().size(), 1u);
}

TEST_F(SceneTest, TheOpenEditorTakesTheScreensKeysAndMouse)
{
    bgtest::InScratchFolder folder(m_Dir);
    BGScene scene;
    // Without an editor the input goes nowhere.
    input::KeyRecord g = Key(editor::EditorMain::KEY_G);
    scene.OnKeyDown(&g);
    scene.OnMouseMove(math::Vec2(0, 0), math::Vec2(0.3f, 0.4f));
    scene.OnMouseDown(0, math::Vec2(0.3f, 0.4f));
    scene.OnMouseUp(0, math::Vec2(0.3f, 0.4f));
    scene.OnMouseWheel(1, math::Vec2(0.3f, 0.4f));
    scene.OnKeyHeld(&g);
    input::KeyRecord f2 = Key(BGScene::EDITOR_KEY);
    scene.OnKeyDown(&f2);
    ASSERT_NE(scene.GetEditor(), nullptr);
    // The G press sent before the editor existed has left no trace.
    EXPECT_FALSE(scene.GetEditor()->IsGridSnap());
    scene.OnKeyDown(&g);
    EXPECT_TRUE(scene.GetEditor()->IsGridSnap());
    scene.OnKeyDown(&g);
    scene.OnMouseMove(math::Vec2(0, 0), math::Vec2(0.3f, 0.4f));
    EXPECT_FLOAT_EQ(scene.GetEditor()->GetMousePos().x, 0.3f);
    EXPECT_FLOAT_EQ(scene.GetEditor()->GetMousePos().y, 0.4f);
    // A right click on empty space erases nothing and leaves the scene whole.
    scene.AddWaypoint(math::Vec2(0.8f, 0.8f), 3);
    // The click is 0.5 away across and 0.4 down from the waypoint at (0.8, 0.8), so nothing lies
    // under it.
    scene.OnMouseDown(1, math::Vec2(0.3f, 0.4f));
    scene.OnMouseUp(1, math::Vec2(0.3f, 0.4f));
    EXPECT_EQ(scene.GetWaypoints().size(), 1u);
}

TEST_F(SceneTest, AnOpenPickerHidesTheFrontLayerButNotTheBackOne)
{
    bgtest::InScratchFolder folder(m_Dir);
    // The panel file must exist before OpenSpriteSetPanel is called.
    WritePickerPanel();
    BGScene scene;
    for (const auto& lamp : {std::make_pair("front", 1.0f), std::make_pair("back", -1.0f)}) {
        BGElement* element = BGElement::Create(&scene, "Lamp");
        // The cast holds because SetUp registered "Lamp" with Lamp::Make.
        static_cast<bgtest::Lamp*>(element)->m_Label = lamp.first;
        // The sort value picks the layer: 1 is drawn by RenderForeground, -1 by RenderBackground.
        element->m_Sort = lamp.second;
        element->m_Pos = math::Vec2(0.4f, 0.4f);
        scene.AddElement(element);
    }
    input::KeyRecord f2 = Key(BGScene::EDITOR_KEY);
    scene.OnKeyDown(&f2);
    ASSERT_NE(scene.GetEditor(), nullptr);
    LampBrush* brush = new LampBrush(scene.GetEditor());
    scene.GetEditor()->SetBrush(brush);
    editor::SpriteSetPanel* panel = scene.GetEditor()->OpenSpriteSetPanel(brush, "Decals");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(scene.GetEditor()->IsPanelVisible());
    bgtest::Lamp::Events().clear();
    scene.RenderBackground(1.0f);
    scene.RenderForeground(1.0f);
    // Both passes ran, and comparing the whole list shows that the front lamp was skipped, not
    // merely drawn later.
    EXPECT_EQ(bgtest::Lamp::Events(), (std::vector<std::string>{"render back"}));
    panel->ToggleVisible();
    // The event list is static and shared by all lamps, so it is emptied before each measured
    // pass.
    bgtest::Lamp::Events().clear();
    scene.RenderForeground(1.0f);
    EXPECT_EQ(bgtest::Lamp::Events(), (std::vector<std::string>{"render front"}));
    scene.OnKeyDown(&f2);
    EXPECT_EQ(scene.GetEditor(), nullptr);
    // The panel manager is shared and outlives this test, so a panel still loaded is removed to
    // keep it out of later tests.
    if (ui::UIWidget* loaded = ui::GetUIMan().GetPanel(editor::SpriteSetPanel::PANEL_NAME))
        ui::GetUIMan().RemovePanel(loaded, true);
}

}  // namespace
