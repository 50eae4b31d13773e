#include "script/lua_handles.h"

#include "ui/ui_moviewidget.h"

namespace ui {

// Registered under "SliderWidget" like the slider's class (see
// ui_slider_lua.cpp); scripts reach a movie widget through
// "GetMovieWidgetByName".
void UIMovieWidget::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIMovieWidget, UIWidget>("SliderWidget")
            .def("SetClip", &UIMovieWidget::SetClip)
            .def("Reset", &UIMovieWidget::Reset)
            .def("SetLoop", &UIMovieWidget::SetLoop)
            .def("IsLooping", &UIMovieWidget::IsLooping)
            .def("IsPaused", &UIMovieWidget::IsPaused)
            .def("PauseClip", &UIMovieWidget::PauseClip)
    ];
}

}  // namespace ui
