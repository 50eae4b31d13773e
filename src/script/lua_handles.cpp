#include "script/lua_handles.h"

#include <cstring>

#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>

#include "luaplus/protect.h"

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

namespace handles {

namespace {

using luabind::detail::object_rep;

// Its address keys the registry's mark of a state whose operators are ours.
const char OPERATORS_KEY = 0;

// Lua's operators that luabind hands to the classes; the unary ones get
// their operand alone.
struct Operator {
    const char* name;
    bool unary;
};
const Operator OPERATORS[] = {{"__add", false}, {"__sub", false},     {"__mul", false},    {"__div", false},
                              {"__mod", false}, {"__pow", false},     {"__lt", false},     {"__le", false},
                              {"__eq", false},  {"__call", false},    {"__unm", true},     {"__tostring", true},
                              {"__concat", false}, {"__len", true}};

const LiveHolder* HolderAt(lua_State* L, int index)
{
    const object_rep* instance = luabind::detail::get_instance(L, index);
    return instance ? LiveHolder::Of(*instance) : nullptr;
}

// Pushes what the handle named and that it is gone.
void PushGone(lua_State* L, const LiveHolder& holder)
{
    const std::string text = holder.Describe() + " (deleted)";
    lua_pushlstring(L, text.data(), text.size());
}

// The error of a call through the handle, as luabind reports one for a method.
int RaiseDeleted(lua_State* L, const LiveHolder& holder)
{
    luaL_where(L, 1);
    {
        const std::string text = holder.Describe() + " was deleted";
        lua_pushlstring(L, text.data(), text.size());
    }
    lua_concat(L, 2);
    return lua_error(L);
}

// luabind's dispatch of an operator to the class of an instance operand,
// with what luabind leaves out. No operator reads the object of a handle
// whose object is gone: tostring says what the handle named and that it is
// gone, equality compares the objects' life records, and any other operator
// raises the handle's error. Where no class defines the operator, luabind
// answers tostring and equality itself and stops the program for any other
// operator with an instance on the right only ("1 < w"); here that is a Lua
// error as with the instance on the left. Upvalues: the operator's name, its
// being unary, luabind's own dispatcher.
int DispatchOperator(lua_State* L)
{
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    const bool unary = lua_toboolean(L, lua_upvalueindex(2)) != 0;
    const bool isEqual = std::strcmp(name, "__eq") == 0;
    const bool isToString = std::strcmp(name, "__tostring") == 0;
    // A call's arguments are no operands: the class of the called value answers.
    const int operands = unary || std::strcmp(name, "__call") == 0 ? 1 : 2;
    const LiveHolder* holders[2] = {HolderAt(L, 1), operands == 2 ? HolderAt(L, 2) : nullptr};

    for (const LiveHolder* holder : holders) {
        if (!holder || holder->IsAlive()) continue;
        if (isToString) {
            PushGone(L, *holder);
            return 1;
        }
        if (isEqual) {
            lua_pushboolean(L, holders[0] && holders[1] && holders[0]->GetIdentity() == holders[1]->GetIdentity());
            return 1;
        }
        return RaiseDeleted(L, *holder);
    }

    const int top = lua_gettop(L);
    for (int i = 1; i <= operands && i <= top; ++i) {
        if (!luabind::detail::get_instance(L, i)) continue;
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_gettable(L, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_insert(L, 1);
        if (unary) lua_settop(L, 2);
        lua_call(L, unary ? 1 : top, 1);
        return 1;
    }

    if (isEqual && holders[0] && holders[1]) {
        // The same object whatever class each handle sees it as.
        lua_pushboolean(L, holders[0]->GetIdentity() == holders[1]->GetIdentity());
        return 1;
    }
    const object_rep* instance = luabind::detail::get_instance(L, 1);
    if ((isEqual || isToString) && instance) {
        // luabind's own answer (the class and the address, or the same
        // address); every handle here lives, so nothing throws.
        lua_pushvalue(L, lua_upvalueindex(3));
        lua_insert(L, 1);
        lua_call(L, top, 1);
        return 1;
    }
    if (!instance) instance = luabind::detail::get_instance(L, 2);
    return luaL_error(L, "%sclass %s: no %s operator defined.", instance && instance->is_const() ? "const " : "",
                      instance ? instance->crep()->name() : "?", name);
}

}  // namespace

void InstallOperators(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &OPERATORS_KEY);
    const bool installed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (installed) return;
    const luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    if (!registry) return;

    lua_rawgeti(L, LUA_REGISTRYINDEX, registry->cpp_instance());
    const int metatable = lua_gettop(L);
    for (const Operator& op : OPERATORS) {
        lua_pushstring(L, op.name);
        lua_rawget(L, metatable);
        if (!lua_iscfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        const int original = lua_gettop(L);
        lua_pushstring(L, op.name);
        lua_pushstring(L, op.name);
        lua_pushboolean(L, op.unary);
        lua_pushvalue(L, original);
        lua_pushcclosure(L, &LuaPlus::Guarded<DispatchOperator>, 3);
        lua_rawset(L, metatable);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &OPERATORS_KEY);
}

}  // namespace handles
}  // namespace script
