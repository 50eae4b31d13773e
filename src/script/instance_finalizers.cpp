#include "script/instance_finalizers.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/object_rep.hpp>

#include "luaplus/luaplus.h"

namespace script {

namespace {

using luabind::detail::object_rep;

// A luabind instance not yet destroyed: a userdata of an object_rep's size
// under the instance metatable (the finalizers' kind).
bool IsLiveInstance(lua_State* L, int index, const LuaPlus::UserdataFinalizers& finalizers)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(object_rep)) return false;
    if (!lua_getmetatable(L, index)) return false;
    const bool instance = lua_topointer(L, -1) == finalizers.kind;
    lua_pop(L, 1);
    return instance;
}

// Pushes the instance's __finalize, looked up raw where luabind looks (the
// instance's own table, then its class's), and answers true; nothing and
// false when it has none. The name is held by the registry, so the lookup
// allocates nothing and never raises.
bool PushFinalize(lua_State* L, int index, const LuaPlus::UserdataFinalizers& finalizers)
{
    lua_getuservalue(L, index);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, finalizers.name);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1) && lua_getmetatable(L, -2)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, finalizers.name);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        lua_remove(L, -2);
    }
    lua_remove(L, -2);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

bool HasFinalize(lua_State* L, int index, const LuaPlus::UserdataFinalizers& finalizers)
{
    if (!PushFinalize(L, index, finalizers)) return false;
    lua_pop(L, 1);
    return true;
}

// Destroys the C++ object as luabind does, and takes the metatable off, so
// that an instance a finalizer kept is a plain userdata from then on.
void Destroy(lua_State* L, int index)
{
    object_rep* instance = static_cast<object_rep*>(lua_touserdata(L, index));
    instance->release_dependency_refs(L);
    instance->~object_rep();
    lua_pushnil(L);
    lua_setmetatable(L, index);
}

int InstanceGc(lua_State* L)
{
    const LuaPlus::UserdataFinalizers* finalizers = LuaPlus::GetUserdataFinalizers(L);
    if (!finalizers || !IsLiveInstance(L, 1, *finalizers)) return 0;
    if (LuaPlus::IsClosing(L) || !PushFinalize(L, 1, *finalizers)) {
        Destroy(L, 1);
        return 0;
    }
    LuaPlus::DeferFinalizer(L, 1, -1);
    return 0;
}

bool PushFinalizer(lua_State* L, int index)
{
    const LuaPlus::UserdataFinalizers* finalizers = LuaPlus::GetUserdataFinalizers(L);
    return finalizers && IsLiveInstance(L, index, *finalizers) && PushFinalize(L, index, *finalizers);
}

void Discard(lua_State* L, int index)
{
    const LuaPlus::UserdataFinalizers* finalizers = LuaPlus::GetUserdataFinalizers(L);
    if (finalizers && IsLiveInstance(L, index, *finalizers)) Destroy(L, index);
}

// A script class's constructor (the __call of its class, upvalue 1). What
// waits for its finalizer is finalized first, so that a script that makes
// and drops instances in a loop has them finalized as it goes whatever
// hooks it set. The instance it makes is kept for close when it has a
// __finalize.
int Construct(lua_State* L)
{
    LuaPlus::RunQueuedFinalizers(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    const LuaPlus::UserdataFinalizers* finalizers = LuaPlus::GetUserdataFinalizers(L);
    if (finalizers && lua_gettop(L) >= 1 && IsLiveInstance(L, 1, *finalizers) && HasFinalize(L, 1, *finalizers))
        LuaPlus::KeepForClose(L, 1);
    return lua_gettop(L);
}

}  // namespace

void TakeOverInstanceFinalizers(lua_State* L)
{
    luabind::detail::class_registry* classes = luabind::detail::class_registry::get_registry(L);
    if (!classes) return;
    // Instances are told by their metatable, which luabind's registry
    // holds for the state's life; the name is held by the registry too.
    lua_rawgeti(L, LUA_REGISTRYINDEX, classes->cpp_instance());
    const void* metatable = lua_istable(L, -1) ? lua_topointer(L, -1) : nullptr;
    lua_pop(L, 1);
    lua_pushliteral(L, "__finalize");
    const int name = luaL_ref(L, LUA_REGISTRYINDEX);
    if (metatable) LuaPlus::SetUserdataFinalizers(L, {PushFinalizer, Discard, metatable, name});
    lua_rawgeti(L, LUA_REGISTRYINDEX, classes->cpp_instance());
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, InstanceGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, classes->lua_class());
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "__call");
        lua_pushcclosure(L, Construct, 1);
        lua_setfield(L, -2, "__call");
    }
    lua_pop(L, 1);
}

}  // namespace script
