/*
 * Tracks the cursor and three buttons and passes what happens to the registered listeners. The
 * On... methods handle window messages: they send an event at once and keep the state that later
 * calls read. Tick then compares that state with the previous tick's to derive hovering, held
 * buttons and dragging, so it must run once per frame after the messages. Every event goes through
 * Dispatch over one slot list, in which a null entry is a listener that has left.
 */
#include "input/mouse.h"

#include <algorithm>
#include <cassert>

#include "application/game_app.h"
#include "application/window_handler.h"
#include "util/frame_timer.h"
#include "win32/windows.h"

namespace input {

// Calling Instance here completes the mouse before the listener, so a listener with static storage
// is destroyed first and can still unregister.
MouseListener::MouseListener() : m_Enabled(true), m_pMouse(&Mouse::Instance()) { m_pMouse->AddListener(this); }

MouseListener::~MouseListener() { m_pMouse->RemoveListener(this); }

Mouse& Mouse::Instance()
{
    static Mouse mouse;
    return mouse;
}

Mouse::Mouse()
    : m_HoverDelay(0.2f), m_HoverTime(0.0f), m_Pressed(false), m_Dragging(false), m_DragThreshold(0.001f)
{
    for (int i = 0; i < BUTTON_COUNT; ++i) m_Buttons[i].index = i;
}

// Walks by index because a callback may add a listener and reallocate the vector. One appended
// during the walk waits for the next event; one placed in an empty slot further on still gets this
// one.
template <class F>
void Mouse::Dispatch(F call)
{
    const size_t count = m_Listeners.size();
    for (size_t i = 0; i < count; ++i) {
        MouseListener* listener = m_Listeners[i];
        if (listener && listener->IsEnabled()) call(listener);
    }
}

namespace {

WindowHandler* ActiveWindowHandler()
{
    WindowHandler* handler = g_pApp ? g_pApp->GetWindowHandler() : nullptr;
    return handler && handler->IsActive() ? handler : nullptr;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

math::Vec2 Mouse::GetCursorPos() const
{
    WindowHandler* handler = ActiveWindowHandler();
    POINT point{0, 0};
    HWND window = GetActiveWindow();
    if (!handler || !window || !::GetCursorPos(&point) || !ScreenToClient(window, &point)) return m_Pos;
    const math::Vec2 pos = handler->ClientToNormalized(point.x, point.y);
    return math::Vec2(Clamp01(pos.x), Clamp01(pos.y));
}

void Mouse::SetCursorPos(const math::Vec2& position)
{
    WindowHandler* handler = ActiveWindowHandler();
    if (!handler) return;
    int32_t x = 0, y = 0;
    handler->NormalizedToScreen(math::Vec2(Clamp01(position.x), Clamp01(position.y)), x, y);
    ::SetCursorPos(x, y);
}

MouseButton* Mouse::GetButton(int index)
{
    return index >= 0 && index < BUTTON_COUNT ? &m_Buttons[index] : nullptr;
}

// m_Pos changes only after the dispatch, so GetPosition still gives the old place inside OnMove.
// The pointers lead to locals and end with the call.
void Mouse::OnMove(const math::Vec2& pos)
{
    const math::Vec2 from = m_Pos;
    const math::Vec2 to = pos;
    Dispatch([&](MouseListener* l) { l->OnMove(&from, &to); });
    m_Pos = pos;
}

void Mouse::SetButton(int index, bool down)
{
    MouseButton* b = GetButton(index);
    if (!b) return;
    // A repeated message clears the flag but keeps the time: after two downs in a row, changed is
    // false and time is that of the first.
    if (b->down == down) {
        b->changed = false;
    } else {
        b->changed = true;
        b->down = down;
        b->time = util::FrameTimer::Instance().GetTotalTime();
    }
}

void Mouse::OnButtonDown(int index)
{
    MouseButton* b = GetButton(index);
    if (!b) return;
    SetButton(index, true);
    Dispatch([&](MouseListener* l) { l->OnButtonDown(b, &m_Pos); });
}

void Mouse::OnButtonUp(int index)
{
    MouseButton* b = GetButton(index);
    if (!b) return;
    SetButton(index, false);
    Dispatch([&](MouseListener* l) { l->OnButtonUp(b, &m_Pos); });
}

void Mouse::OnWheel(int delta)
{
    // Only the sign is passed on: 120 and 240 both give 1.
    const int direction = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
    Dispatch([&](MouseListener* l) { l->OnWheel(direction, &m_Pos); });
}

void Mouse::OnEnterWindow()
{
    Dispatch([&](MouseListener* l) { l->OnEnterWindow(&m_Pos); });
}

void Mouse::OnLeaveWindow()
{
    Dispatch([&](MouseListener* l) { l->OnLeaveWindow(&m_Pos); });
}

bool Mouse::Tick(float delta)
{
    const math::Vec2 step(m_Pos.x - m_PrevPos.x, m_Pos.y - m_PrevPos.y);
    if (step.Magnitude() < 0.001f) {
        m_HoverTime += delta;
        // Sent again on each still tick past the delay: with ticks of 0.0625 s, the fourth (0.25 >
        // 0.2) is the first to send it.
        if (m_HoverTime > m_HoverDelay) Dispatch([&](MouseListener* l) { l->OnHover(&m_Pos); });
    } else {
        m_HoverTime = 0.0f;
        // Tests the flag left by the previous tick, so the tick that crosses the threshold sends
        // no OnDrag yet.
        if (m_Dragging) Dispatch([&](MouseListener* l) { l->OnDrag(&m_DragStart, &m_Pos); });
    }
    for (MouseButton& b : m_Buttons) {
        b.changed = false;
        if (b.down) Dispatch([&](MouseListener* l) { l->OnButtonHeld(&b, &m_Pos); });
    }
    if (m_Buttons[0].down) {
        if (m_Pressed) {
            if (!m_Dragging) {
                const float dx = m_Pos.x - m_DragStart.x, dy = m_Pos.y - m_DragStart.y;
                m_Dragging = dx * dx + dy * dy >= m_DragThreshold * m_DragThreshold;
            }
        } else {
            m_Pressed = true;
            m_Dragging = false;
            // The drag starts where the cursor is at the first tick that sees the button down, not
            // where the message came.
            m_DragStart = m_Pos;
        }
    }
    if (m_Pressed && !m_Buttons[0].down) {
        // Sent before the flags are cleared, so IsDragging is still true in the callback.
        if (m_Dragging) Dispatch([&](MouseListener* l) { l->OnDragEnd(&m_DragStart, &m_Pos); });
        m_Dragging = false;
        m_Pressed = false;
    }
    m_PrevPos = m_Pos;
    return true;
}

void Mouse::AddListener(MouseListener* listener)
{
    assert(listener && "Adding illegal listener!");
    if (!listener || FindListener(listener) >= 0) return;
    // Reusing a slot means delivery follows slots, not age: with A, B, C, removing A and adding D
    // gives D, B, C.
    auto empty = std::find(m_Listeners.begin(), m_Listeners.end(), nullptr);
    if (empty != m_Listeners.end())
        *empty = listener;
    else
        m_Listeners.push_back(listener);
}

void Mouse::RemoveListener(MouseListener* listener)
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it != m_Listeners.end()) *it = nullptr;
}

int Mouse::FindListener(MouseListener* listener) const
{
    // Empty slots hold null, so a search for null would find one.
    if (!listener) return -1;
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    return it == m_Listeners.end() ? -1 : static_cast<int>(it - m_Listeners.begin());
}

}  // namespace input
