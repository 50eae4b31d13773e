#include "script/instance_finalizers.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/object_rep.hpp>

#include "luaplus/luaplus.h"

namespace script {

namespace {

using luabind::detail::object_rep;

int InstanceGc(lua_State* L);

// A luabind instance not yet destroyed: a userdata of an object_rep's size
// under the instance metatable, whose __gc is the one below.
bool IsLiveInstance(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(object_rep)) return false;
    if (!lua_getmetatable(L, index)) return false;
    lua_pushliteral(L, "__gc");
    lua_rawget(L, -2);
    const bool ours = lua_tocfunction(L, -1) == InstanceGc;
    lua_pop(L, 2);
    return ours;
}

// Pushes the instance's __finalize, looked up raw where luabind looks (the
// instance's own table, then its class's), and answers true; nothing and
// false when it has none. Never raises.
bool PushFinalize(lua_State* L, int index)
{
    lua_getuservalue(L, index);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushliteral(L, "__finalize");
    lua_rawget(L, -2);
    if (lua_isnil(L, -1) && lua_getmetatable(L, -2)) {
        lua_pushliteral(L, "__finalize");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        lua_remove(L, -2);
    }
    lua_remove(L, -2);
    if (!lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

bool HasFinalize(lua_State* L, int index)
{
    if (!PushFinalize(L, index)) return false;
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
    if (!IsLiveInstance(L, 1)) return 0;
    if (LuaPlus::IsClosing(L) || !HasFinalize(L, 1)) {
        Destroy(L, 1);
        return 0;
    }
    LuaPlus::DeferFinalizer(L, 1);
    return 0;
}

bool PushFinalizer(lua_State* L, int index) { return IsLiveInstance(L, index) && PushFinalize(L, index); }

void Discard(lua_State* L, int index)
{
    if (IsLiveInstance(L, index)) Destroy(L, index);
}

// A script class's constructor (the __call of its class, upvalue 1); the
// instance it makes is kept for close when it has a __finalize.
int Construct(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_gettop(L) >= 1 && IsLiveInstance(L, 1) && HasFinalize(L, 1)) LuaPlus::KeepForClose(L, 1);
    return lua_gettop(L);
}

}  // namespace

void TakeOverInstanceFinalizers(lua_State* L)
{
    luabind::detail::class_registry* classes = luabind::detail::class_registry::get_registry(L);
    if (!classes) return;
    LuaPlus::SetUserdataFinalizers(L, {PushFinalizer, Discard});
    // The name stays interned, so looking it up inside a __gc allocates
    // nothing and so cannot fail.
    lua_pushliteral(L, "__finalize");
    luaL_ref(L, LUA_REGISTRYINDEX);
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
