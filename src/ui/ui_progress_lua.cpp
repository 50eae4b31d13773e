#include "script/lua_handles.h"

#include "ui/ui_progress.h"

namespace ui {

// "ProgressWidget", derived from "Widget"; scripts reach a bar through
// "GetProgressByName".
void UIProgress::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIProgress, UIWidget>("ProgressWidget")
            .def("SetProgress", &UIProgress::SetProgress)
            .def("GetProgress", &UIProgress::GetProgress)
            .def("SetEmptyImage", &UIProgress::SetEmptyImage)
            .def("SetFullImage", &UIProgress::SetFullImage)
    ];
}

}  // namespace ui
