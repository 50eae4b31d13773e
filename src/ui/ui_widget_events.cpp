// Events, script hooks and mouse handling of the widget base.
#include <cctype>

#include "audio/audio.h"
#include "console/console.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace ui {

namespace {

// Indexed by event number, so the order must follow the WE_ values. Entries have to be lower case
// because GetEventFromName lowers only its input. The spellings are lookup keys as they stand, and
// correcting one would stop the existing name from matching.
const char* const s_EventNames[WE_COUNT] = {
    "on_load",       "gain_focus",   "loose_focus",  "drag",        "drop",          "mouse_over",  "mouse_off",
    "hoover",        "lmb_click",    "lmb_dbl_click", "lmb_repeat", "rmb_click",     "rmb_dbl_click", "rmb_repeat",
    "lmb_release",   "rmb_release",  "slider_change", "clip_ended", "text_enter",    "text_input",  "selected",
    "up_key",        "down_key",     "left_key",     "right_key",   "tab_key",       "graph_risen", "graph_dropped"};

// GetEventScript returns a reference, so a refused event needs a string that outlives the call.
const std::string s_NoScript;

void PlayInterfaceSound(const char* name) { audio::Audio::Instance().PlaySound(name, 1.0f); }

}  // namespace

const char* UIWidget::GetEventName(int event)
{
    return event >= 0 && event < WE_COUNT ? s_EventNames[event] : "unknown";
}

int UIWidget::GetEventFromName(const std::string& name)
{
    std::string lower(name);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF. "LMB_Click" becomes "lmb_click" and yields 8.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int event = 0; event < WE_COUNT; ++event)
        if (lower == s_EventNames[event]) return event;
    return WE_UNKNOWN_NAME;
}

// Event numbers reach these from scripts and panel files; one out of range is
// refused instead of indexing past the tables.
bool UIWidget::ValidEvent(int event, const char* operation) const
{
    if (event >= 0 && event < WE_COUNT) return true;
    LOG_MSG(util::MSG_ERROR) << operation << ": event " << event << " of widget " << m_Name
                             << " is out of range (Event < WE_COUNT && Event >= 0 && \"Illegal range for event!\")";
    return false;
}

void UIWidget::SetEventScript(int event, const std::string& script)
{
    if (ValidEvent(event, "SetEventScript")) m_EventScripts[event] = script;
}

const std::string& UIWidget::GetEventScript(int event) const
{
    return ValidEvent(event, "GetEventScript") ? m_EventScripts[event] : s_NoScript;
}

void UIWidget::SetEventCallback(int event, const WidgetEventCallback& callback)
{
    if (ValidEvent(event, "SetEventCallback")) m_EventCallbacks[event] = callback;
}

WidgetEventCallback UIWidget::GetEventCallback(int event) const
{
    return ValidEvent(event, "GetEventCallback") ? m_EventCallbacks[event] : WidgetEventCallback();
}

bool UIWidget::FireEvent(int event)
{
    if (!ValidEvent(event, "FireEvent")) return false;
    bool handled = false;
    if (m_EventCallbacks[event].IsBound()) {
        // Called through a copy, so the callback may rebind this event while it runs. The widget
        // must outlive the call, as its members are read again below.
        const WidgetEventCallback callback = m_EventCallbacks[event];
        callback(event, this);
        handled = true;
    }
    switch (event) {
    case WE_LEFT_KEY:
    case WE_RIGHT_KEY:
    case WE_TAB_KEY: {
        // Left follows m_Prev, right and tab follow m_Next. An empty link leaves the result to the
        // callback, while a link whose target is not found still counts as handled. Scripts set
        // for these three events are not run from here.
        const std::string& link = event == WE_LEFT_KEY ? m_Prev : m_Next;
        if (link.empty()) break;
        handled = true;
        // The search starts at the root, so a link may lead anywhere in the tree.
        UIWidget* target = GetRoot()->GetWidgetByName(link);
        if (!target) break;
        if (m_pUIMan) {
            m_pUIMan->SetKeyFocus(target);
            if (target->GetCanEdit()) m_pUIMan->SetEditWidget(target);
        }
        // These two do not force mouse events: they depend on the m_JustLeft and m_JustEntered
        // flags that OnMouseMove last set on each widget.
        FireLeaveEvents();
        target->FireEnterEvents();
        target->SelectAllText();
        break;
    }
    // The release is placed at the centre so that it falls within the rectangle: a box at (100,40)
    // of size 80x20 gets (140,50). The result replaces the callback's, and the text_enter script
    // itself is not run.
    case WE_TEXT_ENTER:
        // Enter in a text box acts as a click on it.
        handled = OnMouseUp(math::Vec2(m_Pos.x + m_Size.x * 0.5f, m_Pos.y + m_Size.y * 0.5f), 0);
        break;
    default:
        if (!m_EventScripts[event].empty()) {
            // A copy: the script may set this event's script or delete the widget.
            const std::string script = m_EventScripts[event];
            console::GetConsole().Execute(script);
            handled = true;
        }
        break;
    }
    return handled;
}

bool UIWidget::FireEnterEvents()
{
    bool result = false;
    // Passed on at every call while hovered, not just on entry. Children run later, so the tip of
    // a hovered child is set after its parent's.
    if (m_IsHovered && !m_Tip.empty() && m_IsVisible && m_pUIMan) m_pUIMan->SetHoverTip(m_Tip);
    if (m_JustEntered) {
        const bool fired = FireEvent(WE_MOUSE_OVER);
        // A loaded mouse-over image counts as a reaction even when no callback or script handled
        // the event. The flag is not cleared here, so a second call before the next mouse move
        // fires the event again.
        if (fired || m_Images[WS_MOUSE_OVER].IsLoaded()) {
            result = true;
            if (m_PlaySoundEvent && !m_DisableOverSound) PlayInterfaceSound("BUTTON_OVER");
        }
    }
    WidgetList children;
    GetListedChildren(children);
    // The events above and those of earlier children can remove widgets, so each pointer in the
    // copy is checked against the live list before it is used. The first child to report true ends
    // the walk.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->FireEnterEvents()) return true;
    return result;
}

bool UIWidget::FireLeaveEvents()
{
    // The widget's own event comes before those of its children, and its result does not stop them
    // from being asked.
    const bool result = m_JustLeft ? FireEvent(WE_MOUSE_OFF) : false;
    WidgetList children;
    GetListedChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->FireLeaveEvents()) return true;
    return result;
}

// ---- hit tests ----

bool UIWidget::IsInside(const math::Vec2& pos)
{
    // The edges count as inside, so two widgets that touch share the border. Rotation and scale
    // play no part in this test, and a mask can therefore only narrow the rectangle, not extend
    // it.
    if (pos.x < m_Pos.x || pos.x > m_Pos.x + m_Size.x || pos.y < m_Pos.y || pos.y > m_Pos.y + m_Size.y) return false;
    if (!m_UseMask) return true;
    // The image is placed on the widget first: a widget moved or resized
    // since it was last drawn is tested where it is now.
    UISprite& image = m_Images[m_CurrentState];
    // The current state's mask decides if there is one, then the mouse-off mask, and otherwise the
    // plain rectangle. Placing the image changes the sprite, which is why the hit test is not
    // const.
    if (image.IsLoaded() && image.GetMask()) {
        image.SetRect(m_Pos, m_Size, m_Rotation, m_Scale, m_Color);
        return image.IsInsideMask(pos);
    }
    UISprite& off = m_Images[WS_MOUSE_OFF];
    if (m_CurrentState != WS_MOUSE_OFF && off.IsLoaded() && off.GetMask()) {
        off.SetRect(m_Pos, m_Size, m_Rotation, m_Scale, m_Color);
        return off.IsInsideMask(pos);
    }
    return true;
}

bool UIWidget::HasVisual()
{
    // The mouse-off image counts for every state, matching the fallback in GetStateUVs.
    return m_pSkinElement || m_Images[m_CurrentState].IsLoaded() || m_Images[WS_MOUSE_OFF].IsLoaded();
}

bool UIWidget::IsPointOverVisual(const math::Vec2& pos)
{
    if (!m_IsVisible) return false;
    if (IsInside(pos) && HasVisual()) return true;
    // Children are tested even when the point is outside this widget, as they may extend past it.
    // No script runs here, so the live list can be walked directly.
    for (Entry& entry : m_List)
        if (entry.element->IsPointOverVisual(pos)) return true;
    return false;
}

bool UIWidget::CapturesPoint(const math::Vec2& pos)
{
    if (!m_IsVisible) return false;
    // Needs something to show as well as a reason to take the mouse: m_BlockAll, or a script for
    // left click or release. Bound callbacks are not considered.
    if (IsInside(pos) && HasVisual() &&
        (m_BlockAll || !m_EventScripts[WE_LMB_CLICK].empty() || !m_EventScripts[WE_LMB_RELEASE].empty()))
        return true;
    for (Entry& entry : m_List)
        if (entry.element->CapturesPoint(pos)) return true;
    return false;
}

// ---- mouse handlers ----
// Children are offered an event from the last to the first (the last is drawn
// on top), over a copy of the list so that a script may change the tree.

bool UIWidget::OnMouseMove(const math::Vec2& oldPos, const math::Vec2& newPos)
{
    if (!m_IsActive || !m_IsVisible) return false;
    // Both points are tested before m_CurrentState changes, because IsInside picks its mask by
    // that state and would otherwise compare two different shapes. For a widget at (10,10) of size
    // 20x20, a move from (5,5) to (15,15) sets m_JustEntered and not m_JustLeft.
    const bool wasInside = IsInside(oldPos);
    const bool inside = IsInside(newPos);
    m_CurrentState = inside ? WS_MOUSE_OVER : WS_MOUSE_OFF;
    m_IsHovered = inside;
    m_JustEntered = inside && !wasInside;
    m_JustLeft = wasInside && !inside;
    WidgetList children;
    GetListedChildren(children);
    // This widget's flags are already set, so a parent notices entering and leaving even when a
    // child takes the move.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->OnMouseMove(oldPos, newPos)) return true;
    return inside && m_BlockAll;
}

bool UIWidget::OnDrag(const math::Vec2& start, const math::Vec2& pos)
{
    if (!m_IsActive || !m_IsVisible) return false;
    if (m_pUIMan) {
        // Once dragged, the widget has moved away from the start point, so being the drag target
        // keeps the drag going. A draggable parent takes the drag before its children are asked,
        // unlike in the other handlers.
        if (m_CanDrag && (IsInside(start) || m_pUIMan->GetDragTarget() == this)) {
            // The drag starts where the widget stood before this first
            // step, so a drop nobody takes puts it back there.
            m_pUIMan->SetDragTarget(this);
            // The cursor sits at a tenth of the size from the corner.
            math::Vec2 offset(pos.x - 0.1f * m_Size.x, pos.y - 0.1f * m_Size.y);
            // SetPosition adds the parent's position, so it is taken off first. With size 100x50,
            // the cursor at (300,200) and the parent at (50,50), the corner (290,195) becomes
            // offset (240,145).
            if (m_pParent) offset = math::Vec2(offset.x - m_pParent->m_Pos.x, offset.y - m_pParent->m_Pos.y);
            SetPosition(offset);
            m_pUIMan->SetFocus(this);
            return true;
        }
        if (!m_pUIMan->GetDragTarget()) m_pUIMan->SetFocus(this);
    }
    WidgetList children;
    GetListedChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->OnDrag(start, pos)) return true;
    return m_BlockAll && IsInside(pos);
}

bool UIWidget::OnDrop(const math::Vec2& start, const math::Vec2& pos, UIWidget* dropped)
{
    if (!m_IsActive || !m_IsVisible) return false;
    // Tested before the children run, since their handling may move this widget. Each child still
    // listed gets the drop, and their results are ignored.
    const bool result = IsInside(pos);
    WidgetList children;
    GetListedChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it)) (*it)->OnDrop(start, pos, dropped);
    return result;
}

bool UIWidget::OnMouseHover(const math::Vec2& pos)
{
    if (!m_IsActive || !m_IsVisible || !IsInside(pos)) return false;
    WidgetList children;
    GetListedChildren(children);
    for (UIWidget* child : children)
        if (IsChildListed(child)) child->OnMouseHover(pos);
    if (m_Tip.empty()) return m_BlockAll;
    // Reached only with a tip to show. FireEnterEvents needs this flag to pass the tip to the
    // manager.
    m_IsHovered = true;
    return true;
}

bool UIWidget::OnMouseDown(const math::Vec2& pos, int button)
{
    if (!m_IsActive || !m_IsVisible) return false;
    WidgetList children;
    GetListedChildren(children);
    // Children come before the inside test, so one that extends past its parent can still be
    // clicked. A child that takes the press keeps it from the parent.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->OnMouseDown(pos, button)) return true;
    if (!IsInside(pos)) return false;
    if (button != 0) return FireEvent(WE_RMB_CLICK) || m_BlockAll;
    // The caret is placed first, so a click script already finds it at the new spot.
    if (GetCanEdit()) PlaceCaret(pos);
    return FireEvent(WE_LMB_CLICK) || m_BlockAll;
}

bool UIWidget::OnMouseDoubleClick(const math::Vec2& pos, int button)
{
    if (!m_IsActive || !m_IsVisible) return false;
    WidgetList children;
    GetListedChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->OnMouseDoubleClick(pos, button)) return true;
    if (!IsInside(pos)) return false;
    // The mouse-over state is set only when nothing handled the event, so a handler's own choice
    // of state is kept.
    if (FireEvent(button != 0 ? WE_RMB_DBL_CLICK : WE_LMB_DBL_CLICK)) return true;
    m_CurrentState = WS_MOUSE_OVER;
    return m_BlockAll;
}

bool UIWidget::OnMouseUp(const math::Vec2& pos, int button)
{
    if (!m_IsActive || !m_IsVisible) return false;
    WidgetList children;
    GetListedChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->OnMouseUp(pos, button)) return true;
    const bool inside = IsInside(pos);
    // Also ends the click state that OnMouseHeld set, even when the button is released outside.
    m_CurrentState = inside ? WS_MOUSE_OVER : WS_MOUSE_OFF;
    if (!inside) return false;
    // Any button other than 0 counts as the right one. A widget with m_BlockAll takes the release
    // without firing WE_RMB_RELEASE.
    if (button != 0) return m_BlockAll ? true : FireEvent(WE_RMB_RELEASE);
    const bool editable = GetCanEdit();
    if (m_pUIMan) {
        // A box whose text is already being edited is not set as the edit widget again.
        if (editable && m_pUIMan->GetEditText() != m_pText.get()) m_pUIMan->SetEditWidget(this);
        m_pUIMan->SetFocus(this);
    }
    if ((!m_EventScripts[WE_LMB_RELEASE].empty() || m_EventCallbacks[WE_LMB_RELEASE].IsBound()) &&
        m_PlaySoundEvent && !m_DisableClickSound)
        PlayInterfaceSound("button_press");
    // Read before the event: its script may change them.
    const bool blockAll = m_BlockAll, canDrag = m_CanDrag;
    const bool handled = FireEvent(WE_LMB_RELEASE);
    // Uses locals only, so nothing is read from the widget after its event. Editable and draggable
    // widgets take the release even without a handler.
    return blockAll || handled || editable || canDrag;
}

bool UIWidget::OnMouseHeld(const math::Vec2& pos, int button)
{
    if (!m_IsActive || !m_IsVisible) return false;
    WidgetList children;
    GetListedChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->OnMouseHeld(pos, button)) return true;
    const bool inside = IsInside(pos);
    // Fires no event: holding the button only switches to the click image. Without that image the
    // state stays as it was and m_BlockAll decides.
    if (HasStateImage(WS_MOUSE_CLICK) && inside) {
        m_CurrentState = WS_MOUSE_CLICK;
        return true;
    }
    return m_BlockAll && inside;
}

bool UIWidget::OnMouseRepeat(const math::Vec2& pos, int button)
{
    if (!m_IsActive || !m_IsVisible) return false;
    WidgetList children;
    GetListedChildren(children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsChildListed(*it) && (*it)->OnMouseRepeat(pos, button)) return true;
    if (!IsInside(pos)) return false;
    // Unlike a press, a repeat is not swallowed by m_BlockAll: only a handled event takes it.
    return FireEvent(button != 0 ? WE_RMB_REPEAT : WE_LMB_REPEAT);
}

bool UIWidget::OnMouseWheel(int delta)
{
    if (!m_IsActive) return false;
    WidgetList children;
    GetListedChildren(children);
    // Every listed child gets the wheel, whatever the cursor position, and the result is false
    // even if a child used it. Visibility is not checked at this level.
    for (UIWidget* child : children)
        if (IsChildListed(child)) child->OnMouseWheel(delta);
    return false;
}

}  // namespace ui
