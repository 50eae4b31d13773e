#include "script/lua_handles.h"

#include "ui/ui_dropdown.h"

namespace ui {

namespace {

// Scripts choose without the "selected" event; only the mouse fires it.
void ChooseOption(UIDropDown& dropDown, int index) { dropDown.SetCurrentOption(index, false); }

}  // namespace

// Registered under "SliderWidget" like the slider's class (see
// ui_slider_lua.cpp); scripts reach a drop-down through "GetDropDownByName".
void UIDropDown::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIDropDown, UIWidget>("SliderWidget")
            .def("GetSelected", &UIDropDown::GetSelected)
            .def("GetSelectedText", &UIDropDown::GetSelectedText)
            .def("SetCurrentOptionFromText", &UIDropDown::SetCurrentOptionFromText)
            .def("GetOriginalSelectedText", &UIDropDown::GetOriginalSelectedText)
            .def("IsOpen", &UIDropDown::IsOpen)
            .def("SetOpen", &UIDropDown::SetOpen)
            .def("AddOption", &UIDropDown::AddOption)
            .def("Clear", &UIDropDown::Clear)
            .def("SetCurrentOption", &ChooseOption)
    ];
}

}  // namespace ui
