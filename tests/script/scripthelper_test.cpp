#include "script_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "luaplus/protect.h"
#include "math/vector.h"
#include "vfs/vfs.h"

using script_test::Captured;
using script_test::ScriptTest;
using script_test::WriteFile;

namespace {

struct PrintCase {
    const char* chunk;
    const char* logged;
};

class Print : public ScriptTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(Print, WritesStringsAndNumbersAsOneScriptLine)
{
    ASSERT_TRUE(Run(GetParam().chunk));
    EXPECT_EQ(GetParam().logged, Captured()) << GetParam().chunk;
}

INSTANTIATE_TEST_SUITE_P(Cases, Print, ::testing::Values(
    PrintCase{"print()", ""},
    PrintCase{"print(nil, true, {}, print)", ""},
    PrintCase{"print('')", ""},
    PrintCase{"print(1.5, 'x')", "1.5x  [MSG_SCRIPT]\n"},
    PrintCase{"print(10^20)", "1e+20  [MSG_SCRIPT]\n"},
    PrintCase{"print(1/3)", "0.33333333333333  [MSG_SCRIPT]\n"},
    PrintCase{"print('a', 1, nil, false, 'b')", "a1b  [MSG_SCRIPT]\n"},
    PrintCase{"LOG('log')", "log  [MSG_SCRIPT]\n"},
    PrintCase{"_ALERT('alert')", "alert  [MSG_SCRIPT]\n"}));

TEST_F(ScriptTest, StateCarriesLibrariesKitGlobalsAndLuabind)
{
    ASSERT_TRUE(Run("r = type(coroutine.create) .. type(package.path) .. type(table.insert) .. type(io.open) .."
                    " type(os.time) .. type(string.rep) .. type(math.floor) .. type(debug.traceback) .."
                    " type(GetTickCount()) .. type(LuaDumpGlobals) .. type(class)"));
    EXPECT_STREQ("functionstringfunctionfunctionfunctionfunctionfunctionfunctionnumberfunctionfunction",
                 Global("r").GetString());
    // Classes bound with luabind work in the state.
    luabind::module(m_pState->GetCState())[luabind::def("Twice", +[](int n) { return 2 * n; })];
    ASSERT_TRUE(Run("r = Twice(21)"));
    EXPECT_EQ(42, Global("r").GetInteger());
    ASSERT_TRUE(Run("class 'Thing' function Thing:__init(n) self.n = n end r = Thing(7).n"));
    EXPECT_EQ(7, Global("r").GetInteger());
}

// The finalizers of script classes run as garbage goes, between the
// script's instructions, as if the script had called them there: their
// errors are raised there, a collectgarbage("stop") inside one does not
// outlast it, the script's hooks stay as it set them, and every instance is
// destroyed whatever its finalizer does. Each script asserts what it
// expects.
struct FinalizerCase {
    const char* name;
    const char* script;
};

#define THING "class 'Thing' function Thing:__init() end function Thing:__finalize() N = (N or 0) + 1 end "
#define GARBAGE_TABLES "for i = 1, 2000000 do local t = {i, i, i, i} end "
#define TREE                                                                                               \
    "class 'Tree' function Tree:__init(d) self.d = d end "                                                \
    "function Tree:__finalize() N = (N or 0) + 1 if self.d > 0 then Tree(self.d - 1) Tree(self.d - 1) end end "

const FinalizerCase FINALIZER_CASES[] = {
    {"RunWithoutBeingAsked", THING "for i = 1, 1000 do Thing() end " GARBAGE_TABLES "assert(N == 1000, N)"},
    {"CollectRunsEveryOne",
     THING "for i = 1, 10 do Thing() end assert(collectgarbage() == 0) assert(N == 10, N) "
     "for i = 1, 10 do Thing() end collectgarbage('collect') assert(N == 20, N)"},
    {"AnErrorIsRaisedInTheScript",
     "class 'Bad' function Bad:__init() end function Bad:__finalize() error('boom', 0) end Bad() "
     "local ok, message = pcall(function() " GARBAGE_TABLES " end) "
     "assert(not ok and message == 'error in __gc metamethod (boom)', message)"},
    {"ARaisingOneStillDestroysItsObject",
     "class 'Pt' (Vec4) function Pt:__init() Vec4.__init(self, 1, 2, 3, 4) end "
     "function Pt:__finalize() error('boom', 0) end "
     "local function One() local p = Pt() p = nil collectgarbage() end "
     "for i = 1, 200 do assert(not pcall(One)) end"},
    {"StopInsideOneDoesNotOutlastIt",
     "class 'Stopper' function Stopper:__init() end function Stopper:__finalize() collectgarbage('stop') end "
     "Stopper() collectgarbage() assert(collectgarbage('isrunning') == true) " GARBAGE_TABLES
     "assert(collectgarbage('count') < 64 * 1024)"},
    {"AKeptInstanceIsAPlainUserdataAfterwards",
     "class 'Keeper' function Keeper:__init() self.x = 1 end function Keeper:__finalize() KEPT = self end "
     "Keeper() collectgarbage() assert(type(KEPT) == 'userdata') "
     "assert(not pcall(function() return KEPT.x end))"},
    {"TheScriptsHookStaysAsSetWhileTheyWait",
     THING "local lines, bad = 0, 0 local function hook() lines = lines + 1 end debug.sethook(hook, 'l') "
     "for i = 1, 20000 do Thing() local h, m, c = debug.gethook() "
     "if h ~= hook or m ~= 'l' or c ~= 0 then bad = bad + 1 end end debug.sethook() "
     "assert(bad == 0, bad) assert(N and N > 0) assert(lines >= 20000, lines)"},
    {"ACountHookKeepsItsCountWhileTheyWait",
     THING "local calls = 0 debug.sethook(function() calls = calls + 1 end, '', 1) "
     "for i = 1, 20000 do Thing() end debug.sethook() local f, m, c = debug.gethook() "
     "assert(f == nil and m == '' and c == 0) assert(N and N > 0) assert(calls >= 80000, calls)"},
    // Made and dropped by the hundred thousand, they cost what the same
    // instances without a finalizer cost.
    {"ManyMadeAndDroppedStayBounded",
     THING "local peak = 0 for i = 1, 300000 do local t = Thing() "
     "if i % 100 == 0 then peak = math.max(peak, collectgarbage('count')) end end "
     "assert(N > 250000, N) assert(peak < 8 * 1024, peak)"},
    // A big live set, dropped and collected, leaves Lua's count about where
    // it was before, and later cycles pace as they did then: the kit's
    // tables shrink once emptied.
    {"ABigLiveSetDroppedGivesItsMemoryBack",
     "class 'Big' function Big:__init(i) self.i = i end function Big:__finalize() end "
     "collectgarbage() collectgarbage() local before = collectgarbage('count') "
     "local t = {} for i = 1, 1000000 do t[i] = Big(i) end t = nil collectgarbage() collectgarbage() "
     "local after = collectgarbage('count') assert(after < before + 1024, after - before) "
     "local peak = 0 for i = 1, 300000 do local k = Big(i) "
     "if i % 100 == 0 then peak = math.max(peak, collectgarbage('count')) end end "
     "assert(peak < before + 8 * 1024, peak - before)"},
    // Once finalizers made more of their class than they finalized, what
    // dies next waits until the script has allocated what the collector's
    // pause lets it: each generation they make is not found and finalized
    // one cycle after another while the script waits on them. They still
    // run while it runs, and collectgarbage runs the rest.
    {"FinalizersThatMakeMoreWaitForTheScript",
     TREE "local peak = 0 for i = 1, 100000 do local k = Tree(3) "
     "if i % 100 == 0 then peak = math.max(peak, collectgarbage('count')) end end "
     "local ran = N or 0 assert(ran > 0 and ran < 200000, ran) assert(peak < 64 * 1024, peak) "
     "collectgarbage() assert(N > ran, N)"},
    // Finalizers that make one of their class each make no more than they
    // finalize: what dies after them never waits, so a chain of them is
    // finalized as the collector finds it, within the bound of instances
    // that make nothing.
    {"AFanOutOfOneNeverWaits",
     "class 'Chain' function Chain:__init(d) self.d = d end "
     "function Chain:__finalize() N = (N or 0) + 1 if self.d > 0 then Chain(self.d - 1) end end "
     "local peak = 0 for i = 1, 300000 do local k = Chain(1) "
     "if i % 100 == 0 then peak = math.max(peak, collectgarbage('count')) end end "
     "assert(N > 500000, N) assert(peak < 8 * 1024, peak)"},
    // A finalizer that made two and raised made more than it finalized all
    // the same: the two wait for the script's allocation once the collector
    // finds them dead (in the cycle that clears the weak table's entry).
    {"ARaisingFinalizerThatMadeMoreLeavesWhatDiesNextWaiting",
     "class 'Two' function Two:__init(top) self.top = top end "
     "function Two:__finalize() N = (N or 0) + 1 if self.top then Two() Two() error('boom', 0) end end "
     "Two(true) assert(not pcall(collectgarbage)) assert(N == 1, N) "
     "local weak = setmetatable({{}}, {__mode = 'v'}) while weak[1] do local t = {} end "
     "for i = 1, 100 do end assert(N == 1, N) collectgarbage() assert(N == 3, N)"},
    // A new instance takes the slot for close that one found dead left, so
    // the kit's table of them holds no more slots than lived at once: made
    // and dropped one by one, they leave Lua's count about where it was.
    {"InstancesMadeAndDroppedOneByOneLeaveNoSlotsBehind",
     THING "collectgarbage() collectgarbage() local before = collectgarbage('count') "
     "for i = 1, 60000 do local t = Thing() end collectgarbage() collectgarbage() "
     "local grown = collectgarbage('count') - before assert(N == 60000, N) assert(grown < 96, grown)"},
    // The wait is the pause: with none, they run as the collector finds them.
    {"TheirWaitIsTheCollectorsPause",
     "collectgarbage('setpause', 100) " TREE "for i = 1, 20000 do local k = Tree(3) end assert(N > 100000, N)"},
    // What waits runs once the wait is over while the script only allocates:
    // the thread looks again every so many instructions.
    {"WhatWaitsRunsWhileTheScriptOnlyAllocates",
     TREE "Tree(1) collectgarbage() local before = N "
     "for i = 1, 3000000 do local t = {i} if N > before then break end end assert(N > before, N)"},
    // A count hook comes due at its count however often instances die, as
    // a script's watchdog expects.
    {"ACountHookStopsALoopThatMakesThem",
     THING "local ok, message = pcall(function() "
     "debug.sethook(function() error('script took too long', 0) end, '', 3000000) "
     "for i = 1, 1000000 do local t = Thing() end end) debug.sethook() "
     "assert(not ok and message:find('script took too long', 1, true), tostring(message))"},
    {"AHookSetInsideOneGetsOnlyItsOwnEvents",
     "class 'Hooker' function Hooker:__init() end function Hooker:__finalize() "
     "debug.sethook(function(e) EVENTS[e] = (EVENTS[e] or 0) + 1 end, 'l') end "
     "EVENTS = {} debug.sethook(function() end, '', 1) for i = 1, 20000 do Hooker() end debug.sethook() "
     "assert(EVENTS.count == nil and (EVENTS.line or 0) > 0, tostring(EVENTS.count))"},
    // A thread made while a finalizer waits for its maker's next instruction
    // has no hook, as its maker had none.
    {"ACoroutineMadeWhileTheyWaitHasNoHook",
     THING "local bad = 0 for i = 1, 20000 do Thing() "
     "local co = coroutine.create(function() return debug.gethook() end) "
     "local h, m, c = debug.gethook(co) if h ~= nil or m ~= '' or c ~= 0 then bad = bad + 1 end "
     "local ok, inside = coroutine.resume(co) if not ok or inside ~= nil or debug.gethook(co) ~= nil then "
     "bad = bad + 1 end end assert(bad == 0, bad) assert(N > 0)"},
    // collectgarbage finalizes what it collected before it returns: an error
    // there is its own.
    {"CollectgarbageRaisesTheirErrors",
     "class 'Bad' function Bad:__init() end function Bad:__finalize() error('boom', 0) end Bad() "
     "local ok, message = pcall(collectgarbage) "
     "assert(not ok and message == 'error in __gc metamethod (boom)', tostring(message))"},
};

class ScriptFinalizers : public ScriptTest, public ::testing::WithParamInterface<FinalizerCase> {};

void PrintTo(const FinalizerCase& c, std::ostream* out) { *out << c.name; }

TEST_P(ScriptFinalizers, RunAsTheScriptRuns)
{
    math::Vec4::RegisterLua(m_pState->GetCState());
    EXPECT_TRUE(Run(GetParam().script)) << m_pState->GetLastError();
}

INSTANTIATE_TEST_SUITE_P(ScriptClasses, ScriptFinalizers, ::testing::ValuesIn(FINALIZER_CASES),
                         [](const ::testing::TestParamInfo<FinalizerCase>& info) { return info.param.name; });

// What waits for the script's allocation runs at once as the engine's call
// into the state returns: the two children a finalizer made, found dead
// while the chunk ran, are finalized before the call hands back.
TEST_F(ScriptTest, WhatWaitsRunsAsTheEnginesCallReturns)
{
    ASSERT_TRUE(Run(TREE "Tree(1) collectgarbage() "
                         "local weak = setmetatable({{}}, {__mode = 'v'}) while weak[1] do local t = {} end "
                         "for i = 1, 100 do end INSIDE = N"))
        << m_pState->GetLastError();
    EXPECT_EQ(1, Global("INSIDE").GetInteger()) << "the children waited while the chunk ran";
    EXPECT_EQ(3, Global("N").GetInteger());
}

// The rule holds across the engine's calls: once the finalizers the drain
// at a call's return ran made more than they finalized, what dies in the
// next call waits for the script's allocation. In the first call a
// collection's finalizers end with an error before the second of two runs
// (they made nothing so far); the call's return runs it, and it makes two.
// In the next, an instance dropped and found dead waits until that call
// returns.
TEST_F(ScriptTest, WhatDiesAfterACallsReturnDrainMadeMoreWaitsInTheNextCall)
{
    EXPECT_FALSE(
        Run("class 'Odd' function Odd:__init() end "
            "function Odd:__finalize() ODD = (ODD or 0) + 1 "
            "if not RAISED then RAISED = true error('boom', 0) end KEEP = {Odd(), Odd()} end "
            "Odd() Odd() collectgarbage()"));
    ASSERT_EQ(2, Global("ODD").GetInteger()) << "the call's return did not run the second";
    ASSERT_TRUE(Run(THING "Thing() local weak = setmetatable({{}}, {__mode = 'v'}) while weak[1] do local t = {} end "
                          "for i = 1, 100 do end INSIDE = N or 0"))
        << m_pState->GetLastError();
    EXPECT_EQ(0, Global("INSIDE").GetInteger()) << "the dropped instance did not wait";
    EXPECT_EQ(1, Global("N").GetInteger());
}

// A state's close runs the finalizers while the whole state stands: what
// the collector found dead first, then what is kept for close, newest
// first, and nothing its finalizers make. Each script leaves what it
// expects to a line of the log that a finalizer prints at close.
struct CloseCase {
    const char* name;
    const char* script;
    const char* logged;            // a line the close logs
    const char* absent = nullptr;  // what it never logs
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

#define ORD "class 'Ord' function Ord:__init(n) self.n = n end "

const CloseCase CLOSE_CASES[] = {
    // The collector found a hundred dead and handed only a few to their
    // finalizers before it stopped: the close finds the rest and finalizes
    // them, as Lua's close runs what its collector found, before the one
    // kept tells how many ran.
    {"WhatTheCollectorFoundDeadIsFinalized",
     ORD "function Ord:__finalize() N = (N or 0) + 1 end "
     "class 'Tally' function Tally:__init() end function Tally:__finalize() print('finalized ', N) end "
     "TALLY = Tally() collectgarbage() collectgarbage('stop') for i = 1, 100 do Ord(i) end "
     "local weak = setmetatable({{}}, {__mode = 'v'}) while weak[1] do collectgarbage('step', 0) end "
     "assert(N and N < 100, N)",
     "finalized 100"},
    // The close first finds what is garbage by then: an instance dropped
    // before it goes before a newer one still kept. (Stock lua5.2, which
    // finds nothing more as it closes, runs these two newest first.)
    {"AnInstanceDroppedGoesBeforeANewerKeptOne",
     ORD "function Ord:__finalize() ORDER = (ORDER or '') .. self.n if #ORDER == 2 then print('order ', ORDER) end "
     "end collectgarbage('stop') local dropped = Ord(1) dropped = nil KEEP = Ord(2)",
     "order 12"},
    // Kept instances are finalized newest first after newer ones took the
    // slots of a third of the older ones, spread among them, and the slots
    // were then compacted as the rest of the older ones died.
    {"KeptInstancesNewestFirstAfterTheirSlotsWereCompacted",
     "class 'Old' function Old:__init() end function Old:__finalize() end "
     ORD "function Ord:__finalize() FIRST = FIRST or self.n if LAST and self.n > LAST then BAD = (BAD or 0) + 1 end "
     "LAST = self.n N = (N or 0) + 1 if N == 40000 then print('first ', FIRST, ' out of order ', BAD or 0) end end "
     "local old = {} for i = 1, 100000 do old[i] = Old() end for i = 3, 100000, 3 do old[i] = nil end collectgarbage() "
     "KEEP = {} for i = 1, 40000 do KEEP[i] = Ord(i) end old = nil collectgarbage()",
     "first 40000 out of order 0"},
    // What the close's finalizers make is freed without its finalizer, even
    // once a finalizer collects (stock lua5.2 runs the __gc of what such a
    // collection finds dead).
    {"WhatItsFinalizersMakeAndCollectIsFreedWithoutIt",
     "class 'Child' function Child:__init() end function Child:__finalize() print('child finalized') end "
     "class 'Top' function Top:__init() end "
     "function Top:__finalize() for i = 1, 1000 do Child() end collectgarbage() end "
     "KEEP = {} for i = 1, 100 do KEEP[i] = Top() end",
     "Finalizers at close made 100000 script class instances with a __finalize: they are freed without it",
     "child finalized"},
};

class ScriptFinalizersAtClose : public ScriptTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ScriptFinalizersAtClose, RunAsTheCloseRunsThem)
{
    const CloseCase& c = GetParam();
    ASSERT_TRUE(Run(c.script)) << m_pState->GetLastError();
    LuaPlus::LuaState::Destroy(m_pState);
    m_pState = nullptr;
    const std::string& log = Captured();
    EXPECT_NE(std::string::npos, log.find(std::string(c.logged) + "  [")) << log.substr(0, 4000);
    if (c.absent) {
        EXPECT_EQ(std::string::npos, log.find(c.absent)) << log.substr(0, 4000);
    }
}

INSTANTIATE_TEST_SUITE_P(ScriptClasses, ScriptFinalizersAtClose, ::testing::ValuesIn(CLOSE_CASES),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// The one-shot hook that runs the finalizers is gone once they ran: a
// thread keeps no hook of the kit's for the rest of its life.
TEST_F(ScriptTest, NoHookIsLeftOnceTheFinalizersRan)
{
    ASSERT_TRUE(Run("class 'Thing' function Thing:__init() end function Thing:__finalize() N = (N or 0) + 1 end "
                    "for i = 1, 100000 do Thing() end local x = 0 for i = 1, 1000 do x = x + i end"));
    ASSERT_TRUE(Run("assert(N > 0)")) << m_pState->GetLastError();
    EXPECT_EQ(lua_gethook(m_pState->GetCState()), nullptr);
    EXPECT_EQ(lua_gethookmask(m_pState->GetCState()), 0);
}

// The C functions of every state hold C++ strings and the log: out of
// memory there throws, and an exception must not cross Lua's C frames. Each
// is registered through the guard that turns it into a Lua error (the guard
// itself is tested in the kit's tests; a checked build's allocator ends the
// program on the failure rather than throw, so the registration is what
// this asserts).
TEST_F(ScriptTest, PrintLogAndDofileAreRegisteredThroughTheExceptionGuard)
{
    struct Registered {
        const char* name;
        lua_CFunction function;
    };
    const Registered registered[] = {
        {"LOG", LuaPlus::Guarded<script::LuaPrint>},
        {"_ALERT", LuaPlus::Guarded<script::LuaPrint>},
        {"print", LuaPlus::Guarded<script::LuaPrint>},
        {"dofile", LuaPlus::Guarded<script::LuaDoFile>},
    };
    lua_State* L = m_pState->GetCState();
    for (const Registered& r : registered) {
        lua_getglobal(L, r.name);
        EXPECT_TRUE(lua_tocfunction(L, -1) == r.function) << r.name;
        lua_pop(L, 1);
    }
}

TEST_F(ScriptTest, DoFileReadsThroughTheFileSystemAndNeverRaises)
{
    WriteFile("dofile_ok.lua", "ok = 0xF0 | 0x0F\nreturn 5");
    WriteFile("dofile_bad.lua", "x = 1\nerror('broken')\n");
    ASSERT_TRUE(Run("r = dofile('dofile_ok.lua') dofile('nowhere.lua') dofile(5) dofile() "
                    "dofile('dofile_bad.lua') after = 1"));
    EXPECT_EQ(255, Global("ok").GetInteger());
    EXPECT_TRUE(Global("r").IsNil()) << "a chunk's results are not passed back";
    EXPECT_EQ(1, Global("after").GetInteger());
    const std::string& log = Captured();
    EXPECT_NE(std::string::npos, log.find("Unable to load script file nowhere.lua  [MSG_SCRIPT]\n")) << log;
    EXPECT_NE(std::string::npos, log.find("\nUnable to load file!  [MSG_SCRIPT]\nUnable to load file!  [MSG_SCRIPT]\n"))
        << log;
    EXPECT_NE(std::string::npos,
              log.find("Error executing block from dofile_bad.lua  [MSG_SCRIPT]\ndofile_bad.lua:2: broken  [MSG_SCRIPT]\n"))
        << log;
}

TEST_F(ScriptTest, LoadScriptFileReportsEachOutcome)
{
    WriteFile("load_ok.lua", "Loaded = 1 << 3");
    WriteFile("load_syntax.lua", "x = 1\nx = = 2\n");
    WriteFile("load_runtime.lua", "x = 1\n\nlocal y = nil + 1\n");

    EXPECT_TRUE(script::LoadScriptFile(m_pState, "load_ok.lua"));
    EXPECT_EQ(8, Global("Loaded").GetInteger());
    EXPECT_NE(std::string::npos, Captured().find("> LUA Script loaded from load_ok.lua  [MSG_INIT]\n")) << Captured();

    Captured().clear();
    EXPECT_FALSE(script::LoadScriptFile(m_pState, "load_syntax.lua"));
    EXPECT_NE(std::string::npos, Captured().find("Unable to parse script file load_syntax.lua  [MSG_SCRIPT]\n"
                                                 "load_syntax.lua:2:"))
        << Captured();

    Captured().clear();
    EXPECT_FALSE(script::LoadScriptFile(m_pState, "load_runtime.lua"));
    EXPECT_NE(std::string::npos, Captured().find("Unable to parse script file load_runtime.lua  [MSG_SCRIPT]\n"
                                                 "load_runtime.lua:3: attempt to perform arithmetic"))
        << Captured();

    Captured().clear();
    EXPECT_FALSE(script::LoadScriptFile(m_pState, "load_missing.lua"));
    EXPECT_NE(std::string::npos, Captured().find("Unable to load script file load_missing.lua  [MSG_SCRIPT]\n"));

    Captured().clear();
    EXPECT_FALSE(script::LoadScriptFile(m_pState, ""));
    EXPECT_NE(std::string::npos,
              Captured().find("> Failed to load script file . Program may become unstable.  [MSG_ERROR]\n"))
        << Captured();
}

// A loader that says more than the log (a game's host, to the player)
// gets why the file did not load: Lua's message, naming the file and the
// line, or what kept the file from being read. The log says the same as
// without it.
TEST_F(ScriptTest, LoadScriptFileGivesWhyItDidNotLoad)
{
    WriteFile("why_ok.lua", "Loaded = 1");
    WriteFile("why_syntax.lua", "x = 1\nx = = 2\n");
    WriteFile("why_runtime.lua", "x = 1\n\nlocal y = nil + 1\n");

    std::string error = "untouched";
    EXPECT_TRUE(script::LoadScriptFile(m_pState, "why_ok.lua", &error));
    EXPECT_EQ("untouched", error);

    EXPECT_FALSE(script::LoadScriptFile(m_pState, "why_syntax.lua", &error));
    EXPECT_EQ(0u, error.rfind("why_syntax.lua:2: unexpected symbol near '='", 0)) << error;

    Captured().clear();
    EXPECT_FALSE(script::LoadScriptFile(m_pState, "why_runtime.lua", &error));
    EXPECT_EQ(0u, error.rfind("why_runtime.lua:3: attempt to perform arithmetic", 0)) << error;
    EXPECT_NE(std::string::npos, Captured().find("Unable to parse script file why_runtime.lua  [MSG_SCRIPT]\n"
                                                 "why_runtime.lua:3: attempt to perform arithmetic"))
        << Captured();

    EXPECT_FALSE(script::LoadScriptFile(m_pState, "why_missing.lua", &error));
    EXPECT_EQ("unable to read why_missing.lua", error);
}

TEST(Allocate, GrownBlocksKeepTheirBytesAndFreedOnesAnswerNull)
{
    unsigned char* block = static_cast<unsigned char*>(script::Allocate(nullptr, nullptr, 5, 64));
    ASSERT_NE(nullptr, block);
    std::memset(block, 0xAB, 64);
    block = static_cast<unsigned char*>(script::Allocate(nullptr, block, 64, 4096));
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(0xAB, block[i]);
    EXPECT_EQ(nullptr, script::Allocate(nullptr, block, 4096, 0));
    EXPECT_EQ(nullptr, script::Allocate(nullptr, nullptr, 0, 0));
}

int Seven(lua_State* L)
{
    lua_pushnumber(L, 7);
    return 1;
}

int Eight(lua_State* L)
{
    lua_pushnumber(L, 8);
    return 1;
}

TEST_F(ScriptTest, RegisterFunctionsCreatesOrExtendsTheTable)
{
    const script::FunctionEntry first[] = {{"Seven", Seven}, {nullptr, nullptr}, {"Never", Eight}};
    const script::FunctionEntry second[] = {{"Eight", Eight}, {nullptr, nullptr}};
    EXPECT_TRUE(script::RegisterFunctions(m_pState, "Lib", first));
    EXPECT_TRUE(script::RegisterFunctions(m_pState, "Lib", second));
    ASSERT_TRUE(Run("r = Lib.Seven() + Lib.Eight() n = Lib.Never"));
    EXPECT_EQ(15, Global("r").GetInteger());
    EXPECT_TRUE(Global("n").IsNil());

    ASSERT_TRUE(Run("NotATable = 5"));
    EXPECT_FALSE(script::RegisterFunctions(m_pState, "NotATable", second));

    script::EnsureGlobalTable(m_pState, "Fresh");
    ASSERT_TRUE(Run("Fresh.x = 1 Kept = {y = 2}"));
    script::EnsureGlobalTable(m_pState, "Fresh");
    script::EnsureGlobalTable(m_pState, "Kept");
    ASSERT_TRUE(Run("r = Fresh.x + Kept.y"));
    EXPECT_EQ(3, Global("r").GetInteger());
}

TEST_F(ScriptTest, TranslatesEveryLoader)
{
    WriteFile("mod_bits.lua", "return {v = 6 & 3}");
    WriteFile("file_bits.lua", "#!/usr/bin/lua\nFileBits = 1 << 4\nreturn 2 | 1");
    ASSERT_TRUE(Run("package.path = './?.lua'"
                    "a = load('return 1 | 2')()"
                    "b = loadstring('return 4 ^^ 6')()"
                    "local parts = {'return 8 ', '>> 1'} local i = 0 "
                    "c = load(function() i = i + 1 return parts[i] end)()"
                    "d = loadfile('file_bits.lua')()"
                    "e = require('mod_bits').v "
                    "local env = {} load('x = 3 & 1', 'chunk', 't', env)() f = env.x"));
    EXPECT_EQ(3, Global("a").GetInteger());
    EXPECT_EQ(2, Global("b").GetInteger());
    EXPECT_EQ(4, Global("c").GetInteger());
    EXPECT_EQ(3, Global("d").GetInteger());
    EXPECT_EQ(16, Global("FileBits").GetInteger());
    EXPECT_EQ(2, Global("e").GetInteger());
    EXPECT_EQ(1, Global("f").GetInteger());
    ASSERT_TRUE(Run("g, msg = loadstring('x = 1\\ncontinue', '=s')"));
    EXPECT_STREQ("s:2: 'continue' outside a loop", Global("msg").GetString());
}

TEST_F(ScriptTest, Lua51FunctionsAreThere)
{
    ASSERT_TRUE(Run("local a, b = unpack({1, 2}) r1 = a + b "
                    "r2 = table.getn({1, 2, 3}) r3 = math.mod(7, 3) "
                    "r4 = '' for w in string.gfind('a b', '%a') do r4 = r4 .. w end "
                    "r5 = type(gcinfo()) "
                    "r6 = 0 table.foreachi({4, 5}, function(i, v) r6 = r6 + i * v end) "
                    "r7 = table.foreach({a = 1}, function(k, v) return k end)"));
    EXPECT_EQ(3, Global("r1").GetInteger());
    EXPECT_EQ(3, Global("r2").GetInteger());
    EXPECT_EQ(1, Global("r3").GetInteger());
    EXPECT_STREQ("ab", Global("r4").GetString());
    EXPECT_STREQ("number", Global("r5").GetString());
    EXPECT_EQ(14, Global("r6").GetInteger());
    EXPECT_STREQ("a", Global("r7").GetString());
}

TEST_F(ScriptTest, SetfenvChangesOnlyThatFunction)
{
    ASSERT_TRUE(Run("x = 'global' "
                    "local function a() return x end local function b() return x end "
                    "setfenv(a, {x = 'own'}) r1 = a() r2 = b() r3 = getfenv(a).x r4 = getfenv(b) == _G "
                    "function c() setfenv(1, {y = 5}) return y end r5 = c()"));
    EXPECT_STREQ("own", Global("r1").GetString());
    EXPECT_STREQ("global", Global("r2").GetString());
    EXPECT_STREQ("own", Global("r3").GetString());
    EXPECT_TRUE(Global("r4").GetBoolean());
    EXPECT_EQ(5, Global("r5").GetInteger());
}

TEST_F(ScriptTest, DumpsReadBackAsLua)
{
    ASSERT_TRUE(Run("local t = {1, 'two', k = {x = 1.5, [\"a b\"] = true}} t.self = t "
                    "text = LuaDumpObject(t) back = load('return ' .. text)() "
                    "r = back[1] == 1 and back[2] == 'two' and back.k.x == 1.5 and back.k['a b'] == true "
                    "ok = LuaDumpFile('dump_out.lua', 'Saved', {n = 3}) dofile('dump_out.lua') "
                    "G = {} Gv = 4 globals = LuaDumpGlobals() "
                    "named = LuaDumpObject({0.1 + 0.2, ['end'] = 1}, 'a b') load(named)() "
                    "r2 = _G['a b'][1] == 0.1 + 0.2 and _G['a b']['end'] == 1"));
    EXPECT_TRUE(Global("r").GetBoolean()) << Global("text").GetString();
    EXPECT_TRUE(Global("r2").GetBoolean()) << Global("named").GetString();
    EXPECT_TRUE(Global("ok").GetBoolean());
    EXPECT_EQ(3, script::GetInt(Global("Saved"), "n", 0));
    EXPECT_NE(nullptr, std::strstr(Global("globals").GetString(), "Gv = 4\n"));
}

TEST_F(ScriptTest, ValueObjectStoresAndCounts)
{
    LuaPlus::LuaObject globals = m_pState->GetGlobals();
    LuaPlus::LuaObject t = globals.CreateTable("T");
    t.SetNumber("n", 2.5);
    t.SetString("s", "text");
    t.SetBoolean("b", true);
    t.SetObject(1, t["s"]);
    EXPECT_EQ(4, t.GetTableCount());
    t.SetNil("b");
    EXPECT_EQ(3, t.GetTableCount());
    ASSERT_TRUE(Run("r = T.n .. T.s .. T[1]"));
    EXPECT_STREQ("2.5texttext", Global("r").GetString());
    EXPECT_THROW(t["n"].SetNumber("x", 1), LuaPlus::LuaException);
    EXPECT_TRUE(LuaPlus::LuaObject().IsNil());
    EXPECT_EQ(0, LuaPlus::LuaObject().GetTableCount());
    EXPECT_NE(0, m_pState->DoString("error('bad')"));
    EXPECT_NE(std::string::npos, m_pState->GetLastError().find("bad"));
}

// Every read out of a state spends its budget: a lookup or a visited entry
// one element, a string its bytes. Past it every read gives nothing, one
// error line names the file, and the state stays over; another state reads
// afresh.
TEST_F(ScriptTest, ReadsPastTheBudgetGiveNothingWithOneLineNamingTheFile)
{
    EXPECT_EQ(m_pState->GetReadBudget(), script::READ_BUDGET);
    WriteFile("data.lua", "T = { 'abcdef', 'x', 3, Key = 'v' } S = { [1] = 'a', [3] = 'c' }");
    ASSERT_TRUE(script::LoadScriptFile(m_pState, "data.lua"));
    m_pState->SetReadBudget(20);
    logcap::Clear();
    {
        const LuaPlus::LuaObject t = script::GetGlobal(m_pState, "T");   // 1
        EXPECT_EQ(t.GetTableCount(), 4);                                  // 5
        EXPECT_EQ(script::ToString(t[1], "none"), "abcdef");              // 12
        const LuaPlus::LuaObject s = script::GetGlobal(m_pState, "S");   // 13
        EXPECT_EQ(script::SequenceIndices(s), (std::vector<int>{1}));    // 15
        EXPECT_EQ(m_pState->GetReadSpent(), 15u);
        EXPECT_TRUE(script::ReadWithinBudget(m_pState));
        // 16, then six bytes more than the budget holds: the kit gives an
        // empty text, the reader its default.
        const LuaPlus::LuaObject first = t[1];
        EXPECT_STREQ(first.GetString(), "");
        EXPECT_EQ(script::ToString(first, "none"), "none");
        EXPECT_FALSE(script::ReadWithinBudget(m_pState));
        EXPECT_EQ(t.GetTableCount(), 0);
        EXPECT_TRUE(t[3].IsNil());
        EXPECT_EQ(script::GetInt(t, "Key", 7), 7);
        EXPECT_TRUE(script::SequenceIndices(s).empty());
        EXPECT_EQ(script::GetGlobal(m_pState, "T").Type(), LUA_TNONE);
    }
    EXPECT_EQ(logcap::MessagesAt("MSG_ERROR"),
              "Unable to load data.lua! Reading it ran out of its read budget of 20 elements and string bytes\n");

    LuaPlus::LuaState* other = script::CreateState();
    ASSERT_TRUE(script::LoadScriptFile(other, "data.lua"));
    EXPECT_EQ(script::GetString(script::GetGlobal(other, "T"), "Key", ""), "v");
    EXPECT_TRUE(script::ReadWithinBudget(other));
    LuaPlus::LuaState::Destroy(other);
}

}  // namespace
