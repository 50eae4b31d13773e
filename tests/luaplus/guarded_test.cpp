// A C function registered with Lua outside luabind: a C++ exception from its
// insides is a Lua error the calling script catches, never the end of the
// program.
#include "luaplus/luaplus.h"
#include "luaplus/protect.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

// The script expects Lua's own wording for this one, 'not enough memory', not the exception's
// what().
int RunsOutOfMemory(lua_State*) { throw std::bad_alloc(); }
int ThrowsAnError(lua_State*) { throw std::length_error("basic_string::_M_create"); }
// An int has no what() to pass on, so a fixed text must stand in for the message.
int ThrowsSomething(lua_State*) { throw 7; }
// This error is Lua's own and must pass through the guard with its message unchanged.
int RaisesALuaError(lua_State* L) { return luaL_error(L, "its own error"); }
int Answers(lua_State* L)
{
    lua_pushinteger(L, luaL_checkinteger(L, 1) + 1);
    return 1;
}

TEST(Guarded, TurnsAnExceptionIntoALuaErrorAndLeavesTheRestAlone)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
    ASSERT_NE(nullptr, state);
    lua_State* L = state->GetCState();
    // The wrapped function is a template argument, so each instantiation is a plain function that
    // Lua can register without an upvalue.
    lua_register(L, "RunsOutOfMemory", LuaPlus::Guarded<RunsOutOfMemory>);
    lua_register(L, "ThrowsAnError", LuaPlus::Guarded<ThrowsAnError>);
    lua_register(L, "ThrowsSomething", LuaPlus::Guarded<ThrowsSomething>);
    lua_register(L, "RaisesALuaError", LuaPlus::Guarded<RaisesALuaError>);
    lua_register(L, "Answers", LuaPlus::Guarded<Answers>);
    // The true passed to find asks for a plain search: as a pattern, the plus signs in 'unknown
    // C++ exception' would not stand for themselves.
    const char* script =
        "local function fails(f, text)"
        "  local ok, message = pcall(f)"
        "  assert(not ok) assert(message:find(text, 1, true), message)"
        "end "
        "fails(RunsOutOfMemory, 'not enough memory') "
        "fails(ThrowsAnError, 'basic_string::_M_create') "
        "fails(ThrowsSomething, 'unknown C++ exception') "
        "fails(RaisesALuaError, 'its own error') "
        "assert(Answers(41) == 42) "
        "assert(not pcall(Answers, 'no number'))";
    EXPECT_EQ(0, state->DoString(script)) << state->GetLastError();
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
