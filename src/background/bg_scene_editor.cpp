// The level editor's part in the scene: the scene opens and closes it with
// its editor key, ticks it, lets it draw over the front layer and hands it
// the screen's input.
#include "background/bg_scene.h"
#include "input/keyboard.h"
#include "ui/ui_manager.h"

namespace background {

void BGScene::DropBrush() {}

void BGScene::CloseEditor() {}

BGElement* BGScene::HeldElement() const { return nullptr; }

void BGScene::OpenEditor() {}

bool BGScene::EditorHidesFront() const { return false; }

void BGScene::TickEditor(float) {}

void BGScene::RenderEditor() {}

void BGScene::OnMouseDown(int, const math::Vec2&) {}
void BGScene::OnMouseUp(int, const math::Vec2&) {}
void BGScene::OnMouseMove(const math::Vec2&, const math::Vec2&) {}
void BGScene::OnMouseWheel(int, const math::Vec2&) {}
void BGScene::OnKeyDown(input::KeyRecord*) {}
void BGScene::OnKeyHeld(input::KeyRecord*) {}

}  // namespace background
