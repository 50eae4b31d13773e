#pragma once
// What a Lua state registers through luabind, read from luabind's own
// records: the overloads of every global function and every method of every
// registered class, as luabind states them when no overload matches.
#include <string>
#include <vector>

#include "reference_page.h"

struct lua_State;

namespace reference {

Signatures ReadSignatures(lua_State* L);

// The string keys of the table on top of the stack, which stays there.
std::vector<std::string> StringKeys(lua_State* L);

}  // namespace reference
