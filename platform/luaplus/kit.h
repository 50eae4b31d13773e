#pragma once
#include <lua.hpp>

namespace LuaPlus {

// Opens the standard libraries, the 5.1 compatibility functions, the kit's
// own globals and the translating loaders. Runs inside a protected call.
void OpenKitLibraries(lua_State* L);

// Loads a file (stdin for null) through the translator, as luaL_loadfilex.
int LoadFile(lua_State* L, const char* fileName, const char* mode);

// os.exit: EndingProcess marks the process as ending through exit(), so
// that a state destroyed from then on (by an exit handler) is left as it
// stands, its finalizers not run. CloseForExit closes the state of L for
// os.exit(code, true) as LuaState::Destroy closes it (its finalizers run,
// its memory and the kit's part go), from inside a call of that state:
// nothing of it is used again but its object, which stays, closed, for the
// owner's Destroy to delete. Called from a finalizer while the state
// already closes, it frees what is left without running more finalizers.
void EndingProcess();
void CloseForExit(lua_State* L);

// Hands one line to the message handler (LuaState::SetMessageHandler).
void ReportMessage(const char* text);

}  // namespace LuaPlus
