#include "script/lua_handles.h"

#include "ui/ui_flashwidget.h"

namespace ui {

// Registered under "SliderWidget" like the slider's class (see
// ui_slider_lua.cpp), and last of them, so the global name ends bound to
// this class; scripts reach a flash widget through "GetFlashWidgetByName".
void UIFlashWidget::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIFlashWidget, UIWidget>("SliderWidget")
            .def("SetFlashClip", &UIFlashWidget::SetFlashClip)
            .def("Reset", &UIFlashWidget::Reset)
            .def("SetLoop", &UIFlashWidget::SetLoop)
            .def("IsLooping", &UIFlashWidget::IsLooping)
            .def("IsPaused", &UIFlashWidget::IsPaused)
            .def("PauseClip", &UIFlashWidget::PauseClip)
    ];
}

}  // namespace ui
