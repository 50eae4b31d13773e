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

// The headings of the functions `L` holds as the engine's own C functions
// (not luabind's, which CheckArguments reads) or Lua functions of the
// engine's kit (chunk "=luaplus"; not a game's), checked by calling them
// there, since no record says what they take. `state` ("tool" or
// "game") picks the headings that name it. Each function is called with a
// value of each kind its heading writes, and must not raise "bad argument"
// (too few arguments, or one of a kind it does not take); then once for each
// argument written `string`, `number`, `table` or `function` with a value of
// another kind there (a table, a string that is no number, a number, a
// number), and must raise. An argument written without a type or `...`
// (further arguments, only last) takes any value and is given a function.
// The calls have their effects: files the functions write land in the
// current folder.
std::vector<std::string> CheckCalls(const Page& page, lua_State* L, const std::string& state);

}  // namespace reference
