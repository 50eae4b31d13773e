/*
 * Lets Lua scripts reach the console: GetConsole() returns the singleton, and its "do" runs a
 * string through Console::Execute.
 */
#include <luabind/luabind.hpp>

#include "console/console.h"

namespace console {

namespace {
Console* ScriptGetConsole() { return &GetConsole(); }
}  // namespace

void Console::RegisterLua(lua_State* L)
{
    if (!L) return;
    using namespace luabind;
    module(L)
    [
        class_<Console>("Console")
            .def("do", &Console::Execute),
        def("GetConsole", &ScriptGetConsole)
    ];
}

}  // namespace console
