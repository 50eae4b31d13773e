/*
 * Exposes the graph to Lua through luabind, on top of UIWidget's script class: scripts can set the
 * fill and start either animation.
 */
#include "script/lua_handles.h"

#include "ui/ui_graph.h"

namespace ui {

void UIGraph::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<UIGraph, UIWidget>("GraphWidget")
            .def("SetGraphFillImage", &UIGraph::SetGraphFillImage)
            .def("SetGraphFillColor", &UIGraph::SetGraphFillColor)
            .def("RiseGraph", &UIGraph::RiseGraph)
            .def("DropGraph", &UIGraph::DropGraph)
    ];
}

}  // namespace ui
