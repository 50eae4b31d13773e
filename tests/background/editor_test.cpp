// The scene and its level editor: components bring their brushes to it.
#include "background/custom_component.h"
#include "bg_fixture.h"
#include "editor/editor_brush.h"
#include "editor/editor_main.h"

namespace {

using background::BGScene;
using bgtest::SceneTest;

class LampBrush : public editor::EditorBrush {
public:
    explicit LampBrush(editor::EditorMain* frame) : EditorBrush(frame) {}
    void Render(const math::Vec2&, float) override {}
    static editor::EditorBrush* Make(editor::EditorMain* frame) { return new LampBrush(frame); }
};

TEST_F(SceneTest, ComponentsWithABrushGiveItToTheEditor)
{
    bgtest::InScratchFolder folder(m_Dir);
    background::CustomComponentFactory::Register("Streetlight", &bgtest::Lamp::Make, 83, &LampBrush::Make);
    BGScene scene;
    editor::EditorMain frame(&scene);
    const int before = frame.GetBrushCount();
    background::CustomComponentFactory::RegisterBrushes(&frame);
    // Lamp has no brush; Streetlight has.
    EXPECT_EQ(frame.GetBrushCount(), before + 1);
    editor::EditorBrush* brush = frame.CreateBrush("streetlight");
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(dynamic_cast<LampBrush*>(brush), nullptr);
    delete brush;
    // Registering again changes nothing.
    background::CustomComponentFactory::RegisterBrushes(&frame);
    EXPECT_EQ(frame.GetBrushCount(), before + 1);
}

}  // namespace
