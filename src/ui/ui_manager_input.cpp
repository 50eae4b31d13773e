// Which widget receives each key and mouse event, the tooltips, and the point
// tests that keep clicks over the UI away from the scene behind it.
#include "graphics/graphics_util.h"
#include "ui/ui_dropdown.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "util/log.h"
#include "win32/windows.h"

namespace ui {

// Keys reach only a text that is being edited, in a widget the user can see
// and that is not in the middle of an effect.
bool UIManager::EditTextTakesKeys() const
{
    if (!m_pEditText) return false;
    // The edited text alone is not enough: without an owner there is nothing to test for
    // visibility or movers, so a null owner means no keys.
    UIWidget* owner = m_pEditText->GetOwner();
    return owner && owner->IsVisibleInTree() && !owner->HasMovers();
}

// ---------------------------------------------------------------------------
// Keyboard

void UIManager::OnKeyDown(input::KeyRecord* key)
{
    if (!m_Enabled || !EditTextTakesKeys()) return;
    m_pEditText->OnKey(key);
}

// A repeat runs the whole key-down path, so it passes the same checks each time and stops as soon
// as the owner is hidden or starts moving.
void UIManager::OnKeyRepeat(input::KeyRecord* key) { OnKeyDown(key); }

void UIManager::OnKeyHeld(input::KeyRecord*) {}

void UIManager::OnChar(int32_t code)
{
    if (!m_Enabled || !EditTextTakesKeys()) return;
    m_pEditText->OnChar(code);
}

// Three keys become widget events on release, fired on the owner of the edited text and not on the
// text itself. Other keys leave in the switch, so event always has a value when it is read.
void UIManager::OnKeyUp(input::KeyRecord* key)
{
    if (!m_Enabled || !key) return;
    int event;
    switch (key->code) {
    case VK_TAB: event = WE_TAB_KEY; break;
    case VK_UP: event = WE_UP_KEY; break;
    case VK_DOWN: event = WE_DOWN_KEY; break;
    default: return;
    }
    if (!EditTextTakesKeys()) return;
    m_pEditText->GetOwner()->FireEvent(event);
}

// ---------------------------------------------------------------------------
// Mouse

namespace {

// The bit of a button in a set of buttons; none for a number beyond the set.
unsigned ButtonBit(int index) { return index >= 0 && index < 32 ? 1u << index : 0u; }

}  // namespace

// A press is offered in a fixed order: the open drop-down, the edited text, then the panels from
// the top until one returns true. The first two end the method once they get it, so the panels see
// only what is left.
void UIManager::OnButtonDown(input::MouseButton* button, const math::Vec2* pos)
{
    if (!m_Enabled || !button || !pos) return;
    const int index = button->index;
    const unsigned bit = ButtonBit(index);
    // A new press starts clean. If the release of an earlier press never arrived, its leftover
    // mark would otherwise swallow the rest of this one.
    m_ListClosingButtons &= ~bit;
    if (index == 0) m_ListClosingDrag = false;
    if (m_pOpenDropDown) {
        if (!m_pOpenDropDown->IsInside(*pos)) {
            // A click beside an open list closes it and goes nowhere else:
            // neither does the rest of this press.
            UIWidget* open = m_pOpenDropDown;
            // Cleared before the list is closed, so code that runs inside SetOpen already finds no
            // open drop-down; the local pointer keeps the widget for the call.
            m_pOpenDropDown = nullptr;
            if (UIDropDown* dropDown = dynamic_cast<UIDropDown*>(open)) dropDown->SetOpen(false);
            // Button 2, for example, sets bit value 4, which OnButtonHeld and OnButtonUp test. A
            // button index of 32 or more gives 0 and marks nothing.
            m_ListClosingButtons |= bit;
            if (index == 0) m_ListClosingDrag = true;
            return;
        }
        m_pOpenDropDown->OnMouseDown(*pos, index);
        return;
    }
    if (m_pEditText && m_pEditText->IsInside(*pos)) {
        m_pEditText->OnMouseDown(*pos);
        return;
    }
    for (UIWidget* panel : TopDown()) {
        // The list check must come first: a script run by a panel higher up may have removed this
        // one from the list since the copy was made.
        if (StillPanel(panel) && panel->OnMouseDown(*pos, index)) break;
    }
}

void UIManager::OnButtonUp(input::MouseButton* button, const math::Vec2* pos)
{
    if (!button || !pos) return;
    const int index = button->index;
    // Tested before the enabled check, so the mark goes even if the manager was disabled between
    // press and release. A mark left behind would keep blocking OnButtonHeld, which works while
    // disabled.
    if (m_ListClosingButtons & ButtonBit(index)) {
        // The release of the press that closed a list.
        m_ListClosingButtons &= ~ButtonBit(index);
        return;
    }
    if (!m_Enabled) return;
    // A release outside the list goes on to the panels and leaves the list open; only a press
    // beside it closes it.
    if (m_pOpenDropDown && m_pOpenDropDown->IsInside(*pos)) {
        m_pOpenDropDown->OnMouseUp(*pos, index);
        return;
    }
    for (UIWidget* panel : TopDown()) {
        if (StillPanel(panel) && panel->OnMouseUp(*pos, index)) break;
    }
}

// Held buttons and double clicks reach the widgets even while the manager is
// disabled: the level editor switches it off and still uses them.
void UIManager::OnButtonHeld(input::MouseButton* button, const math::Vec2* pos)
{
    if (!button || !pos) return;
    const int index = button->index;
    // Holding a button takes the tip away, even during a press that closed a list, since this runs
    // before that test. The next OnMove can choose a tip again.
    if (m_pCurTip) {
        m_pCurTip->SetIsVisible(false);
        m_pCurTip = nullptr;
    }
    m_CurTipID.clear();
    if (m_ListClosingButtons & ButtonBit(index)) return;
    if (m_pOpenDropDown && m_pOpenDropDown->IsInside(*pos)) {
        m_pOpenDropDown->OnMouseHeld(*pos, index);
        return;
    }
    for (UIWidget* panel : TopDown()) {
        if (StillPanel(panel) && panel->OnMouseHeld(*pos, index)) break;
    }
}

void UIManager::OnDoubleClick(input::MouseButton* button, const math::Vec2* pos)
{
    if (!button || !pos) return;
    const int index = button->index;
    if (m_pOpenDropDown && m_pOpenDropDown->IsInside(*pos)) {
        m_pOpenDropDown->OnMouseDoubleClick(*pos, index);
        return;
    }
    if (m_pEditText && m_pEditText->IsInside(*pos)) {
        m_pEditText->SelectAll();
        return;
    }
    for (UIWidget* panel : TopDown()) {
        if (StillPanel(panel) && panel->OnMouseDoubleClick(*pos, index)) break;
    }
}

void UIManager::OnButtonRepeat(input::MouseButton* button, const math::Vec2* pos)
{
    if (!m_Enabled || !button || !pos) return;
    const int index = button->index;
    if (m_pOpenDropDown && m_pOpenDropDown->IsInside(*pos)) {
        m_pOpenDropDown->OnMouseRepeat(*pos, index);
        return;
    }
    for (UIWidget* panel : TopDown()) {
        if (StillPanel(panel) && panel->OnMouseRepeat(*pos, index)) break;
    }
}

void UIManager::OnWheel(int, const math::Vec2*) {}

// Unlike a press, a hover is not used up: each panel still in the list hears it, whatever lies
// above.
void UIManager::OnHover(const math::Vec2* pos)
{
    if (!m_Enabled || !pos) return;
    for (UIWidget* panel : TopDown()) {
        if (StillPanel(panel)) panel->OnMouseHover(*pos);
    }
}

void UIManager::OnDrag(const math::Vec2* start, const math::Vec2* pos)
{
    if (!m_Enabled || !start || !pos || m_ListClosingDrag) return;
    // Tested against where the drag began, not where the pointer is now, so the text keeps
    // receiving the drag after the pointer has left it.
    if (m_pEditText && m_pEditText->IsInside(*start)) {
        m_pEditText->OnDrag(*start, *pos);
        return;
    }
    if (m_pDragTarget) {
        m_pDragTarget->OnDrag(*start, *pos);
        return;
    }
    for (UIWidget* panel : TopDown()) {
        if (StillPanel(panel) && panel->OnDrag(*start, *pos)) break;
    }
}

void UIManager::OnDragEnd(const math::Vec2* start, const math::Vec2* pos)
{
    if (!m_Enabled || !start || !pos) return;
    if (m_ListClosingDrag) {
        m_ListClosingDrag = false;
        return;
    }
    // Read once before the walk, because a drop handler may change the drag target. It is null
    // when no widget is being dragged, and the panels are still told of the drop.
    UIWidget* target = m_pDragTarget;
    for (UIWidget* panel : TopDown()) {
        if (StillPanel(panel)) panel->OnDrop(*start, *pos, target);
    }
    // Deletions wait for the end of the frame, so the target outlives a drop
    // script that removes it.
    if (target && !target->FireEvent(WE_DROP)) {
        // Nobody took it: back to where the drag began.
        if (UIWidget* parent = target->GetParent())
            target->SetPosition(m_DragStart - parent->GetPosition());
        else
            target->SetPosition(m_DragStart);
    }
    // Cleared only after the handlers, so GetDragTarget still answers while they run.
    m_pDragTarget = nullptr;
}

void UIManager::HideTipsExcept(UIWidget* keep)
{
    if (!m_pTipsPanel) return;
    UIWidget::WidgetList children;
    m_pTipsPanel->GetChildList(children);
    for (UIWidget* child : children) {
        if (child != keep) child->SetIsVisible(false);
    }
}

// Three passes run over one copy of the panel list: moves, then leave events, then enter events.
// The tip is chosen anew from the name set during the enter pass.
void UIManager::OnMove(const math::Vec2* from, const math::Vec2* to)
{
    if (!m_Enabled || !from || !to) return;
    if (m_pOpenDropDown && m_pOpenDropDown->IsInside(*to)) {
        m_pOpenDropDown->OnMouseMove(*from, *to);
        return;
    }
    m_MousePos = *to;

    // A panel that blocks everything keeps the panels below it from seeing
    // the pointer while it is inside.
    const std::vector<UIWidget*> panels = TopDown();
    // Asked after a panel has had its own event, so the blocking panel still gets it and only
    // those beneath miss out. With the pointer outside, it blocks nothing.
    auto blocks = [&](UIWidget* panel) { return panel->GetBlockAllEvents() && panel->IsInside(*to); };
    for (UIWidget* panel : panels) {
        if (!StillPanel(panel) || !panel->GetIsVisible()) continue;
        panel->OnMouseMove(*from, *to);
        if (blocks(panel)) break;
    }
    // Leaving is a pass of its own, so a widget in a lower panel hears that the pointer left
    // before one in a higher panel hears that it came.
    for (UIWidget* panel : panels) {
        if (!StillPanel(panel) || !panel->GetIsVisible()) continue;
        panel->FireLeaveEvents();
        if (blocks(panel)) break;
    }
    if (m_pCurTip) HideTipsExcept(m_pCurTip);

    // Remembered because the enter pass must start with no tip: a name that is not set again means
    // the pointer has left the tip's widget.
    UIWidget* previous = m_pCurTip;
    m_CurTipID.clear();
    m_pCurTip = nullptr;
    for (UIWidget* panel : panels) {
        if (!StillPanel(panel) || !panel->GetIsVisible()) continue;
        panel->FireEnterEvents();
        if (blocks(panel)) break;
    }
    if (m_pTipsPanel && !m_CurTipID.empty()) m_pCurTip = m_pTipsPanel->GetWidgetByName(m_CurTipID);
    if (m_pCurTip) {
        m_TipDelay.SetLimit(0.0f);
        // An unchanged tip is shown at once. A new one is only logged here and first appears in
        // TickTooltip, which also places it.
        if (m_pCurTip == previous) {
            HideTipsExcept(m_pCurTip);
            m_pCurTip->SetIsVisible(true);
        } else {
            LOG_MSG(util::MSG_COMMENT) << "TIP: new tip set. Name = " << m_pCurTip->GetName();
            LOG_MSG(util::MSG_COMMENT) << "TIP: m_CurTipID = " << m_CurTipID;
            UIWidget::WidgetList children;
            m_pTipsPanel->GetChildList(children);
            LOG_MSG(util::MSG_COMMENT) << "TIP: tips panel children count = " << static_cast<int>(children.size());
            LOG_MSG(util::MSG_COMMENT) << "TIP: tips panel name = " << m_pTipsPanel->GetName();
        }
    }
    if (previous && previous != m_pCurTip) previous->SetIsVisible(false);
}

void UIManager::TickTooltip(float seconds)
{
    if (m_pCurTip) {
        m_TipDelay.Tick(seconds);
        if (m_TipDelay.IsReady()) {
            m_pCurTip->SetIsVisible(true);
            // Must come before the size is read, as the placement below depends on the fitted
            // size.
            m_pCurTip->FitToText();
            // Positions run from 0 to 1 across the screen, so 32 pixels become a fraction: 0.025
            // at a width of 1280.
            const math::Vec2 offset(32.0f / static_cast<float>(g_ScreenW), 32.0f / static_cast<float>(g_ScreenH));
            math::Vec2 p = m_MousePos + offset;
            const math::Vec2 size = m_pCurTip->GetSize();
            // A tip that would pass the right edge flips to the left of the pointer. With the
            // pointer at 0.9, a width of 0.2 and an offset of 0.025, it would end at 1.125, so it
            // starts at 0.675 instead.
            if (p.x + size.x > 1.0f) p.x = m_MousePos.x - size.x - offset.x;
            if (p.y + size.y > 1.0f) p.y = m_MousePos.y - size.y - offset.y;
            // A wide tip may fit on neither side: pointer 0.5 and width 0.6 flip to -0.125, which
            // becomes 0, so its start stays readable.
            if (p.x < 0.0f) p.x = 0.0f;
            if (p.y < 0.0f) p.y = 0.0f;
            m_pCurTip->SetPosition(p);
        }
    }
    if (m_pTipsPanel) m_pTipsPanel->Tick(seconds);
}

// ---------------------------------------------------------------------------
// Point tests

bool UIManager::CapturesPoint(const math::Vec2& point) const
{
    // A disabled UI claims no point, which leaves the whole screen to the scene.
    if (!m_Enabled) return false;
    for (UIWidget* panel : TopDown()) {
        if (panel->GetIsActive() && panel->CapturesPoint(point)) return true;
    }
    return false;
}

bool UIManager::IsPointOverVisual(const math::Vec2& point) const
{
    if (!m_Enabled) return false;
    for (UIWidget* panel : TopDown()) {
        // Inactive panels are passed over, as in CapturesPoint. One hit settles the answer, so the
        // order of the walk does not affect it.
        if (panel->GetIsActive() && panel->IsPointOverVisual(point)) return true;
    }
    return false;
}

}  // namespace ui
