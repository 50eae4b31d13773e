/*
 * Carries one scene element under the mouse and places it by clicks. Render and MoveTo keep its
 * position on the mouse; the first left click stores an anchor, and placing uses that anchor and
 * the motion vector that Render measures. A held element belongs to the brush, and SetElement and
 * the destructor delete it. Placing lets go of the pointer, which leaves the element to the scene,
 * and asks the virtual CreateElement for the next one.
 */
#include "background/element_brush.h"

#include "background/bg_editor.h"
#include "background/bg_element.h"
#include "background/bg_scene.h"
#include "dd/dd_man.h"
#include "font/font_manager.h"

namespace background {

namespace {
const uint32_t WHITE = 0xFFFFFFFF;
}  // namespace

ElementBrush::ElementBrush(BGEditor* editor)
    : EditorBrush(editor), m_LastPos(0.0f, 0.0f), m_MotionAnchor(0.0f, 0.0f), m_Motion(0.0f, 0.0f)
{
}

ElementBrush::~ElementBrush() { SetElement(nullptr); }

BGEditor* ElementBrush::GetBGEditor() const { return static_cast<BGEditor*>(m_pEditor); }

BGScene* ElementBrush::GetScene() const { return m_pEditor ? GetBGEditor()->GetScene() : nullptr; }

BGElement* ElementBrush::TakeElement()
{
    BGElement* element = m_pElement;
    if (element && GetScene()) GetScene()->RemoveElement(element);
    m_pElement = nullptr;
    return element;
}

// Corrects by one turn at most: 350 + 20 gives 370 and then 10, and -5 gives 355.
float ElementBrush::WrapDegrees(float degrees)
{
    if (degrees > 360.0f) degrees -= 360.0f;
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees;
}

void ElementBrush::Render(const math::Vec2& viewOffset, float zoom)
{
    editor::EditorMain* frame = GetEditor();
    FontManager& fonts = FontManager::Instance();
    const bool help = frame && frame->IsHelpShown();
    if (help) {
        fonts.Printf(math::Vec2(0.02f, 0.675f),
                     "Layer : %.1f. [Up/Down for single steps, PgUp/PgDown for "
                     "steps of 10]. >0 is above the "
                     "game board, ",
                     m_Layer);
        fonts.Printf(math::Vec2(0.02f, 0.7f),
                     "Rotation : %.1f. [Left/Right to rotation 90 degrees. "
                     "Mousewheel to rotate single degrees",
                     m_Rotation);
        fonts.Printf(math::Vec2(0.02f, 0.725f), "Alpha : %.3f. [Ins/Del]", m_Alpha);
    }
    if (!m_pElement || !frame) return;
    if (m_MotionMode) {
        const math::Vec2& mouse = frame->GetMousePos();
        dd::DDMan::Instance().AddLine2D(m_MotionAnchor, mouse, WHITE, true);
        // Both points are mouse positions on the screen, so the vector does not depend on the
        // zoom.
        m_Motion = mouse - m_MotionAnchor;
        if (PreviewsMotion()) m_pElement->m_Dir = m_Motion;
        if (help) fonts.Printf(math::Vec2(0.04f, 0.75f), "[Enter] to turn off motion");
    } else {
        m_pElement->m_Pos = GetWorldMouse();
        m_pElement->m_StartPos = m_pElement->m_Pos;
    }
    if (frame->IsDebugDraw()) m_pElement->DebugDraw(viewOffset, zoom);
}

void ElementBrush::OnLeftUp()
{
    if (!m_pElement) return;
    // The first click fixes the anchor. A kind without motion goes on and is placed by the same
    // click.
    if (!m_MotionMode) {
        m_MotionAnchor = GetEditor()->GetMousePos();
        m_MotionMode = true;
        // A kind with motion takes a second click for its vector.
        if (HasMotion()) return;
    }
    m_pElement->m_Dir = m_Motion;
    // The anchor is a screen position: with a view offset of 1, an anchor of 0.5 and a zoom of 2,
    // the element lands at 1 + 0.25 = 1.25.
    m_pElement->m_Pos = GetViewOffset() + m_MotionAnchor / GetZoom();
    m_pElement->m_StartPos = m_pElement->m_Pos;
    m_Motion = math::Vec2(0.0f, 0.0f);
    // Let go: the element stays in the scene as placed.
    m_pElement = nullptr;
    // The pointer must be null by now, since making the next element ends in SetElement, which
    // deletes what is held.
    CreateElement(m_Name);
    m_MotionMode = false;
}

bool ElementBrush::OnRightUp(const math::Vec2&)
{
    if (!m_pElement) return false;
    // Not pickable during the search, or the erase could find the held element, which is right
    // under the mouse.
    m_pElement->m_Pickable = false;
    const bool removed = GetScene() && GetScene()->RemoveElementAt(GetWorldMouse());
    m_MotionMode = false;
    m_pElement->m_Pickable = true;
    return removed;
}

void ElementBrush::MoveTo(const math::Vec2& point)
{
    // The position comes from the mouse in the world; the argument is only remembered for
    // CreateElement to pass on.
    if (m_pElement && !m_MotionMode) {
        const math::Vec2 world = GetWorldMouse();
        // Off the grid the element is centred on the mouse.
        m_pElement->m_Pos = GetEditor()->IsGridSnap() ? world : world - m_pElement->m_Size * 0.5f;
        m_pElement->m_StartPos = m_pElement->m_Pos;
    }
    if (m_pElement && m_MotionMode && PreviewsMotion()) m_pElement->m_Dir = m_Motion;
    if (m_pElement) Resort();
    m_LastPos = point;
}

void ElementBrush::Resort()
{
    BGScene* scene = GetScene();
    if (!m_pElement || !scene) return;
    scene->RemoveElement(m_pElement);
    scene->AddElement(m_pElement);
}

void ElementBrush::CreateElement(const std::string&) { MoveTo(m_LastPos); }

void ElementBrush::SetElement(BGElement* element)
{
    // The old element is deleted before the new one is stored, so never pass the element already
    // held.
    delete TakeElement();
    m_pElement = element;
    if (m_pElement && GetScene()) GetScene()->AddElement(m_pElement);
}

void ElementBrush::LayerStep(int n)
{
    m_Layer += static_cast<float>(n);
    if (!m_pElement) return;
    m_pElement->m_Sort = m_Layer;
    Resort();
}

void ElementBrush::Rotate(int n)
{
    m_Rotation = WrapDegrees(m_Rotation + static_cast<float>(n));
    if (!m_pElement) return;
    m_pElement->m_Rotation = m_Rotation;
    m_pElement->RecalcRadius();
}

void ElementBrush::RotateStep(int n)
{
    float rotation = WrapDegrees(m_Rotation + static_cast<float>(n));
    // Tested from the top down: a turn of 90 from 85 gives 175, which is over 170 and becomes 180,
    // while 75 gives 165 and becomes 90.
    if (rotation > 260.0f)
        rotation = 270.0f;
    else if (rotation > 170.0f)
        rotation = 180.0f;
    else if (rotation > 80.0f)
        rotation = 90.0f;
    else
        rotation = 0.0f;
    m_Rotation = rotation;
    if (m_pElement) m_pElement->m_Rotation = m_Rotation;
}

}  // namespace background
