#include "script/lua_handles.h"

#include "math/vector.h"
#include "ui/ui_slider.h"

namespace ui {

// Registered under "SliderWidget", a name the check box, drop-down, movie
// and flash widgets register their own classes under too: the global ends
// bound to the last of them, while a slider handed to a script (through
// "GetSliderByName") still carries this class's methods.
void UISlider::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UISlider, UIWidget>("SliderWidget")
            .def("GetSlider", &UISlider::GetSlider)
            .def("SetSlider", &UISlider::SetSlider)
    ];
}

void UIVerSlider::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIVerSlider, UIWidget>("VerSliderWidget")
            .def("GetSlider", &UIVerSlider::GetSlider)
            .def("SetSlider", &UIVerSlider::SetSlider)
            .def("SetSliderSize", &UIVerSlider::SetSliderSize)
    ];
}

}  // namespace ui
