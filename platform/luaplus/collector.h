#pragma once
// Finalizers of the kit's states. Lua's own collector runs as it ships (its
// pacing, its emergency collection when an allocation fails), and so it
// may run a step at any allocation: inside a C function of the engine while
// it builds its result, say, or inside the engine's own calls into a state.
// A script's finalizer that ran there could free the object being handed
// back, and one that raised an error there would jump over C++ frames.
//
// So no script code runs from the collector itself. A table's __gc does
// nothing, as in the dialect the engine's scripts are written in
// (setmetatable and debug.setmetatable hide it from Lua while they set the
// metatable). What does run is the __finalize of a script class instance
// (see script/instance_finalizers.h): the instance is only queued when it
// is found dead, and the kit runs the queue where no engine frame is under
// way: before the next Lua instruction of the thread that found it, when a
// script makes a script class instance or calls collectgarbage, and as an
// engine call into the state returns. A finalizer thus runs as if the
// script had called it between two of its instructions, and its error
// ("error in __gc metamethod (...)") is raised there. collectgarbage and
// the debug hooks are Lua's own. The next instruction is reached through a
// one-shot count hook, set only on a thread without a hook of its own: a
// script's hooks are never touched, and its count hook fires every so many
// instructions as it asked, whatever finalizers wait or run.
//
// Once a drain's finalizers made more script class instances with a
// __finalize than it finalized, what is found dead next waits until the
// script has allocated what the collector's pause lets it allocate over
// what is in use (as much again, by default), as a collection cycle waits
// for its pause: else each generation those finalizers make would be found
// and finalized one cycle after another while the script waited on them
// all. The waiting thread looks again every thousand instructions;
// collectgarbage("collect") and ("step"), the engine's calls as they
// return and the close run what waits at once.
//
// At close, while the whole state still stands, each error logged: what
// waited for its finalizer, then every script class instance kept for close
// (its class had a __finalize when it was made) that is alive, newest
// first. That is all the close finalizes, more strictly than Lua's own
// close, which runs the __gc of what its finalizers make once a collection
// inside one of them finds it dead: what those finalizers make is freed
// without its finalizer, found dead or not (the log says how many such
// instances were made), so the close costs what the program held and what
// its finalizers do once each, whatever they make.
// Lua's own close then frees everything and runs no script code.
#include <lua.hpp>

#include <cstddef>

namespace LuaPlus {

// The kit's part of a state, kept where no script reaches it: it rides on
// the state's allocator. Made before the state, deleted after its close.
struct Collector;
Collector* NewCollector(lua_Alloc inner, void* innerData);
void DeleteCollector(Collector* collector);
// The allocator that goes with it (its userdata is the collector).
void* CollectorAlloc(void* ud, void* block, size_t oldSize, size_t newSize);
// The state's collector; null for a state the kit did not make.
Collector* FindCollector(lua_State* L);

// Installs the queue and, with the libraries open, the setmetatable,
// collectgarbage and debug.gethook functions that go with it. Runs inside a
// protected call.
void StartCollector(lua_State* L, bool libraries);

// Finalizes what waits, as described above, and marks the state closing:
// the finalizers a close would run find nothing left to do. Never raises.
void FinalizeAtClose(lua_State* L);

}  // namespace LuaPlus
