/*
 * Binds Ramp to Lua through luabind; this registration covers AddValue, GetValue and Recalc, not
 * Clear or Append.
 */
#include <luabind/luabind.hpp>

#include "math/ramp.h"

namespace math {

void Ramp::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<Ramp>("FloatRamp")
            .def("AddValue", &Ramp::AddValue)
            .def("GetValue", &Ramp::GetValue)
            .def("Recalc", &Ramp::Recalc)
    ];
}

}  // namespace math
