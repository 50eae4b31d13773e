#include "script/lua_handles.h"

#include <lua.hpp>

namespace script {

namespace {

// The script's file and line, then the message, as luaL_error gives them:
// level 1 is the Lua function that made the call.
void PushDeletedObjectError(lua_State* L, const DeletedObjectError& error)
{
    luaL_where(L, 1);
    lua_pushstring(L, error.what());
    lua_concat(L, 2);
}

}  // namespace

void RegisterDeletedObjectError()
{
    // luabind keeps its handlers for the whole program, in one chain for
    // every state.
    static bool s_Registered = false;
    if (s_Registered) return;
    s_Registered = true;
    luabind::register_exception_handler<DeletedObjectError>(&PushDeletedObjectError);
}

}  // namespace script
