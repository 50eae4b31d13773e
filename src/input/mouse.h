#pragma once
#include <cstdint>
#include <vector>

#include "math/vector.h"

namespace input {

// One mouse button: index 0 left, 1 right, 2 middle.
struct MouseButton {
    int32_t index = 0;
    bool changed = false;  // the last down or up message changed the state
    bool down = false;
    float time = 0.0f;  // frame-timer total time of the last change
};

class Mouse;

// Receives mouse events. Registers itself on construction and leaves on
// destruction; positions point at the mouse's own values.
class MouseListener {
public:
    MouseListener();
    virtual ~MouseListener();

    virtual void OnButtonDown(MouseButton* button, const math::Vec2* pos) {}
    // Never sent by the mouse; kept for listeners that route double clicks.
    virtual void OnDoubleClick(MouseButton* button, const math::Vec2* pos) {}
    virtual void OnButtonUp(MouseButton* button, const math::Vec2* pos) {}
    virtual void OnButtonHeld(MouseButton* button, const math::Vec2* pos) {}
    // Never sent by the mouse; kept for listeners that route repeats.
    virtual void OnButtonRepeat(MouseButton* button, const math::Vec2* pos) {}
    virtual void OnWheel(int direction, const math::Vec2* pos) {}
    virtual void OnHover(const math::Vec2* pos) {}
    virtual void OnMove(const math::Vec2* from, const math::Vec2* to) {}
    virtual void OnDrag(const math::Vec2* start, const math::Vec2* pos) {}
    virtual void OnDragEnd(const math::Vec2* start, const math::Vec2* pos) {}
    virtual void OnEnterWindow(const math::Vec2* pos) {}
    virtual void OnLeaveWindow(const math::Vec2* pos) {}

    void Enable() { m_Enabled = true; }
    void Disable() { m_Enabled = false; }
    bool IsEnabled() const { return m_Enabled; }

private:
    MouseListener(const MouseListener&) = delete;
    MouseListener& operator=(const MouseListener&) = delete;

    bool m_Enabled;
    Mouse* m_pMouse;
};

// The engine's mouse: the cursor in normalised units (0..1 over the game
// area), three buttons, and hovering and dragging derived once per frame.
class Mouse {
public:
    static const int BUTTON_COUNT = 3;

    static Mouse& Instance();

    void OnMove(const math::Vec2& pos);
    void OnButtonDown(int index);
    void OnButtonUp(int index);
    void OnWheel(int delta);
    void OnEnterWindow();
    void OnLeaveWindow();
    bool Tick(float delta);

    const math::Vec2& GetPosition() const { return m_Pos; }
    // The system cursor in normalised units over the game area, clamped to
    // 0..1; the stored position while the application's window is not
    // active or the cursor cannot be read.
    math::Vec2 GetCursorPos() const;
    // Moves the system cursor to a position in normalised units (clamped to
    // 0..1); only while the application's window is active.
    void SetCursorPos(const math::Vec2& position);
    MouseButton* GetButton(int index);
    bool IsDragging() const { return m_Dragging; }
    float GetHoverTime() const { return m_HoverTime; }

    void AddListener(MouseListener* listener);
    void RemoveListener(MouseListener* listener);
    int FindListener(MouseListener* listener) const;
    size_t GetSlotCount() const { return m_Listeners.size(); }

private:
    Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    template <class F>
    void Dispatch(F call);
    void SetButton(int index, bool down);

    // Removal empties a slot and registration fills the first empty one, so
    // the list never shrinks and a dispatch may use the count it began with.
    std::vector<MouseListener*> m_Listeners;
    math::Vec2 m_Pos;
    math::Vec2 m_PrevPos;
    MouseButton m_Buttons[BUTTON_COUNT];
    float m_HoverDelay;
    float m_HoverTime;
    bool m_Pressed;
    bool m_Dragging;
    math::Vec2 m_DragStart;
    float m_DragThreshold;
};

}  // namespace input
