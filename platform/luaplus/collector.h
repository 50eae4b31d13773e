#pragma once
// The collector of the kit's states. Lua runs a step of its collector, and
// with it the scripts' finalizers (__gc, and the __finalize of script
// classes), at any allocation: inside a C function of the engine while it
// builds its result, say, or inside the engine's own calls into a state.
// A finalizer that calls back into the engine there could free the object
// being handed back, and one that raises an error there would jump over C++
// frames (leaking what they hold) or reach Lua's panic.
//
// So each state's automatic collector is stopped when the state is made, and
// the kit does its work instead at points where no engine frame is under
// way: every PACE_INSTRUCTIONS instructions of Lua code, through a count
// hook, as memory use calls for it (Lua's own pause and step rules, in
// coarser steps), and when a script calls collectgarbage. A finalizer then
// runs as if the script had called it between two of its instructions, and
// its error is raised there. collectgarbage keeps its options: "stop" and
// "restart" pause and resume the kit's pacing, "isrunning" reports it, and
// "generational" is accepted but leaves the collector incremental.
// debug.sethook and debug.gethook see only the script's own hooks; the
// kit's hook runs beside them.
#include <lua.hpp>

namespace LuaPlus {

const int PACE_INSTRUCTIONS = 1000;

// Stops Lua's collector and installs the kit's pacing; with the libraries
// open, also the collectgarbage and debug hook functions that go with it.
// Runs inside a protected call.
void StartCollector(lua_State* L, bool libraries);

}  // namespace LuaPlus
