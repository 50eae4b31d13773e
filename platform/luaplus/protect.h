#pragma once
#include <lua.hpp>

namespace LuaPlus {

// Runs f(L) inside a protected call so a Lua error (out of memory, say) stops
// there instead of unwinding C++ frames. The top args values of the stack are
// handed to f as its stack 1..args (they are consumed). f returns how many
// values it leaves; they stay on the stack on success, the message on
// failure. f must not hold C++ objects that need destruction while it calls
// Lua. Returns the Lua status.
template <class F>
int Protect(lua_State* L, int args, int results, F& f)
{
    if (!lua_checkstack(L, 8)) {
        lua_pop(L, args);
        lua_pushliteral(L, "stack overflow");
        return LUA_ERRMEM;
    }
    lua_CFunction thunk = [](lua_State* S) -> int {
        F* fn = static_cast<F*>(lua_touserdata(S, 1));
        lua_remove(S, 1);
        return (*fn)(S);
    };
    lua_pushcfunction(L, thunk);
    lua_insert(L, -1 - args);
    lua_pushlightuserdata(L, &f);
    lua_insert(L, -1 - args);
    return lua_pcall(L, args + 1, results, 0);
}

}  // namespace LuaPlus
