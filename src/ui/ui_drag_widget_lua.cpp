/*
 * Exposes the grip's drag scripts and its push-to-front switch to Lua as a class derived from
 * UIWidget; a script string set here takes effect at the next press or release that runs it.
 */
#include "script/lua_handles.h"

#include "ui/ui_drag_widget.h"

namespace ui {

void UIDragWidget::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<UIDragWidget, UIWidget>("DragWidget")
            .def("GetStartDragScript", &UIDragWidget::GetStartDragScript)
            .def("SetStartDragScript", &UIDragWidget::SetStartDragScript)
            .def("GetEndDragScript", &UIDragWidget::GetEndDragScript)
            .def("SetEndDragScript", &UIDragWidget::SetEndDragScript)
            .def("DoNotPushToFront", &UIDragWidget::DoNotPushToFront)
            .def("SetPushToFront", &UIDragWidget::SetPushToFront)
    ];
}

}  // namespace ui
