#include <lua.hpp>

#include "bones/biped_anim_manager.h"

namespace bones {

namespace {

// Kept apart from the Lua entry point so every C++ object of the conversion is
// gone before luaL_error unwinds the C stack.
int32_t ConvertAll() { return BipedAnimManager::Instance().ConvertAnimations(); }

int LuaConvertAnimations(lua_State* L)
{
    const int failed = static_cast<int>(ConvertAll());
    if (failed > 0) {
        return luaL_error(L, "ConvertAnimations: %d animation%s could not be exported", failed,
                          failed == 1 ? "" : "s");
    }
    return 0;
}

}  // namespace

void BipedAnimManager::RegisterLua(lua_State* L) { lua_register(L, "ConvertAnimations", LuaConvertAnimations); }

}  // namespace bones
