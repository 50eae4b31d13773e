#pragma once

struct lua_State;

namespace bones {

// The script function "ConvertAnimations" (no arguments, no results): loads
// every ".sbp" of "anim" and "bganim" and writes its ".bpp". When any export
// failed it raises a Lua error naming how many, so a build step that runs it
// fails instead of looking like success.
int LuaConvertAnimations(lua_State* L);

// Binds "ConvertAnimations" as a global of the state. The script registration
// calls it as the last function of its block of free functions.
void RegisterLua(lua_State* L);

}  // namespace bones
