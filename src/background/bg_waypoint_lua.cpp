#include "script/lua_handles.h"

#include "background/bg_path.h"

namespace background {

namespace {
// A copy, so a script keeps its vector after the waypoint is gone.
math::Vec2 WaypointPos(const BGWaypoint& waypoint) { return waypoint.GetPos(); }
}  // namespace

void BGWaypoint::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<BGWaypoint>("BGWaypoint")
            .def("GetID", &BGWaypoint::GetID)
            .def("GetPos", &WaypointPos)
    ];
}

}  // namespace background
