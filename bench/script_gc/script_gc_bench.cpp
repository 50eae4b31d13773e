// Runs loops of script code that make garbage once in the tool and once in
// the stock lua5.2 interpreter, the same Lua file in both, each run in a
// process of its own, and prints for each loop the peak resident memory and
// the processor time (user + system) of both sides with their ratios. The
// empty script gives each side's fixed start cost: the tool starts the
// engine's script interface, so its peak is compared both raw and with that
// cost taken away from both sides. One loop also runs under an address space
// limit (ulimit -v 1000000), where what matters is whether it finishes; a
// build with the sanitizers cannot run under such a limit, so run this on the
// Release tool.
//
// A sweep of sizes then builds and drops strings from 64 KiB to 64 MiB
// (table.concat of 256-byte lines, of 1 KiB lines joined with "\n", and
// string.rep) in the tool, in the stock lua5.2 and in lua5.2 under a fixed
// heap policy (FIXED_HEAP below, set through glibc's tunables): each size
// shows where glibc's sliding mmap threshold makes a side fault the same
// pages in again and again, and how the tool stands against lua5.2 at its
// best.
// Usage: bench_script_gc [--quick] [--keep] [--no-sweep] [--sweep-only] [--only TEXT] [--tool PATH]
//                        [--lua PATH]
// --quick (or TARVIK_BENCH_QUICK=1) runs a tenth of every loop's count and
// sweeps up to 4 MiB; --keep leaves the work folder with its scripts and the
// runs' output; --no-sweep runs only the loops, --sweep-only only the sweep;
// --only runs only the loops whose name holds TEXT.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

const rlim_t ADDRESS_LIMIT = 1000000ull * 1024;  // ulimit -v 1000000

// lua5.2 with glibc's mmap threshold fixed at its largest (32 MiB) and the
// trim threshold at 128 MiB: what the tool and the game set for themselves.
const char* FIXED_HEAP = "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=134217728";
// The stock sides run without any tunables the caller may have set.
const char* STOCK_HEAP = "GLIBC_TUNABLES";

// One loop: `body` is the text of Run() with @N@ standing for its count.
// Every loop ends by printing a line that starts with RESULT, so the output
// shows that both sides did the same work.
struct Loop {
    const char* name;
    const char* file;
    long count;
    const char* body;
    bool limited = false;
    bool toolOnly = false;
    // The file of an earlier loop whose tool CPU this one's is set against.
    const char* toolCpuAgainst = nullptr;
    // Put before the body.
    const char* setup = "";
    // Put in the file after Run(): a close loop ends it with an error, so
    // the file fails to load and each side closes its state there.
    const char* atLoad = "";
    // The rows whose worst memory and CPU ratios are printed together after
    // the loops under this name.
    const char* worstOf = nullptr;
};

// Every run stops past this much processor time: a close that would not end
// shows as killed (signal 24).
const rlim_t CPU_LIMIT_SECONDS = 120;

// Script class instances made and dropped, with and without a __finalize, as
// make(); lua5.2 has no classes and makes tables whose __gc does the same.
const char* INSTANCES_FINALIZED =
    "  local make\n"
    "  if class then\n"
    "    class 'K'\n"
    "    function K:__init() end\n"
    "    function K:__finalize() end\n"
    "    make = K\n"
    "  else\n"
    "    local mt = { __gc = function() end }\n"
    "    make = function() return setmetatable({}, mt) end\n"
    "  end\n";
const char* INSTANCES_PLAIN =
    "  local make\n"
    "  if class then\n"
    "    class 'K'\n"
    "    function K:__init() end\n"
    "    make = K\n"
    "  else\n"
    "    make = function() return {} end\n"
    "  end\n";

// The same, made with a number as make(i).
const char* INSTANCES_FINALIZED_I =
    "  local make\n"
    "  if class then\n"
    "    class 'K'\n"
    "    function K:__init(i) self.i = i end\n"
    "    function K:__finalize() end\n"
    "    make = K\n"
    "  else\n"
    "    local mt = { __gc = function() end }\n"
    "    make = function(i) return setmetatable({i = i}, mt) end\n"
    "  end\n";
const char* INSTANCES_PLAIN_I =
    "  local make\n"
    "  if class then\n"
    "    class 'K'\n"
    "    function K:__init(i) self.i = i end\n"
    "    make = K\n"
    "  else\n"
    "    make = function(i) return {i = i} end\n"
    "  end\n";

// A close whose one kept object's finalizer makes `fan` more of its class.
#define CLOSE_FAN_OUT(fan)                                                                        \
    "local make\n"                                                                                \
    "if class then\n"                                                                             \
    "  class 'Item' function Item:__init() end\n"                                                 \
    "  function Item:__finalize() N = (N or 0) + 1 print('RESULT finalized ' .. N)\n"             \
    "    for i = 1, " fan " do Item() end end\n"                                                  \
    "  make = Item\n"                                                                             \
    "else\n"                                                                                      \
    "  local mt\n"                                                                                \
    "  mt = { __gc = function() N = (N or 0) + 1 print('RESULT finalized ' .. N)\n"               \
    "    for i = 1, " fan " do setmetatable({}, mt) end end }\n"                                  \
    "  make = function() return setmetatable({}, mt) end\n"                                       \
    "end\n"                                                                                       \
    "KEEP = make()\n"                                                                             \
    "error('fails')\n"

#define LIVE_SET_BODY                                                                              \
    "  local t = {} for i = 1, @N@ do t[i] = make(i) end\n"                                      \
    "  t = nil collectgarbage() collectgarbage()\n"                                               \
    "  local after, peak = collectgarbage('count'), 0\n"                                          \
    "  for i = 1, @N@ do\n"                                                                       \
    "    local k = make(i)\n"                                                                     \
    "    if i % 1000 == 0 then peak = math.max(peak, collectgarbage('count')) end\n"              \
    "  end\n"                                                                                     \
    "  print(string.format('RESULT Lua count after the drop %.0f KB, later peak %.0f KB', after, peak))\n"

#define BATCH_BODY                                                                                 \
    "  local made = 0\n"                                                                          \
    "  for b = 1, math.floor(4000000 / @N@) do\n"                                                \
    "    local t = {} for i = 1, @N@ do t[i] = make(i) end made = made + #t\n"                    \
    "  end\n"                                                                                     \
    "  print('RESULT made ' .. made)\n"

// make(d) makes an instance of depth d whose finalizer makes `fan` of depth
// d - 1; `finalized` counts the finalizers run.
#define TREE_MAKE(fan, fields)                                                                     \
    "  local finalized = 0\n"                                                                     \
    "  local make\n"                                                                              \
    "  if class then\n"                                                                           \
    "    class 'K'\n"                                                                             \
    "    function K:__init(d) self.d = d end\n"                                                   \
    "    function K:__finalize() finalized = finalized + 1\n"                                     \
    "      if self.d > 0 then for j = 1, " #fan " do K(self.d - 1) end end end\n"                 \
    "    make = K\n"                                                                              \
    "  else\n"                                                                                    \
    "    local mt\n"                                                                              \
    "    mt = { __gc = function(o) finalized = finalized + 1\n"                                   \
    "      if o.d > 0 then for j = 1, " #fan " do setmetatable({d = o.d - 1" fields "}, mt) end end end }\n" \
    "    make = function(d) return setmetatable({d = d" fields "}, mt) end\n"                     \
    "  end\n"

#define TREE_BODY_WITH(depth, fan, fields)                                                         \
    TREE_MAKE(fan, fields)                                                                        \
    "  local longest, stretch, seen = 0, 0, 0\n"                                                  \
    "  local cycles, swept = 0, setmetatable({}, {__mode = 'k'})\n"                                \
    "  swept[{}] = true\n"                                                                        \
    "  for i = 1, @N@ do\n"                                                                       \
    "    if next(swept) == nil then cycles = cycles + 1 swept[{}] = true end\n"                    \
    "    local k = make(" #depth ")\n"                                                            \
    "    if finalized == seen then stretch = stretch + 1 else stretch, seen = 0, finalized end\n"  \
    "    if stretch > longest then longest = stretch end\n"                                       \
    "  end\n"                                                                                     \
    "  print('RESULT longest stretch without a finalizer: ' .. longest .. ' iterations, '"           \
    "    .. finalized .. ' finalized in ' .. cycles .. ' collection cycles')\n"

// lua5.2's objects as one table each, and as one table that holds another
// for its fields, as a script class instance is a userdata with a table of
// its fields: lua5.2's own pace on these loops swings widely between the
// two shapes, so both are shown beside the same tool run.
#define TREE_BODY(depth, fan) TREE_BODY_WITH(depth, fan, "")
#define TREE_BODY_FIELDS(depth, fan) TREE_BODY_WITH(depth, fan, ", f = {}")

// One tree loop beside each lua5.2 shape, the worst of each shape's rows
// printed after the loops.
const char* const TREES_TABLES = "trees beside lua5.2's __gc tables";
const char* const TREES_FIELDS = "trees beside lua5.2's __gc tables with a fields table";
#define TREE_ROWS(depth, fan, count, countText)                                                    \
    {"tree: depth " #depth ", fan-out " #fan " x" countText, "tree_" #depth "_" #fan ".lua", count,   \
     TREE_BODY(depth, fan), false, false, nullptr, "", "", TREES_TABLES}
#define TREE_FIELDS_ROWS(depth, fan, count, countText)                                             \
    {"tree " #depth "," #fan " x" countText ", lua5.2 fields table", "tree_" #depth "_" #fan "_f.lua",  \
     count, TREE_BODY_FIELDS(depth, fan), false, false, nullptr, "", "", TREES_FIELDS}

// `roots` trees of the given shape made and dropped, then a plain loop of
// @N@ `item`s: how long each part took by os.clock, how high Lua's count
// rose in the plain loop and how many finalizers had run by its end.
#define AFTER_TREES_BODY(depth, fan, roots, item, fields)                                          \
    TREE_MAKE(fan, fields)                                                                        \
    "  local start = os.clock()\n"                                                                \
    "  for i = 1, " roots " do\n"                                                                 \
    "    local k = make(" #depth ")\n"                                                            \
    "  end\n"                                                                                     \
    "  local between, before, peak = os.clock(), finalized, 0\n"                                  \
    "  for i = 1, @N@ do\n"                                                                       \
    "    local v = " item "\n"                                                                    \
    "    if i % 1000 == 0 then peak = math.max(peak, collectgarbage('count')) end\n"              \
    "  end\n"                                                                                     \
    "  print(string.format('RESULT trees %.2f s, %d finalized; plain loop %.2f s, Lua count up to %.0f KB, '\n" \
    "    .. '%d finalized by its end', between - start, before, os.clock() - between, peak, finalized))\n"

// The count hook loop, over instances with and without a __finalize.
#define COUNT_HOOK_BODY                                                  \
    "  local fired = 0\n"                                                \
    "  debug.sethook(function() fired = fired + 1 end, \"\", 1000000)\n" \
    "  for i = 1, @N@ do\n"                                              \
    "    local k = make()\n"                                             \
    "  end\n"                                                            \
    "  debug.sethook()\n"                                                \
    "  print(\"RESULT count hook fired \" .. fired .. \" times\")\n"

const Loop LOOPS[] = {
    {"empty script (start cost)", "empty.lua", 1, "  print(\"RESULT nothing\")\n"},
    {"read 4 MiB file whole x300", "read_file.lua", 300,
     "  local p = \"data_4m.bin\"\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local h = io.open(p, \"rb\") local d = h:read(\"*a\") h:close()\n"
     "    bytes = bytes + #d\n"
     "  end\n"
     "  print(\"RESULT read \" .. bytes .. \" bytes\")\n"},
    {"string.rep 4 MiB x300", "rep.lua", 300,
     "  local kb = string.rep(\"k\", 1024)\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = string.rep(kb, 4096)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"table.concat 1024 x 1 KiB x1000", "concat.lua", 1000,
     "  local parts = {}\n"
     "  for i = 1, 1024 do parts[i] = string.rep(string.char(65 + i % 26), 1024) end\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = table.concat(parts)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"string.format %s 1 MiB x1000", "format.lua", 1000,
     "  local big = string.rep(string.rep(\"f\", 1024), 1024)\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = string.format(\"%s\", big)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"gsub '.' by table 512 KiB x300", "gsub.lua", 300,
     "  local src = string.rep(\"abcdefghijklmnop\", 32768)\n"
     "  local tbl = { a = \"A\", e = \"EE\", i = \"\" }\n"
     "  local bytes, matches = 0, 0\n"
     "  for i = 1, @N@ do\n"
     "    local s, c = src:gsub(\".\", tbl)\n"
     "    bytes = bytes + #s\n"
     "    matches = matches + c\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes in \" .. matches .. \" matches\")\n"},
    {"small tables, line hook x1M", "line_hook.lua", 1000000,
     "  local n = 0\n"
     "  debug.sethook(function() n = n + 1 end, \"l\")\n"
     "  for i = 1, @N@ do\n"
     "    local t = {i, i}\n"
     "  end\n"
     "  debug.sethook()\n"
     "  print(\"RESULT \" .. n .. \" line events\")\n"},
    {"call hook on/off per item x200k", "call_hook.lua", 200000,
     "  local calls = 0\n"
     "  local function hook() calls = calls + 1 end\n"
     "  local function work(i)\n"
     "    local a = {i}\n"
     "    local b = {i, i}\n"
     "    local c = {a, b, n = i}\n"
     "    return #c\n"
     "  end\n"
     "  local sum = 0\n"
     "  for i = 1, @N@ do\n"
     "    debug.sethook(hook, \"c\")\n"
     "    sum = sum + work(i)\n"
     "    debug.sethook()\n"
     "  end\n"
     "  print(\"RESULT \" .. sum .. \" work, \" .. calls .. \" call events\")\n"},
    {"small tables, gethook x1M", "gethook.lua", 1000000,
     "  local x = 0\n"
     "  for i = 1, @N@ do\n"
     "    local t = {i, i}\n"
     "    if debug.gethook() then x = x + 1 end\n"
     "  end\n"
     "  print(\"RESULT gethook saw a hook \" .. x .. \" times\")\n"},
    {"small tables, count hook 1e8 x1M", "count_hook.lua", 1000000,
     "  local fired = 0\n"
     "  debug.sethook(function() fired = fired + 1 end, \"\", 100000000)\n"
     "  for i = 1, @N@ do\n"
     "    local t = {i, i}\n"
     "  end\n"
     "  debug.sethook()\n"
     "  print(\"RESULT count hook fired \" .. fired .. \" times\")\n"},
    {"drop 8 MiB strings x200", "drop_8m.lua", 200,
     "  local kb = string.rep(\"x\", 1024)\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = string.rep(kb, 8192)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"drop 8 MiB x200, ulimit -v 1000000", "drop_8m.lua", 200, nullptr, true},
    // The tool's scripts finalize script class instances (__finalize); a
    // table's __gc does nothing there. lua5.2 has no classes: the same
    // work there is a table with a __gc.
    {"objects with finalizers x200k", "finalizers.lua", 200000,
     "  local finalized = 0\n"
     "  local make\n"
     "  if class then\n"
     "    class 'Fin'\n"
     "    function Fin:__init() end\n"
     "    function Fin:__finalize() finalized = finalized + 1 end\n"
     "    make = Fin\n"
     "  else\n"
     "    local mt = { __gc = function() finalized = finalized + 1 end }\n"
     "    make = function() return setmetatable({}, mt) end\n"
     "  end\n"
     "  for i = 1, @N@ do\n"
     "    local t = make()\n"
     "  end\n"
     "  local during = finalized\n"
     "  collectgarbage()\n"
     "  print(\"RESULT finalizers ran \" .. during .. \" during the loop, \" .. finalized ..\n"
     "        \" after a full collection, of @N@\")\n"},
    {"coroutine resume/yield x1M", "coroutine.lua", 1000000,
     "  local co = coroutine.create(function()\n"
     "    while true do\n"
     "      local t = {1, 2}\n"
     "      coroutine.yield(t)\n"
     "    end\n"
     "  end)\n"
     "  local items = 0\n"
     "  for i = 1, @N@ do\n"
     "    local ok, t = coroutine.resume(co)\n"
     "    items = items + #t\n"
     "  end\n"
     "  print(\"RESULT \" .. items .. \" items yielded\")\n"},
    // A script class's __finalize, made and dropped in numbers: the peak
    // beside lua5.2's tables with __gc, and the CPU beside the tool's own
    // loop without the __finalize.
    {"instances without __finalize x4M", "instances_plain.lua", 4000000,
     "  for i = 1, @N@ do\n"
     "    local k = make()\n"
     "  end\n"
     "  print(\"RESULT made @N@\")\n",
     false, true, nullptr, INSTANCES_PLAIN},
    {"instances with __finalize x4M", "instances_finalized.lua", 4000000,
     "  for i = 1, @N@ do\n"
     "    local k = make()\n"
     "  end\n"
     "  print(\"RESULT made @N@\")\n",
     false, false, "instances_plain.lua", INSTANCES_FINALIZED},
    // A script's count hook fires every N instructions whatever finalizers
    // wait: both counts side by side, and the tool's for the same loop
    // without the __finalize.
    {"count hook 1e6, no __finalize x3M", "instances_count_hook_plain.lua", 3000000,
     COUNT_HOOK_BODY,
     false, true, nullptr, INSTANCES_PLAIN},
    {"count hook 1e6, __finalize x3M", "instances_count_hook.lua", 3000000,
     COUNT_HOOK_BODY,
     false, false, nullptr, INSTANCES_FINALIZED},
    // A state's close, the script failing to load: one kept object whose
    // finalizer makes more of its class, and ten whose finalizers each make
    // one more and collect a heap of some 20 MB.
    {"close: fan-out 100 from one kept", "close_fan100.lua", 1, "", false, false, nullptr, "",
     CLOSE_FAN_OUT("100")},
    {"close: fan-out 1,000 from one kept", "close_fan1000.lua", 1, "", false, false, nullptr, "",
     CLOSE_FAN_OUT("1000")},
    {"close: 10 make one more, collect 20 MB", "close_collect.lua", 1, "", false, false, nullptr, "",
     "BIG = {} for i = 1, 200000 do BIG[i] = {i, tostring(i)} end\n"
     "local make\n"
     "if class then\n"
     "  class 'Item' function Item:__init() end\n"
     "  function Item:__finalize() N = (N or 0) + 1 Item() collectgarbage() print('RESULT finalized ' .. N) end\n"
     "  make = Item\n"
     "else\n"
     "  local mt\n"
     "  mt = { __gc = function() N = (N or 0) + 1 setmetatable({}, mt) collectgarbage()\n"
     "    print('RESULT finalized ' .. N) end }\n"
     "  make = function() return setmetatable({}, mt) end\n"
     "end\n"
     "KEEP = {} for i = 1, 10 do KEEP[i] = make() end\n"
     "error('fails')\n"},
    // A big live set dropped, then as many made and dropped one by one:
    // Lua's count after the drop and at the later loop's peak.
    {"1M live dropped, no __finalize", "live_plain.lua", 1000000, LIVE_SET_BODY, false, true, nullptr,
     INSTANCES_PLAIN_I},
    {"1M live dropped, __finalize", "live_finalized.lua", 1000000, LIVE_SET_BODY, false, false, nullptr,
     INSTANCES_FINALIZED_I},
    // Instances kept in a table a batch at a time, 4M in all.
    {"batches of 30k, no __finalize", "batch30k_plain.lua", 30000, BATCH_BODY, false, true, nullptr,
     INSTANCES_PLAIN_I},
    {"batches of 30k, __finalize", "batch30k_finalized.lua", 30000, BATCH_BODY, false, false,
     "batch30k_plain.lua", INSTANCES_FINALIZED_I},
    {"batches of 1M, no __finalize", "batch1m_plain.lua", 1000000, BATCH_BODY, false, true, nullptr,
     INSTANCES_PLAIN_I},
    {"batches of 1M, __finalize", "batch1m_finalized.lua", 1000000, BATCH_BODY, false, false,
     "batch1m_plain.lua", INSTANCES_FINALIZED_I},
    // Finalizers that make and drop more of their class as the script runs:
    // each instance of depth d makes `fan` of depth d - 1, every depth from 1
    // to 4 with every fan-out from 1 to 3, each loop's trees some 1.2 million
    // instances in all. The longest stretch of iterations in which no
    // finalizer ran shows their bursts. The worst of each lua5.2 shape is
    // printed after the loops.
    TREE_ROWS(1, 1, 600000, "600k"),
    TREE_ROWS(1, 2, 400000, "400k"),
    TREE_ROWS(1, 3, 300000, "300k"),
    TREE_ROWS(2, 1, 400000, "400k"),
    TREE_ROWS(2, 2, 170000, "170k"),
    TREE_ROWS(2, 3, 90000, "90k"),
    TREE_ROWS(3, 1, 300000, "300k"),
    TREE_ROWS(3, 2, 80000, "80k"),
    TREE_ROWS(3, 3, 30000, "30k"),
    TREE_ROWS(4, 1, 240000, "240k"),
    TREE_ROWS(4, 2, 40000, "40k"),
    TREE_ROWS(4, 3, 10000, "10k"),
    TREE_FIELDS_ROWS(1, 1, 600000, "600k"),
    TREE_FIELDS_ROWS(1, 2, 400000, "400k"),
    TREE_FIELDS_ROWS(1, 3, 300000, "300k"),
    TREE_FIELDS_ROWS(2, 1, 400000, "400k"),
    TREE_FIELDS_ROWS(2, 2, 170000, "170k"),
    TREE_FIELDS_ROWS(2, 3, 90000, "90k"),
    TREE_FIELDS_ROWS(3, 1, 300000, "300k"),
    TREE_FIELDS_ROWS(3, 2, 80000, "80k"),
    TREE_FIELDS_ROWS(3, 3, 30000, "30k"),
    TREE_FIELDS_ROWS(4, 1, 240000, "240k"),
    TREE_FIELDS_ROWS(4, 2, 40000, "40k"),
    TREE_FIELDS_ROWS(4, 3, 10000, "10k"),
    // A tree loop is not done when it ends: what its finalizers have yet to
    // make is made and finalized as the script goes on. A plain loop of
    // small tables or of strings after 150k trees of depth 2 and fan-out 2,
    // beside the same loop alone.
    {"3M small tables alone", "plain_tables.lua", 3000000, AFTER_TREES_BODY(2, 2, "0", "{i, i}", "")},
    {"tree 2,2 x150k, then 3M small tables", "tree_then_tables.lua", 3000000,
     AFTER_TREES_BODY(2, 2, "@N@ / 20", "{i, i}", "")},
    {"tree 2,2 then 3M tables, lua fields", "tree_then_tables_f.lua", 3000000,
     AFTER_TREES_BODY(2, 2, "@N@ / 20", "{i, i}", ", f = {}")},
    {"1M strings alone", "plain_strings.lua", 1000000, AFTER_TREES_BODY(2, 2, "0", "'item ' .. i", "")},
    {"tree 2,2 x150k, then 1M strings", "tree_then_strings.lua", 1000000,
     AFTER_TREES_BODY(2, 2, "@N@ * 3 / 20", "'item ' .. i", "")},
    {"tree 2,2 then 1M strings, lua fields", "tree_then_strings_f.lua", 1000000,
     AFTER_TREES_BODY(2, 2, "@N@ * 3 / 20", "'item ' .. i", ", f = {}")},
};

// The sweep's shapes of string: `body` builds a string of the size swept as
// `s` @N@ times, from @LINES@ pieces of @LINE@ (`line`) bytes. The joins
// without a separator and string.rep make exactly the size, a power of two;
// the join with one makes a little more, so Lua's buffer doubles once more.
struct Shape {
    const char* name;
    const char* file;
    int line;
    size_t bytes;  // built in all at each size
    const char* body;
};

const Shape SHAPES[] = {
    {"table.concat of 256 B lines", "join256", 256, size_t{64} << 20,
     "  local parts = {}\n"
     "  for i = 1, @LINES@ do parts[i] = string.rep(string.char(65 + i % 26), @LINE@) end\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = table.concat(parts)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    {"table.concat of 1 KiB lines, \"\\n\"", "join1kn", 1024, size_t{64} << 20,
     "  local parts = {}\n"
     "  for i = 1, @LINES@ do parts[i] = string.rep(string.char(65 + i % 26), @LINE@) end\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = table.concat(parts, \"\\n\")\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
    // string.rep costs a quarter of a join: it builds four times the bytes.
    {"string.rep of 1 KiB", "rep", 1024, size_t{256} << 20,
     "  local kb = string.rep(\"k\", 1024)\n"
     "  local bytes = 0\n"
     "  for i = 1, @N@ do\n"
     "    local s = string.rep(kb, @LINES@)\n"
     "    bytes = bytes + #s\n"
     "  end\n"
     "  print(\"RESULT made \" .. bytes .. \" bytes\")\n"},
};

// The sizes double from the smallest to the largest. A peak is set against
// another only when both grew by SWEEP_MEMORY_FLOOR_KB or more above their
// empty script, whose figures are the medians of SWEEP_EMPTY_RUNS runs.
const size_t SWEEP_SMALLEST = size_t{64} << 10;
const size_t SWEEP_LARGEST = size_t{64} << 20;
const long SWEEP_MEMORY_FLOOR_KB = 1024;
const int SWEEP_EMPTY_RUNS = 5;
const int SWEEP_RUNS = 2;

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one side's run of a loop gave.
struct Run {
    int status = -1;
    int signal = 0;
    long peakKb = 0;
    double cpuSeconds = 0;
    std::string result;  // the text after RESULT, or the output's last line
};

Run RunSide(const std::string& folder, const std::vector<std::string>& argv, const std::string& outputName,
            bool limited, const char* heap = STOCK_HEAP)
{
    bench::ChildOptions options;
    options.outputPath = folder + "/" + outputName;
    options.addressLimit = limited ? ADDRESS_LIMIT : 0;
    options.cpuLimit = CPU_LIMIT_SECONDS;
    options.environment.push_back(heap);
    rusage usage{};
    Run run;
    run.status = bench::RunWith(folder, argv, options, &usage, &run.signal);
    run.peakKb = usage.ru_maxrss;
    run.cpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const std::string output = ReadAll(options.outputPath);
    const size_t at = output.rfind("RESULT ");
    std::string lastLine;
    if (at != std::string::npos) {
        run.result = output.substr(at + 7, output.find('\n', at) - (at + 7));
        // The tool's log ends the line with the message's kind.
        const size_t kind = run.result.rfind("  [MSG_");
        if (kind != std::string::npos) run.result.erase(kind);
    } else {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) lastLine = line;
        run.result = "(no result) " + lastLine;
    }
    return run;
}

std::string Status(const Run& run)
{
    if (run.status == 0) return "ok";
    if (run.status > 0) return "exit " + std::to_string(run.status);
    if (run.signal) return std::string("signal ") + std::to_string(run.signal) + " (" + strsignal(run.signal) + ")";
    return "did not exit";
}

std::string Ratio(double a, double b)
{
    if (b <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", a / b);
    return text;
}

double CpuAbove(const Run& run, const Run& empty) { return run.cpuSeconds - empty.cpuSeconds; }

// What the whole program measures with, and its two sides' empty runs.
struct Bench {
    std::string folder;
    std::string tool;
    std::string lua;
    int divisor = 1;
    // Only the loops whose name holds this (the empty script always runs).
    std::string only;
    Run emptyTool, emptyLua;

    Run Tool(const std::string& file, const std::string& output, bool limited = false) const
    {
        return RunSide(folder, {tool, file, "Run()"}, output + "_tool.out", limited);
    }
    Run Lua(const std::string& file, const std::string& output, bool limited = false,
            const char* heap = STOCK_HEAP) const
    {
        return RunSide(folder, {lua, "-e", "dofile('" + file + "') Run()"}, output + "_lua.out", limited, heap);
    }
};

bool WriteScript(const Bench& bench, const std::string& file, const std::string& body, const char* atLoad = "")
{
    return Write(bench.folder + "/" + file, "function Run()\n" + body + "end\n" + atLoad);
}

void PrintResults(const Run& toolRun, const Run& luaRun)
{
    if (toolRun.result == luaRun.result) {
        std::printf("    both:   %s\n", toolRun.result.c_str());
    } else {
        std::printf("    tool:   %s\n    lua5.2: %s\n", toolRun.result.c_str(), luaRun.result.c_str());
    }
}

void RunLoops(Bench& bench)
{
    std::printf(
        "Peak = ru_maxrss of the child alone (KB); CPU = its user + system seconds.\n"
        "mem raw   = tool peak / lua5.2 peak.\n"
        "tool +KB  = tool peak - tool's empty-script peak; lua +KB = lua5.2 peak - lua5.2's empty-script peak.\n"
        "mem start = tool +KB / lua +KB, i.e. beside the tool's fixed start cost\n"
        "            (\"-\" when lua +KB is not above 0; large when lua +KB is only a few KB).\n"
        "CPU       = tool CPU / lua CPU.\n\n");
    std::printf("%-36s %9s %9s %7s %9s %9s %9s %8s %8s %6s  %s\n", "loop", "tool KB", "lua KB", "mem raw", "tool +KB",
                "lua +KB", "mem start", "tool CPU", "lua CPU", "CPU", "status (tool / lua5.2)");

    std::vector<std::pair<std::string, Run>> toolRuns;
    // The worst mem start and CPU of each group of rows, and where.
    struct Worst {
        const char* group = nullptr;
        double mem = 0, cpu = 0;
        std::string memAt = "-", cpuAt = "-";
    };
    std::vector<Worst> worst;
    int index = 0;
    for (const Loop& loop : LOOPS) {
        const std::string output = std::to_string(index++);
        if (&loop != &LOOPS[0] && std::string(loop.name).find(bench.only) == std::string::npos) continue;
        const Run toolRun = bench.Tool(loop.file, output, loop.limited);
        const Run luaRun = loop.toolOnly ? Run{} : bench.Lua(loop.file, output, loop.limited);
        toolRuns.emplace_back(loop.file, toolRun);
        // The first loop is the empty script.
        const bool isEmpty = &loop == &LOOPS[0];
        if (isEmpty) {
            bench.emptyTool = toolRun;
            bench.emptyLua = luaRun;
        }
        const long toolAbove = toolRun.peakKb - bench.emptyTool.peakKb;
        if (loop.toolOnly) {
            std::printf("%-36s %9ld %9s %7s %9ld %9s %9s %8.3f %8s %6s  %s / (tool only)\n", loop.name, toolRun.peakKb,
                        "-", "-", toolAbove, "-", "-", toolRun.cpuSeconds, "-", "-", Status(toolRun).c_str());
            std::printf("    tool:   %s\n", toolRun.result.c_str());
            continue;
        }
        const long luaAbove = luaRun.peakKb - bench.emptyLua.peakKb;
        std::printf("%-36s %9ld %9ld %7s %9ld %9ld %9s %8.3f %8.3f %6s  %s / %s\n", loop.name, toolRun.peakKb,
                    luaRun.peakKb, Ratio(toolRun.peakKb, luaRun.peakKb).c_str(), toolAbove, luaAbove,
                    isEmpty ? "-" : Ratio(toolAbove, luaAbove).c_str(), toolRun.cpuSeconds, luaRun.cpuSeconds,
                    Ratio(toolRun.cpuSeconds, luaRun.cpuSeconds).c_str(), Status(toolRun).c_str(),
                    Status(luaRun).c_str());
        PrintResults(toolRun, luaRun);
        if (loop.worstOf) {
            auto group = std::find_if(worst.begin(), worst.end(),
                                      [&loop](const Worst& w) { return std::strcmp(w.group, loop.worstOf) == 0; });
            if (group == worst.end()) {
                group = worst.insert(worst.end(), Worst{});
                group->group = loop.worstOf;
            }
            const double mem = luaAbove > 0 ? static_cast<double>(toolAbove) / luaAbove : 0;
            const double cpu = luaRun.cpuSeconds > 0 ? toolRun.cpuSeconds / luaRun.cpuSeconds : 0;
            if (mem > group->mem) group->mem = mem, group->memAt = loop.name;
            if (cpu > group->cpu) group->cpu = cpu, group->cpuAt = loop.name;
        }
        if (loop.toolCpuAgainst) {
            for (const auto& [file, run] : toolRuns) {
                if (file != loop.toolCpuAgainst) continue;
                std::printf("    tool CPU / the tool's CPU for %s: %s\n", file.c_str(),
                            Ratio(toolRun.cpuSeconds, run.cpuSeconds).c_str());
            }
        }
    }
    for (const Worst& group : worst) {
        std::printf("\nworst of the %s:\n  mem start %.2f at %s\n  CPU       %.2f at %s\n", group.group, group.mem,
                    group.memAt.c_str(), group.cpu, group.cpuAt.c_str());
    }
}

std::string SizeName(size_t bytes)
{
    return bytes >= (size_t{1} << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

// The sweep: every shape at every size, in the tool, in the stock lua5.2 and
// in lua5.2 with the fixed heap policy.
void RunSweep(const Bench& bench)
{
    // A quick run stops where one string takes a good part of a second.
    const size_t largest = bench.divisor > 1 ? SWEEP_LARGEST / 16 : SWEEP_LARGEST;
    Run emptyTool, emptyLua, emptyFixed;
    for (auto [side, median] : {std::pair<int, Run*>{0, &emptyTool}, {1, &emptyLua}, {2, &emptyFixed}}) {
        std::vector<double> cpu;
        std::vector<long> peak;
        for (int i = 0; i < SWEEP_EMPTY_RUNS; ++i) {
            const std::string output = "sweep_empty_" + std::to_string(side);
            const Run run = side == 0   ? bench.Tool(LOOPS[0].file, output)
                            : side == 1 ? bench.Lua(LOOPS[0].file, output)
                                        : bench.Lua(LOOPS[0].file, output, false, FIXED_HEAP);
            cpu.push_back(run.cpuSeconds);
            peak.push_back(run.peakKb);
        }
        std::sort(cpu.begin(), cpu.end());
        std::sort(peak.begin(), peak.end());
        median->cpuSeconds = cpu[cpu.size() / 2];
        median->peakKb = peak[peak.size() / 2];
    }
    std::printf("\nStrings built and dropped, %s to %s%s.\n", SizeName(SWEEP_SMALLEST).c_str(),
                SizeName(largest).c_str(), bench.divisor > 1 ? " (quick: a tenth of the count)" : "");
    std::printf(
        "lua = stock lua5.2; fix = lua5.2 with %s.\n"
        "The tool and fix show the run of %d that took less CPU.\n"
        "best = whichever of lua and fix took less CPU (for CPU) or peaked lower (for memory).\n"
        "CPU/best = tool CPU / best CPU; start = the same with each side's empty-script CPU taken away.\n"
        "mem/best = (tool peak - tool's empty peak) / (best peak - its empty peak), when both grew %ld KB\n"
        "           or more (\"-\" otherwise).\n"
        "over 2x  = the sides whose CPU is more than twice the best's.\n"
        "Empty scripts (medians of %d runs): tool %.3f s %ld KB, lua %.3f s %ld KB, fix %.3f s %ld KB.\n",
        FIXED_HEAP, SWEEP_RUNS, SWEEP_MEMORY_FLOOR_KB, SWEEP_EMPTY_RUNS, emptyTool.cpuSeconds, emptyTool.peakKb,
        emptyLua.cpuSeconds, emptyLua.peakKb, emptyFixed.cpuSeconds, emptyFixed.peakKb);
    double worstCpu = 0, worstCpuAbove = 0, worstMem = 0;
    std::string worstCpuAt, worstCpuAboveAt, worstMemAt, luaFellIn, toolFellIn;
    int index = 0;
    for (const Shape& shape : SHAPES) {
        std::printf("\n%s, %s built at each size\n", shape.name, SizeName(shape.bytes / bench.divisor).c_str());
        std::printf("  %-8s %6s %8s %8s %8s %8s %6s %9s %9s %9s %8s  %s\n", "size", "count", "tool CPU", "lua CPU",
                    "fix CPU", "CPU/best", "start", "tool KB", "lua KB", "fix KB", "mem/best", "over 2x");
        for (size_t size = SWEEP_SMALLEST; size <= largest; size *= 2) {
            const long count = std::max<long>(shape.bytes / size / bench.divisor, 1);
            const std::string file = std::string(shape.file) + "_" + std::to_string(size >> 10) + "k.lua";
            std::string body = Replace(shape.body, "@N@", std::to_string(count));
            body = Replace(body, "@LINES@", std::to_string(size / shape.line));
            body = Replace(body, "@LINE@", std::to_string(shape.line));
            if (!WriteScript(bench, file, body)) {
                std::printf("cannot write %s\n", file.c_str());
                return;
            }
            const std::string output = "sweep_" + std::to_string(index++);
            // The tool and lua5.2 with the fixed policy are set against each
            // other within a few tens of percent, so each keeps the better of
            // SWEEP_RUNS runs; the stock lua5.2 runs once.
            Run toolRun, fixedRun;
            for (int run = 0; run < SWEEP_RUNS; ++run) {
                const Run tool = bench.Tool(file, output);
                const Run fixed = bench.Lua(file, output + "_fixed", false, FIXED_HEAP);
                if (run == 0 || tool.cpuSeconds < toolRun.cpuSeconds) toolRun = tool;
                if (run == 0 || fixed.cpuSeconds < fixedRun.cpuSeconds) fixedRun = fixed;
            }
            const Run luaRun = bench.Lua(file, output);
            const bool fixedFaster = fixedRun.cpuSeconds < luaRun.cpuSeconds;
            const Run& bestCpu = fixedFaster ? fixedRun : luaRun;
            const Run& bestCpuEmpty = fixedFaster ? emptyFixed : emptyLua;
            const bool fixedSmaller = fixedRun.peakKb < luaRun.peakKb;
            const long bestAbove = fixedSmaller ? fixedRun.peakKb - emptyFixed.peakKb : luaRun.peakKb - emptyLua.peakKb;
            const long toolAbove = toolRun.peakKb - emptyTool.peakKb;
            const double cpu = toolRun.cpuSeconds / bestCpu.cpuSeconds;
            const double bestAboveCpu = CpuAbove(bestCpu, bestCpuEmpty);
            const double cpuAbove = bestAboveCpu > 0.001 ? CpuAbove(toolRun, emptyTool) / bestAboveCpu : 0;
            const bool grew = bestAbove >= SWEEP_MEMORY_FLOOR_KB && toolAbove >= SWEEP_MEMORY_FLOOR_KB;
            const double mem = grew ? static_cast<double>(toolAbove) / bestAbove : 0;
            std::string over;
            for (const auto& [name, run] :
                 {std::pair<const char*, const Run*>{"tool", &toolRun}, {"lua", &luaRun}, {"fix", &fixedRun}}) {
                if (run->cpuSeconds > 2 * bestCpu.cpuSeconds) over += std::string(over.empty() ? "" : " ") + name;
            }
            const std::string at = std::string(shape.file) + " " + SizeName(size);
            if (luaRun.cpuSeconds > 2 * fixedRun.cpuSeconds) luaFellIn += " " + at;
            if (toolRun.cpuSeconds > 2 * bestCpu.cpuSeconds) toolFellIn += " " + at;
            if (cpu > worstCpu) worstCpu = cpu, worstCpuAt = at;
            if (cpuAbove > worstCpuAbove) worstCpuAbove = cpuAbove, worstCpuAboveAt = at;
            if (mem > worstMem) worstMem = mem, worstMemAt = at;
            char cpuText[16], aboveText[16], memText[16];
            std::snprintf(cpuText, sizeof(cpuText), "%.2f", cpu);
            if (cpuAbove > 0)
                std::snprintf(aboveText, sizeof(aboveText), "%.2f", cpuAbove);
            else
                std::snprintf(aboveText, sizeof(aboveText), "-");
            std::snprintf(memText, sizeof(memText), "%.2f", mem);
            std::printf("  %-8s %6ld %8.3f %8.3f %8.3f %8s %6s %9ld %9ld %9ld %8s  %s\n", SizeName(size).c_str(), count,
                        toolRun.cpuSeconds, luaRun.cpuSeconds, fixedRun.cpuSeconds, cpuText, aboveText, toolRun.peakKb,
                        luaRun.peakKb, fixedRun.peakKb, grew ? memText : "-", over.c_str());
            for (const Run* run : std::initializer_list<const Run*>{&toolRun, &luaRun, &fixedRun}) {
                if (run->status != 0 || run->result != fixedRun.result)
                    std::printf("    %s: %s: %s\n",
                                run == &toolRun  ? "tool"
                                : run == &luaRun ? "lua"
                                                 : "fix",
                                Status(*run).c_str(), run->result.c_str());
            }
        }
    }
    std::printf("\nworst tool CPU/best: %.2f at %s; above the start costs: %.2f at %s\n", worstCpu, worstCpuAt.c_str(),
                worstCpuAbove, worstCpuAboveAt.c_str());
    std::printf("worst tool mem/best: %.2f at %s\n", worstMem, worstMemAt.c_str());
    std::printf("stock lua5.2 over twice its CPU with the fixed policy at:%s\n",
                luaFellIn.empty() ? " none" : luaFellIn.c_str());
    std::printf("tool over twice the best CPU at:%s\n", toolFellIn.empty() ? " none" : toolFellIn.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = std::getenv("TARVIK_BENCH_QUICK") && std::strcmp(std::getenv("TARVIK_BENCH_QUICK"), "0") != 0;
    bool keep = false, loops = true, sweep = true;
    Bench bench;
    bench.tool = TARVIK_TOOL;
    bench.lua = "/usr/bin/lua5.2";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (arg == "--keep")
            keep = true;
        else if (arg == "--no-sweep")
            sweep = false;
        else if (arg == "--sweep-only")
            loops = false;
        else if (arg == "--only" && i + 1 < argc)
            bench.only = argv[++i];
        else if (arg == "--tool" && i + 1 < argc)
            bench.tool = argv[++i];
        else if (arg == "--lua" && i + 1 < argc)
            bench.lua = argv[++i];
        else {
            std::printf(
                "usage: bench_script_gc [--quick] [--keep] [--no-sweep] [--sweep-only] [--only TEXT] [--tool PATH] "
                "[--lua PATH]\n");
            return 0;
        }
    }
    if (::access(bench.tool.c_str(), X_OK) != 0 || ::access(bench.lua.c_str(), X_OK) != 0) {
        std::printf("cannot run %s or %s: nothing measured\n", bench.tool.c_str(), bench.lua.c_str());
        return 0;
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvik_script_gc_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        std::printf("cannot make a work folder from %s: nothing measured\n", pattern.c_str());
        return 0;
    }
    bench.folder = name.data();
    bench.divisor = quick ? 10 : 1;

    // A child's peak counts what it held before its exec, this program's
    // pages among them: the file's bytes are let go before any child starts.
    bool written;
    {
        std::string data(4u << 20, '\0');
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i * 7 % 26);
        written = Write(bench.folder + "/data_4m.bin", data);
    }
    for (const Loop& loop : LOOPS) {
        if (!loop.body) continue;
        const long count = loop.count > 1 ? loop.count / bench.divisor : loop.count;
        written = written && WriteScript(bench, loop.file,
                                         loop.setup + Replace(loop.body, "@N@", std::to_string(count)), loop.atLoad);
    }
    if (!written) {
        std::printf("cannot write the scripts into %s: nothing measured\n", bench.folder.c_str());
        return 0;
    }

    std::printf("tool:   %s\nlua5.2: %s\nwork folder: %s%s\n", bench.tool.c_str(), bench.lua.c_str(),
                bench.folder.c_str(), quick ? "\nquick run: every count divided by 10" : "");
    if (loops) RunLoops(bench);
    if (sweep) RunSweep(bench);

    if (keep) {
        std::printf("\nthe scripts and each run's output (N_tool.out, N_lua.out) stay in %s\n", bench.folder.c_str());
    } else {
        std::error_code error;
        std::filesystem::remove_all(bench.folder, error);
    }
    return 0;
}
