/*
 * Turns mouse positions into a value along a widget and draws a knob at that value, once for the x
 * axis and once for the y axis. The mouse handlers go through SetFromMouse, which clamps by way of
 * SetSlider, and then fire the change event, so a handler reading the slider gets the new value.
 * Afterwards the event is offered to the children, whose answer is returned. The horizontal kind
 * remembers a press in m_Dragging, while the vertical one looks only at where the pointer is.
 */
#include "ui/ui_slider.h"

#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_kind_helpers.h"
#include "ui/ui_manager.h"

namespace ui {

namespace {

// The knob from "SliderIcon"; its size is the image's, or none without one.
math::Vec2 LoadKnob(LuaPlus::LuaObject& table, UISprite& knob, const math::Vec2& uv1, const math::Vec2& uv2)
{
    const std::string icon = script::GetString(table, "SliderIcon", "");
    // Without a "SliderIcon" the sprite is left as it was, so a knob image already present still
    // supplies the size.
    if (!icon.empty()) knob.Create(icon, uv1, uv2, false);
    return knob.IsLoaded() ? knob.GetSize() : math::Vec2(0.0f, 0.0f);
}

// Value and size are written in any case, the icon only when it has a name. Load takes the knob's
// size from the icon's image.
void SaveKnob(script::WriteLua& writer, float value, const math::Vec2& knobSize, const UISprite& knob)
{
    writer.WriteFloat("SliderValue", value);
    writer.WriteVec2("SliderSize", knobSize);
    if (!knob.GetGivenName().empty()) writer.WriteString("SliderIcon", knob.GetGivenName());
}

void DrawKnob(UISprite& knob, const math::Vec2& pos, const math::Vec2& size, float rotation, float scale,
              uint32_t color)
{
    if (!knob.IsLoaded()) return;
    knob.SetRect(pos, size, rotation, scale, color);
    knob.Render();
}

}  // namespace

// ---- horizontal ----

UISlider::UISlider(UIWidget* parent, const std::string& name) : UIWidget(parent, name) { m_WidgetType = WT_SLIDER; }

UISlider::~UISlider() = default;

bool UISlider::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

// A table the base refuses leaves the knob and value untouched. A missing "SliderValue" means 0,
// and loading a value fires no event.
bool UISlider::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    const math::Vec2 knobSize = LoadKnob(table, m_Images[WI_BUTTON], m_UV1, m_UV2);
    SetSlider(script::GetFloat(table, "SliderValue", 0.0f));
    m_KnobSize = knobSize;
    return true;
}

bool UISlider::Tick(float dt)
{
    m_Images[WI_BUTTON].Tick(dt);
    UIWidget::Tick(dt);
    return true;
}

// Loaded, scripted and mouse values all pass through here, so m_Value stays within 0 to 1 and
// Clone can copy it directly.
void UISlider::SetSlider(float value) { m_Value = kinds::Clamp01(value); }

// For a widget at x 0.2 and 0.4 wide, a pointer at 0.3 gives 0.25; one at 0.7 gives 1.25, which is
// clamped to 1. A widget without width gives 0 instead of dividing by zero.
void UISlider::SetFromMouse(const math::Vec2& pos)
{
    SetSlider(m_Size.x > 0.0f ? (pos.x - m_Pos.x) / m_Size.x : 0.0f);
}

bool UISlider::Render(bool force)
{
    if (!UIWidget::Render(force)) return false;
    // The knob is centred on the value, so half of it sticks out at either end. At x 0.2, width
    // 0.4, value 0.25 and a knob 0.04 wide, its left edge is 0.2 + 0.1 - 0.02 = 0.28.
    const math::Vec2 knob(m_Pos.x + m_Size.x * m_Value - m_KnobSize.x * 0.5f,
                          m_Pos.y + (m_Size.y - m_KnobSize.y) * 0.5f);
    DrawKnob(m_Images[WI_BUTTON], knob, m_KnobSize, m_Rotation, m_Scale, m_Color);
    return true;
}

// The slider keeps moving after a change: the handlers answer false so the
// routing goes on offering the event, unless a child takes it.
bool UISlider::OnMouseDown(const math::Vec2& pos, int button)
{
    // A press only arms the drag; the value first changes in OnMouseHeld. This handler replaces
    // the base's and does not call it.
    if (IsInside(pos)) m_Dragging = true;
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnMouseDown(pos, button); });
}

bool UISlider::OnMouseUp(const math::Vec2& pos, int button)
{
    // Cleared without a position test, since the pointer may have left the widget. Otherwise a
    // later held button would go on moving the knob.
    m_Dragging = false;
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnMouseUp(pos, button); });
}

bool UISlider::OnMouseHeld(const math::Vec2& pos, int button)
{
    // There is no inside test here: beyond the ends the value stays pinned at 0 or 1. The event
    // fires on each call that gets past this line, even if the value is unchanged.
    if (!m_IsActive || !m_IsVisible || !m_Dragging) return false;
    SetFromMouse(pos);
    FireEvent(WE_SLIDER_CHANGE);
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnMouseHeld(pos, button); });
}

bool UISlider::OnDrag(const math::Vec2& start, const math::Vec2& pos)
{
    // The start of the drag decides, not the present position, and m_Dragging plays no part.
    if (!m_IsActive || !m_IsVisible || !IsInside(start)) return false;
    SetFromMouse(pos);
    FireEvent(WE_SLIDER_CHANGE);
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnDrag(start, pos); });
}

bool UISlider::OnDrop(const math::Vec2& start, const math::Vec2& pos, UIWidget* dropped)
{
    if (!m_IsActive || !m_IsVisible || !IsInside(start)) return false;
    SetFromMouse(pos);
    FireEvent(WE_SLIDER_CHANGE);
    // The release event comes after the change event, when the final value is already set.
    // OnMouseUp fires no event itself.
    FireEvent(WE_LMB_RELEASE);
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnDrop(start, pos, dropped); });
}

// The drag state is not copied, so a clone made in the middle of a drag starts at rest.
UIWidget* UISlider::Clone()
{
    UISlider* clone = new UISlider(m_pParent, MakeCloneName());
    CopyFrom(clone);
    clone->m_Value = m_Value;
    clone->m_KnobSize = m_KnobSize;
    return clone;
}

bool UISlider::SaveProperties(script::WriteLua& writer)
{
    SaveKnob(writer, m_Value, m_KnobSize, m_Images[WI_BUTTON]);
    return true;
}

// ---- vertical ----

UIVerSlider::UIVerSlider(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_VERSLIDER;
}

UIVerSlider::~UIVerSlider() = default;

bool UIVerSlider::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIVerSlider::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    const math::Vec2 knobSize = LoadKnob(table, m_Images[WI_BUTTON], m_UV1, m_UV2);
    SetSlider(script::GetFloat(table, "SliderValue", 0.0f));
    m_KnobSize = knobSize;
    return true;
}

bool UIVerSlider::Tick(float dt)
{
    m_Images[WI_BUTTON].Tick(dt);
    UIWidget::Tick(dt);
    return true;
}

void UIVerSlider::SetSlider(float value) { m_Value = kinds::Clamp01(value); }

// Y grows downwards: with the top at 0.1 and a height of 0.5, a pointer at 0.35 gives 0.5.
void UIVerSlider::SetFromMouse(const math::Vec2& pos)
{
    SetSlider(m_Size.y > 0.0f ? (pos.y - m_Pos.y) / m_Size.y : 0.0f);
}

bool UIVerSlider::Render(bool force)
{
    if (!UIWidget::Render(force)) return false;
    // The same placing as the horizontal knob with the axes exchanged: centred across the width,
    // and on the value along the height.
    const math::Vec2 knob(m_Pos.x + (m_Size.x - m_KnobSize.x) * 0.5f,
                          m_Pos.y + m_Size.y * m_Value - m_KnobSize.y * 0.5f);
    DrawKnob(m_Images[WI_BUTTON], knob, m_KnobSize, m_Rotation, m_Scale, m_Color);
    return true;
}

bool UIVerSlider::OnMouseHeld(const math::Vec2& pos, int button)
{
    // The present position is tested, so a button pressed elsewhere starts moving the knob once
    // the pointer enters, and the knob stops where the pointer leaves.
    if (!m_IsActive || !m_IsVisible || !IsInside(pos)) return false;
    SetFromMouse(pos);
    FireEvent(WE_SLIDER_CHANGE);
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnMouseHeld(pos, button); });
}

bool UIVerSlider::OnDrag(const math::Vec2& start, const math::Vec2& pos)
{
    // Unlike a held button, a drag that began inside keeps control after the pointer leaves, with
    // the value clamped at the ends.
    if (!m_IsActive || !m_IsVisible || !IsInside(start)) return false;
    SetFromMouse(pos);
    FireEvent(WE_SLIDER_CHANGE);
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnDrag(start, pos); });
}

bool UIVerSlider::OnDrop(const math::Vec2& start, const math::Vec2& pos, UIWidget* dropped)
{
    if (!m_IsActive || !m_IsVisible || !IsInside(start)) return false;
    SetFromMouse(pos);
    FireEvent(WE_SLIDER_CHANGE);
    FireEvent(WE_LMB_RELEASE);
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnDrop(start, pos, dropped); });
}

UIWidget* UIVerSlider::Clone()
{
    UIVerSlider* clone = new UIVerSlider(m_pParent, MakeCloneName());
    CopyFrom(clone);
    clone->m_Value = m_Value;
    clone->m_KnobSize = m_KnobSize;
    return clone;
}

bool UIVerSlider::SaveProperties(script::WriteLua& writer)
{
    // Writes the slider's own keys only and does not call the base.
    SaveKnob(writer, m_Value, m_KnobSize, m_Images[WI_BUTTON]);
    return true;
}

}  // namespace ui
