// The data loaders' typed readers over tables a data file builds: the text
// runs in a state from script::CreateState (through the translator), then
// every table it made is read with every reader, by its own keys and by the
// keys the loaders use.
//
// The Lua side is bounded: a count hook stops a chunk after a budget of
// instructions, allocations stop at a ceiling, and the functions that could
// catch the hook's error (pcall, xpcall, coroutines), reach the machine
// (os, io, package, debug, the file loaders) or run for a long time inside
// one call (the pattern matchers) are taken away first.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "script/scripthelper.h"
#include "vfs/vfs.h"

namespace {

const int kHookStep = 1000;
const int kBudgetSteps = 300;  // 300 000 instructions
const size_t kMemoryCeiling = 64u << 20;

struct Budget {
    lua_Alloc inner = nullptr;
    void* innerData = nullptr;
    size_t bytes = 0;
    size_t ceiling = kMemoryCeiling;
    int steps = 0;
};
Budget g_Budget;

void* BoundedAlloc(void* ud, void* block, size_t oldSize, size_t newSize)
{
    Budget* b = static_cast<Budget*>(ud);
    const size_t old = block ? oldSize : 0;
    if (newSize > old && b->bytes + (newSize - old) > b->ceiling) return nullptr;
    void* result = b->inner(b->innerData, block, oldSize, newSize);
    if (result || newSize == 0) b->bytes = b->bytes - old + newSize;
    return result;
}

void CountHook(lua_State* L, lua_Debug*)
{
    if (++g_Budget.steps > kBudgetSteps) luaL_error(L, "instruction budget spent");
}

void Remove(lua_State* L, const char* table, const char* name)
{
    if (table) {
        lua_getglobal(L, table);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            lua_setfield(L, -2, name);
        }
        lua_pop(L, 1);
    } else {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
}

void Sandbox(lua_State* L)
{
    for (const char* name : {"os", "io", "package", "debug", "require", "dofile", "loadfile", "pcall", "xpcall",
                             "coroutine", "collectgarbage", "module"})
        Remove(L, nullptr, name);
    for (const char* name : {"find", "match", "gmatch", "gsub", "rep", "format"}) Remove(L, "string", name);
}

std::set<std::string> GlobalNames(lua_State* L)
{
    std::set<std::string> names;
    lua_pushglobaltable(L);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return names;
}

// The string keys of a table, read without metamethods.
std::vector<std::string> Keys(const LuaPlus::LuaObject& table)
{
    std::vector<std::string> keys;
    if (!table.IsTable()) return keys;
    lua_State* L = table.GetCState();
    table.Push(L);
    lua_pushnil(L);
    while (lua_next(L, -2) && keys.size() < 64) {
        if (lua_type(L, -2) == LUA_TSTRING) keys.emplace_back(lua_tostring(L, -2), lua_rawlen(L, -2));
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    return keys;
}

void ReadValue(const LuaPlus::LuaObject& value)
{
    script::ToInt(value, 7);
    script::ToBool(value, true);
    script::ToFloat(value, 0.5f);
    script::ToString(value, "default");
    script::ToVec2(value, math::Vec2(1, 2));
    script::ToVec3(value, math::Vec3(1, 2, 3));
    script::ToVec4(value, math::Vec4(1, 2, 3, 4));
}

void ReadTable(LuaPlus::LuaState* state, const std::string& global, const LuaPlus::LuaObject& table, int depth)
{
    std::vector<std::string> keys = Keys(table);
    for (const char* key : {"name", "pos", "size", "color", "x", "y", "1", ""}) keys.push_back(key);
    for (const std::string& key : keys) {
        script::GetInt(table, key, 1);
        script::GetBool(table, key, false);
        script::GetFloat(table, key, 2.0f);
        script::GetString(table, key, "");
        script::GetVec2(table, key, math::Vec2());
        script::GetVec3(table, key, math::Vec3());
        script::GetVec4(table, key, math::Vec4());
        script::GetSubVec2(table, key, "pos", math::Vec2());
        script::GetSubVec3(table, key, "1", math::Vec3());
        script::GetSubVec4(table, key, key, math::Vec4());
        if (!global.empty()) {
            script::GetGlobalInt(state, global, key, 0);
            script::GetGlobalBool(state, global, key, true);
            script::GetGlobalFloat(state, global, key, 0);
            script::GetGlobalString(state, global, key, "none");
        }
        LuaPlus::LuaObject field = script::GetField(table, key);
        ReadValue(field);
        if (field.IsTable() && depth < 3) ReadTable(state, std::string(), field, depth + 1);
    }
    for (int i = 0; i <= 4; ++i) ReadValue(table[i]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LuaPlus::LuaState* state = script::CreateState();
    if (!state) return 0;
    lua_State* L = state->GetCState();
    g_Budget = Budget();
    g_Budget.inner = LuaPlus::GetAllocator(L, &g_Budget.innerData);
    LuaPlus::SetAllocator(L, BoundedAlloc, &g_Budget);
    Sandbox(L);
    const std::set<std::string> before = GlobalNames(L);
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookStep);

    vfs::FileBuffer buffer;
    if (buffer.Allocate(static_cast<uint32_t>(size))) {
        if (size) std::memcpy(buffer.GetData(), data, size);
        buffer.m_Name = "fuzz.lua";
        script::RunScriptBuffer(state, buffer);
    }
    lua_sethook(L, nullptr, 0, 0);
    lua_settop(L, 0);
    // The engine's states have no ceiling; the readers get the room they need.
    g_Budget.ceiling = SIZE_MAX;

    // Readers never run Lua code (raw lookups only), so no budget is needed.
    for (const std::string& name : GlobalNames(L)) {
        if (before.count(name)) continue;
        LuaPlus::LuaObject value = script::GetGlobal(state, name);
        ReadValue(value);
        if (value.IsTable()) ReadTable(state, name, value, 0);
    }
    script::GetGlobalInt(state, "missing", "key", 3);
    // The close runs the finalizers still waiting: script code again, under
    // a budget of its own.
    g_Budget.steps = 0;
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookStep);
    LuaPlus::LuaState::Destroy(state);
    return 0;
}
