#pragma once
// Sliders: a value between 0 and 1 chosen with the mouse along the widget and
// shown as a knob image (the "button" slot). Every change made with the
// mouse fires "slider_change"; SetSlider fires nothing.
#include <string>

#include "ui/ui_widget.h"

namespace ui {

// Horizontal: follows the mouse from a press inside it until any release,
// wherever the pointer goes meanwhile.
class UISlider : public UIWidget {
public:
    UISlider(UIWidget* parent, const std::string& name);
    ~UISlider() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    bool OnDrag(const math::Vec2& start, const math::Vec2& pos) override;
    bool OnDrop(const math::Vec2& start, const math::Vec2& pos, UIWidget* dropped) override;
    bool OnMouseDown(const math::Vec2& pos, int button) override;
    bool OnMouseUp(const math::Vec2& pos, int button) override;
    bool OnMouseHeld(const math::Vec2& pos, int button) override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // Clamped to 0..1; no event.
    void SetSlider(float value);
    float GetSlider() const { return m_Value; }
    const math::Vec2& GetSliderSize() const { return m_KnobSize; }
    bool IsDragging() const { return m_Dragging; }

    // A script class registered as "SliderWidget".
    static void RegisterLua(lua_State* L);

private:
    void SetFromMouse(const math::Vec2& pos);

    float m_Value = 0.0f;
    math::Vec2 m_KnobSize{0.0f, 0.0f};
    bool m_Dragging = false;
};

// Vertical: 0 at the top edge, 1 at the bottom. It has no dragging state: a
// held button moves it only while the pointer is inside it, and presses and
// releases keep the widget base's events and sound.
class UIVerSlider : public UIWidget {
public:
    UIVerSlider(UIWidget* parent, const std::string& name);
    ~UIVerSlider() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    bool OnDrag(const math::Vec2& start, const math::Vec2& pos) override;
    bool OnDrop(const math::Vec2& start, const math::Vec2& pos, UIWidget* dropped) override;
    bool OnMouseHeld(const math::Vec2& pos, int button) override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    void SetSlider(float value);
    float GetSlider() const { return m_Value; }
    void SetSliderSize(const math::Vec2& size) { m_KnobSize = size; }
    const math::Vec2& GetSliderSize() const { return m_KnobSize; }

    // The script class "VerSliderWidget".
    static void RegisterLua(lua_State* L);

private:
    void SetFromMouse(const math::Vec2& pos);

    float m_Value = 0.0f;
    math::Vec2 m_KnobSize{0.0f, 0.0f};
};

}  // namespace ui
