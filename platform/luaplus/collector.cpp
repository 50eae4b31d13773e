#include "luaplus/collector.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "luaplus/kit.h"
#include "luaplus/luaplus.h"
#include "luaplus/protect.h"

namespace LuaPlus {

namespace {

// Their addresses key the kit's tables in the registry. A script reaches
// the registry through the debug library, so each is checked where it is
// read, and a table found replaced is made anew (what it held is lost).
const char QUEUE_KEY = 0;    // the objects whose finalizers wait, in order
const char PENDING_KEY = 0;  // object -> its marking order

// The hook a thread had before the kit set its one-shot hook.
struct SavedHook {
    lua_Hook hook = nullptr;
    int mask = 0;
    int count = 0;
};

}  // namespace

struct Collector {
    lua_Alloc inner;
    void* innerData;
    UserdataFinalizers userdata = {nullptr, nullptr, nullptr, LUA_NOREF};
    lua_Number nextOrder = 0;
    // The queue's entries run from head to tail - 1.
    lua_Integer head = 1;
    lua_Integer tail = 1;
    bool closing = false;
    // A finalizer is running: the one-shot hook leaves the queue to the
    // drain under way.
    bool draining = false;
    std::unordered_map<lua_State*, SavedHook> armed;
    // A thread made while its maker was armed takes the kit's hook along
    // (Lua copies the hook into a new thread); it gets what its maker had.
    SavedHook lastArmed;
};

Collector* NewCollector(lua_Alloc inner, void* innerData)
{
    Collector* collector = new (std::nothrow) Collector();
    if (!collector) return nullptr;
    collector->inner = inner;
    collector->innerData = innerData;
    return collector;
}

void DeleteCollector(Collector* collector) { delete collector; }

void* CollectorAlloc(void* ud, void* block, size_t oldSize, size_t newSize)
{
    Collector* collector = static_cast<Collector*>(ud);
    return collector->inner(collector->innerData, block, oldSize, newSize);
}

Collector* FindCollector(lua_State* L)
{
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == CollectorAlloc ? static_cast<Collector*>(ud) : nullptr;
}

namespace {

// Pushes the kit's table under key; made anew (weak as mode says) when the
// registry holds no table there. May raise (out of memory).
void PushTable(lua_State* L, const char* key, const char* mode)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    if (mode) {
        lua_createtable(L, 0, 1);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

// Pushes the kit's table under key as it stands, or nothing and false.
// Never raises.
bool PushExistingTable(lua_State* L, const char* key)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

void KitHook(lua_State* L, lua_Debug* ar);

// What the armed thread had; a thread armed by inheritance has its maker's.
SavedHook SavedFor(const Collector& collector, lua_State* thread)
{
    auto found = collector.armed.find(thread);
    return found == collector.armed.end() ? collector.lastArmed : found->second;
}

// Sets the one-shot hook that runs the queue before the thread's next
// instruction; the thread's own hook is kept aside until then.
void Arm(Collector& collector, lua_State* thread)
{
    const lua_Hook hook = lua_gethook(thread);
    if (hook == KitHook) return;
    SavedHook saved;
    saved.hook = hook;
    saved.mask = hook ? lua_gethookmask(thread) : 0;
    saved.count = lua_gethookcount(thread);
    try {
        collector.armed[thread] = saved;
    } catch (const std::bad_alloc&) {
        return;  // the queue waits for its next chance
    }
    collector.lastArmed = saved;
    lua_sethook(thread, KitHook, saved.mask | LUA_MASKCOUNT, 1);
}

bool Queued(const Collector& collector) { return collector.head < collector.tail; }

// Pushes the finalizer of the object at the top of the stack and answers
// true, or pushes nothing and answers false. Never raises.
bool PushFinalizer(lua_State* L, const Collector& collector)
{
    return lua_type(L, -1) == LUA_TUSERDATA && collector.userdata.pushFinalizer &&
           collector.userdata.pushFinalizer(L, lua_absindex(L, -1));
}

// Runs the finalizer of the object at the top of the stack (popped), as the
// collector would, called straight from where the kit runs it: a
// collectgarbage("stop") or "restart" inside it does not outlast it. A
// userdata is freed after it, whatever it did; with discard, only freed. Returns the status; on failure
// the message is left on the stack.
int RunOne(lua_State* L, Collector& collector, bool discard)
{
    const int object = lua_gettop(L);
    int status = LUA_OK;
    if (!discard && PushFinalizer(L, collector)) {
        const bool running = lua_gc(L, LUA_GCISRUNNING, 0) != 0;
        lua_pushvalue(L, object);
        const bool draining = collector.draining;
        collector.draining = true;
        status = lua_pcall(L, 1, 0, 0);
        collector.draining = draining;
        const bool runningNow = lua_gc(L, LUA_GCISRUNNING, 0) != 0;
        if (running && !runningNow) lua_gc(L, LUA_GCRESTART, 0);
        if (!running && runningNow) lua_gc(L, LUA_GCSTOP, 0);
    }
    if (lua_type(L, object) == LUA_TUSERDATA && collector.userdata.discard) collector.userdata.discard(L, object);
    lua_remove(L, object);
    return status;
}

// Takes the next object off the queue onto the stack; false when there is
// none. Never raises.
bool PopQueued(lua_State* L, Collector& collector)
{
    while (Queued(collector)) {
        if (!PushExistingTable(L, &QUEUE_KEY)) {
            collector.head = collector.tail = 1;
            return false;
        }
        const lua_Integer at = collector.head++;
        lua_rawgeti(L, -1, static_cast<int>(at));
        lua_pushnil(L);
        lua_rawseti(L, -3, static_cast<int>(at));  // a slot that holds a value: nothing to allocate
        lua_remove(L, -2);
        if (!Queued(collector)) collector.head = collector.tail = 1;
        if (!lua_isnil(L, -1)) return true;
        lua_pop(L, 1);
    }
    return false;
}

// The error object of a failed finalizer at the top of the stack, as text.
const char* ErrorText(lua_State* L)
{
    return lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "no message";
}

// Pops a finalizer's error into the kit's messages. The message handler may
// throw, as it may anywhere.
void ReportFailure(lua_State* L)
{
    const std::string message = std::string("error in __gc metamethod (") + ErrorText(L) + ")";
    lua_pop(L, 1);
    ReportMessage(message.c_str());
}

// Runs what was queued when it began; a finalizer's error is raised after
// the thread is armed again for the rest.
void DrainRaising(lua_State* L, Collector& collector)
{
    lua_Integer left = collector.tail - collector.head;
    while (left-- > 0 && lua_checkstack(L, 8) && PopQueued(L, collector)) {
        if (RunOne(L, collector, false) == LUA_OK) continue;
        if (Queued(collector)) Arm(collector, L);
        lua_pushfstring(L, "error in __gc metamethod (%s)", ErrorText(L));
        lua_error(L);
    }
}

// The same where the engine called: each error goes to the kit's messages.
// Never raises into Lua; the message handler may throw, as it may anywhere.
bool DrainLogged(lua_State* L, Collector& collector, bool discard)
{
    bool ran = false;
    lua_Integer left = collector.tail - collector.head;
    while (left-- > 0 && lua_checkstack(L, 8) && PopQueued(L, collector)) {
        ran = true;
        if (RunOne(L, collector, discard) != LUA_OK) ReportFailure(L);
    }
    return ran;
}

void KitHook(lua_State* L, lua_Debug* ar)
{
    Collector* collector = FindCollector(L);
    SavedHook saved;
    if (collector) {
        saved = SavedFor(*collector, L);
        collector->armed.erase(L);
    }
    lua_sethook(L, saved.hook, saved.mask, saved.count);
    if (collector && !collector->draining) DrainRaising(L, *collector);
    // An event the thread's own hook asked for goes on to it. A line event
    // that follows this count event reaches it from Lua itself.
    if (!saved.hook) return;
    bool wanted = false;
    switch (ar->event) {
    case LUA_HOOKCALL:
    case LUA_HOOKTAILCALL: wanted = (saved.mask & LUA_MASKCALL) != 0; break;
    case LUA_HOOKRET: wanted = (saved.mask & LUA_MASKRET) != 0; break;
    case LUA_HOOKLINE: wanted = (saved.mask & LUA_MASKLINE) != 0; break;
    default: wanted = (saved.mask & LUA_MASKCOUNT) != 0 && saved.count <= 1; break;
    }
    if (wanted) saved.hook(L, ar);
}

// Sets the metatable at index 2 on the value at index 1 (checked by the
// caller) with its __gc hidden, so that Lua never marks the value for
// finalization: a table's __gc does nothing, as in the dialect the engine's
// scripts are written in. Nothing in between allocates, so the hidden
// field's slot is still there when it is put back. Upvalue 1 is "__gc".
void SetMetatableWithoutGc(lua_State* L)
{
    bool finalizer = false;
    if (lua_type(L, 2) == LUA_TTABLE && lua_type(L, lua_upvalueindex(1)) == LUA_TSTRING) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_rawget(L, 2);
        finalizer = !lua_isnil(L, -1);
        if (finalizer) {
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_pushnil(L);
            lua_rawset(L, 2);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pushvalue(L, 2);
    lua_setmetatable(L, 1);
    if (finalizer) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, -2);
        lua_rawset(L, 2);
    }
    lua_settop(L, 1);
}

// setmetatable, as the base library's.
int SetMetatable(lua_State* L)
{
    const int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable")) return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    SetMetatableWithoutGc(L);
    return 1;
}

// debug.setmetatable, the same.
int DebugSetMetatable(lua_State* L)
{
    const int t = lua_type(L, 2);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    lua_settop(L, 2);
    SetMetatableWithoutGc(L);
    return 1;
}

// The library function a wrapper stands over (its upvalue 1), called in the
// wrapper's own frame, so that a script's call hook sees one call, as
// without the wrapper. Returns its result count; its errors go through.
int CallOriginal(lua_State* L)
{
    const lua_CFunction original = lua_tocfunction(L, lua_upvalueindex(1));
    if (!original) return luaL_error(L, "the library function is missing");
    return original(L);
}

// collectgarbage, the library's own (upvalue 1), then what it found dead
// is finalized.
int CollectGarbage(lua_State* L)
{
    const int results = CallOriginal(L);
    if (Collector* collector = FindCollector(L)) DrainRaising(L, *collector);
    return results;
}

lua_State* ThreadArgument(lua_State* L) { return lua_type(L, 1) == LUA_TTHREAD ? lua_tothread(L, 1) : L; }

// debug.sethook, the library's own (upvalue 1). A thread the kit had armed
// gets the new hook at once, and is armed again over it while the queue
// waits.
int SetHook(lua_State* L)
{
    lua_State* thread = ThreadArgument(L);
    CallOriginal(L);
    if (Collector* collector = FindCollector(L)) {
        collector->armed.erase(thread);
        if (Queued(*collector)) Arm(*collector, thread);
    }
    return 0;
}

// debug.gethook, the library's own (upvalue 1), asked while an armed thread
// holds its own hook again.
int GetHook(lua_State* L)
{
    lua_State* thread = ThreadArgument(L);
    Collector* collector = FindCollector(L);
    const bool armed = collector && lua_gethook(thread) == KitHook;
    SavedHook saved;
    if (armed) {
        saved = SavedFor(*collector, thread);
        lua_sethook(thread, saved.hook, saved.mask, saved.count);
    }
    const int results = CallOriginal(L);
    if (armed) lua_sethook(thread, KitHook, saved.mask | LUA_MASKCOUNT, 1);
    return results;
}

// Replaces the library function table[name] by a closure of f over it.
void Wrap(lua_State* L, const char* name, lua_CFunction f)
{
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, f, 1);
    lua_setfield(L, -2, name);
}

// The objects still waiting for their finalizers at close, pushed as an
// array with their orders beside it.
int SnapshotPending(lua_State* L)
{
    lua_newtable(L);  // 1: objects
    lua_newtable(L);  // 2: orders
    if (!PushExistingTable(L, &PENDING_KEY)) return 2;
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, 3)) {
        const lua_Number order = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : -1;
        lua_pop(L, 1);
        if (order < 0) continue;
        ++n;
        lua_pushvalue(L, -1);
        lua_rawseti(L, 1, n);
        lua_pushnumber(L, order);
        lua_rawseti(L, 2, n);
    }
    lua_pop(L, 1);
    return 2;
}

// One round at close: the queue, then every object still waiting, newest
// first. True when a finalizer ran.
bool CloseRound(lua_State* L, Collector& collector)
{
    bool ran = DrainLogged(L, collector, false);
    const int top = lua_gettop(L);
    auto snapshot = [](lua_State* S) -> int { return SnapshotPending(S); };
    if (Protect(L, 0, 2, snapshot) != LUA_OK) {
        lua_settop(L, top);
        return ran;
    }
    const int objects = top + 1;
    const int orders = top + 2;
    std::vector<std::pair<lua_Number, int>> order;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, orders, i);
        if (lua_isnil(L, -1)) break;
        order.emplace_back(lua_tonumber(L, -1), i);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : order) {
        if (!lua_checkstack(L, 8) || !PushExistingTable(L, &PENDING_KEY)) break;
        lua_rawgeti(L, objects, entry.second);
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        const bool waiting = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!waiting) {
            lua_pop(L, 2);
            continue;
        }
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, -4);
        lua_remove(L, -2);
        ran = true;
        if (RunOne(L, collector, false) != LUA_OK) ReportFailure(L);
    }
    lua_settop(L, top);
    return ran;
}

}  // namespace

void DeferFinalizer(lua_State* L, int index)
{
    Collector* collector = FindCollector(L);
    if (!collector || collector->closing || !lua_checkstack(L, 4)) return;
    // It runs inside a finalizer, at whatever allocation ran the collector,
    // so it raises nothing but what that allocation itself could: out of
    // memory.
    index = lua_absindex(L, index);
    PushTable(L, &QUEUE_KEY, nullptr);
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, static_cast<int>(collector->tail));
    ++collector->tail;
    lua_pop(L, 1);
    // Its entry among those kept for close goes with the next collection;
    // by then its finalizer has run and it is freed, which the close tells.
    Arm(*collector, L);
}

void KeepForClose(lua_State* L, int index)
{
    Collector* collector = FindCollector(L);
    if (!collector) return;
    index = lua_absindex(L, index);
    PushTable(L, &PENDING_KEY, "k");
    lua_pushvalue(L, index);
    lua_pushnumber(L, ++collector->nextOrder);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void SetUserdataFinalizers(lua_State* L, const UserdataFinalizers& finalizers)
{
    if (Collector* collector = FindCollector(L)) collector->userdata = finalizers;
}

const UserdataFinalizers* GetUserdataFinalizers(lua_State* L)
{
    Collector* collector = FindCollector(L);
    return collector && collector->userdata.pushFinalizer ? &collector->userdata : nullptr;
}

bool IsClosing(lua_State* L)
{
    Collector* collector = FindCollector(L);
    return collector && collector->closing;
}

void RunPendingFinalizers(lua_State* L)
{
    Collector* collector = FindCollector(L);
    if (collector && Queued(*collector) && !collector->closing) DrainLogged(L, *collector, false);
}

void FinalizeAtClose(lua_State* L)
{
    Collector* collector = FindCollector(L);
    if (!collector || collector->closing) return;
    try {
        int round = 0;
        while (round < CLOSING_ROUNDS && CloseRound(L, *collector)) ++round;
        if (round == CLOSING_ROUNDS)
            ReportMessage("Finalizers at close kept making objects to finalize; the rest are freed without them");
    } catch (...) {
        // The message handler threw (out of memory): the rest is freed as is.
    }
    collector->closing = true;
    // What is still queued was found dead already: Lua will not finalize it
    // again, so the userdata among it are freed here.
    try {
        DrainLogged(L, *collector, true);
    } catch (...) {
    }
}

lua_Alloc GetAllocator(lua_State* L, void** userData)
{
    if (Collector* collector = FindCollector(L)) {
        if (userData) *userData = collector->innerData;
        return collector->inner;
    }
    return lua_getallocf(L, userData);
}

void SetAllocator(lua_State* L, lua_Alloc function, void* userData)
{
    if (Collector* collector = FindCollector(L)) {
        collector->inner = function;
        collector->innerData = userData;
    } else {
        lua_setallocf(L, function, userData);
    }
}

void StartCollector(lua_State* L, bool libraries)
{
    PushTable(L, &QUEUE_KEY, nullptr);
    PushTable(L, &PENDING_KEY, "k");
    lua_pop(L, 2);
    if (!libraries) return;
    lua_pushglobaltable(L);
    Wrap(L, "collectgarbage", CollectGarbage);
    lua_pushliteral(L, "__gc");
    lua_pushcclosure(L, SetMetatable, 1);
    lua_setfield(L, -2, "setmetatable");
    lua_pop(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        Wrap(L, "sethook", SetHook);
        Wrap(L, "gethook", GetHook);
        lua_pushliteral(L, "__gc");
        lua_pushcclosure(L, DebugSetMetatable, 1);
        lua_setfield(L, -2, "setmetatable");
    }
    lua_pop(L, 1);
}

}  // namespace LuaPlus
