// The level editor's part in the scene: the scene opens and closes it with
// its editor key, ticks it, lets it draw over the front layer and hands it
// the screen's input.
#include "background/bg_editor.h"
#include "background/bg_element.h"
#include "background/bg_scene.h"
#include "background/custom_component.h"
#include "input/keyboard.h"
#include "ui/ui_manager.h"

namespace background {

void BGScene::DropBrush()
{
    if (m_pEditor) m_pEditor->SetBrush(nullptr);
}

void BGScene::CloseEditor()
{
    delete m_pEditor;
    m_pEditor = nullptr;
}

void BGScene::OpenEditor()
{
    m_pEditor = new BGEditor(this);
    CustomComponentFactory::RegisterBrushes(m_pEditor);
}

BGElement* BGScene::HeldElement() const { return m_pEditor ? m_pEditor->GetHeldElement() : nullptr; }

bool BGScene::EditorHidesFront() const { return m_pEditor && m_pEditor->IsPanelVisible(); }

void BGScene::TickEditor(float dt)
{
    if (m_pEditor) m_pEditor->Tick(dt);
}

void BGScene::RenderEditor()
{
    if (!m_pEditor) return;
    m_pEditor->Render(m_ViewPos, m_Zoom);
    if (m_pEditor->IsDebugDraw()) DebugDraw(m_ViewPos, m_Zoom);
}

void BGScene::OnMouseDown(int button, const math::Vec2& position)
{
    if (ui::GetUIMan().CapturesPoint(position)) return;
    if (m_pEditor) m_pEditor->OnMouseDown(button, position);
}

void BGScene::OnMouseUp(int button, const math::Vec2& position)
{
    if (ui::GetUIMan().CapturesPoint(position)) return;
    if (m_pEditor) m_pEditor->OnMouseUp(button, position);
}

void BGScene::OnMouseMove(const math::Vec2& from, const math::Vec2& to)
{
    if (m_pEditor) m_pEditor->OnMouseMove(from, to);
}

void BGScene::OnMouseWheel(int direction, const math::Vec2& position)
{
    if (m_pEditor) m_pEditor->OnMouseWheel(direction, position);
}

void BGScene::OnKeyDown(input::KeyRecord* key)
{
    if (key && key->code == m_EditorKey) {
        if (m_pEditor)
            CloseEditor();
        else
            OpenEditor();
    }
    // The press that opens the editor reaches it too.
    if (m_pEditor) m_pEditor->OnKeyDown(key);
}

void BGScene::OnKeyHeld(input::KeyRecord* key)
{
    if (m_pEditor) m_pEditor->OnKeyHeld(key);
}

}  // namespace background
