/*
 * Gives a Lua state the libraries and globals the engine's scripts expect: the standard libraries,
 * integer operators on 32-bit words, loaders that compile through the translator, 5.1 names,
 * readable dumps and an os.exit of the kit's own. OpenKitLibraries installs the C functions first
 * and then runs the Lua text, which captures the library functions it needs as they stand at that
 * moment. Script text comes from a string, a reader function or a file and ends in LoadBuffer;
 * loadfile, dofile and require get there through LoadFile. A Lua error can jump past C++
 * destructors, so SearchPath and LoadFile push their strings through Protect. The exit handler and
 * the start time are shared by the whole process.
 */
#include "luaplus/kit.h"
#include "luaplus/exit.h"
#include "luaplus/luaplus.h"
#include "luaplus/protect.h"
#include "luaplus/translate.h"

#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/crt.h"

namespace LuaPlus {

namespace {

// ---- integer operators -------------------------------------------------

// The old core worked on 32-bit unsigned words: truncate toward zero, then
// wrap modulo 2^32. bit32 rounds instead, so it is not used.
uint32_t ToWord(lua_State* L, int idx)
{
    int isNumber = 0;
    // A string that reads as a number is converted and accepted too; isNumber tells a real 0 from
    // a value that is no number.
    lua_Number d = lua_tonumberx(L, idx, &isNumber);
    if (!isNumber) {
        luaL_error(L, "attempt to perform bitwise operation on a %s value", luaL_typename(L, idx));
        return 0;
    }
    // NaN and the infinities count as 0: fmod of an infinity is NaN, and casting NaN to an integer
    // is undefined.
    if (!std::isfinite(d)) return 0;
    // fmod keeps the sign of its first operand, so r lies strictly between -2^32 and 2^32. -1.5
    // truncates to -1 and becomes 4294967295 after the addition below; 4294967297 becomes 1.
    double r = std::fmod(std::trunc(d), 4294967296.0);
    // Casting a negative double to an unsigned type is undefined, so the wrap is done here, in
    // floating point, where these values are exact.
    if (r < 0) r += 4294967296.0;
    return static_cast<uint32_t>(r);
}

// Results go back as the unsigned value, so a set top bit does not make them negative: -1 | 0
// gives 4294967295.
int PushWord(lua_State* L, uint32_t v)
{
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return 1;
}

int BitAnd(lua_State* L) { return PushWord(L, ToWord(L, 1) & ToWord(L, 2)); }
int BitOr(lua_State* L) { return PushWord(L, ToWord(L, 1) | ToWord(L, 2)); }
int BitXor(lua_State* L) { return PushWord(L, ToWord(L, 1) ^ ToWord(L, 2)); }
// The mask takes the count modulo 32, since C++ leaves a shift of a 32-bit word by 32 or more
// undefined. 1 << 33 gives 2, and a count of -1 shifts by 31.
int ShiftLeft(lua_State* L) { return PushWord(L, ToWord(L, 1) << (ToWord(L, 2) & 31)); }
// The word is unsigned, so zeros come in from the left: -1 >> 28 gives 15.
int ShiftRight(lua_State* L) { return PushWord(L, ToWord(L, 1) >> (ToWord(L, 2) & 31)); }

// ---- loaders ---------------------------------------------------------------

int PushFailure(lua_State* L, int status)
{
    (void)status;
    // Expects the error message on top of the stack and slips nil beneath it, which makes the pair
    // (nil, message) that load and its kin return.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Turns the status of a compile into the results of a loader. The function or the message must be
// on top of the stack; envIndex is the slot of the environment, 0 for none given.
int LoadResult(lua_State* L, int status, int envIndex)
{
    if (status != LUA_OK) return PushFailure(L, status);
    // The environment of a loaded chunk is its first upvalue.
    if (envIndex) {
        lua_pushvalue(L, envIndex);
        // lua_setupvalue pops the value only when the upvalue exists. A function without upvalues
        // leaves it on the stack, and it must go, or it would be returned in place of the
        // function.
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

// load(chunk, name, mode, env): takes the text as a string or gathers it from a reader function,
// then compiles it in one piece. A failed compile, a failing reader or a piece that is no string
// comes back as nil and a message, while arguments of the wrong type raise.
int Load(lua_State* L)
{
    size_t size = 0;
    // The exact type is tested, so a number is not taken as text; it falls to the reader branch,
    // whose type check refuses it.
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    const char* mode = luaL_optstring(L, 3, "bt");
    // An explicit nil counts as an environment and is set as one; only a missing fourth argument
    // leaves the chunk's default.
    int env = !lua_isnone(L, 4) ? 4 : 0;
    int status;
    if (text) {
        // Without a name, the text names its own chunk.
        const char* name = luaL_optstring(L, 2, text);
        status = LoadBuffer(L, text, size, name, mode);
    } else {
        const char* name = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        // The whole text is needed before it can be translated.
        lua_newtable(L);
        // An absolute index, since the slots above it change with each piece read.
        int parts = lua_gettop(L);
        int n = 0;
        while (true) {
            lua_pushvalue(L, 1);
            // The reader is script code, so its error is caught here and returned as a result.
            if (lua_pcall(L, 0, 1, 0) != LUA_OK) return PushFailure(L, LUA_ERRRUN);
            // Nil, no value or an empty string ends the text; the call asks for one result, so no
            // value arrives as nil.
            if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TSTRING && lua_rawlen(L, -1) == 0)) {
                lua_pop(L, 1);
                break;
            }
            if (lua_type(L, -1) != LUA_TSTRING) {
                lua_pop(L, 1);
                lua_pushliteral(L, "reader function must return a string");
                return PushFailure(L, LUA_ERRSYNTAX);
            }
            // Storing the piece also pops it, so the stack stays level however many pieces the
            // reader gives.
            lua_rawseti(L, parts, ++n);
        }
        lua_getglobal(L, "table");
        lua_getfield(L, -1, "concat");
        lua_remove(L, -2);
        if (!lua_isfunction(L, -1)) {
            // Someone replaced table.concat: join the pieces by hand.
            lua_pop(L, 1);
            luaL_Buffer b;
            luaL_buffinit(L, &b);
            for (int i = 1; i <= n; ++i) {
                // A luaL_Buffer may keep values of its own on the stack between calls, so the
                // pieces are reached through the absolute index and not from the top.
                lua_rawgeti(L, parts, i);
                luaL_addvalue(&b);
            }
            luaL_pushresult(&b);
        } else {
            lua_pushvalue(L, parts);
            lua_call(L, 1, 1);
        }
        // The joined text stays on the stack while LoadBuffer reads it, which keeps the collector
        // from freeing it under the pointer. A result that is no string is compiled as empty text.
        text = lua_tolstring(L, -1, &size);
        status = LoadBuffer(L, text ? text : "", size, name, mode);
    }
    return LoadResult(L, status, env);
}

// loadstring(text, name): takes no mode or environment, so both text and binary chunks are asked
// for and the default environment stays.
int LoadString(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    return LoadResult(L, LoadBuffer(L, text, size, name, "bt"), 0);
}

int LoadFileLua(lua_State* L)
{
    // Without a name this is null, and LoadFile then reads standard input.
    const char* fileName = luaL_optstring(L, 1, nullptr);
    const char* mode = luaL_optstring(L, 2, nullptr);
    int env = !lua_isnone(L, 3) ? 3 : 0;
    return LoadResult(L, LoadFile(L, fileName, mode), env);
}

// Runs a file and returns all its results. Unlike loadfile it raises when the file does not load,
// and errors of the running chunk pass straight through to the caller.
int DoFileLua(lua_State* L)
{
    const char* fileName = luaL_optstring(L, 1, nullptr);
    // Leaves exactly one slot below the chunk, padded with nil if no name was given, so the count
    // at the end holds: three results make a top of 4, and 4 - 1 are returned.
    lua_settop(L, 1);
    if (LoadFile(L, fileName, nullptr) != LUA_OK) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// package.searchpath(name, path [, sep [, rep]]) as Lua's own, but a name
// is taken only where a regular file stands: Lua's test of a name opens it
// to read, and a FIFO there would hold require for ever.
int SearchPath(lua_State* L)
{
    // Every argument is checked before a C++ string exists: an argument
    // error leaves this function at once, past any destructor.
    const char* nameArg = luaL_checkstring(L, 1);
    const char* pathArg = luaL_checkstring(L, 2);
    const char* sepArg = luaL_optstring(L, 3, ".");
    const char* repArg = luaL_optstring(L, 4, "/");
    int results = 0;
    int status;
    {
        // The strings live inside this block so that they are destroyed before the lua_error after
        // it.
        std::string name = nameArg;
        const std::string path = pathArg;
        const std::string sep = sepArg;
        const std::string rep = repArg;
        // An empty separator is found at every position, so replacing it would never end.
        if (!sep.empty()) {
            // The search resumes after the inserted text, so a replacement that contains the
            // separator is not replaced again. With the defaults "a.b" becomes "a/b".
            for (size_t at = name.find(sep); at != std::string::npos; at = name.find(sep, at + rep.size()))
                name.replace(at, sep.size(), rep);
        }
        std::string found;
        std::string tried;
        size_t start = 0;
        // The last template needs no ';' after it. For "?.lua;x/?.lua", 13 characters long, end is
        // 5 and then 13, and start goes 0, 6, 14, which ends the loop. An empty path takes one
        // round and tries nothing.
        while (start <= path.size()) {
            size_t end = path.find(';', start);
            if (end == std::string::npos) end = path.size();
            std::string file = path.substr(start, end - start);
            start = end + 1;
            // Empty templates, as ";;" makes them, are skipped and do not show in the list of
            // files tried.
            if (file.empty()) continue;
            // Resuming past the inserted name keeps a '?' inside the name itself from being
            // expanded without end.
            for (size_t at = file.find('?'); at != std::string::npos; at = file.find('?', at + name.size()))
                file.replace(at, 1, name);
            if (crt::IsRegularFileToRead(file.c_str())) {
                found = std::move(file);
                break;
            }
            tried += "\n\tno file '" + file + "'";
        }
        // Lua allocates for the answer, which may raise: it is pushed inside
        // a protected call while the strings live.
        results = found.empty() ? 2 : 1;
        // Must push as many values as `results` says, since Protect is given that count and the
        // function returns it: the file name alone, or nil and the list of names tried.
        auto push = [&found, &tried](lua_State* S) -> int {
            if (!found.empty()) {
                lua_pushlstring(S, found.data(), found.size());
                return 1;
            }
            lua_pushnil(S);
            lua_pushlstring(S, tried.data(), tried.size());
            return 2;
        };
        status = Protect(L, 0, results, push);
    }
    // Raised only here, after the block, so that the jump passes over no living string.
    if (status != LUA_OK) return lua_error(L);
    return results;
}

// require's loader of Lua files, with the package table as upvalue.
int SearchLuaFile(lua_State* L)
{
    luaL_checkstring(L, 1);
    // Path and searchpath are read from the package table at each call, so a script's changes to
    // either take effect at the next require.
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1)) luaL_error(L, "'package.path' must be a string");
    lua_getfield(L, lua_upvalueindex(1), "searchpath");
    lua_pushvalue(L, 1);
    // At -3 stands the path: the function and the module name lie above it.
    lua_pushvalue(L, -3);
    // Two results are asked for, so a file found comes back as its name and a nil that fills the
    // second place.
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) return 1;  // the list of files tried
    // Drops that nil. The name stays on the stack, which keeps fileName valid through the load and
    // the error text.
    lua_pop(L, 1);
    const char* fileName = lua_tostring(L, -1);
    if (LoadFile(L, fileName, nullptr) == LUA_OK) {
        // require hands this second value to the loader as an extra argument, after the module
        // name.
        lua_pushstring(L, fileName);
        return 2;
    }
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), fileName,
                      lua_tostring(L, -1));
}

// ---- kit globals -------------------------------------------------------

std::chrono::steady_clock::time_point StartTime()
{
    // Set by the first call in the process and shared by its states; a state opened later does not
    // restart the count.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

int GetTickCountLua(lua_State* L)
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - StartTime());
    // The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 milliseconds, about 49.7
    // days. Scripts that compare two ticks across the wrap see the later one smaller.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(ms.count())));
    return 1;
}

// Null means that Exit ends the process through std::exit.
ExitHandler s_ExitHandler = nullptr;

// os.exit(code, close): the code as Lua's own reads it (true and false are
// success and failure, a number is the status). With close, the state
// closes as its owner's close would close it (CloseForExit): its
// finalizers run, then it is freed with all the kit keeps beside it. The
// process then ends through exit(), as Lua's own does; no other state runs
// its finalizers there (EndingProcess). An embedder's handler may end it
// its own way (SetExitHandler).
int Exit(lua_State* L)
{
    int status = EXIT_SUCCESS;
    // Booleans are sorted out first because luaL_optinteger raises on them. A missing or nil code
    // means success.
    if (lua_isboolean(L, 1)) status = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
    else status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
    // The status is read before this: the close frees the state, so L must not be used from here
    // on.
    if (lua_toboolean(L, 2)) CloseForExit(L);
    EndingProcess();
    // A handler may end the process without the flushing that exit() does, so buffered output of
    // the C streams is written out first.
    std::fflush(nullptr);
    // Should a handler return after all, std::exit below still ends the process with the same
    // status.
    if (ExitHandler handler = s_ExitHandler) handler(status);
    std::exit(status);
}

// The file writer of LuaDumpGlobals and LuaDumpFile: (fileName, text) is
// true once the file holds exactly the text, else false with the reason in
// the log and whatever was at the name kept. It writes as every writer of
// the engine does (crt::WriteWholeFile). (fileName, nil, reason) writes
// nothing and answers false, the reason logged as a failed write's is.
int WriteDumpFile(lua_State* L)
{
    size_t nameLength = 0;
    size_t size = 0;
    const char* fileName = luaL_checklstring(L, 1, &nameLength);
    // Only an explicit nil selects the refusal; a missing text raises an argument error. The
    // arguments are read before any C++ string exists, as in SearchPath.
    const char* text = lua_isnil(L, 2) ? nullptr : luaL_checklstring(L, 2, &size);
    const char* refusal = text ? nullptr : luaL_checkstring(L, 3);
    bool written = false;
    {
        std::string reason;
        // The refusal is checked first, then the name: a name with a NUL byte would be cut short
        // as a C string and would name another file.
        if (refusal) reason = refusal;
        else if (std::strlen(fileName) != nameLength) reason = "the name holds a NUL byte";
        else written = crt::WriteWholeFile(fileName, text, size, reason);
        if (!written) {
            const std::string line = "Unable to write the Lua file " + std::string(fileName) + ": " + reason;
            ReportMessage(line.c_str());
        }
    }
    lua_pushboolean(L, written ? 1 : 0);
    return 1;
}

// The parts written in Lua. They keep their own references to the library
// functions, so scripts that replace globals do not break them.
const char KIT_LUA[] = R"LUA(
local writefile, bitops = ...
local type, pairs, ipairs, tostring, format, sort, concat, rep, debug, select, error, collectgarbage, floor, fmod, gmatch, unpack =
      type, pairs, ipairs, tostring, string.format, table.sort, table.concat, string.rep, debug, select, error, collectgarbage, math.floor, math.fmod, string.gmatch, table.unpack
local tonumber, pcall, find, gsub = tonumber, pcall, string.find, string.gsub
local getinfo, getupvalue, upvaluejoin, G = debug.getinfo, debug.getupvalue, debug.upvaluejoin, _G
local rawequal, strings = rawequal, string

-- 5.1 names
_G.unpack = unpack
table.getn = function(t) return #t end
math.mod = fmod
string.gfind = gmatch
_G.gcinfo = function() return floor(collectgarbage("count")) end
table.foreach = function(t, f)
  for k, v in pairs(t) do local r = f(k, v) if r ~= nil then return r end end
end
table.foreachi = function(t, f)
  for i = 1, #t do local r = f(i, t[i]) if r ~= nil then return r end end
end

local function target(f, name)
  if type(f) == "number" then
    if f < 0 then error("bad argument #1 to '" .. name .. "' (level must be non-negative)", 3) end
    if f == 0 then return nil end
    local info = getinfo(f + 2, "f")
    if not info then error("bad argument #1 to '" .. name .. "' (invalid level)", 3) end
    return info.func
  elseif f == nil then
    local info = getinfo(3, "f")
    return info and info.func
  elseif type(f) ~= "function" then
    error("bad argument #1 to '" .. name .. "' (number expected, got " .. type(f) .. ")", 3)
  end
  return f
end

local function envslot(f)
  local i = 1
  while true do
    local n = getupvalue(f, i)
    if n == "_ENV" then return i end
    if n == nil then return nil end
    i = i + 1
  end
end

_G.getfenv = function(f)
  local fn = target(f, "getfenv")
  if fn == nil then return G end
  local i = envslot(fn)
  if not i then return G end
  local _, env = getupvalue(fn, i)
  return env
end

_G.setfenv = function(f, t)
  if type(t) ~= "table" then error("bad argument #2 to 'setfenv' (table expected, got " .. type(t) .. ")", 2) end
  local fn = target(f, "setfenv")
  if fn == nil then error("'setfenv' cannot change the environment of the main thread", 2) end
  if getinfo(fn, "S").what == "C" then error("'setfenv' cannot change environment of given object", 2) end
  local i = envslot(fn)
  if i then
    -- A fresh cell for this function only: others that shared its
    -- environment keep theirs.
    local cell = function() return t end
    upvaluejoin(fn, i, cell, 1)
  end
  return fn
end

-- readable dumps
-- The words a name cannot be: Lua 5.2's and the dialect's `continue`. The
-- translator's own names (__tvk_...) appear only in chunks that use the
-- integer operators or `continue`, which a dump never does.
local RESERVED = {}
for w in gmatch("and break do else elseif end false for function goto if in local nil not or " ..
                "repeat return then true until while continue", "%a+") do RESERVED[w] = true end

-- Letters spelled out: %a follows the C locale's idea of a letter, the
-- scanner does not.
local function plainname(s)
  return type(s) == "string" and not RESERVED[s] and find(s, "^[A-Za-z_][A-Za-z0-9_]*$") ~= nil
end

-- The shortest of 14 to 17 significant digits that reads back as the same
-- number (17 always does), so whatever 14 digits held is written as before.
local function number(v)
  if v ~= v then return "0/0" end
  if v == 1/0 then return "1/0" end
  if v == -1/0 then return "-1/0" end
  for digits = 14, 16 do
    local s = format("%." .. digits .. "g", v)
    if tonumber(s) == v then return s end
  end
  return format("%.17g", v)
end

-- What a comment says of something left out. A __tostring may fail or
-- answer anything, and "]]" in it would end the comment early.
local function describe(v)
  local ok, s = pcall(tostring, v)
  if not ok or type(s) ~= "string" then s = type(v) end
  return (gsub(s, "%]", "] "))
end

-- A key as written before " = " inside a table, or nil where no text names
-- it: a table, a function, a userdata, a thread or NaN.
local function key(k)
  local t = type(k)
  if t == "string" then
    if plainname(k) then return k end
    return "[" .. format("%q", k) .. "]"
  elseif t == "number" then
    if k ~= k then return nil end
    return "[" .. number(k) .. "]"
  elseif t == "boolean" then
    return "[" .. tostring(k) .. "]"
  end
  return nil
end

-- The start of the statement that sets the global `name`, or nil where no
-- text names it. A name that is not plain is a field of _ENV, so it lands
-- in whatever environment the file is loaded with, as plain names do; so is
-- "_ENV" itself, which as a plain name would replace the environment.
local function assignment(name)
  if name == "_ENV" then return '_ENV["_ENV"] = ' end
  if plainname(name) then return name .. " = " end
  local k = key(name)
  return k and "_ENV" .. k .. " = "
end

local function order(a, b)
  local ta, tb = type(a), type(b)
  if ta ~= tb then return ta < tb end
  if ta == "number" or ta == "string" then return a < b end
  return describe(a) < describe(b)
end

local function dump(v, indent, seen, out)
  local t = type(v)
  if t == "string" then out[#out + 1] = format("%q", v)
  elseif t == "number" then out[#out + 1] = number(v)
  elseif t == "boolean" or t == "nil" then out[#out + 1] = tostring(v)
  elseif t == "table" then
    if seen[v] then out[#out + 1] = "nil --[[ cycle ]]" return end
    seen[v] = true
    -- The string library's entry of the integer operators is the kit's:
    -- translated chunks reach it through the strings' metatable, which a
    -- dump read back never replaces, so written out it would only read back
    -- as an empty table nothing uses.
    local keys = {}
    for k in pairs(v) do
      if not (rawequal(v, strings) and k == bitops) then keys[#keys + 1] = k end
    end
    sort(keys, order)
    out[#out + 1] = "{\n"
    for _, k in ipairs(keys) do
      local name = key(k)
      if name then
        out[#out + 1] = rep("  ", indent + 1) .. name .. " = "
        dump(v[k], indent + 1, seen, out)
        out[#out + 1] = ",\n"
      else
        out[#out + 1] = rep("  ", indent + 1) .. "--[[ key " .. describe(k) .. " left out ]]\n"
      end
    end
    out[#out + 1] = rep("  ", indent) .. "}"
    seen[v] = nil
  else
    out[#out + 1] = "nil --[[ " .. describe(v) .. " ]]"
  end
end

local function checkname(fileName, name)
  local t = type(fileName)
  if t ~= "string" and t ~= "number" then
    error("bad argument #1 to '" .. name .. "' (string expected, got " .. t .. ")", 3)
  end
end

-- LuaDumpObject(value [, name]): the value as Lua text, "name = value" with a
-- name; a name no text can write is left out with a comment, value and all.
_G.LuaDumpObject = function(v, name)
  local out = {}
  if name then
    local head = assignment(name)
    if not head then return "--[[ " .. describe(name) .. " left out ]]" end
    out[1] = head
  end
  dump(v, 0, {}, out)
  return concat(out)
end

-- LuaDumpGlobals([fileName]): every global but _G as assignments; written to
-- the file when one is named (true on success), else returned. A global no
-- text can name is left out with a comment.
_G.LuaDumpGlobals = function(fileName)
  local keys = {}
  for k in pairs(G) do if k ~= "_G" then keys[#keys + 1] = k end end
  sort(keys, order)
  local out = {}
  for _, k in ipairs(keys) do
    local head = assignment(k)
    if head then
      out[#out + 1] = head
      dump(G[k], 0, {}, out)
      out[#out + 1] = "\n"
    else
      out[#out + 1] = "--[[ " .. describe(k) .. " left out ]]\n"
    end
  end
  local text = concat(out)
  if fileName then
    checkname(fileName, "LuaDumpGlobals")
    return writefile(fileName, text)
  end
  return text
end

-- LuaDumpFile(fileName, name, value): writes "name = value" as a Lua file;
-- false, with the reason in the log, for a name no text can write.
_G.LuaDumpFile = function(fileName, name, v)
  checkname(fileName, "LuaDumpFile")
  local head = assignment(name)
  if not head then return writefile(fileName, nil, "the name " .. describe(name) .. " cannot be written") end
  local out = { head }
  dump(v, 0, {}, out)
  out[#out + 1] = "\n"
  return writefile(fileName, concat(out))
end
)LUA";

// Opens a library, records it as loaded for require and sets its global. luaL_requiref leaves the
// library on the stack, hence the pop.
void Require(lua_State* L, const char* name, lua_CFunction open)
{
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

}  // namespace

void SetExitHandler(ExitHandler handler) { s_ExitHandler = handler; }

namespace {

// 1073741824 as "1,073,741,824".
std::string Grouped(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Works from the right, so the places still to come do not shift: 1234567 becomes 1234,567 and
    // then 1,234,567. Three digits or fewer get no comma.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// Why a file is not read whole: its size (or, read from a stream, "more
// than" the budget) against the budget.
std::string DescribeOverFileBudget(const std::string& size, uint64_t budget)
{
    return "it is " + size + " bytes, past the read budget of " + Grouped(budget) + " bytes of a file read whole";
}

}  // namespace

// Reads a whole file, or standard input when fileName is null, and compiles it. Failures to open
// or read are not raised but come back as a status with the message on the stack, which callers
// return or raise as they see fit.
int LoadFile(lua_State* L, const char* fileName, const char* mode)
{
    int status;
    {
        // Lua takes '@' before a chunk name to mean a file and '=' to mean a name shown as it
        // stands. The messages below cut that first character off.
        std::string chunkName = fileName ? std::string("@") + fileName : std::string("=stdin");
        std::string message;
        std::vector<char> data;
        const LuaState* owner = LuaState::CastState(L);
        // Where CastState finds no LuaState, the budget is the largest value there is, which
        // amounts to no limit.
        const uint64_t budget = owner ? owner->GetFileBudget() : UINT64_MAX;
        std::FILE* f = stdin;
        if (fileName) {
            // A script is read from a regular file only: a FIFO at a name
            // that data gave would hold the whole run at the open.
            const int fd = crt::OpenRegularFile(fileName, O_RDONLY);
            f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
            // When fdopen fails no stream owns the descriptor, so it is closed by hand.
            if (fd >= 0 && !f) ::close(fd);
        }
        if (!f) {
            // Saved at once, since building the message may itself change errno.
            const int error = errno;
            message = std::string("cannot open ") + fileName + ": " +
                      (error == ENXIO ? "not a regular file" : std::strerror(error));
        } else {
            // A file past the budget is refused by its size, before a byte of
            // it is read; one that grows while read, or a stream, once it
            // has given more than the budget.
            struct stat status;
            // Inside this branch `status` is the stat record and hides the load status outside.
            // Standard input skips this test and is held to the budget by the read loop alone.
            if (fileName && ::fstat(::fileno(f), &status) == 0 && static_cast<uint64_t>(status.st_size) > budget) {
                message = std::string("cannot read ") + chunkName.substr(1) + ": " +
                          DescribeOverFileBudget(Grouped(static_cast<uint64_t>(status.st_size)), budget);
            }
            char chunk[65536];
            size_t n;
            // A file already refused by its size has a message set, so the loop does not read from
            // it.
            while (message.empty() && (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
                // data never grows past the budget, so the subtraction cannot wrap, while a sum
                // could with the largest budget. With a budget of 100000 a first chunk of 65536
                // fits and leaves 34464, so a second full chunk is refused; a file of exactly the
                // budget passes.
                if (n > budget - data.size()) {
                    message = std::string("cannot read ") + chunkName.substr(1) + ": " +
                              DescribeOverFileBudget("more than " + Grouped(budget), budget);
                    break;
                }
                data.insert(data.end(), chunk, chunk + n);
            }
            // Asked before the stream is closed, as it cannot be asked afterwards. Standard input
            // is left open.
            bool failed = std::ferror(f) != 0;
            if (fileName) std::fclose(f);
            // A budget message already set is kept, as it says more than a plain read error.
            if (failed && message.empty()) message = std::string("cannot read ") + chunkName.substr(1);
        }
        if (message.empty()) {
            size_t start = 0;
            // Skips a UTF-8 byte order mark, so that a '#' line right after it is still found at
            // the start.
            if (data.size() >= 3 && std::memcmp(data.data(), "\xEF\xBB\xBF", 3) == 0) start = 3;
            // A first line starting with '#' (a Unix exec line) is skipped,
            // its line break kept so later lines keep their numbers.
            if (start < data.size() && data[start] == '#') {
                while (start < data.size() && data[start] != '\n') ++start;
            }
            // An empty vector may have a null data pointer, so an empty file passes an empty
            // string instead.
            const char* p = data.empty() ? "" : data.data() + start;
            status = LoadBuffer(L, p, data.size() - start, chunkName.c_str(), mode);
        } else {
            status = LUA_ERRFILE;
            // Pushing the text may fail for want of memory while the strings and the vector live,
            // so it runs protected, and such a failure replaces the file status with LUA_ERRMEM.
            auto push = [&message](lua_State* S) -> int {
                lua_pushlstring(S, message.data(), message.size());
                return 1;
            };
            if (Protect(L, 0, 1, push) != LUA_OK) status = LUA_ERRMEM;
        }
    }
    return status;
}

// Opens the libraries and puts the kit's functions over them. It may raise, so it must run inside
// a protected call. The order matters: each library is open before its entries are replaced, and
// the Lua text runs last because it reads the finished globals.
void OpenKitLibraries(lua_State* L)
{
    // Starts the clock behind GetTickCount, unless an earlier state already did.
    StartTime();
    Require(L, "_G", luaopen_base);
    Require(L, LUA_COLIBNAME, luaopen_coroutine);
    Require(L, LUA_LOADLIBNAME, luaopen_package);
    Require(L, LUA_TABLIBNAME, luaopen_table);
    Require(L, LUA_IOLIBNAME, luaopen_io);
    Require(L, LUA_OSLIBNAME, luaopen_os);
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_pushcfunction(L, Exit);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
    Require(L, LUA_STRLIBNAME, luaopen_string);
    Require(L, LUA_MATHLIBNAME, luaopen_math);
    Require(L, LUA_DBLIBNAME, luaopen_debug);

    // The operator functions of translated chunks, reached through strings.
    lua_getglobal(L, "string");
    // The strings' metatable indexes the string library itself, so a chunk can reach this table
    // from a string literal whatever its environment or its global `string` holds.
    lua_createtable(L, 0, 5);
    const luaL_Reg bitops[] = {{"band", BitAnd}, {"bor", BitOr}, {"bxor", BitXor},
                               {"lshift", ShiftLeft}, {"rshift", ShiftRight}, {nullptr, nullptr}};
    luaL_setfuncs(L, bitops, 0);
    lua_setfield(L, -2, BITOP_TABLE_KEY);
    lua_pop(L, 1);

    // Every loader compiles through the translator, whose strings and
    // vectors may run out of memory.
    lua_pushcfunction(L, Guarded<Load>);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, Guarded<LoadString>);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, Guarded<LoadFileLua>);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, Guarded<DoFileLua>);
    lua_setglobal(L, "dofile");
    lua_getglobal(L, "package");
    lua_pushcfunction(L, Guarded<SearchPath>);
    lua_setfield(L, -2, "searchpath");
    lua_getfield(L, -1, "searchers");
    // The package table becomes the searcher's upvalue, so require keeps working when a script
    // replaces the global `package`.
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, Guarded<SearchLuaFile>, 1);
    // Slot 2 is the place of Lua's own searcher for Lua files. It is replaced in place, so the
    // preload searcher still comes before it and the C library searchers after it.
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);

    lua_pushcfunction(L, GetTickCountLua);
    lua_setglobal(L, "GetTickCount");
    // The kit's own text goes straight to Lua and not through the translator, so it must be plain
    // Lua without the dialect's additions. The size leaves out the terminating NUL.
    if (luaL_loadbuffer(L, KIT_LUA, sizeof(KIT_LUA) - 1, "=luaplus") != LUA_OK) lua_error(L);
    // The two arguments arrive in the text as writefile and bitops. The writer is passed this way
    // and gets no global, so scripts meet it through the dump functions.
    lua_pushcfunction(L, Guarded<WriteDumpFile>);
    lua_pushstring(L, BITOP_TABLE_KEY);
    lua_call(L, 2, 0);
}

}  // namespace LuaPlus
