// Runs the built tool as a build engineer would and checks what it prints,
// logs, writes and returns.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run_tool.h"
#include "support/checkout.h"

namespace {

using tooltest::ReadFile;
using tooltest::Run;
using tooltest::RunResult;
using tooltest::ToolPath;
using tooltest::WriteFile;

const char* const USAGE =
    "--------------------------------------\n"
    " Format: tarvik <lua_file.lua> <LuaFunctionToRun(Parameters)>\n"
    " Quick command-line tool for running lua-scripts as part of the build process\n";

// Line numbers of the log prefix change with every edit of a source file;
// everything else is compared byte for byte.
std::string MaskLineNumbers(const std::string& text)
{
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find(".cpp(", at);
        if (open == std::string::npos) break;
        size_t digits = open + 5;
        size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        out.append(text, at, digits - at);
        if (end > digits && text.compare(end, 3, ")> ") == 0) {
            out += "N";
        } else {
            out.append(text, digits, end - digits);
        }
        at = end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// The banner's build date and time, "Mmm dd yyyy" and "hh:mm:ss", masked.
std::string MaskBanner(const std::string& text)
{
    std::string out = MaskLineNumbers(text);
    const std::string date = " Date : ";
    const size_t at = out.find(date);
    if (at == std::string::npos) return out;
    const size_t end = out.find("  [MSG_INIT]", at);
    const std::string stamp = out.substr(at + date.size(), end - at - date.size());
    // "Dec 14 2026, Time : 09:21:04"
    if (stamp.size() == 28 && stamp.compare(11, 9, ", Time : ") == 0 && stamp[22] == ':' && stamp[25] == ':') {
        out.replace(at + date.size(), stamp.size(), "DATE, Time : TIME");
    }
    return out;
}

// True when one line of the text holds every given text, in any order.
bool LineWith(const std::string& text, const std::vector<std::string>& parts)
{
    for (const std::string& line : tooltest::SplitLines(text)) {
        bool all = true;
        for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

// What the checked build's sanitizers print on standard error when they find
// a fault (AddressSanitizer, LeakSanitizer, UBSan's summary). A build
// without them prints none of it, whatever the tool does: there the check
// holds trivially and guards nothing, so it runs in the checked build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
constexpr bool SANITIZED = __has_feature(address_sanitizer);
#else
constexpr bool SANITIZED = false;
#endif
bool SanitizerReported(const std::string& err) { return SANITIZED && err.find("Sanitizer") != std::string::npos; }

const char* const LOG_START =
    "util/log.cpp(N)> --------------------------- SESSION STARTING -------------------------\n"
    "  [MSG_INIT]\n"
    "util/log.cpp(N)>  Date : DATE, Time : TIME  [MSG_INIT]\n"
    "tools/tarvik/tarvik.cpp(N)> Logfile created  [MSG_INIT]\n";

class ToolRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Folder = tooltest::FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
    }

    RunResult Tool(const std::vector<std::string>& args,
                   const bounded::Limits& limits = {bounded::NO_LIMIT_SECONDS, bounded::NO_LIMIT_MEGABYTES})
    {
        std::vector<std::string> argv = {ToolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return tooltest::Run(argv, m_Folder, limits);
    }

    std::string Log() const { return ReadFile(m_Folder + "/Tarvik.log"); }
    void Script(const std::string& name, const std::string& text) const { WriteFile(m_Folder + "/" + name, text); }

    std::string m_Folder;
};

TEST_F(ToolRun, UsageTextWithFewerThanTwoArguments)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"x.lua"}}) {
        const RunResult run = Tool(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(MaskLineNumbers(run.out), std::string("tools/tarvik/tarvik.cpp(N)> Logfile created  [MSG_INIT]\n") + USAGE);
        EXPECT_EQ(MaskBanner(Log()), LOG_START);
    }
}

TEST_F(ToolRun, RunsTheFunctionTextAndIgnoresFurtherArguments)
{
    Script("build.lua", "function Hello(who) print('hello ', who) end\n");
    const RunResult run = Tool({"build.lua", "Hello('world')", "extra", "more"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string log = Log();
    EXPECT_NE(log.find("LUA Script loaded from build.lua  [MSG_INIT]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nhello world  [MSG_SCRIPT]\n"), std::string::npos) << log;
    // Everything logged after the banner is echoed to standard output.
    EXPECT_EQ(MaskBanner(log), std::string(LOG_START).substr(0, std::string(LOG_START).find("tools/")) +
                                   MaskLineNumbers(run.out));
}

TEST_F(ToolRun, PrintJoinsStringsAndNumbersOnly)
{
    Script("p.lua", "function P() print('a', 1, nil, true, {}, 2.5, 'b', 1e20, print) end\n");
    const RunResult run = Tool({"p.lua", "P()"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(Log().find("\na12.5b1e+20  [MSG_SCRIPT]\n"), std::string::npos) << Log();
}

TEST_F(ToolRun, AStatementRunsLikeACall)
{
    Script("s.lua", "Value = 1\n");
    const RunResult run = Tool({"s.lua", "Value = Value + 1; print('value ', Value)"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(Log().find("\nvalue 2  [MSG_SCRIPT]\n"), std::string::npos);
}

TEST_F(ToolRun, MissingScriptFails)
{
    const RunResult run = Tool({"nothere.lua", "Build()"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" Unable to load lua-file nothere.lua\n"), std::string::npos) << run.out;
    EXPECT_NE(Log().find("Unable to load script file nothere.lua  [MSG_SCRIPT]\n"), std::string::npos) << Log();

    const RunResult empty = Tool({"", "Build()"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.out.find(" Unable to load lua-file \n"), std::string::npos) << empty.out;
    EXPECT_NE(Log().find("Failed to load script file . Program may become unstable.  [MSG_ERROR]"), std::string::npos)
        << Log();
}

TEST_F(ToolRun, ScriptWithASyntaxErrorFailsWithFileAndLine)
{
    Script("bad.lua", "function Build()\n  local x = = 1\nend\n");
    const RunResult run = Tool({"bad.lua", "Build()"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" Unable to load lua-file bad.lua\n"), std::string::npos) << run.out;
    EXPECT_TRUE(LineWith(Log(), {"bad.lua", ":2:"})) << Log();
}

TEST_F(ToolRun, ScriptThatRaisesWhileLoadingFails)
{
    Script("raise.lua", "error('cannot start')\n");
    const RunResult run = Tool({"raise.lua", "Build()"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(Log().find("cannot start"), std::string::npos) << Log();
}

// No frame runs in the tool: what a script's call deletes goes as the call
// returns. A handle to it raises the error it raises in a game, and the call
// repeated two hundred times takes no more memory than once. Each row's
// statements run once a turn on a shown panel "Main" of 100 widgets, two of
// them "A" and "B"; Gone(w) asserts that the handle w raises. The tips panel
// is reached by no handle: only the memory tells whether the ones it
// replaced were freed.
struct DeletingCall {
    const char* name;
    const char* turn;
    const char* raised;  // the first error of a handle Gone saw, or null
};

void PrintTo(const DeletingCall& c, std::ostream* out) { *out << c.name; }

const DeletingCall DELETING_CALLS[] = {
    {"DeleteChild",
     "local p = GetUIMan():GetPanel('Main') local a = p:GetWidgetByName('A') assert(p:DeleteChild(a, true)) Gone(a) "
     "GetUIMan():RefreshActive()",
     "widget \"A\" was deleted"},
    {"RefreshActive",
     "local old, b = GetUIMan():GetPanel('Main'), GetUIMan():GetWidget('B') GetUIMan():RefreshActive() Gone(old) "
     "Gone(b) assert(GetUIMan():GetWidget('B'):GetName() == 'B')",
     "widget \"Main\" was deleted"},
    {"AddPanelReplacingTheTips", "assert(GetUIMan():AddPanel('tips.ui') == nil)", nullptr},
};

class ScriptDeletion : public ToolRun, public ::testing::WithParamInterface<DeletingCall> {
protected:
    // A run of the turns, the sanitizer's quarantine of freed blocks off (it
    // would hold them back and grow the peak with what was freed).
    RunResult Turns(int times)
    {
        return proc::Run({ToolPath(), "delete.lua", "Check(" + std::to_string(times) + ")"}, m_Folder, 120,
                         {"ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:quarantine_size_mb=0"});
    }
};

std::string HundredWidgets(const std::string& name)
{
    std::string panel =
        "Panel = { Name = '" + name + "', Children = {\n  { Name = 'A', Text = 'a' }, { Name = 'B' },\n";
    for (int i = 0; i < 98; ++i)
        panel += "  { Name = 'W" + std::to_string(i) + "', Text = 'text " + std::to_string(i) + "' },\n";
    return panel + "} }\n";
}

TEST_P(ScriptDeletion, IsFreedAsTheCallReturns)
{
    const DeletingCall& c = GetParam();
    Script("panel.ui", HundredWidgets("Main"));
    Script("tips.ui", HundredWidgets("_TipsPanel"));
    Script("delete.lua", std::string("local seen\n"
                                     "function Gone(w)\n"
                                     "  local ok, err = pcall(function() return w:GetName() end)\n"
                                     "  assert(not ok, 'a deleted widget still answers')\n"
                                     "  if not seen then seen = err print('deleted: ', err) end\n"
                                     "end\n"
                                     "function Check(times)\n"
                                     "  assert(GetUIMan():AddPanel('panel.ui'))\n"
                                     "  for i = 1, times do ") +
                             c.turn +
                             " end\n"
                             "  print('turns done')\n"
                             "end\n");
    const RunResult once = Turns(1);
    ASSERT_EQ(once.status, 0) << once.out << once.err;
    const RunResult many = Turns(200);
    ASSERT_EQ(many.status, 0) << many.out << many.err;
    const std::string log = Log();
    EXPECT_NE(log.find("\nturns done  [MSG_SCRIPT]\n"), std::string::npos) << log;
    if (c.raised) {
        EXPECT_TRUE(LineWith(log, {"deleted: ", c.raised})) << log;
    }
    // Kept, two hundred of those panels would take 70 MiB and more.
    EXPECT_LT(many.bounds.peakMegabytes - once.bounds.peakMegabytes, 16)
        << "once: " << once.bounds.peakMegabytes << " MiB, two hundred times: " << many.bounds.peakMegabytes << " MiB";
}

INSTANTIATE_TEST_SUITE_P(Calls, ScriptDeletion, ::testing::ValuesIn(DELETING_CALLS),
                         [](const ::testing::TestParamInfo<DeletingCall>& info) { return info.param.name; });

// The finalizers of a script's objects run as the script runs, whenever the
// collector takes a step, and as the state closes when the script file
// fails to load. Whatever they call reaches nothing freed, whatever error
// they raise stops neither the tool nor leaks, and what they make is freed
// as the tool ends. While a script loops over engine functions that hand
// back a handle or a string (the widget handed back being one the finalizer
// may delete), a finalizer never runs inside one of them: the function that
// called it is the script's own. Each call runs in a function the tool is
// asked to run, and in a script file that then fails to load.
// A run whose finalizers do not end, or pile up what they make, is stopped
// well before CTest's limit (the checked build's tool starts at some 100
// MiB).
const bounded::Limits CLOSE_LIMITS = {120, 768};

struct FinalizerCall {
    const char* name;
    const char* call;
    bool atCloseOnly = false;  // no loop runs: only the close calls it
};

TEST_F(ToolRun, AFinalizerRunAsAFailedScriptsStateClosesReachesNothingFreed)
{
    Script("panel.ui", "Panel = { Name = 'Main', Children = { { Name = 'A', Text = '" + std::string(100, 'a') +
                           "' }, { Name = 'B' } } }\n");
    Script("other.ui", "Panel = { Name = 'Other', Children = { { Name = 'C', Text = 'c' } } }\n");
    const std::vector<FinalizerCall> calls = {
        {"AddPanel", "GetUIMan():AddPanel('other.ui')"},
        {"RefreshActive", "GetUIMan():RefreshActive()"},
        {"ForceRedraw", "ForceRedraw()"},
        {"Mover", "AddUIMove(GetUIMan():GetWidget('A'), 0, 1, Vec4(0, 0, 0.5, 0.5), 'moved = 1')"},
        {"StateChange", "AddGameScreen('Late', 'other.ui', '', '') GoState('Late', 0)"},
        {"TakeOut", "local c = GetUIMan():GetWidget('A') if c then c:GetParent():DeleteChild(c, false) end"},
        {"Delete", "local c = GetUIMan():GetWidget('A') if c then c:GetParent():DeleteChild(c, true) end"},
        {"Raise", "error('boom', 0)"},
        {"RaiseAfterAllocating", "local t = {} for i = 1, 2^16 do t[i] = i end error('boom', 0)"},
        // As in a frame of a game: what it deleted stays within its reach until the close is over.
        {"DeleteThenRead", "local c = GetUIMan():GetWidget('A') c:GetParent():DeleteChild(c, true) print(c:GetName())",
         true},
    };
    const std::string script =
        "GetUIMan():AddPanel('panel.ui')\n"
        // Called first by each finalizer: a C function that called it, other
        // than those that run finalizers (collectgarbage and the script
        // classes' constructor), is an engine function handing back its result.
        "local function Where()\n"
        "  local caller = debug.getinfo(3, 'Snf')\n"
        "  local runs = caller and (caller.func == collectgarbage or caller.func == debug.getmetatable(Keep).__call)\n"
        "  if caller and caller.what == 'C' and not runs and debug.getinfo(4, 'S') then\n"
        "    print('finalizer under ', caller.name or '?')\n"
        "  end\n"
        "end\n"
        "local function F() CALL print('finalizer done') end\n"
        "class 'Keep' function Keep:__init() end function Keep:__finalize() Where() F() end\n"
        "KEEP = Keep()\n"
        "class 'Chain' function Chain:__init() end\n"
        "function Chain:__finalize()\n"
        "  Where() N = (N or 0) + 1 if N < 10 and not DONE then Chain() end F()\n"
        "end\n"
        "function Loop()\n"
        "  Chain()\n"
        "  local m = GetUIMan()\n"
        "  for i = 1, 20000 do\n"
        "    local ok, w = pcall(m.GetWidget, m, 'A')\n"
        "    if ok and w then pcall(w.GetText, w) end\n"
        "  end\n"
        "  DONE = true\n"
        "  print('looped')\n"
        "end\n";
    const std::string failing = "pcall(Loop)\nlocal t = {} for i = 1, 2^21 do t[i] = i end\nlocal x = t.nope.nope\n";
    for (const FinalizerCall& c : calls) {
        const bool raises = std::string(c.call).find("error('boom'") != std::string::npos;
        std::string text = script;
        text.replace(text.find("CALL"), 4, c.call);
        Script("gc.lua", text);
        Script("gc_fails.lua", text + (c.atCloseOnly ? failing.substr(failing.find('\n') + 1) : failing));
        for (const char* file : {"gc.lua", "gc_fails.lua"}) {
            if (c.atCloseOnly && std::string(file) == "gc.lua") continue;
            const std::string which = std::string(c.name) + " " + file;
            // The leak check on, whatever the environment says.
            const RunResult run = proc::Run({ToolPath(), file, "Loop()"}, m_Folder, CLOSE_LIMITS,
                                            {"ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"});
            EXPECT_TRUE(run.bounds.finished) << which << ": " << bounded::Describe(run.bounds, CLOSE_LIMITS);
            const bool loaded = std::string(file) == "gc.lua";
            const bool fails = raises || !loaded;
            EXPECT_EQ(run.status, fails ? 1 : 0) << which << "\n" << run.err.substr(0, 4000);
            EXPECT_FALSE(SanitizerReported(run.err)) << which << "\n" << run.err.substr(0, 4000);
            EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << which << "\n" << run.err.substr(0, 4000);
            EXPECT_EQ(run.err.find("PANIC"), std::string::npos) << which << "\n" << run.err.substr(0, 4000);
            const std::string log = Log();
            EXPECT_EQ(log.find("finalizer under"), std::string::npos) << which << "\n" << log;
            EXPECT_NE(log.find(raises ? "error in __gc metamethod (boom)" : "\nfinalizer done  [MSG_SCRIPT]\n"),
                      std::string::npos)
                << which << "\n" << log;
            if (!raises && !c.atCloseOnly) {
                EXPECT_NE(log.find("\nlooped  [MSG_SCRIPT]\n"), std::string::npos) << which << "\n" << log;
            }
        }
    }
}

// What waits for its finalizer at close is finalized while the whole state
// stands, newest first, whatever order its classes, objects and finalizers
// were made in; each error is logged, and every object is destroyed, its
// finalizer raising or not. Each case runs in a script that loads and runs
// (the state lives on to the process's end) and in one that then fails to
// load (the tool closes its state), with the leak check on.
struct CloseCase {
    const char* name;
    const char* script;
    const char* logged;            // a line the close logs
    const char* absent = nullptr;  // what it never logs
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

const CloseCase CLOSE_CASES[] = {
    {"AFinalizerMakesAClassMadeAfterItsObject",
     "class 'Old' function Old:__init() end function Old:__finalize() local n = New() print('made ', n.v) end\n"
     "KEEP = Old()\n"
     "class 'New' function New:__init() self.v = 7 end\n",
     "made 7"},
    {"RaisingFinalizersMakeHandlesBesideAClassReadingAGlobal",
     "GetUIMan():AddPanel('panel.ui')\n"
     "class 'Reader' function Reader:__init() end function Reader:Get() return SOME_GLOBAL end\n"
     "READER = Reader()\n"
     "class 'Maker' function Maker:__init() end function Maker:__finalize()\n"
     "  for i = 1, 50 do local w = GetUIMan():GetWidget('A') end error('boom', 0)\n"
     "end\n"
     "KEEP = { Maker(), Maker() }\n",
     "error in __gc metamethod (boom)"},
    {"ARaisingFinalizerOverAnEngineClass",
     "class 'Pt' (Vec4) function Pt:__init() Vec4.__init(self, 1, 2, 3, 4) end\n"
     "function Pt:__finalize() error('boom', 0) end\n"
     "local function One() local p = Pt() p = nil collectgarbage() end\n"
     "function Loop() for i = 1, 500 do assert(not pcall(One)) end print('looped') end\n"
     "KEEP = Pt()\n",
     "error in __gc metamethod (boom)"},
    // What a finalizer makes at close is freed without its finalizer, as
    // Lua's own close does: the close finalizes only what waited or lived
    // as it began, whatever its finalizers make.
    {"AnObjectAFinalizerMakesIsFreedWithoutItsFinalizer",
     "class 'Late' function Late:__init() end function Late:__finalize() print('late finalized') end\n"
     "class 'Early' function Early:__init() end function Early:__finalize() LATE = Late() end\n"
     "KEEP = Early()\n",
     "Finalizers at close made 1 script class instances with a __finalize: they are freed without it",
     "late finalized"},
    {"KeptObjectsNewestFirst",
     "class 'Ord' function Ord:__init(n) self.n = n end\n"
     "function Ord:__finalize() ORDER = (ORDER or '') .. self.n if self.n == 1 then print('order ', ORDER) end end\n"
     "KEEP = {} for i = 1, 5 do KEEP[i] = Ord(i) end\n",
     "order 54321"},
    // The first finalizer drops the others and collects: each is finalized
    // all the same.
    {"ObjectsAFinalizerDropsAreFinalizedInTurn",
     "class 'Ord' function Ord:__init(n) self.n = n end\n"
     "function Ord:__finalize() KEEP = nil collectgarbage() ORDER = (ORDER or '') .. self.n\n"
     "  if self.n == 1 then print('order ', ORDER) end end\n"
     "KEEP = {} for i = 1, 5 do KEEP[i] = Ord(i) end\n",
     "order 54321"},
    // Objects dropped just before the close wait for their finalizers as
    // it begins; each finalizer loads a file, which runs no other.
    {"WhatWaitedIsFinalizedOneAfterAnother",
     "class 'Loader' function Loader:__init() end\n"
     "function Loader:__finalize() dofile('empty.lua') N = (N or 0) + 1 if N == 1000 then print('finalized ', N) end end\n"
     "for i = 1, 1000 do Loader() end\n",
     "finalized 1000", "C stack overflow"},
    {"AFinalizerThatKeepsMakingItsClassRunsOnce",
     "class 'Again' function Again:__init() end\n"
     "function Again:__finalize() R = (R or 0) + 1 print('round ', R) AGAIN = Again() end\n"
     "AGAIN = Again()\n",
     "round 1", "round 2"},
    // A fan-out of a thousand from one kept object: one finalizer runs.
    {"AFanOutOfAThousandRunsOneFinalizer",
     "class 'Item' function Item:__init() end\n"
     "function Item:__finalize() N = (N or 0) + 1 print('finalized ', N) for i = 1, 1000 do Item() end end\n"
     "KEEP = Item()\n",
     "Finalizers at close made 1000 script class instances with a __finalize: they are freed without it",
     "finalized 2"},
    // Each makes one more and collects a heap of some megabytes.
    {"FinalizersThatMakeOneMoreAndCollectRunOnceEach",
     "BIG = {} for i = 1, 100000 do BIG[i] = {i} end\n"
     "class 'Item' function Item:__init() end\n"
     "function Item:__finalize() N = (N or 0) + 1 if N >= 10 then print('finalized ', N) end Item() collectgarbage() end\n"
     "KEEP = {} for i = 1, 10 do KEEP[i] = Item() end\n",
     "finalized 10", "finalized 11"},
    // Only a class that had its __finalize when the object was made has it
    // run at close; the object is destroyed all the same.
    {"AFinalizeGivenAfterTheObjectWasMadeIsNotRunButTheObjectGoes",
     "class 'Pt' (Vec4) function Pt:__init() Vec4.__init(self, 1, 2, 3, 4) self.n = 1 end\n"
     "KEEP = Pt()\n"
     "class 'Mark' function Mark:__init() end function Mark:__finalize() print('marked ', KEEP.n) end\n"
     "MARK = Mark()\n"
     "function Pt:__finalize() print('late finalized') end\n",
     "marked 1", "late finalized"},
};

class ToolClose : public ToolRun, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ToolClose, FinalizesEverythingAndLeaksNothing)
{
    const CloseCase& c = GetParam();
    Script("panel.ui", "Panel = { Name = 'Main', Children = { { Name = 'A', Text = 'a' } } }\n");
    const std::string script = std::string("function Loop() print('looped') end\n") + c.script;
    Script("close.lua", script);
    Script("close_fails.lua", script + "local x = nope.nope\n");
    Script("empty.lua", "");
    for (const char* file : {"close.lua", "close_fails.lua"}) {
        const bool loads = std::string(file) == "close.lua";
        const RunResult run = proc::Run({ToolPath(), file, "Loop()"}, m_Folder, CLOSE_LIMITS,
                                        {"ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"});
        EXPECT_TRUE(run.bounds.finished) << file << ": " << bounded::Describe(run.bounds, CLOSE_LIMITS);
        EXPECT_EQ(run.status, loads ? 0 : 1) << file << "\n" << run.err.substr(0, 4000);
        EXPECT_FALSE(SanitizerReported(run.err)) << file << "\n" << run.err.substr(0, 4000);
        EXPECT_EQ(run.err.find("PANIC"), std::string::npos) << file << "\n" << run.err.substr(0, 4000);
        // The tool closes the state of a script that failed to load; one that
        // ran lives until the process ends.
        const std::string log = Log();
        EXPECT_TRUE(LineWith(log, {loads ? "looped" : c.logged})) << file << "\n" << log;
        if (c.absent) {
            EXPECT_FALSE(LineWith(log, {c.absent})) << file << "\n" << log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolClose, ::testing::ValuesIn(CLOSE_CASES),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// os.exit from a build script ends the tool with its code, every run, and
// ends it there: what follows the call in the function text ("went on")
// never runs, and nothing is logged as an error. Without close the state is
// left as it stands, as stock Lua leaves it; with close its finalizers run as
// its close runs them (the ten objects kept, newest first), and nothing
// leaks. Called from a finalizer at close, it ends the close there: what is
// left is freed without running.
struct ExitCase {
    const char* name;
    const char* script;  // loaded before the ten kept objects' script
    const char* call;    // the function text, before print('went on')
    int status;
    bool finalized;      // the ten kept objects were finalized
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

const ExitCase EXIT_CASES[] = {
    {"WithoutClose", "", "os.exit(3)", 3, false},
    {"WithClose", "", "os.exit(3, true)", 3, true},
    {"TrueWithClose", "", "os.exit(true, true)", 0, true},
    {"FalseWithoutClose", "", "os.exit(false)", 1, false},
    {"WithCloseFromACoroutine", "", "coroutine.wrap(function() os.exit(6, true) end)()", 6, true},
    // The finalizer runs as collectgarbage returns, while the script runs.
    {"WithCloseFromAFinalizerAsTheScriptRuns",
     "class 'Ender' function Ender:__init() end function Ender:__finalize() os.exit(4, true) end\n",
     "local e = Ender() e = nil collectgarbage()", 4, true},
    // The script fails to load once it has made the object that ends the
    // process, after the ten: at close it runs first.
    {"WithCloseFromAFinalizerAtClose",
     "class 'Ender' function Ender:__init() end function Ender:__finalize() os.exit(5, true) end\n",
     "ENDER = Ender() error('fails')", 5, false},
    // Ten dropped before the close wait for their finalizers there: the
    // first ends the process, and the other nine are only freed. The
    // collector is stopped, so that none of them is found dead (and
    // finalized) before the close, wherever its steps would fall.
    {"WithCloseFromAFinalizerOfWhatWaitedAtClose",
     "class 'Ender' function Ender:__init() end function Ender:__finalize() os.exit(5, true) end\n",
     "collectgarbage('stop') for i = 1, 10 do Ender() end error('fails')", 5, false},
    {"WithoutCloseFromAFinalizerAtClose",
     "class 'Ender' function Ender:__init() end function Ender:__finalize() os.exit(5) end\n",
     "ENDER = Ender() error('fails')", 5, false},
};

class ToolExit : public ToolRun, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ToolExit, EndsTheToolWithItsCode)
{
    const ExitCase& c = GetParam();
    // A script that fails to load has its state closed by the tool.
    const bool closes = std::string(c.call).find("error('fails')") != std::string::npos;
    Script("exit.lua", std::string(c.script) +
                           "class 'Kept' function Kept:__init() end\n"
                           "function Kept:__finalize() N = (N or 0) + 1 print('finalized ', N) end\n"
                           "KEPT = {} for i = 1, 10 do KEPT[i] = Kept() end\n"
                           "function Call() " +
                           c.call + " print('went on') end\n" + (closes ? "Call()\n" : ""));
    for (int run = 0; run < 4; ++run) {
        const RunResult result = proc::Run({ToolPath(), "exit.lua", "Call()"}, m_Folder, 120,
                                           {"ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"});
        ASSERT_FALSE(result.timedOut) << "run " << run;
        ASSERT_EQ(result.status, c.status) << "run " << run << "\n" << result.out << result.err.substr(0, 4000);
        ASSERT_FALSE(SanitizerReported(result.err)) << "run " << run << "\n" << result.err.substr(0, 4000);
        ASSERT_EQ(result.err.find("PANIC"), std::string::npos) << result.err.substr(0, 4000);
        const std::string log = Log();
        EXPECT_EQ(LineWith(log, {"finalized 10"}), c.finalized) << "run " << run << "\n" << log;
        // The script failing to load is logged as an error, by design; the
        // exit itself never is, nor does the tool report the function text
        // as failed (os.exit(false) read as a number would raise, and the
        // tool would exit 1 all the same).
        if (!closes) {
            EXPECT_FALSE(LineWith(log, {"went on"})) << "run " << run << "\n" << log;
            EXPECT_FALSE(LineWith(log, {"[MSG_ERROR]"})) << "run " << run << "\n" << log;
            EXPECT_EQ(result.out.find("Unable to run"), std::string::npos) << "run " << run << "\n" << result.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolExit, ::testing::ValuesIn(EXIT_CASES),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

struct FailingText {
    const char* name;
    const char* text;
    const char* logged;  // part of the Lua error text
};

TEST_F(ToolRun, FailingFunctionTextExitsWithOne)
{
    // A message longer than the log's buffer is written cut, with its full
    // length: "Unable to run Long(): " and 5000 bytes.
    Script("ok.lua",
           "function Fail() error('archive step failed') end\nfunction Fine() end\n"
           "function Long() error(string.rep('x', 5000), 0) end\n"
           "local function Raise(answer) error(setmetatable({}, {__tostring = answer})) end\n"
           "function Named() Raise(function() return 'mine' end) end\n"
           "function Numbered() Raise(function() return 42 end) end\n"
           "function Raising() Raise(function() error('inner') end) end\n"
           "function NamedByATable() Raise(function() return {} end) end\n"
           "function Tabled() error({}) end\n");
    const std::vector<FailingText> cases = {
        {"raises", "Fail()", "archive step failed"},
        {"undefined", "Nope()", "Nope"},
        {"syntax", "Fine(", "Fine("},
        {"raisesALongMessage", "Long()", "> Unable to run Long(): xxxxxxxxxxxxxxxx"},
        {"raisesALongMessageCut", "Long()", "xxxxxxxxxxxxxxxx ... [cut: 5022 bytes in all]  [MSG_ERROR]\n"},
        // An error object says what __tostring answers, as under stock Lua;
        // one without __tostring, or whose __tostring raises or answers no
        // text, is not described (a table is never shown as "table: 0x...").
        {"raisesAnObjectThatNamesItself", "Named()", "> Unable to run Named(): mine  [MSG_ERROR]\n"},
        {"raisesAnObjectThatNumbersItself", "Numbered()", "> Unable to run Numbered(): 42  [MSG_ERROR]\n"},
        {"raisesAnObjectWhoseNameRaises", "Raising()",
         "> Unable to run Raising(): (error object is not a string)  [MSG_ERROR]\n"},
        {"raisesAnObjectWhoseNameIsATable", "NamedByATable()",
         "> Unable to run NamedByATable(): (error object is not a string)  [MSG_ERROR]\n"},
        {"raisesATableWithoutAName", "Tabled()",
         "> Unable to run Tabled(): (error object is not a string)  [MSG_ERROR]\n"},
    };
    for (const FailingText& c : cases) {
        const RunResult run = Tool({"ok.lua", c.text});
        EXPECT_EQ(run.status, 1) << c.name;
        const std::string log = Log();
        const size_t at = log.find(c.logged, log.find("LUA Script loaded from ok.lua"));
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find("[MSG_ERROR]", at), std::string::npos) << c.name;
        EXPECT_NE(run.out.find(c.logged), std::string::npos) << c.name;
    }
    EXPECT_EQ(Tool({"ok.lua", "Fine()"}).status, 0);
}

struct LoadedFile {
    const char* name;
    const char* text;    // nullptr: there is no such file
    const char* logged;  // what the engine's dofile logs for it
};

// The engine's dofile logs a file that is missing, does not compile or
// raises, and the step goes on to exit 0; loaded as the README says a step
// that must fail loads it, the same file fails the run.
TEST_F(ToolRun, ADofileThatFailsGoesOnWhereAssertOfLoadfileFailsTheStep)
{
    Script("step.lua",
           "function Lenient(name) dofile(name) print('went on') end\n"
           "function Strict(name) assert(loadfile(name))() print('went on') end\n");
    const std::vector<LoadedFile> cases = {
        {"missing.lua", nullptr, "Unable to load script file missing.lua  [MSG_SCRIPT]\n"},
        {"syntax.lua", "x = = 1\n", "Error executing block from syntax.lua  [MSG_SCRIPT]\nsyntax.lua:1:"},
        {"raises.lua", "error('broken')\n",
         "Error executing block from raises.lua  [MSG_SCRIPT]\nraises.lua:1: broken"},
    };
    for (const LoadedFile& c : cases) {
        if (c.text) Script(c.name, c.text);
        const RunResult lenient = Tool({"step.lua", std::string("Lenient('") + c.name + "')"});
        EXPECT_EQ(lenient.status, 0) << c.name;
        EXPECT_NE(lenient.out.find(c.logged), std::string::npos) << c.name << "\n" << lenient.out;
        EXPECT_NE(lenient.out.find("\nwent on  [MSG_SCRIPT]\n"), std::string::npos) << c.name << "\n" << lenient.out;
        const RunResult strict = Tool({"step.lua", std::string("Strict('") + c.name + "')"});
        EXPECT_EQ(strict.status, 1) << c.name;
        EXPECT_TRUE(LineWith(strict.out, {"Unable to run Strict('", c.name, "[MSG_ERROR]"}))
            << c.name << "\n" << strict.out;
        EXPECT_EQ(strict.out.find("went on"), std::string::npos) << c.name << "\n" << strict.out;
    }
}

// What a script frees stays with the tool for its next strings, as long as
// no more than 128 MiB of it lies free at the top of the heap; beyond that
// the free top goes back to the system. Each row holds that many 1 MiB
// strings, reads the resident memory, drops them and collects, and reads it
// again.
struct KeptCase {
    int megabytes;
    bool kept;
};

TEST_F(ToolRun, WhatAScriptFreesStaysWithTheToolUpToTheKeptTop)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' allocator serves the tool in place of glibc's heap, whose policy this is";
#endif
    Script("keep.lua",
           "local function Resident()\n"
           "  local h = assert(io.open('/proc/self/status', 'r'))\n"
           "  local text = h:read('*a')\n"
           "  h:close()\n"
           "  return tonumber(text:match('VmRSS:%s*(%d+)'))\n"
           "end\n"
           "function Keep(megabytes)\n"
           "  local kb, held = string.rep('k', 1024), {}\n"
           "  for i = 1, megabytes do held[i] = string.rep(kb, 1024) .. i end\n"
           "  local peak = Resident()\n"
           "  held = nil\n"
           "  collectgarbage()\n"
           "  collectgarbage()\n"
           "  print('resident ', peak, ' ', Resident())\n"
           "end\n");
    for (const KeptCase& c : {KeptCase{64, true}, KeptCase{256, false}}) {
        const RunResult run = Tool({"keep.lua", "Keep(" + std::to_string(c.megabytes) + ")"}, {60, 2048});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const size_t at = run.out.find("resident ");
        ASSERT_NE(at, std::string::npos) << run.out;
        long peak = 0, after = 0;
        ASSERT_EQ(std::sscanf(run.out.c_str() + at, "resident %ld %ld", &peak, &after), 2) << run.out;
        EXPECT_GT(peak, c.megabytes * 1024L) << run.out;
        if (c.kept) {
            EXPECT_GT(after, peak - 8 * 1024L) << c.megabytes << " MiB dropped: " << run.out;
        } else {
            EXPECT_LT(after, peak / 4) << c.megabytes << " MiB dropped: " << run.out;
        }
    }
}

// A C function of the kit that fails raises a Lua error without leaving
// anything it made behind: a build step that probes it with pcall ends with
// no leak report (the leak check runs at the tool's exit in the checked
// build, and a leak found there makes the run fail), and the function still
// answers right afterwards. It fails so on a bad argument, and where the
// file names it builds outgrow the memory the run may have: C++ strings
// throw then, and an exception that left the function would end the tool.
struct KitFailure {
    const char* name;
    const char* call;       // the function and its arguments, as pcall takes them
    const char* complaint;  // part of the error every call must give
    int probes = 1000;
    long addressSpaceMegabytes = 0;  // the run's bound (ulimit -v); 0: none
};

void PrintTo(const KitFailure& c, std::ostream* out) { *out << c.name; }

const KitFailure KIT_FAILURES[] = {
    {"SearchpathWithoutAPath", "package.searchpath, string.rep('a', 1000), nil", "bad argument #2"},
    {"SearchpathWithASeparatorThatIsNoString", "package.searchpath, string.rep('a', 1000), './?.lua', {}",
     "bad argument #3"},
    {"SearchpathWithAReplacementThatIsNoString", "package.searchpath, string.rep('a', 1000), './?.lua', '.', {}",
     "bad argument #4"},
    // A name of 64 KiB in each of 8,192 places: a file name of 512 MiB.
    {"SearchpathWhoseFileNameOutgrowsTheMemory", "package.searchpath, string.rep('a', 2^16), string.rep('?', 2^13)",
     "not enough memory", 3, 128},
};

class KitCallFailure : public ToolRun, public ::testing::WithParamInterface<KitFailure> {};

TEST_P(KitCallFailure, IsALuaErrorThatLeavesNothingBehind)
{
    const KitFailure& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.addressSpaceMegabytes)
        GTEST_SKIP() << "AddressSanitizer ends the program where an allocation fails instead of throwing "
                        "std::bad_alloc, and its shadow memory needs far more address space than the bound";
#endif
    Script("probe.lua",
           "function Probe(times, f, ...)\n"
           "  for i = 1, times do\n"
           "    local ok, e = pcall(f, ...)\n"
           "    assert(not ok, 'no error')\n"
           "    if i == 1 then print('complaint: ', e) end\n"
           "  end\n"
           "  local found, tried = package.searchpath('a.b', './?.lua;./?/init.lua')\n"
           "  assert(found == nil and tried == \"\\n\\tno file './a/b.lua'\\n\\tno file './a/b/init.lua'\", tried)\n"
           "  print('probed')\n"
           "end\n");
    std::vector<std::string> argv = {ToolPath(), "probe.lua",
                                     "Probe(" + std::to_string(c.probes) + ", " + c.call + ")"};
    if (c.addressSpaceMegabytes) {
        const std::string bound =
            "ulimit -v " + std::to_string(c.addressSpaceMegabytes * 1024) + " && exec \"$0\" \"$@\"";
        argv.insert(argv.begin(), {"/bin/sh", "-c", bound});
    }
    // The leak check on, whatever the environment says.
    const RunResult run = proc::Run(argv, m_Folder, 120, {"ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"});
    EXPECT_EQ(run.status, 0) << run.out << run.err.substr(0, 2000);
    EXPECT_FALSE(SanitizerReported(run.err)) << run.err.substr(0, 2000);
    EXPECT_TRUE(LineWith(run.out, {"complaint: ", c.complaint})) << run.out;
    EXPECT_NE(run.out.find("probed"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Probes, KitCallFailure, ::testing::ValuesIn(KIT_FAILURES),
                         [](const ::testing::TestParamInfo<KitFailure>& info) { return info.param.name; });

// The shipped examples, run as the README says, build archives that the
// independent reader accepts entry for entry, and a manifest whose hashes
// match the engine's name hash, with each file once: over the data tree as
// shipped; over one that also holds what is neither a file nor a folder (a
// FIFO among the panels, a language's texts and the animations, a socket, a
// link to a device and one to nothing), which every step passes over; and
// over trees with links to folders, each folder walked once. A step that
// opened a FIFO or walked round a loop of links would not end: the runs are
// stopped at two minutes.
void AddSpecialFiles(const std::string& examples, const std::string&)
{
    for (const char* fifo : {"/data/ui/pipe.ui", "/data/localization/english/pipe.lua", "/anims/anim/Pipe.sbp"})
        ASSERT_EQ(::mkfifo((examples + fifo).c_str(), 0644), 0) << fifo;
    ASSERT_EQ(::symlink("/dev/zero", (examples + "/data/zero.dat").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.lua", (examples + "/data/gone.lua").c_str()), 0);
    // A socket's name is short: it is bound from its own folder.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir((examples + "/data").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket.dat");
    const int bound = ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::close(sock);
    ASSERT_EQ(::chdir(cwd), 0);
    std::free(cwd);
    ASSERT_EQ(bound, 0);
}

// A folder whose link leads back to the root: every walk that follows it
// goes round until the paths pass the length limit. Links to folders among
// a language's texts and the animations too, which those steps list without
// walking into.
void AddLinkToTheParent(const std::string& examples, const std::string&)
{
    ASSERT_EQ(::mkdir((examples + "/data/sub").c_str(), 0755), 0);
    WriteFile(examples + "/data/sub/note.txt", "below the root\n");
    for (const char* link : {"/data/sub/up", "/data/localization/english/up", "/anims/anim/up.sbp"})
        ASSERT_EQ(::symlink("..", (examples + link).c_str()), 0) << link;
}

// Two links to the root: a walk that follows both doubles its work at every
// level and does not end in any time one would wait.
void AddTwoLinksToItself(const std::string& examples, const std::string&)
{
    for (const char* link : {"/data/l1", "/data/l2"}) ASSERT_EQ(::symlink(".", (examples + link).c_str()), 0) << link;
}

// A folder outside the tree, reached by two links (walked once, under the
// first), holding a link to itself; a link to a folder of the tree and one
// to a language (passed over: their files are there under their own names);
// a language outside the tree (packed once); and a link to a file (a file of
// its own name, beside the file it leads to).
void AddLinksOutOfTheTree(const std::string& examples, const std::string& folder)
{
    const std::string shared = folder + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    WriteFile(shared + "/common.lua", "Common = 1\n");
    ASSERT_EQ(::symlink(".", (shared + "/again").c_str()), 0);
    ASSERT_EQ(::mkdir((folder + "/klingon").c_str(), 0755), 0);
    WriteFile(folder + "/klingon/strings.lua", "Strings = { 'A', 'Qapla' }\n");
    const std::vector<std::pair<std::string, std::string>> links = {
        {shared, "/data/ext1"},           {shared, "/data/ext2"},
        {"ui", "/data/panels"},           {"german", "/data/localization/deutsch"},
        {folder + "/klingon", "/data/localization/klingon"}, {"config.ini", "/data/settings.ini"}};
    for (const auto& link : links)
        ASSERT_EQ(::symlink(link.first.c_str(), (examples + link.second).c_str()), 0) << link.second;
}

// A checkout of the test's own, of the examples as ours tracks them, into
// which a user has since written what the README's tool example used to
// leave beside the data (an archive packed in place, the tool's log, which
// git ignores): neither the test's copy of the examples nor run.sh's copy of
// the data, run in the checkout, takes them.
std::string ACheckoutWithStrayFiles(const std::string& folder)
{
    const std::string root = folder + "/checkout";
    for (const char* part : {".gitignore", "examples"})
        EXPECT_EQ(checkout::CopyTracked(TARVIK_SOURCE_DIR, part, root + "/" + part), "") << part;
    EXPECT_EQ(checkout::MakeRepository(root), "");
    for (const char* stray : {"/examples/data/data.pak", "/examples/data/Tarvik.log"})
        WriteFile(root + stray, "stray\n");
    return root;
}

struct ExampleTree {
    const char* name;
    // Adds to the copied examples; the second folder is the test's own, outside them.
    void (*add)(const std::string& examples, const std::string& folder);
    // The checkout copied, made in the test's folder; by default the source tree.
    std::string (*checkout)(const std::string& folder) = nullptr;
    // run.sh run in that checkout itself rather than in the copy, which then
    // only tells what the checkout tracks.
    bool inTheCheckout = false;
};

class ExampleRun : public ToolRun, public ::testing::WithParamInterface<ExampleTree> {};

TEST_P(ExampleRun, BuildsArchivesTheReaderAccepts)
{
    if (GetParam().checkout && !checkout::GitInstalled()) GTEST_SKIP() << "git is not installed";
    const std::string root = GetParam().checkout ? GetParam().checkout(m_Folder) : std::string(TARVIK_SOURCE_DIR);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
    const std::string examples = m_Folder + "/examples";
    ASSERT_EQ(::mkdir(examples.c_str(), 0755), 0);
    // Only what the checkout tracks: what a user wrote into the examples is
    // not the examples'.
    for (const char* part :
         {"run.sh", "copy_tracked.sh", "pack_data.lua", "pack_languages.lua", "manifest.lua", "folder_filter.lua", "data",
          "anims"})
        ASSERT_EQ(checkout::CopyTracked(root, std::string("examples/") + part, examples + "/" + part), "") << part;
    if (GetParam().add) GetParam().add(examples, m_Folder);
    if (HasFatalFailure()) return;
    const std::string out = m_Folder + "/out";
    const std::string script = (GetParam().inTheCheckout ? root + "/examples" : examples) + "/run.sh";
    const RunResult run = tooltest::Run({"/bin/bash", script, ToolPath(), out}, m_Folder, 120);
    ASSERT_FALSE(run.timedOut) << "a step did not end\n" << run.out.substr(0, 4000) << run.err.substr(0, 4000);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000) << run.err.substr(0, 4000);
    const RunResult check = tooltest::Run(
        {"/usr/bin/env", "python3", std::string(TARVIK_TEST_DIR) + "/check_examples.py", TARVIK_SOURCE_DIR, out, examples},
        m_Folder, 120);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ExampleRun,
    ::testing::Values(ExampleTree{"AsShipped", nullptr}, ExampleTree{"WithSpecialFiles", AddSpecialFiles},
                      ExampleTree{"WithALinkToTheParent", AddLinkToTheParent},
                      ExampleTree{"WithTwoLinksToItself", AddTwoLinksToItself},
                      ExampleTree{"WithLinksOutOfTheTree", AddLinksOutOfTheTree},
                      ExampleTree{"FromACheckoutWithStrayFiles", nullptr, ACheckoutWithStrayFiles},
                      ExampleTree{"InACheckoutWithStrayFiles", nullptr, ACheckoutWithStrayFiles, true}),
    [](const ::testing::TestParamInfo<ExampleTree>& info) { return std::string(info.param.name); });

// The README's tool example ("Using the tool"), taken from the README as it
// stands and run as a reader runs its commands: from the top of the checkout,
// with the tool where scripts/example.sh builds it. It runs on a copy of the
// checkout, with the built tool at the path the README names, and must leave
// everything but the build folder as the checkout has it: no archive, no log,
// tracked, untracked or ignored. From a git checkout the copy is made a
// repository, and git's status of it, ignored files included, must be empty
// outside build/; elsewhere the copy's listing outside build/ must not change.
std::string ReadmeToolExample()
{
    const std::vector<std::string> lines =
        tooltest::SplitLines(ReadFile(std::string(TARVIK_SOURCE_DIR) + "/README.md"));
    std::string commands;
    bool inSection = false;
    for (const std::string& line : lines) {
        if (line.compare(0, 3, "## ") == 0) {
            if (inSection) break;
            inSection = line == "## Using the tool";
            continue;
        }
        if (!inSection) continue;
        if (line.compare(0, 4, "    ") == 0) {
            commands += line.substr(4) + "\n";
        } else if (!commands.empty() && !line.empty()) {
            break;  // the end of the first block
        }
    }
    return commands;
}

// Every entry below the top, but the build folders at the top, with its size
// and time of change.
std::vector<std::string> TreeListing(const std::string& top)
{
    std::vector<std::string> names;
    for (auto it = std::filesystem::recursive_directory_iterator(top);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::filesystem::path below = it->path().lexically_relative(top);
        if (it.depth() == 0 && below.string().compare(0, 5, "build") == 0) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st = {};
        ::lstat(it->path().c_str(), &st);
        names.push_back(below.string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                        "." + std::to_string(st.st_mtim.tv_nsec));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ToolRun, TheReadmeExampleLeavesTheSourceTreeAsTheCheckoutHasIt)
{
    const std::string commands = ReadmeToolExample();
    ASSERT_FALSE(commands.empty()) << "README.md has no command block under \"## Using the tool\"";
    const std::string copy = m_Folder + "/checkout";
    ASSERT_EQ(checkout::CopyTracked(TARVIK_SOURCE_DIR, "", copy), "");
    const bool git = checkout::IsGitCheckout(TARVIK_SOURCE_DIR);
    if (git) {
        ASSERT_EQ(checkout::MakeRepository(copy), "");
    }
    // The build folder as scripts/example.sh leaves it, as far as the
    // example needs it.
    std::filesystem::create_directories(copy + "/build/tools/tarvik");
    std::filesystem::create_symlink(ToolPath(), copy + "/build/tools/tarvik/tarvik");
    const std::vector<std::string> before = git ? std::vector<std::string>{} : TreeListing(copy);

    const RunResult run = tooltest::Run({"/bin/bash", "-e", "-c", commands}, copy, 120);
    EXPECT_EQ(run.status, 0) << commands << run.out.substr(0, 4000) << run.err.substr(0, 4000);
    bool logged = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(copy + "/build"))
        logged = logged || entry.path().filename() == "Tarvik.log";
    EXPECT_TRUE(logged) << "the tool left no log in the build folder\n" << commands;

    if (git) {
        const RunResult status = checkout::Git(
            copy, {"status", "--porcelain", "--ignored", "--untracked-files=all", "--", ".", ":(exclude)build"});
        ASSERT_EQ(status.status, 0) << status.err;
        EXPECT_EQ(status.out, "") << "the README's tool example left these in the source tree:\n" << commands;
    } else {
        EXPECT_EQ(TreeListing(copy), before) << "the README's tool example changed the source tree:\n" << commands;
    }
}

// A failing step inside a build script stops the run with status 1.
TEST_F(ToolRun, AFailingArchiveStepFailsTheRun)
{
    const RunResult run = Tool({std::string(TARVIK_SOURCE_DIR) + "/examples/pack_data.lua", "PackData('out.pak')"});
    // The folder holds nothing but the tool's own log, which the script skips.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(Log().find("no data files below the current folder"), std::string::npos) << Log();
}

// The language example writes into a folder it cannot make: without it the
// run fails naming the folder, with it every language gets its archive.
TEST_F(ToolRun, PackLanguagesNeedsItsOutputFolder)
{
    for (const char* folder : {"/localization", "/localization/english", "/localization/german"})
        ASSERT_EQ(::mkdir((m_Folder + folder).c_str(), 0755), 0) << folder;
    WriteFile(m_Folder + "/localization/english/strings.lua", "Strings = { 'A', 'a' }\n");
    WriteFile(m_Folder + "/localization/german/strings.lua", "Strings = { 'A', 'ae' }\n");
    const std::string script = std::string(TARVIK_SOURCE_DIR) + "/examples/pack_languages.lua";

    RunResult run = Tool({script, "PackLanguages('out')"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(LineWith(Log(), {"the output folder out does not exist", "[MSG_ERROR]"})) << Log();

    ASSERT_EQ(::mkdir((m_Folder + "/out").c_str(), 0755), 0);
    run = Tool({script, "PackLanguages('out')"});
    EXPECT_EQ(run.status, 0) << Log();
    EXPECT_FALSE(ReadFile(m_Folder + "/out/english.pak").empty());
    EXPECT_FALSE(ReadFile(m_Folder + "/out/german.pak").empty());
}

// A few lines of Lua that name one long key table from many bones would make
// the conversion build tens of gigabytes of keys: it is refused before any key
// is read, naming the file, and the build step fails while the other
// animations are still written. The refusal takes a fraction of a second and
// a few dozen MiB; the run is stopped past 60 s or 512 MiB, so a conversion
// that reads the keys fails here within seconds.
TEST_F(ToolRun, AnAnimationOfOneTableNamedByManyBonesFailsTheConversion)
{
    for (const char* folder : {"/anim", "/bganim"}) ASSERT_EQ(::mkdir((m_Folder + folder).c_str(), 0755), 0);
    const std::string aliased =
        "-- 40,000 bones share one table of 100,000 keys\n"
        "local k = {}\n"
        "for i = 1, 100000 do k[i] = { Pos = { i % 50, 0 }, Rot = i % 360 } end\n"
        "AnimationData = {}\n"
        "for b = 1, 40000 do AnimationData[b] = { Name = 'b' .. b, Frames = k } end\n";
    ASSERT_LT(aliased.size(), 260u);
    WriteFile(m_Folder + "/anim/aliased.sbp", aliased);
    WriteFile(m_Folder + "/anim/wave.sbp",
              "AnimationData = { { Name = 'Arm', Frames = { { Pos = { 1, 2 }, Rot = 3 }, { Rot = 4 } } } }\n");
    const std::string script = std::string(TARVIK_SOURCE_DIR) + "/examples/anims/anims.lua";

    const bounded::Limits limits{60.0, 512};
    const RunResult run = Tool({script, "BuildAnimations()"}, limits);
    ASSERT_TRUE(run.bounds.finished) << bounded::Describe(run.bounds, limits);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(LineWith(Log(), {"Unable to load biped data anim/aliased.sbp!", "40000 bones of up to 100000 frames",
                                 "[MSG_ERROR]"}))
        << Log();
    EXPECT_TRUE(LineWith(Log(), {"ConvertAnimations: 1 animation could not be exported"})) << Log();
    EXPECT_FALSE(ReadFile(m_Folder + "/anim/wave.bpp").empty());
    struct stat info;
    EXPECT_NE(::stat((m_Folder + "/anim/aliased.bpp").c_str(), &info), 0);
}


// A build step that packs files and lists folders needs none of the media
// libraries (software GL, SDL, the sound decoders, the font libraries, the
// texture compressor); having them in the process is most of a short run's
// cost. The script reads its own process's map to see what was loaded.
TEST_F(ToolRun, ARunWithoutADeviceMapsNoMediaLibrary)
{
    Script("data.txt", "some data\n");
    Script("maps.lua",
           "function Check()\n"
           "  local archive = CreateArchive()\n"
           "  assert(archive:AddFile('data.txt'))\n"
           "  assert(archive:SaveArchive('data.pak'))\n"
           "  local f = io.open('/proc/self/maps', 'r')\n"
           "  local maps = f:read('*a')\n"
           "  f:close()\n"
           "  for _, name in ipairs({'libSDL2', 'libOSMesa', 'libLLVM', 'libgallium', 'libGL', 'libsndfile',\n"
           "                         'libopenmpt', 'libfreetype', 'libfontconfig', 'libsquish', 'libgomp'}) do\n"
           "    if maps:find(name, 1, true) then print('mapped: ', name) end\n"
           "  end\n"
           "  print('checked')\n"
           "end\n");
    const RunResult run = Tool({"maps.lua", "Check()"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string log = Log();
    EXPECT_NE(log.find("\nchecked  [MSG_SCRIPT]\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("mapped: "), std::string::npos) << log;
}

}  // namespace
