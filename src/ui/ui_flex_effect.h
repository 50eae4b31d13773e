#pragma once
// A widget whose tick and drawing a host supplies as two plain functions, to
// put its own code at a place of a panel's tree.
#include "ui/ui_widget.h"

namespace ui {

class UIFlexEffect : public UIWidget {
public:
    typedef bool (*TickCallback)(float dt);
    typedef bool (*RenderCallback)(bool force);

    UIFlexEffect(UIWidget* parent, const std::string& name);

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;

    // The host assigns these itself; neither gets the widget or any context.
    TickCallback m_pTickCallback = nullptr;
    RenderCallback m_pRenderCallback = nullptr;
};

}  // namespace ui
