#pragma once
// A two-state button: a release of any mouse button over it toggles it,
// plays "button_press" and fires "lmb_release"; it shows the "checked" or
// the "unchecked" image and nothing else of the widget base.
#include <string>

#include "ui/ui_widget.h"

namespace ui {

class UICheckBox : public UIWidget {
public:
    UICheckBox(UIWidget* parent, const std::string& name);
    ~UICheckBox() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    bool OnMouseUp(const math::Vec2& pos, int button) override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // No sound, no event.
    void SetChecked(bool checked) { m_Checked = checked; }
    bool IsChecked() const { return m_Checked; }

    // A script class registered as "SliderWidget".
    static void RegisterLua(lua_State* L);

private:
    bool m_Checked = false;
};

}  // namespace ui
