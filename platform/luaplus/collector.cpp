#include "luaplus/collector.h"

#include <cstddef>

#include "luaplus/luaplus.h"

namespace LuaPlus {

namespace {

// Their addresses key the pace and the scripts' hooks in the registry.
const char PACE_KEY = 0;
const char HOOKS_KEY = 0;

// Lua's own defaults for the pause between cycles, in percent of the memory
// in use after a cycle.
const int DEFAULT_PAUSE = 200;
// How much a script allocates between two steps of a cycle under way.
const size_t STEP_BYTES = 32 * 1024;

struct Pace {
    size_t threshold;  // in use above this starts the next cycle
    size_t stepped;    // in use after the last step of the cycle under way
    bool inCycle;
    bool running;  // collectgarbage("stop") clears it
    int pause;
    lua_Hook scriptHook;  // the debug library's dispatcher of scripts' hooks, once a script set one
};

Pace* GetPace(lua_State* L)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &PACE_KEY);
    Pace* pace = static_cast<Pace*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return pace;
}

// Where the collector stands after a step or a full collection.
void AfterStep(lua_State* L, Pace& pace, bool cycleEnded)
{
    const size_t inUse = BytesInUse(L);
    if (cycleEnded) {
        pace.inCycle = false;
        pace.threshold = inUse / 100 * static_cast<size_t>(pace.pause);
    } else {
        pace.stepped = inUse;
    }
}

// One step of kb kilobytes' work; true when it ended a cycle. The pace is
// brought up to date first: a finalizer's error leaves lua_gc by a jump.
bool Step(lua_State* L, Pace& pace, int kb)
{
    pace.inCycle = true;
    pace.stepped = BytesInUse(L);
    const bool ended = lua_gc(L, LUA_GCSTEP, kb) != 0;
    AfterStep(L, pace, ended);
    return ended;
}

// A step sized by what was allocated since the last.
void StepFor(lua_State* L, Pace& pace, size_t debt)
{
    Step(L, pace, static_cast<int>(debt / 1024 > 1 << 20 ? 1 << 20 : debt / 1024 + 1));
}

void Advance(lua_State* L, Pace& pace)
{
    if (!pace.running) return;
    const size_t inUse = BytesInUse(L);
    if (pace.inCycle) {
        if (inUse < pace.stepped + STEP_BYTES) return;
        StepFor(L, pace, inUse - pace.stepped);
    } else if (inUse > pace.threshold) {
        StepFor(L, pace, inUse - pace.threshold);
    }
}

// The script's own hook of a thread: its mask and count, packed as
// mask + 16 * count; 0 for none.
lua_Number ScriptHookOf(lua_State* L, lua_State* thread)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &HOOKS_KEY);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushthread(thread);
    if (thread != L) lua_xmove(thread, L, 1);
    lua_rawget(L, -2);
    const lua_Number packed = lua_tonumber(L, -1);
    lua_pop(L, 2);
    return packed;
}

bool Wants(int mask, int event)
{
    switch (event) {
    case LUA_HOOKCALL:
    case LUA_HOOKTAILCALL:
        return (mask & LUA_MASKCALL) != 0;
    case LUA_HOOKRET:
        return (mask & LUA_MASKRET) != 0;
    case LUA_HOOKLINE:
        return (mask & LUA_MASKLINE) != 0;
    default:
        return (mask & LUA_MASKCOUNT) != 0;
    }
}

void Hook(lua_State* L, lua_Debug* ar)
{
    Pace* pace = GetPace(L);
    if (!pace) return;
    if (ar->event == LUA_HOOKCOUNT) Advance(L, *pace);
    if (!pace->scriptHook) return;
    const lua_Number packed = ScriptHookOf(L, L);
    if (packed > 0 && Wants(static_cast<int>(packed) & 15, ar->event)) pace->scriptHook(L, ar);
}

// After debug.sethook changed a thread's hook: the script's hook is noted
// and the kit's hook put back in its place, called for the script's events
// and counting instructions for the pace.
void TakeOverHook(lua_State* L, lua_State* thread)
{
    Pace* pace = GetPace(L);
    const lua_Hook hook = lua_gethook(thread);
    if (!pace || hook == Hook) return;
    const int mask = hook ? lua_gethookmask(thread) : 0;
    const int count = lua_gethookcount(thread);
    if (hook) pace->scriptHook = hook;

    lua_rawgetp(L, LUA_REGISTRYINDEX, &HOOKS_KEY);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_createtable(L, 0, 1);  // threads are weak keys: a hook goes with its thread
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &HOOKS_KEY);
    }
    lua_pushthread(thread);
    if (thread != L) lua_xmove(thread, L, 1);
    if (mask)
        lua_pushnumber(L, mask + 16.0 * count);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    const bool counts = (mask & LUA_MASKCOUNT) != 0;
    lua_sethook(thread, Hook, mask | LUA_MASKCOUNT, counts ? count : PACE_INSTRUCTIONS);
}

lua_State* ThreadArgument(lua_State* L) { return lua_type(L, 1) == LUA_TTHREAD ? lua_tothread(L, 1) : L; }

// debug.sethook: the library's own (upvalue 1), then the kit's hook back.
int SetHook(lua_State* L)
{
    lua_State* thread = ThreadArgument(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    // Whatever the library did before an error, the kit's hook goes back.
    const int status = lua_pcall(L, lua_gettop(L) - 1, 0, 0);
    TakeOverHook(L, thread);
    if (status != LUA_OK) return lua_error(L);
    return 0;
}

// debug.gethook: the library's own (upvalue 1), asked while the thread
// holds the script's hook alone.
int GetHook(lua_State* L)
{
    lua_State* thread = ThreadArgument(L);
    const lua_Hook hook = lua_gethook(thread);
    const int mask = lua_gethookmask(thread);
    const int count = lua_gethookcount(thread);
    Pace* pace = GetPace(L);
    if (hook == Hook && pace) {
        const lua_Number packed = ScriptHookOf(L, thread);
        const int scriptMask = static_cast<int>(packed) & 15;
        lua_sethook(thread, scriptMask ? pace->scriptHook : nullptr, scriptMask, static_cast<int>(packed / 16));
    }
    const int args = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int status = lua_pcall(L, args, 3, 0);
    lua_sethook(thread, hook, mask, count);
    if (status != LUA_OK) return lua_error(L);
    return 3;
}

// collectgarbage's options, in the order of their names below.
enum GcOption {
    GC_STOP,
    GC_RESTART,
    GC_COLLECT,
    GC_COUNT,
    GC_STEP,
    GC_SETPAUSE,
    GC_SETSTEPMUL,
    GC_SETMAJORINC,
    GC_ISRUNNING,
    GC_GENERATIONAL,
    GC_INCREMENTAL
};

// collectgarbage, with the kit's pacing in place of the automatic collector.
int CollectGarbage(lua_State* L)
{
    static const char* const OPTIONS[] = {"stop",      "restart",      "collect",     "count",
                                          "step",      "setpause",     "setstepmul",  "setmajorinc",
                                          "isrunning", "generational", "incremental", nullptr};
    const GcOption option = static_cast<GcOption>(luaL_checkoption(L, 1, "collect", OPTIONS));
    const int argument = luaL_optint(L, 2, 0);
    Pace* pace = GetPace(L);
    if (!pace) return luaL_error(L, "collectgarbage: the state has no collector");
    switch (option) {
    case GC_STOP:
        pace->running = false;
        lua_pushinteger(L, 0);
        return 1;
    case GC_RESTART:
        pace->running = true;
        lua_pushinteger(L, 0);
        return 1;
    case GC_COLLECT:
        pace->inCycle = true;
        lua_gc(L, LUA_GCCOLLECT, 0);
        AfterStep(L, *pace, true);
        lua_pushinteger(L, 0);
        return 1;
    case GC_COUNT: {
        const int bytes = lua_gc(L, LUA_GCCOUNTB, 0);
        lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + bytes / 1024.0);
        lua_pushinteger(L, bytes);
        return 2;
    }
    case GC_STEP:
        lua_pushboolean(L, Step(L, *pace, argument));
        return 1;
    case GC_SETPAUSE: {
        const int previous = pace->pause;
        pace->pause = argument;
        lua_gc(L, LUA_GCSETPAUSE, argument);
        lua_pushinteger(L, previous);
        return 1;
    }
    case GC_SETSTEPMUL:
        lua_pushinteger(L, lua_gc(L, LUA_GCSETSTEPMUL, argument));
        return 1;
    case GC_SETMAJORINC:
        lua_pushinteger(L, lua_gc(L, LUA_GCSETMAJORINC, argument));
        return 1;
    case GC_ISRUNNING:
        lua_pushboolean(L, pace->running);
        return 1;
    case GC_GENERATIONAL:
    case GC_INCREMENTAL:  // accepted; the collector stays incremental
        lua_pushinteger(L, 0);
        return 1;
    }
    return 0;
}

}  // namespace

void StartCollector(lua_State* L, bool libraries)
{
    lua_gc(L, LUA_GCSTOP, 0);
    Pace* pace = static_cast<Pace*>(lua_newuserdata(L, sizeof(Pace)));
    *pace = Pace{BytesInUse(L) / 100 * DEFAULT_PAUSE, 0, false, true, DEFAULT_PAUSE, nullptr};
    lua_rawsetp(L, LUA_REGISTRYINDEX, &PACE_KEY);
    lua_sethook(L, Hook, LUA_MASKCOUNT, PACE_INSTRUCTIONS);
    if (!libraries) return;

    lua_pushcfunction(L, CollectGarbage);
    lua_setglobal(L, "collectgarbage");
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "sethook");
        lua_pushcclosure(L, SetHook, 1);
        lua_setfield(L, -2, "sethook");
        lua_getfield(L, -1, "gethook");
        lua_pushcclosure(L, GetHook, 1);
        lua_setfield(L, -2, "gethook");
    }
    lua_pop(L, 1);
}

size_t BytesInUse(lua_State* L)
{
    return static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
}

void PaceCollector(lua_State* L)
{
    if (Pace* pace = GetPace(L)) Advance(L, *pace);
}

}  // namespace LuaPlus
