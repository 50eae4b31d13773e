#include "registered.h"

#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/luabind.hpp>
#include <luabind/make_function.hpp>

namespace reference {

namespace {

// The forms of the value on top of the stack, which stays there: luabind
// keeps a function's record in its first upvalue, and the record the
// overloads registered before it under the same name.
Callable FormsOf(lua_State* L, const std::string& name)
{
    Callable callable;
    if (lua_type(L, -1) != LUA_TFUNCTION || !luabind::detail::is_luabind_function(L, -1)) return callable;
    if (!lua_getupvalue(L, -1, 1)) return callable;
    auto* const* record = static_cast<luabind::detail::function_object* const*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    for (const luabind::detail::function_object* overload = record ? *record : nullptr; overload;
         overload = overload->next) {
        overload->format_signature(L, name.c_str());
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (text) callable.forms.emplace_back(text, length);
        lua_pop(L, 1);
    }
    return callable;
}

void AddLineage(luabind::detail::class_rep* rep, std::set<std::string>& lineage)
{
    if (!lineage.insert(rep->name()).second) return;
    for (luabind::detail::class_rep* base : rep->bases()) AddLineage(base, lineage);
}

}  // namespace

std::vector<std::string> StringKeys(lua_State* L)
{
    std::vector<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) keys.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return keys;
}

Signatures ReadSignatures(lua_State* L)
{
    Signatures signatures;
    lua_pushglobaltable(L);
    for (const std::string& name : StringKeys(L)) {
        lua_getfield(L, -1, name.c_str());
        Callable callable = FormsOf(L, name);
        lua_pop(L, 1);
        if (!callable.forms.empty()) signatures.callables[name] = callable;
    }
    lua_pop(L, 1);
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes()) {
        luabind::detail::class_rep* rep = entry.second;
        AddLineage(rep, signatures.lineage[rep->name()]);
        rep->get_table(L);
        for (const std::string& method : StringKeys(L)) {
            if (method.compare(0, 2, "__") == 0) continue;
            lua_getfield(L, -1, method.c_str());
            Callable callable = FormsOf(L, method);
            lua_pop(L, 1);
            if (!callable.forms.empty()) signatures.callables[std::string(rep->name()) + ":" + method] = callable;
        }
        lua_pop(L, 1);
    }
    return signatures;
}

}  // namespace reference
