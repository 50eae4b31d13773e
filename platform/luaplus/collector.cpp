#include "luaplus/collector.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <new>
#include <string>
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
const char QUEUE_KEY = 0;  // the objects whose finalizers wait, in order
const char KEPT_KEY = 0;   // slot -> an object kept for close (weak values)

// The queue's table is kept for reuse up to this many entries.
const lua_Integer QUEUE_KEPT_ENTRIES = 4096;
// The table of objects kept for close is looked at for its cleared slots
// once it has at least this many slots and as many objects have died since
// as half its slots: when at most half of them still hold an object, the
// objects move to a table of their own size. Each look costs at most two
// steps per object that died.
const int KEPT_SHRINK_SLOTS = 65536;

// A thread whose finalizers wait for the script to allocate more looks again
// after this many instructions.
const int LOOK_AGAIN_INSTRUCTIONS = 1000;

}  // namespace

struct Collector {
    lua_Alloc inner;
    void* innerData;
    UserdataFinalizers userdata = {nullptr, nullptr, nullptr, LUA_NOREF};
    // The objects kept for close sit in the slots 1..slots of a table with
    // weak values, which Lua clears as it finds them dead, before their
    // finalizers run; a cleared slot is taken again. So the table holds no
    // more slots than objects that lived at once (and the dead Lua had not
    // yet found), and it costs the collector no work per object that died.
    // A table keyed by the objects themselves would keep an entry for each
    // dead one until the collection after its finalizer ran, and what Lua
    // counts as live would grow with the garbage: each cycle would be
    // longer than the one before.
    int slots = 0;
    int cursor = 1;  // where the search for a cleared slot goes on
    // The marking order of each slot's object (index slot - 1): at close the
    // newest is finalized first.
    std::vector<uint64_t> orders;
    uint64_t nextOrder = 0;
    // Objects found dead since the slots were last looked at.
    long diedSinceLook = 0;
    // The queue's entries run from head to tail - 1.
    lua_Integer head = 1;
    lua_Integer tail = 1;
    bool closing = false;
    // Objects with a finalizer made once the close began: only freed.
    long madeClosing = 0;
    // Bytes the allocator handed out.
    uint64_t allocated = 0;
    // The last drain's finalizers made more script class instances with a
    // __finalize than it finalized (see DeferFinalizer), and how many the
    // drain under way made so far.
    bool multiplying = false;
    long madeDraining = 0;
    // What waits is not finalized while the script runs before the
    // allocator has handed out this many bytes.
    uint64_t waitUntil = 0;
    // A finalizer is running: the queue is left to the drain under way. Set
    // for good once the close begins, when only the close runs finalizers.
    bool draining = false;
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
    const size_t had = block ? oldSize : 0;  // without a block, oldSize tells its kind
    if (newSize > had) collector->allocated += newSize - had;
    return collector->inner(collector->innerData, block, oldSize, newSize);
}

Collector* FindCollector(lua_State* L)
{
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == CollectorAlloc ? static_cast<Collector*>(ud) : nullptr;
}

namespace {

// Pushes the kit's table under key; made anew (weak as mode says) when the
// registry holds no table there, and then answers true. May raise (out of
// memory).
bool PushTable(lua_State* L, const char* key, const char* mode)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1)) return false;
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
    return true;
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

// Sets the one-shot hook that runs the queue before the thread's next
// instruction. Only a thread without a hook of its own is armed: setting a
// hook starts a thread's count again, so a script's count hook would never
// come due while objects kept dying, and a line or call hook would have to
// be kept aside and given back. A thread with a hook has its queue run at
// the other places (its class constructors, collectgarbage, the engine's
// calls as they return). A thread made while its maker is armed takes the
// kit's hook along, and so gives itself back no hook, as its maker had.
void Arm(lua_State* thread, int instructions = 1)
{
    if (!lua_gethook(thread)) lua_sethook(thread, KitHook, LUA_MASKCOUNT, instructions);
}

bool Queued(const Collector& collector) { return collector.head < collector.tail; }

// How many objects wait (each takes two entries: it and its finalizer).
lua_Integer QueuedCount(const Collector& collector) { return (collector.tail - collector.head) / 2; }

// Pushes the finalizer of the object at the top of the stack, or nil when
// it has none. Never raises.
void PushFinalizer(lua_State* L, const Collector& collector)
{
    if (lua_type(L, -1) == LUA_TUSERDATA && collector.userdata.pushFinalizer &&
        collector.userdata.pushFinalizer(L, lua_absindex(L, -1)))
        return;
    lua_pushnil(L);
}

// Runs the finalizer at the top of the stack (or nil: none) with the object
// below it, both popped, as the collector would, called straight from where
// the kit runs it. As in Lua's own finalizers, the collector takes no steps
// while it runs: what it allocates does not drive the collection, which
// keeps the pace the script's own allocations set (were it otherwise,
// finalizers that make more of their class would hurry each cycle on and
// find ever more dead at once). A collectgarbage("stop") or "restart"
// inside it does not outlast it. A userdata is freed after it, whatever it
// did (only freed, with nil). Returns the status; on failure the message
// is left on the stack.
int RunOne(lua_State* L, Collector& collector)
{
    const int object = lua_gettop(L) - 1;
    int status = LUA_OK;
    if (!lua_isnil(L, -1)) {
        const bool running = lua_gc(L, LUA_GCISRUNNING, 0) != 0;
        if (running) lua_gc(L, LUA_GCSTOP, 0);
        lua_pushvalue(L, object);
        const bool draining = collector.draining;
        collector.draining = true;
        status = lua_pcall(L, 1, 0, 0);
        collector.draining = draining;
        lua_gc(L, running ? LUA_GCRESTART : LUA_GCSTOP, 0);
    } else {
        lua_pop(L, 1);
    }
    if (lua_type(L, object) == LUA_TUSERDATA && collector.userdata.discard) collector.userdata.discard(L, object);
    lua_remove(L, object);
    return status;
}

// The queue ran empty: it starts again at 1, and a table that grew past a
// few thousand entries is let go (the next object found dead makes a new
// one), since Lua never shrinks a table that only loses its entries: one
// that a big live set's death filled would stay that big, and each cycle
// would count it as live. Never raises.
void Emptied(lua_State* L, Collector& collector)
{
    if (collector.tail > QUEUE_KEPT_ENTRIES) {
        lua_pushnil(L);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &QUEUE_KEY);  // a key it holds: nothing to allocate
    }
    collector.head = collector.tail = 1;
}

// Takes the next object and its finalizer (two entries of the queue) off
// the queue onto the stack; false when there is none. Never raises.
bool PopQueued(lua_State* L, Collector& collector)
{
    while (Queued(collector)) {
        if (!PushExistingTable(L, &QUEUE_KEY)) {
            collector.head = collector.tail = 1;
            return false;
        }
        const lua_Integer at = collector.head;
        collector.head += 2;
        lua_rawgeti(L, -1, static_cast<int>(at));
        lua_rawgeti(L, -2, static_cast<int>(at + 1));
        // Slots that hold values: nothing to allocate.
        lua_pushnil(L);
        lua_rawseti(L, -4, static_cast<int>(at));
        lua_pushnil(L);
        lua_rawseti(L, -4, static_cast<int>(at + 1));
        lua_remove(L, -3);
        if (!Queued(collector)) Emptied(L, collector);
        if (!lua_isnil(L, -2)) return true;
        lua_pop(L, 2);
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

// Moves the objects kept for close to a table of their own size once most
// of its slots were cleared (see KEPT_SHRINK_SLOTS), their orders along.
// Never raises (out of memory leaves the table as it is).
void ShrinkKept(lua_State* L, Collector& collector)
{
    if (collector.closing || collector.slots < KEPT_SHRINK_SLOTS || collector.diedSinceLook < collector.slots / 2)
        return;
    collector.diedSinceLook = 0;
    if (!lua_checkstack(L, 8) || !PushExistingTable(L, &KEPT_KEY)) return;
    int live = 0;
    for (int slot = 1; slot <= collector.slots; ++slot) {
        lua_rawgeti(L, -1, slot);
        live += !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    if (live > collector.slots / 2) {
        lua_pop(L, 1);
        return;
    }
    // Only the new table is allocated; the objects then move into its
    // slots, which hold no value yet but take one without allocating. A
    // collection step meanwhile may clear a slot, never fill one.
    auto move = [live, &collector](lua_State* S) -> int {
        lua_createtable(S, live, 0);
        if (lua_getmetatable(S, 1)) lua_setmetatable(S, -2);
        int to = 0;
        for (int slot = 1; slot <= collector.slots; ++slot) {
            lua_rawgeti(S, 1, slot);
            if (lua_isnil(S, -1)) {
                lua_pop(S, 1);
                continue;
            }
            lua_rawseti(S, -2, ++to);
            collector.orders[to - 1] = collector.orders[slot - 1];
        }
        lua_rawsetp(S, LUA_REGISTRYINDEX, &KEPT_KEY);
        collector.slots = to;
        collector.cursor = 1;
        return 0;
    };
    if (Protect(L, 1, 0, move) != LUA_OK) {
        lua_pop(L, 1);
        return;
    }
    collector.orders.resize(collector.slots);
    collector.orders.shrink_to_fit();
}

// Counts, over one drain, what its finalizers finalized and made; Settle,
// as the drain ends, records whether they made more than they finalized.
// It is settled by hand, not by a destructor: a drain that raises leaves
// through lua_error, which jumps over destructors.
class DrainTally {
public:
    explicit DrainTally(Collector& collector) : collector_(collector) { collector.madeDraining = 0; }
    void Finalized() { ++finalized_; }
    void Settle() const { collector_.multiplying = collector_.madeDraining > finalized_; }

private:
    Collector& collector_;
    long finalized_ = 0;
};

// Runs what was queued when it began; what its finalizers leave waits for
// the thread's next instruction. Unless forced, nothing runs before the
// wait set as the first of them was found has passed (see DeferFinalizer);
// the thread looks again every LOOK_AGAIN_INSTRUCTIONS. A finalizer's error
// is raised after the thread is armed for the rest.
void DrainRaising(lua_State* L, Collector& collector, bool forced)
{
    if (!forced && collector.allocated < collector.waitUntil) {
        Arm(L, LOOK_AGAIN_INSTRUCTIONS);
        return;
    }
    DrainTally tally(collector);
    lua_Integer left = QueuedCount(collector);
    while (left-- > 0 && lua_checkstack(L, 8) && PopQueued(L, collector)) {
        tally.Finalized();
        if (RunOne(L, collector) == LUA_OK) continue;
        tally.Settle();
        if (Queued(collector)) Arm(L);
        lua_pushfstring(L, "error in __gc metamethod (%s)", ErrorText(L));
        lua_error(L);
    }
    tally.Settle();
    if (Queued(collector))
        Arm(L);
    else
        ShrinkKept(L, collector);
}

// Runs the finalizer at the top of the stack with the object below it
// (both popped), its error logged.
void FinalizeLogged(lua_State* L, Collector& collector)
{
    if (RunOne(L, collector) != LUA_OK) ReportFailure(L);
}

// The same as DrainRaising where the engine called: each error goes to the
// kit's messages; with discard, the objects are only freed. Never raises
// into Lua; the message handler may throw, as it may anywhere (the tally
// is settled all the same).
void DrainLogged(lua_State* L, Collector& collector, bool discard)
{
    DrainTally tally(collector);
    lua_Integer left = QueuedCount(collector);
    try {
        while (left-- > 0 && lua_checkstack(L, 8) && PopQueued(L, collector)) {
            tally.Finalized();
            if (discard) {
                lua_pop(L, 1);
                lua_pushnil(L);
            }
            FinalizeLogged(L, collector);
        }
    } catch (...) {
        tally.Settle();
        throw;
    }
    tally.Settle();
    if (!Queued(collector)) ShrinkKept(L, collector);
}

// Runs what waits in the queue of L's state, unless a drain is under way.
void RunQueued(lua_State* L, bool forced)
{
    Collector* collector = FindCollector(L);
    if (collector && Queued(*collector) && !collector->draining) DrainRaising(L, *collector, forced);
}

void KitHook(lua_State* L, lua_Debug*)
{
    lua_sethook(L, nullptr, 0, 0);
    Collector* collector = FindCollector(L);
    if (collector && !collector->draining) DrainRaising(L, *collector, false);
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

// collectgarbage, the library's own (upvalue 1). After "collect" or
// "step" every finalizer that waits runs, what they found dead included;
// after the other options, what waits runs as at any other instruction.
int CollectGarbage(lua_State* L)
{
    const char* option = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "collect";
    const bool collects = std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0;
    const int results = CallOriginal(L);
    RunQueued(L, collects);
    return results;
}

lua_State* ThreadArgument(lua_State* L) { return lua_type(L, 1) == LUA_TTHREAD ? lua_tothread(L, 1) : L; }

// debug.gethook, the library's own (upvalue 1): an armed thread has no hook
// of its own.
int GetHook(lua_State* L)
{
    lua_State* thread = ThreadArgument(L);
    const bool armed = lua_gethook(thread) == KitHook;
    const int instructions = lua_gethookcount(thread);
    if (armed) lua_sethook(thread, nullptr, 0, 0);
    const int results = CallOriginal(L);
    if (armed) Arm(thread, instructions);
    return results;
}

// Replaces the library function table[name] by a closure of f over it.
void Wrap(lua_State* L, const char* name, lua_CFunction f)
{
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, f, 1);
    lua_setfield(L, -2, name);
}

// Takes the object of a slot kept for close off its slot onto the stack, if
// the slot still holds the object of that marking order. Never raises.
bool TakeKept(lua_State* L, Collector& collector, int slot, uint64_t order)
{
    if (collector.orders[slot - 1] != order || !PushExistingTable(L, &KEPT_KEY)) return false;
    lua_rawgeti(L, -1, slot);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_pushnil(L);
    lua_rawseti(L, -3, slot);  // a slot that holds a value: nothing to allocate
    lua_remove(L, -2);
    return true;
}

// Runs every finalizer that waits, its error logged. Never raises into Lua;
// the message handler may throw, as it may anywhere.
void FinalizeQueued(lua_State* L, Collector& collector)
{
    while (lua_checkstack(L, 8) && PopQueued(L, collector)) FinalizeLogged(L, collector);
}

// Runs the finalizer of every object kept for close, newest first, each
// error logged. The table holds its objects strongly by now, so none is
// cleared meanwhile. Never raises into Lua, as above.
void FinalizeKept(lua_State* L, Collector& collector)
{
    std::vector<std::pair<uint64_t, int>> kept;
    kept.reserve(collector.slots);
    for (int slot = 1; slot <= collector.slots; ++slot) kept.emplace_back(collector.orders[slot - 1], slot);
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : kept) {
        if (!lua_checkstack(L, 8)) break;
        if (!TakeKept(L, collector, entry.second, entry.first)) continue;
        PushFinalizer(L, collector);
        FinalizeLogged(L, collector);
    }
}

// What the collector's pause lets the script allocate over what is in use
// before its next cycle begins. Never raises.
uint64_t PauseBytes(lua_State* L)
{
    const int pause = lua_gc(L, LUA_GCSETPAUSE, 0);  // read by setting it, and put back
    lua_gc(L, LUA_GCSETPAUSE, pause);
    const double inUse = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
    return pause > 100 ? static_cast<uint64_t>(inUse * (pause - 100) / 100) : 0;
}

}  // namespace

void DeferFinalizer(lua_State* L, int index, int finalizer)
{
    Collector* collector = FindCollector(L);
    if (!collector || collector->closing || !lua_checkstack(L, 4)) return;
    // It runs inside a finalizer, at whatever allocation ran the collector,
    // so it raises nothing but what that allocation itself could: out of
    // memory.
    index = lua_absindex(L, index);
    finalizer = lua_absindex(L, finalizer);
    // Finalizers that made more of their class than they finalized would
    // keep the collector finding each generation they make, one cycle after
    // another, while the script waited on them all: what dies after them
    // waits for the script, as a collection cycle waits for its pause.
    if (!Queued(*collector)) collector->waitUntil = collector->multiplying ? collector->allocated + PauseBytes(L) : 0;
    PushTable(L, &QUEUE_KEY, nullptr);
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, static_cast<int>(collector->tail));
    lua_pushvalue(L, finalizer);
    lua_rawseti(L, -2, static_cast<int>(collector->tail + 1));
    collector->tail += 2;
    ++collector->diedSinceLook;
    lua_pop(L, 1);
    Arm(L);
}

void KeepForClose(lua_State* L, int index)
{
    Collector* collector = FindCollector(L);
    if (!collector) return;
    if (collector->closing) {
        ++collector->madeClosing;  // only freed
        return;
    }
    if (collector->draining) ++collector->madeDraining;
    index = lua_absindex(L, index);
    if (PushTable(L, &KEPT_KEY, "v")) {
        collector->slots = 0;  // a table made anew holds nothing
        collector->cursor = 1;
    }
    // A few slots after the last one taken are looked at for one that Lua
    // cleared; the search goes round the table as objects are made, so
    // every slot cleared is found again before the table has grown by a
    // quarter.
    const int LOOKS = 4;
    int slot = 0;
    for (int look = 0; look < LOOKS && !slot; ++look) {
        if (collector->cursor > collector->slots) {
            collector->cursor = 1;
            break;
        }
        lua_rawgeti(L, -1, collector->cursor);
        if (lua_isnil(L, -1)) slot = collector->cursor;
        lua_pop(L, 1);
        ++collector->cursor;
    }
    if (!slot) {
        bool grown = collector->slots < INT_MAX;
        if (grown) {
            try {
                collector->orders.resize(static_cast<size_t>(collector->slots) + 1);
            } catch (const std::bad_alloc&) {
                grown = false;
            }
        }
        if (!grown) luaL_error(L, "not enough memory");
        slot = ++collector->slots;
    }
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, slot);
    collector->orders[slot - 1] = ++collector->nextOrder;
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
    if (collector && Queued(*collector) && !collector->draining) DrainLogged(L, *collector, false);
}

void RunQueuedFinalizers(lua_State* L) { RunQueued(L, false); }

void FinalizeAtClose(lua_State* L)
{
    Collector* collector = FindCollector(L);
    if (!collector || collector->closing) return;
    // Only the close runs finalizers from here on (never cleared).
    collector->draining = true;
    // What is garbage by now is found dead and queued: Lua hands an object
    // it found dead to its __gc only as its collection goes on. A state
    // that never kept an object for close (a data file's, say) has nothing
    // to find. (Out of memory there leaves those objects unfinalized.)
    auto collect = [](lua_State* S) -> int {
        lua_gc(S, LUA_GCCOLLECT, 0);
        return 0;
    };
    if ((collector->slots > 0 || Queued(*collector)) && Protect(L, 0, 0, collect) != LUA_OK) lua_pop(L, 1);
    // What waits and what is kept is all that is finalized: an object made
    // from here on is only freed, and the kept table holds its objects
    // strongly, so that one a finalizer drops is still finalized in turn.
    collector->closing = true;
    if (PushExistingTable(L, &KEPT_KEY)) {
        lua_pushnil(L);
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
    try {
        FinalizeQueued(L, *collector);
        FinalizeKept(L, *collector);
        if (collector->madeClosing > 0) {
            const std::string message = "Finalizers at close made " + std::to_string(collector->madeClosing) +
                                        " script class instances with a __finalize: they are freed without it";
            ReportMessage(message.c_str());
        }
    } catch (...) {
        // The message handler threw (out of memory): the rest is freed as is.
    }
    // What is still queued (after a throw) is only freed.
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
    PushTable(L, &KEPT_KEY, "v");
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
        Wrap(L, "gethook", GetHook);
        lua_pushliteral(L, "__gc");
        lua_pushcclosure(L, DebugSetMetatable, 1);
        lua_setfield(L, -2, "setmetatable");
    }
    lua_pop(L, 1);
}

}  // namespace LuaPlus
