#pragma once
#include <lua.hpp>

namespace LuaPlus {

// Opens the standard libraries, the 5.1 compatibility functions, the kit's
// own globals and the translating loaders. Runs inside a protected call.
void OpenKitLibraries(lua_State* L);

// Loads a file (stdin for null) through the translator, as luaL_loadfilex.
int LoadFile(lua_State* L, const char* fileName, const char* mode);

// Hands one line to the message handler (LuaState::SetMessageHandler).
void ReportMessage(const char* text);

}  // namespace LuaPlus
