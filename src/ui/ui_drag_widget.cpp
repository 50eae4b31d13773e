/*
 * Moves a widget with the mouse while the left button is held on a grip. The first Tick works out
 * which widget the grip moves, OnMouseDown starts the drag and notes where the widget was grabbed,
 * and later ticks follow the cursor until the button is up. The dragged widget and the grab offset
 * are static, so one drag at most exists among all grips.
 */
#include "ui/ui_drag_widget.h"

#include <algorithm>

#include "console/console.h"
#include "input/mouse.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/live_widgets.h"
#include "ui/ui_manager.h"

namespace ui {

// Holds the widget being moved, which is often the grip's parent rather than the grip.
UIWidget* UIDragWidget::s_pDragged = nullptr;
math::Vec2 UIDragWidget::s_GrabOffset(0.0f, 0.0f);

using Grips = LiveWidgets<UIDragWidget>;

UIDragWidget::UIDragWidget(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_DRAG;
}

UIDragWidget::~UIDragWidget()
{
    // Matters for a grip that moves itself.
    if (s_pDragged == this) s_pDragged = nullptr;
    Grips::Remove(this);
}

void UIDragWidget::ForgetWidget(UIWidget* widget)
{
    if (!widget) return;
    // The drag ends without its end script: the grip that would run it may
    // be going with the widget.
    if (s_pDragged == widget) s_pDragged = nullptr;
    for (UIDragWidget* grip : Grips::HoldersOf(widget)) {
        if (grip->m_pMovedWidget == widget) grip->m_pMovedWidget = nullptr;
        if (grip->m_pRoot == widget) grip->m_pRoot = nullptr;
        // Records the links again with the pointers that remain. m_NeedsInit stays false, so a
        // cleared pointer is not looked up again, and a grip without a moved widget starts no
        // drag.
        Grips::Links(grip, grip->m_pRoot, grip->m_pMovedWidget);
    }
}

bool UIDragWidget::Load(LuaPlus::LuaObject& table)
{
    UIWidget::Load(table);
    m_StartDragScript = script::GetString(table, "StartDragScript", "");
    m_EndDragScript = script::GetString(table, "EndDragScript", "");
    m_DoNotPushToFront = ReadFlag(table, "DoNotPushToFront", false);
    // The grip moves its widget itself; the base drag would move the grip.
    SetCanDrag(false);
    return true;
}

bool UIDragWidget::Tick(float dt)
{
    // Done on the first tick rather than in the constructor, and presses are ignored until then.
    if (m_NeedsInit) {
        m_pRoot = this;
        while (m_pRoot->GetParent()) m_pRoot = m_pRoot->GetParent();
        m_pMovedWidget = GetParent();
        // In root > window > grip the window moves; in root > grip the grip moves itself, so the
        // root is never dragged through a child.
        if (!m_pMovedWidget || m_pMovedWidget == m_pRoot) m_pMovedWidget = this;
        Grips::Links(this, m_pRoot, m_pMovedWidget);
        m_NeedsInit = false;
    }
    if (!UIWidget::Tick(dt)) return false;
    input::Mouse& mouse = input::Mouse::Instance();
    const math::Vec2 cursor = mouse.GetPosition();
    input::MouseButton* left = mouse.GetButton(0);
    const bool down = left && left->down;
    // Only a grip whose own widget is being dragged moves it.
    if (s_pDragged && s_pDragged == m_pMovedWidget) {
        if (down) {
            const math::Vec2& size = s_pDragged->GetSize();
            // Subtracting the grab offset keeps the grabbed point under the cursor. The clamps
            // then hold the widget within 0..1: at width 0.3, a wanted x of 0.9 becomes 0.7. For a
            // widget wider than 1 the upper bound wins and x goes negative.
            math::Vec2 pos = cursor - s_GrabOffset;
            pos.x = std::max(pos.x, 0.0f);
            pos.x = std::min(pos.x, 1.0f - size.x);
            pos.y = std::max(pos.y, 0.0f);
            pos.y = std::min(pos.y, 1.0f - size.y);
            s_pDragged->SetPositionRelativeToParent(pos);
        } else {
            // Cleared before the script runs, so GetDragged already answers null inside it.
            s_pDragged = nullptr;
            if (!m_EndDragScript.empty()) console::GetConsole().Execute(m_EndDragScript);
        }
    } else if (!down && s_pDragged) {
        s_pDragged = nullptr;
    }
    return true;
}

bool UIDragWidget::Render(bool force) { return UIWidget::Render(force); }

bool UIDragWidget::OnMouseDown(const math::Vec2& pos, int button)
{
    // A press on a grip is a held button, not a click: no click event fires.
    const bool result = UIWidget::OnMouseHeld(pos, button);
    if (!m_NeedsInit && !s_pDragged && button == 0 && IsInside(pos)) {
        s_pDragged = m_pMovedWidget;
        if (s_pDragged) {
            // A press at x 0.45 on a widget at 0.40 gives an offset of 0.05.
            s_GrabOffset = pos - s_pDragged->GetPosition();
            if (!m_DoNotPushToFront && m_pRoot) GetUIMan().PushPanelToFront(m_pRoot);
            if (!m_StartDragScript.empty()) console::GetConsole().Execute(m_StartDragScript);
        }
    }
    // This is the base's answer, whether or not a drag began.
    return result;
}

UIWidget* UIDragWidget::Clone()
{
    UIDragWidget* clone = new UIDragWidget(GetParent(), MakeCloneName());
    // The root and the moved widget are not copied; the clone finds its own on its first tick.
    CopyFrom(clone);
    clone->m_StartDragScript = m_StartDragScript;
    clone->m_EndDragScript = m_EndDragScript;
    clone->m_DoNotPushToFront = m_DoNotPushToFront;
    return clone;
}

bool UIDragWidget::SaveProperties(script::WriteLua& writer)
{
    // Only values that differ from Load's defaults are written.
    if (!m_StartDragScript.empty()) writer.WriteString("StartDragScript", m_StartDragScript);
    if (!m_EndDragScript.empty()) writer.WriteString("EndDragScript", m_EndDragScript);
    if (m_DoNotPushToFront) writer.WriteInt("DoNotPushToFront", 1);
    return true;
}

}  // namespace ui
