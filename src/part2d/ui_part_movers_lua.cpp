#include <luabind/discard_result_policy.hpp>
#include "script/lua_handles.h"

#include "part2d/ui_part_movers.h"
#include "ui/ui_widget.h"

namespace part2d {

// As the other mover functions: the result is discarded, a nil widget
// creates nothing.
void RegisterPartMoversLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        def("AddUIPartFade", &::AddUIPartFade, discard_result),
        def("AddUIPartZoom", &::AddUIPartZoom, discard_result)
    ];
}

}  // namespace part2d
