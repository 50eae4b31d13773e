/*
 * Reads what a Lua state can say about its own functions, and tests by calling those that have no
 * record. ReadSignatures walks the globals and the class tables and collects the overload texts
 * and base classes that luabind keeps. CheckCalls takes the page's headings instead, skips
 * functions that have a luabind record, and calls the others with sample values. Both work on the
 * caller's state and leave its stack as they found it, so each push here has its matching pop.
 */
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
    // A value that is no luabind function leaves this empty, which callers take as nothing to
    // check.
    Callable callable;
    if (lua_type(L, -1) != LUA_TFUNCTION || !luabind::detail::is_luabind_function(L, -1)) return callable;
    if (!lua_getupvalue(L, -1, 1)) return callable;
    // The upvalue holds a pointer to the record. Popping it is harmless because the function,
    // still on the stack, keeps it alive.
    auto* const* record = static_cast<luabind::detail::function_object* const*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    for (const luabind::detail::function_object* overload = record ? *record : nullptr; overload;
         overload = overload->next) {
        overload->format_signature(L, name.c_str());
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // Copied before the pop, since Lua may free the string once it is off the stack.
        if (text) callable.forms.emplace_back(text, length);
        lua_pop(L, 1);
    }
    return callable;
}

// Adds the class and, recursively, its bases by name. A name already present ends the walk, so a
// base reached by two paths is expanded once.
void AddLineage(luabind::detail::class_rep* rep, std::set<std::string>& lineage)
{
    if (!lineage.insert(rep->name()).second) return;
    for (luabind::detail::class_rep* base : rep->bases()) AddLineage(base, lineage);
}

}  // namespace

std::vector<std::string> StringKeys(lua_State* L)
{
    std::vector<std::string> keys;
    // A nil key starts the traversal. Each round pops the value but keeps the key, which lua_next
    // needs to go on; the last call pops the key too, leaving the table on top.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // The type is tested first because lua_tostring turns a number key into a string in place,
        // which would confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING) keys.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return keys;
}

namespace {

// Pushes a value of the kind a heading writes; with `wrong`, one of another
// kind the function should refuse there. False when there is no such value.
bool PushValue(lua_State* L, const std::string& kind, bool wrong)
{
    if (kind == "string") {
        // A table, not a number: Lua's string arguments accept numbers by conversion. In the same
        // way, the wrong value for a number must be text that does not convert.
        if (wrong)
            lua_newtable(L);
        else
            lua_pushstring(L, "ReferenceCheck");
    } else if (kind == "number") {
        if (wrong)
            lua_pushstring(L, "not a number");
        else
            lua_pushnumber(L, 1);
    } else if (kind == "table") {
        if (wrong)
            lua_pushnumber(L, 1);
        else
            lua_newtable(L);
    } else if (kind == "function") {
        if (wrong)
            lua_pushnumber(L, 1);
        else
            luaL_dostring(L, "return function() end");
    } else if (kind == "bool") {
        // Nothing is pushed when false is returned, so the caller must not pop.
        if (wrong) return false;
        lua_pushboolean(L, 1);
    } else {
        // Untyped: any value, and none is wrong. A function suits the
        // functions that take a function or a level here.
        if (wrong) return false;
        luaL_dostring(L, "return function() end");
    }
    return true;
}

// Calls the global `name` with the kinds; `wrongAt` (from 0) gets a value of
// another kind, -1 none. "" when it returned, else its error.
std::string Call(lua_State* L, const std::string& name, const std::vector<std::string>& kinds, int wrongAt,
                 bool& raised)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, name.c_str());
    // lua_pcall below counts one value per kind, so `wrongAt` may only point at a kind for which
    // PushValue has a wrong value. CheckCalls tries that out before it calls.
    for (size_t i = 0; i < kinds.size(); ++i) PushValue(L, kinds[i], static_cast<int>(i) == wrongAt);
    raised = lua_pcall(L, static_cast<int>(kinds.size()), 0, 0) != LUA_OK;
    std::string message;
    if (raised) {
        const char* text = lua_tostring(L, -1);
        message = text ? text : "(no message)";
    }
    // Drops the error message, if there is one, and restores the caller's stack height; the text
    // was copied above.
    lua_settop(L, top);
    return message;
}

// Kinds as a message shows them, an untyped one as "any": {"string", ""} gives "(string, any)".
std::string Listed(const std::vector<std::string>& kinds)
{
    std::string text = "(";
    for (size_t i = 0; i < kinds.size(); ++i) text += (i ? ", " : "") + (kinds[i].empty() ? "any" : kinds[i]);
    return text + ")";
}

}  // namespace

std::vector<std::string> CheckCalls(const Page& page, lua_State* L, const std::string& state)
{
    std::vector<std::string> failures;
    for (const Entry& entry : page.entries) {
        // Methods are left out, as a call here passes no object and looks the name up as a global.
        if (!entry.called || entry.name.find(':') != std::string::npos) continue;
        if (!(state == "tool" ? entry.tool : entry.game)) continue;
        lua_getglobal(L, entry.name.c_str());
        bool own = false;
        if (lua_iscfunction(L, -1)) {
            own = !luabind::detail::is_luabind_function(L, -1);
            lua_pop(L, 1);
        } else if (lua_type(L, -1) == LUA_TFUNCTION) {
            // The engine's Lua kit ("=luaplus") writes some in Lua: they are
            // as much the engine's, and have no record either.
            lua_Debug info;
            // The ">" makes lua_getinfo pop the function, so this branch has no lua_pop of its
            // own.
            lua_getinfo(L, ">S", &info);
            own = std::string(info.source) == "=luaplus";
        } else {
            lua_pop(L, 1);
        }
        if (!own) continue;

        const std::string where = page.Where(entry.line) + entry.heading + ": in " + state + ", ";
        std::vector<std::string> kinds;
        std::string fault;
        const std::vector<std::string> parts = SplitArguments(entry.arguments);
        for (size_t i = 0; i < parts.size() && fault.empty(); ++i) {
            const std::string& part = parts[i];
            if (part == "...") {
                // Adds no kind, so the calls pass nothing for it. At index 1 of 3 parts, 2 != 3
                // makes it a fault.
                if (i + 1 != parts.size()) fault = "\"...\" stands before other arguments";
                continue;
            }
            // For "file: string" the separator is at 4, giving the name "file" and, from 6 on, the
            // type "string". Without a separator the whole part is the name and the type stays
            // empty, which PushValue treats as untyped.
            const size_t typed = part.find(": ");
            const std::string name = part.substr(0, typed);
            const std::string type = typed == std::string::npos ? "" : part.substr(typed + 2);
            if (!IsIdentifier(name) || (typed != std::string::npos && !IsIdentifier(type))) {
                fault = "\"" + part + "\" is not an argument of the form `name`, `name: type` or `...`";
            }
            kinds.push_back(type);
        }
        if (!fault.empty()) {
            failures.push_back(where + fault);
            continue;
        }

        bool raised = false;
        const std::string error = Call(L, entry.name, kinds, -1, raised);
        // Only "bad argument" counts against the heading; a function may fail for other reasons
        // with the sample values, and that says nothing about their kinds.
        if (raised && error.find("bad argument") != std::string::npos) {
            failures.push_back(where + "called with arguments of the kinds it writes " + Listed(kinds) +
                               ", it raises: " + error);
            // If even the written kinds are refused, a refusal of wrong ones would prove nothing.
            continue;
        }
        for (size_t i = 0; i < kinds.size(); ++i) {
            // Pushed only to learn whether a wrong value exists and what its type is called; Call
            // pushes its own. For (string, number) the calls are (table, 1) and then
            // ("ReferenceCheck", "not a number").
            if (!PushValue(L, kinds[i], true)) continue;
            const std::string other = lua_typename(L, lua_type(L, -1));
            lua_pop(L, 1);
            Call(L, entry.name, kinds, static_cast<int>(i), raised);
            if (!raised) {
                failures.push_back(where + "it takes a " + other + " as argument #" + std::to_string(i + 1) +
                                   " without an error, where the heading writes " + kinds[i]);
            }
        }
    }
    return failures;
}

Signatures ReadSignatures(lua_State* L)
{
    Signatures signatures;
    lua_pushglobaltable(L);
    for (const std::string& name : StringKeys(L)) {
        lua_getfield(L, -1, name.c_str());
        Callable callable = FormsOf(L, name);
        lua_pop(L, 1);
        // Names without forms are left out, so a lookup finds only what luabind can describe.
        if (!callable.forms.empty()) signatures.callables[name] = callable;
    }
    lua_pop(L, 1);
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes()) {
        luabind::detail::class_rep* rep = entry.second;
        // The map creates an empty set for the class, which AddLineage needs: a set already
        // holding the name would stop it at once.
        AddLineage(rep, signatures.lineage[rep->name()]);
        rep->get_table(L);
        for (const std::string& method : StringKeys(L)) {
            if (method.compare(0, 2, "__") == 0) continue;
            lua_getfield(L, -1, method.c_str());
            Callable callable = FormsOf(L, method);
            lua_pop(L, 1);
            // The forms carry the bare method name, while the key is written as headings write it,
            // "Archive:AddFile".
            if (!callable.forms.empty()) signatures.callables[std::string(rep->name()) + ":" + method] = callable;
        }
        lua_pop(L, 1);
    }
    return signatures;
}

}  // namespace reference
