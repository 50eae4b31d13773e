#include "script/lua_handles.h"

#include "ui/ui_checkbox.h"

namespace ui {

// Registered under "SliderWidget" like the slider's class (see
// ui_slider_lua.cpp); scripts reach a check box through "GetCheckBoxByName".
void UICheckBox::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UICheckBox, UIWidget>("SliderWidget")
            .def("IsChecked", &UICheckBox::IsChecked)
            .def("SetChecked", &UICheckBox::SetChecked)
    ];
}

}  // namespace ui
