// The kit's collector: garbage goes as a script runs, whatever hooks it
// sets, a table's __gc does nothing, and collectgarbage and the debug hooks
// work as scripts expect. (Script classes' finalizers, which need luabind,
// are tested with the script states.)
#include "luaplus/luaplus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the suite. The script carries its own assertions, so the C++ side only looks at
// DoString's status: a failed assert makes it nonzero and leaves its message for GetLastError.
struct CollectorCase {
    // Becomes part of the test's name through the lambda given to the suite, so it must be unique
    // among the cases and hold only letters, digits and underscores.
    const char* name;
    const char* script;  // asserts what it expects
};

// gtest finds this overload through the argument's namespace when it prints a parameter; without
// it a case would show as the raw bytes of its two pointers.
void PrintTo(const CollectorCase& c, std::ostream* out) { *out << c.name; }

// A loop that makes some 200 MB of garbage tables.
#define GARBAGE "for i = 1, 2000000 do local t = {i, i, i, i, i, i} end "
// The count is in kilobytes, so the limit is 64 MB, far below what the garbage loop makes in all:
// a heap that is never collected cannot pass. The count is also the assert's message, so a failure
// shows the size reached. Both macros end in a space because neighbouring literals are joined with
// nothing between them.
#define BOUNDED "assert(collectgarbage('count') < 64 * 1024, collectgarbage('count')) "

// Each script is one source line, yet a line hook must fire at least once per iteration, since Lua
// reports a line event on a jump back too. A hook at every 100000 instructions called 51 to 999
// times means the loop ran roughly 5 to 100 million of them. The string.rep case makes 100 strings
// of 8 MB, 800 MB in all, under a peak of 64 MB; the table.concat case makes 300 of 1 MB under 16
// MB. Cases that expect 200 from their first setpause or setstepmul need a state whose settings
// nobody has touched.
const CollectorCase CASES[] = {
    {"GarbageGoesAsTheScriptRuns", GARBAGE BOUNDED},
    {"GarbageGoesInACoroutine", "coroutine.wrap(function() " GARBAGE " end)() " BOUNDED},
    {"ATablesGcDoesNothing",
     "local n = 0 local mt = {__gc = function() n = n + 1 end} "
     "for i = 1, 1000 do setmetatable({}, mt) debug.setmetatable({}, mt) end " GARBAGE "collectgarbage() "
     "assert(n == 0, n) assert(rawget(mt, '__gc')) assert(getmetatable(setmetatable({}, mt)) == mt) "
     "assert(not pcall(setmetatable, setmetatable({}, {__metatable = 1}), mt)) "
     "assert(not pcall(setmetatable, 1, mt)) assert(not pcall(setmetatable, {}, 1))"},
    {"StopAndRestart",
     "assert(collectgarbage('isrunning') == true) collectgarbage('stop') "
     "assert(collectgarbage('isrunning') == false) "
     "local before = collectgarbage('count') "
     "for i = 1, 100000 do local t = {i, i, i, i} end "
     "assert(collectgarbage('count') > before + 4096, 'nothing piled up while stopped') "
     "collectgarbage('restart') assert(collectgarbage('isrunning') == true) " GARBAGE BOUNDED},
    {"StepEndsACycle",
     "local ended = false for i = 1, 10000 do if collectgarbage('step', 1) then ended = true break end end "
     "assert(ended) assert(collectgarbage('step', 100000) == true)"},
    {"CountGivesKilobytesAndBytes",
     "local k, b = collectgarbage('count') assert(k > 0 and b >= 0 and b < 1024 and math.floor(k) * 1024 + b == "
     "math.floor(k * 1024 + 0.5))"},
    {"PauseAndStepMultiplierAnswerTheirPrevious",
     "assert(collectgarbage('setpause', 100) == 200) assert(collectgarbage('setpause', 200) == 100) "
     "assert(collectgarbage('setstepmul', 400) == 200) assert(collectgarbage('setstepmul', 200) == 400) "
     "collectgarbage('setpause', 100) " GARBAGE BOUNDED},
    {"ModesAreAccepted",
     "assert(collectgarbage('generational') == 0) assert(collectgarbage('incremental') == 0) " GARBAGE BOUNDED},
    {"AnUnknownOptionIsAnError",
     "local ok, message = pcall(collectgarbage, 'nope') "
     "assert(not ok and message:find(\"invalid option 'nope'\", 1, true), message)"},
    {"ALineHookSeesOnlyItsEvents",
     "local lines, other = 0, 0 local function hook(event) if event == 'line' then lines = lines + 1 "
     "else other = other + 1 end end "
     "debug.sethook(hook, 'l') " GARBAGE "debug.sethook() "
     "assert(lines >= 2000000 and other == 0, lines .. ' ' .. other) " BOUNDED},
    {"ACountHookIsCalledAtItsCount",
     "local calls = 0 debug.sethook(function(event) assert(event == 'count') calls = calls + 1 end, '', 100000) "
     GARBAGE "debug.sethook() assert(calls > 50 and calls < 1000, calls) " BOUNDED},
    {"GethookAnswersTheScriptsHook",
     "assert(debug.gethook() == nil) local function hook() end "
     "debug.sethook(hook, 'cr', 7) local f, mask, count = debug.gethook() "
     "assert(f == hook and mask == 'cr' and count == 7, tostring(f) .. mask .. count) "
     "debug.sethook() local g, m, n = debug.gethook() assert(g == nil and m == '' and n == 0) "
     "local co = coroutine.create(function() end) debug.sethook(co, hook, 'l') "
     "assert(debug.gethook(co) == hook) assert(debug.gethook() == nil)"},
    // What a library function allocates in one call is paced as Lua paces
    // it: the heap's peak stays near what one iteration holds.
    {"BigStringsFromTheLibraryStayBounded",
     "local kb, peak = string.rep('x', 1024), 0 for i = 1, 100 do local s = string.rep(kb, 8192) "
     "peak = math.max(peak, collectgarbage('count')) end assert(peak < 64 * 1024, peak)"},
    {"ConcatenationsStayBounded",
     "local parts, peak = {}, 0 for i = 1, 1024 do parts[i] = string.rep('y', 1024) end "
     "for i = 1, 300 do local s = table.concat(parts) peak = math.max(peak, collectgarbage('count')) end "
     "assert(peak < 16 * 1024, peak)"},
    // A script's hooks never change when garbage goes, and garbage goes
    // whatever hooks a script sets.
    {"ALineHookProfilerKeepsGarbageBounded",
     "local n = 0 debug.sethook(function() n = n + 1 end, 'l') " GARBAGE "debug.sethook() "
     "assert(n >= 2000000, n) " BOUNDED},
    {"ACallHookToggledAroundEachItemKeepsGarbageBounded",
     "local calls = 0 local function hook() calls = calls + 1 end "
     "for i = 1, 1000000 do debug.sethook(hook, 'c') local t = {i, i, i, i, i, i} debug.sethook() end "
     "assert(calls > 0) " BOUNDED},
    {"AskingForTheHookInALoopKeepsGarbageBounded",
     "local x = 0 for i = 1, 2000000 do if debug.gethook() then x = x + 1 end local t = {i, i, i, i, i, i} end "
     "assert(x == 0) " BOUNDED},
    {"ARareCountHookKeepsGarbageBounded",
     "debug.sethook(function() end, '', 100000000) " GARBAGE "debug.sethook() " BOUNDED},
    {"AHugeHookCountKeepsItsMask",
     "local lines = 0 debug.sethook(function(e) if e == 'line' then lines = lines + 1 end end, 'l', 2^27) "
     "for i = 1, 3 do end local f, mask, count = debug.gethook() debug.sethook() "
     "assert(mask == 'l' and count == 2^27, mask .. ' ' .. count) assert(lines > 0) "
     "debug.sethook(function() end, 'c', 2^31 - 1) local _, m, c = debug.gethook() debug.sethook() "
     "assert(m == 'c' and c == 2^31 - 1, m .. ' ' .. c)"},
    {"ACoroutinesHookKeepsGarbageBounded",
     "local n = 0 local co = coroutine.create(function() " GARBAGE " end) "
     "debug.sethook(co, function() n = n + 1 end, 'l') assert(coroutine.resume(co)) "
     "assert(n >= 2000000, n) " BOUNDED},
    {"ANegativePauseCollectsAllTheTime",
     "assert(collectgarbage('setpause', -1) == 200) " GARBAGE BOUNDED
     "assert(collectgarbage('setpause', 200) == -1)"},
    {"AHugePauseAnswersAndIsTakenBack",
     "assert(collectgarbage('setpause', 2^31 - 1) == 200) assert(collectgarbage('setpause', 200) == 2^31 - 1) "
     GARBAGE BOUNDED},
    {"ClearingTheHooksKeepsTheCollector", "debug.sethook() debug.sethook(print, 'l') debug.sethook() " GARBAGE BOUNDED},
    {"ABadHookArgumentIsAnErrorAndTheCollectorStays",
     "assert(not pcall(debug.sethook, 1, 2, 3)) " GARBAGE BOUNDED},
};

// Holds no state of its own; it only ties the suite's name to the parameter type.
class Collector : public ::testing::TestWithParam<CollectorCase> {};

// Every case gets a new state, so a hook left set, a changed pause or a stopped collector cannot
// reach the next script.
TEST_P(Collector, WorksAsTheScriptExpects)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
    // ASSERT leaves the test here, since the next line would go through the null pointer.
    ASSERT_NE(nullptr, state);
    // EXPECT rather than ASSERT: after a failed script the test still goes on to destroy the
    // state.
    EXPECT_EQ(0, state->DoString(GetParam().script)) << state->GetLastError();
    LuaPlus::LuaState::Destroy(state);
}

// The names give tests such as Scripts/Collector.WorksAsTheScriptExpects/StopAndRestart, so one
// script can be run alone with a filter. Without the lambda gtest would number them, and the
// numbers would shift when a row is put in between.
INSTANTIATE_TEST_SUITE_P(Scripts, Collector, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<CollectorCase>& info) { return info.param.name; });

}  // namespace
