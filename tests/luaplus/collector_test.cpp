// The kit's collector: garbage goes as a script runs, finalizers run between
// its instructions (their errors raised there), and collectgarbage and the
// debug hooks work as scripts expect.
#include "luaplus/luaplus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CollectorCase {
    const char* name;
    const char* script;  // asserts what it expects
};

void PrintTo(const CollectorCase& c, std::ostream* out) { *out << c.name; }

// A loop that makes some 200 MB of garbage tables.
#define GARBAGE "for i = 1, 2000000 do local t = {i, i, i, i, i, i} end "
#define BOUNDED "assert(collectgarbage('count') < 64 * 1024, collectgarbage('count')) "

const CollectorCase CASES[] = {
    {"GarbageGoesAsTheScriptRuns", GARBAGE BOUNDED},
    {"GarbageGoesInACoroutine", "coroutine.wrap(function() " GARBAGE " end)() " BOUNDED},
    {"FinalizersRunWithoutBeingAsked",
     "local n = 0 local mt = {__gc = function() n = n + 1 end} "
     "for i = 1, 1000 do setmetatable({}, mt) end " GARBAGE "assert(n == 1000, n)"},
    {"AFinalizersErrorIsRaisedInTheScript",
     "setmetatable({}, {__gc = function() error('boom', 0) end}) "
     "local ok, message = pcall(function() " GARBAGE " end) "
     "assert(not ok and message == 'error in __gc metamethod (boom)', message)"},
    {"StopAndRestart",
     "assert(collectgarbage('isrunning') == true) collectgarbage('stop') "
     "assert(collectgarbage('isrunning') == false) "
     "local before = collectgarbage('count') "
     "for i = 1, 100000 do local t = {i, i, i, i} end "
     "assert(collectgarbage('count') > before + 4096, 'nothing piled up while stopped') "
     "collectgarbage('restart') assert(collectgarbage('isrunning') == true) " GARBAGE BOUNDED},
    {"CollectRunsEveryFinalizer",
     "local n = 0 for i = 1, 10 do setmetatable({}, {__gc = function() n = n + 1 end}) end "
     "assert(collectgarbage() == 0) assert(n == 10, n) "
     "for i = 1, 10 do setmetatable({}, {__gc = function() n = n + 1 end}) end "
     "collectgarbage('collect') assert(n == 20, n)"},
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
    {"ClearingTheHooksKeepsTheCollector", "debug.sethook() debug.sethook(print, 'l') debug.sethook() " GARBAGE BOUNDED},
    {"ABadHookArgumentIsAnErrorAndTheCollectorStays",
     "assert(not pcall(debug.sethook, 1, 2, 3)) " GARBAGE BOUNDED},
};

class Collector : public ::testing::TestWithParam<CollectorCase> {};

TEST_P(Collector, WorksAsTheScriptExpects)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(0, state->DoString(GetParam().script)) << state->GetLastError();
    LuaPlus::LuaState::Destroy(state);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Collector, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<CollectorCase>& info) { return info.param.name; });

}  // namespace
