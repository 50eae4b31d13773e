#pragma once
#include <cstdio>
#include <exception>
#include <new>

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

// A C function for Lua whose C++ parts may throw (out of memory in a string
// or a vector, say). Lua runs it through C frames where no handler waits, so
// an exception leaving it would end the program, inside pcall too; here it
// becomes a Lua error that the script can catch. F must not hold C++ objects
// that need destruction while it raises a Lua error itself.
template <lua_CFunction F>
int Guarded(lua_State* L)
{
    char message[256] = "";
    try {
        return F(L);
    } catch (const std::bad_alloc&) {
        std::snprintf(message, sizeof(message), "not enough memory");
    } catch (const std::exception& e) {
        std::snprintf(message, sizeof(message), "%s", e.what());
    } catch (...) {
        std::snprintf(message, sizeof(message), "unknown C++ exception");
    }
    // Raised once the handler's frames are gone.
    return luaL_error(L, "%s", message);
}

}  // namespace LuaPlus
