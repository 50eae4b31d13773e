/*
 * Runs the base widget's own step first, then hands tick and drawing to the host's two function
 * pointers. A null pointer counts as success and answers true. Render skips its callback while the
 * widget is hidden or being dragged, unless forced.
 */
#include "ui/ui_flex_effect.h"

#include "ui/ui_manager.h"

namespace ui {

UIFlexEffect::UIFlexEffect(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_FLEXEFFECT;
}

bool UIFlexEffect::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIFlexEffect::Load(LuaPlus::LuaObject& table)
{
    UIWidget::Load(table);
    return true;
}

bool UIFlexEffect::Tick(float dt)
{
    // The host's tick runs also while hidden: it may be what shows the widget.
    UIWidget::Tick(dt);
    return m_pTickCallback ? m_pTickCallback(dt) : true;
}

bool UIFlexEffect::Render(bool force)
{
    UIWidget::Render(force);
    if (!force && (!IsVisible() || (m_pUIMan && m_pUIMan->GetDragTarget() == this))) return false;
    return m_pRenderCallback ? m_pRenderCallback(force) : true;
}

}  // namespace ui
