/*
 * Lets Lua scripts scroll a multi-line text; luabind needs the base class UIWidget registered
 * before this one.
 */
#include "script/lua_handles.h"

#include "ui/ui_multiline.h"

namespace ui {

void UIMultiLine::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIMultiLine, UIWidget>("MultiLineWidget")
            .def("ScrollUp", &UIMultiLine::ScrollUp)
            .def("ScrollDown", &UIMultiLine::ScrollDown)
    ];
}

}  // namespace ui
