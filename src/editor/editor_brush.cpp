/*
 * Supplies the behaviour that brushes inherit unless they override it: clamped alpha, the status
 * line, and view queries forwarded to the editor. A brush without an editor gets a zero offset, a
 * zero mouse position and a zoom of 1.
 */
#include "editor/editor_brush.h"

#include "editor/editor_main.h"
#include "font/font_manager.h"

namespace editor {

EditorBrush::EditorBrush(EditorMain* editor) : m_pEditor(editor) {}

EditorBrush::~EditorBrush() {}

void EditorBrush::AlphaStep(float delta)
{
    m_Alpha += delta;
    if (m_Alpha < 0.0f) m_Alpha = 0.0f;
    if (m_Alpha > 1.0f) m_Alpha = 1.0f;
}

void EditorBrush::DrawName()
{
    // A status may hold a "%" of its own (a file name): never a format.
    FontManager::Instance().Printf(math::Vec2(0.01f, 0.5f), "%s", m_Status.c_str());
}

math::Vec2 EditorBrush::GetViewOffset() const
{
    return m_pEditor ? m_pEditor->GetViewOffset() : math::Vec2(0.0f, 0.0f);
}

math::Vec2 EditorBrush::GetWorldMouse() const
{
    if (!m_pEditor) return math::Vec2(0.0f, 0.0f);
    const float zoom = m_pEditor->GetZoom();
    // With offset 2, mouse 0.5 and zoom 2 the result is 2.25. The zoom must not be zero.
    return m_pEditor->GetViewOffset() + m_pEditor->GetMousePos() / zoom;
}

float EditorBrush::GetZoom() const { return m_pEditor ? m_pEditor->GetZoom() : 1.0f; }

}  // namespace editor
