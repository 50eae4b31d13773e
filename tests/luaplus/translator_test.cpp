/*
 * Runs small scripts that use the integer operators and continue, and compares what they leave
 * behind with tables of expected results. RunChunk is the common path: it prepares a fresh state,
 * runs the chunk and gives the global r as text, or the error. The Translated cases compare that
 * text, and the TranslatedError cases look for a message and its line in the error. The remaining
 * tests call TranslateChunk and ChunkId directly or load very deep input.
 */
#include "luaplus/luaplus.h"
#include "luaplus/translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Runs a chunk in a fresh state and gives tostring(r), or the error text.
std::string RunChunk(const std::string& chunk, std::string* error = nullptr)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
    EXPECT_NE(nullptr, state);
    std::string result;
    // Operands for the cases: t.a.b is 6, f(3)[1] is 3, g answers 8 to anything, o:m(n) gives n
    // back and h adds. With a and b both 1, 'a + b << 2' is 1 + 4 = 5; a shift below addition
    // would give 8.
    const char* prelude =
        "t = {a = {b = 6}} f = function(n) return {n} end g = function(s) return 8 end "
        "o = {m = function(self, n) return n end} h = function(a, b) return a + b end "
        "x = {10, 20, 30} a = 1 b = 1";
    EXPECT_EQ(0, state->DoString(prelude));
    // The name =case makes Lua's messages begin with 'case:' and the line, which the error cases
    // search for. The caller's error string is written only when the chunk fails.
    if (state->DoBuffer(chunk.data(), chunk.size(), "=case") != 0) {
        if (error) *error = state->GetLastError();
        result = "error: " + state->GetLastError();
    } else {
        // The conversion runs in Lua, so booleans, nil and numbers get Lua's own spelling, and r
        // is a string by the time it is read.
        std::string get = "r = tostring(r)";
        EXPECT_EQ(0, state->DoString(get.c_str()));
        LuaPlus::LuaObject r = state->GetGlobal("r");
        result = r.GetString() ? r.GetString() : "?";
    }
    LuaPlus::LuaState::Destroy(state);
    return result;
}

// The expected result is the text tostring gives, so numbers are written as Lua prints them.
struct Case {
    const char* what;
    const char* chunk;
    const char* expected;
};

class Translated : public ::testing::TestWithParam<Case> {};

TEST_P(Translated, GivesTheOldCoresResult)
{
    const Case& c = GetParam();
    // RunChunk gives a std::string, so this compares characters and not pointers.
    EXPECT_EQ(c.expected, RunChunk(c.chunk)) << c.what << "\n" << c.chunk;
}

// Operands become unsigned 32-bit words. -1 turns into 0xFFFFFFFF, and shifting that right by 28
// leaves 15; a count of 33 keeps its low five bits, so 1 << 33 is 1 << 1 = 2. The last case ends
// its text in a single '<', with no next character to tell it from a shift.
INSTANTIATE_TEST_SUITE_P(Operators, Translated, ::testing::Values(
    Case{"and", "r = 12 & 10", "8"},
    Case{"or", "r = 12 | 3", "15"},
    Case{"xor", "r = 12 ^^ 10", "6"},
    Case{"shift left", "r = 1 << 4", "16"},
    Case{"shift right", "r = 256 >> 4", "16"},
    Case{"shift right is logical", "r = -1 >> 28", "15"},
    Case{"negative wraps to 32 bits", "r = -1 & 255", "255"},
    Case{"top bit is positive", "r = 1 << 31", "2147483648"},
    Case{"shift count keeps low 5 bits", "r = 1 << 32", "1"},
    Case{"shift count 33", "r = 1 << 33", "2"},
    Case{"shift drops high bits", "r = 0xFFFFFFFF << 4", "4294967280"},
    Case{"colour mask", "r = 0xFF336699 & 0xFF000000", "4278190080"},
    Case{"truncates toward zero", "r = 3.9 | 0", "3"},
    Case{"negative fraction truncates then wraps", "r = -3.9 | 0", "4294967293"},
    Case{"small negative fraction is 0", "r = -0.5 | 0", "0"},
    Case{"large values wrap modulo 2^32", "r = (2^32 + 5) & 0xFF", "5"},
    Case{"numeric strings convert", "r = '12' & 4", "4"},
    Case{"over two lines", "r = 1 |\n 2", "3"},
    Case{"shift left after a lone less-than", "r = 1 < 2 and 1 << 3", "8"},
    Case{"shift right after a lone greater-than", "r = 2 > 1 and 64 >> 2", "16"},
    Case{"xor after a lone power", "r = 2 ^ 1 + (5 ^^ 3)", "8"},
    Case{"a less-than ends the text", "r = 1 << 2 --<", "4"}));

// The five binary operators share one level, left to right, above multiplication and below unary
// minus and power. So 2 * 3 & 1 is 2 * (3 & 1) = 2, and - 2 ^ 2 & 255 is -4 & 255 = 252. In the
// mixed chain 5 ^^ 3 is 6, & 6 keeps 6, | 1 makes 7 and << 1 gives 14; C's priorities would give
// another result.
INSTANTIATE_TEST_SUITE_P(Priorities, Translated, ::testing::Values(
    Case{"above additive", "r = a + b << 2", "5"},
    Case{"above additive, on the left", "r = 2^32 + 5 & 0xFF", "4294967301"},
    Case{"above comparison", "r = 1 & 1 == 1", "true"},
    Case{"comparison on the right", "r = 1 | 2 < 4", "true"},
    Case{"below power", "r = 2 ^ 3 & 7", "0"},
    Case{"power on the right", "r = 1 | 2 ^ 2", "5"},
    Case{"power with unary exponent", "r = 2 ^ -1 | 0", "0"},
    Case{"below unary minus", "r = - 2 ^ 2 & 255", "252"},
    Case{"unary minus on the right", "r = 255 & -1", "255"},
    Case{"binary minus stays lower", "r = 10 - 1 | 2", "7"},
    Case{"length", "r = #'abc' << 1", "6"},
    Case{"above multiplication on the left", "r = 2 * 3 & 1", "2"},
    Case{"above multiplication on the right", "r = 7 & 3 * 2", "6"},
    Case{"above division", "r = 6 / 2 | 1", "2"},
    Case{"above modulo", "r = 7 % 6 & 4", "3"},
    Case{"below concatenation", "r = 'x' .. 1 | 2", "x3"},
    Case{"below and/or", "r = 1 | 0 and 5", "5"},
    Case{"or keeps its operand", "r = false or 3 & 1", "1"},
    Case{"left associative or-and", "r = 1 | 2 & 4", "0"},
    Case{"left associative and-or", "r = 1 & 2 | 4", "4"},
    Case{"left associative shifts", "r = 1 << 2 >> 1", "2"},
    Case{"mixed chain, left to right", "r = 5 ^^ 3 & 6 | 1 << 1", "14"},
    Case{"parentheses", "r = ((1 | 2) ^^ (3 & 1)) << 1", "4"},
    Case{"suffixed operands", "r = t.a.b & f(3)[1] | g'x'", "10"},
    Case{"method call operand", "r = o:m(2) << 1", "4"},
    Case{"function expression operand", "r = (function() return 5 end)() & 4", "4"},
    Case{"operators inside arguments", "r = h(1 | 2, 4 & 12)", "7"},
    Case{"operator inside an index", "r = x[1 | 2]", "30"},
    Case{"table constructor", "r = ({1 | 2, k = 4 & 4})[1]", "3"},
    Case{"operators inside a function operand", "r = 1 | (function() return 2 & 3 end)()", "3"},
    Case{"vararg operand", "r = (function(...) return ... & 6 end)(3)", "2"},
    Case{"long string call operand", "r = g[[x]] ^^ 1", "9"}));

// Operator characters and the word continue must come through untouched inside strings and
// comments, and continue stays a usable field name after a dot.
INSTANTIATE_TEST_SUITE_P(PassThrough, Translated, ::testing::Values(
    Case{"operator characters in a string", "r = '&|<<>>^^continue'", "&|<<>>^^continue"},
    Case{"long string and comment", "r = [[a & b]] -- x << y", "a & b"},
    Case{"levelled long string, long comment", "r = [==[ | ]==] --[[ & \n continue ]] .. 'x'", " | x"},
    Case{"escaped quote", "r = \"a\\\"&\"", "a\"&"},
    Case{"plain comparisons", "r = 1 < 2 and 3 > 2", "true"},
    Case{"plain power", "r = 2 ^ 2", "4"},
    Case{"continue as a field name", "local s = {} s.continue = 5 r = s.continue", "5"}));

// In a repeat loop continue goes to the until test, not past it, so a local declared after the
// continue must still be visible there. With done, i == 2 is skipped and the sum is 1 + 3 + 4 = 8.
// A local without a value must start as nil in each round: v gives 1 + 2 + 3 = 6, while one kept
// between rounds would give 1 + 3 + 6 = 10. Lua allows nothing after a return in its block, so the
// case with a return checks that the translated body still loads.
INSTANTIATE_TEST_SUITE_P(Continue, Translated, ::testing::Values(
    Case{"while", "r = 0 local i = 0 while i < 10 do i = i + 1 if i % 2 == 0 then continue end r = r + i end", "25"},
    Case{"numeric for", "r = 0 for i = 1, 10 do if i % 2 == 0 then continue end r = r + i end", "25"},
    Case{"generic for", "r = 0 for _, v in ipairs({1, 2, 3, 4, 5}) do if v == 3 then continue end r = r + v end", "12"},
    Case{"repeat goes on to the test", "r = 0 local i = 0 repeat i = i + 1 if i == 2 then continue end r = r + i until i >= 4", "8"},
    Case{"repeat test can end the loop", "r = 0 local i = 0 repeat i = i + 1 if i >= 3 then continue end r = r + i until i >= 3", "3"},
    Case{"repeat keeps a later local for until",
         "r = 0 local i = 0\nrepeat\n i = i + 1\n if i == 2 then continue end\n local done = i >= 4\n r = r + i\nuntil done", "8"},
    Case{"repeat local function after continue",
         "r = 0 local i = 0 repeat i = i + 1 if i == 1 then continue end local function add(n) r = r + n end add(i) until i == 3", "5"},
    Case{"repeat local without value",
         "r = 0 local i = 0 repeat i = i + 1 if i == 9 then continue end local v v = (v or 0) + i r = r + v until i == 3", "6"},
    Case{"nested loops",
         "r = '' for i = 1, 3 do for j = 1, 3 do if j == 2 then continue end r = r .. i .. j .. ' ' end if i == 2 then continue end r = r .. '|' end",
         "11 13 |21 23 31 33 |"},
    Case{"function inside a loop",
         "r = 0 for i = 1, 3 do local fn = function() for k = 1, 2 do if k == 1 then continue end r = r + k end end fn() if i == 2 then continue end r = r + 10 end",
         "26"},
    Case{"return ends the body", "function F() for i = 1, 3 do if i < 3 then continue end return i end end r = F()", "3"},
    Case{"repeat local declared before continue stays as it is",
         "r = 0 local i = 0 repeat local j = i i = i + 1 if i == 1 then continue end r = r + j until j >= 3", "6"},
    Case{"repeat inside while", "r = 0 local n = 0 while n < 2 do n = n + 1 local i = 0 repeat i = i + 1 if i == 1 then continue end r = r + i until i == 3 end", "10"},
    Case{"local after continue in for", "r = 0 for i = 1, 4 do if i == 2 then continue end local y = i * 2 r = r + y end", "16"},
    Case{"continue with operators", "r = 0 for i = 0, 7 do if i & 1 == 1 then continue end r = r | (1 << i) end", "85"}));

struct ErrorCase {
    const char* what;
    const char* chunk;
    // Only a part of the error text, found anywhere in it.
    const char* message;
};

class TranslatedError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TranslatedError, ReportsOnTheRightLine)
{
    const ErrorCase& c = GetParam();
    std::string error;
    // The result is not needed. If the chunk runs without an error, the string stays empty and the
    // search below fails the test.
    RunChunk(c.chunk, &error);
    EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(Errors, TranslatedError, ::testing::Values(
    ErrorCase{"continue outside a loop", "x = 1\ncontinue\n", "case:2: 'continue' outside a loop"},
    ErrorCase{"continue in a function inside a loop", "for i = 1, 2 do\n local fn = function() continue end\nend",
              "case:2: 'continue' outside a loop"},
    ErrorCase{"operator without left operand", "x = 1\ny = & 2", "case:2: unexpected symbol near '&'"},
    ErrorCase{"operator without right operand", "x = 1 <<\n", "case:1: unexpected symbol near '<<'"},
    ErrorCase{"run-time error after translated lines", "local a = 1 & 2 |\n 3\nerror('boom')", "case:3: boom"},
    ErrorCase{"syntax error after translated lines", "r = 1 & 2\nr = = 3", "case:2:"},
    ErrorCase{"operand of the wrong type", "local n\nr = 1 &\n n", "case:2: attempt to perform bitwise operation on a nil value"},
    ErrorCase{"line numbers after a continue",
              "for i = 1, 2 do\n if i then continue end\nend\nlocal z = nil + 1", "case:4:"},
    ErrorCase{"repeat local declared twice after continue",
              "repeat\n if x then continue end\n local y = 1\n local y = 2\nuntil y", "case:4: local 'y' is declared twice"},
    ErrorCase{"repeat local used before its declaration",
              "repeat\n if x then continue end\n local y = y\nuntil true", "case:3: local 'y'"}));

// The text has comparisons and a power as code, and & and | only inside strings, so single
// characters alone must not count as something to translate.
TEST(TranslateChunk, LeavesPlainLuaAlone)
{
    const char* plain =
        "-- a data file\nData = { name = \"a < b > c\", list = {1, 2, 3}, [\"k&\"] = 'x|y' }\n"
        "function Data.f(n) if n < 2 and n > -2 then return n ^ 2 end return #Data.list end\n";
    std::string out;
    EXPECT_EQ(LuaPlus::TRANSLATE_UNCHANGED, LuaPlus::TranslateChunk(plain, std::strlen(plain), "=x", out));
}

TEST(TranslateChunk, KeepsEveryTokenOnItsLine)
{
    const char* text = "local a = 1 &\n2\nfor i = 1, 2 do\n  if i then continue end\nend\nreturn a | 4";
    std::string out;
    ASSERT_EQ(LuaPlus::TRANSLATE_DONE, LuaPlus::TranslateChunk(text, std::strlen(text), "=x", out));
    auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    EXPECT_EQ(lines(text), lines(out)) << out;
    // This holds because the text has no string or comment in which an & could rightly remain.
    EXPECT_EQ(std::string::npos, out.find('&'));
}

TEST(TranslateChunk, SurvivesDeepInput)
{
    // Long chains and deep nesting are refused by Lua, not by a crash here.
    std::string powers = "r = 1 & 2";
    // Power groups to the right, so a parser that calls itself for each exponent would go 200000
    // calls deep.
    for (int i = 0; i < 200000; ++i) powers += "^2";
    std::string nested = "r = 1 | ";
    nested += std::string(100000, '(') + "1" + std::string(100000, ')');
    std::string blocks = "for i = 1, 2 do ";
    // The loops are never closed, so the chunk cannot load, and its endless loops cannot start.
    for (int i = 0; i < 50000; ++i) blocks += "while true do ";
    blocks += "continue";
    // Each text holds an integer operator or a continue, so none is plain Lua that the translator
    // could hand back unchanged.
    for (const std::string& text : {powers, nested, blocks}) {
        LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
        EXPECT_NE(0, state->DoBuffer(text.data(), text.size(), "=deep"));
        LuaPlus::LuaState::Destroy(state);
    }
}

// A name after = or @ is given without that mark. Anything else is taken as source text: its first
// line is quoted, with dots when more lines follow.
TEST(ChunkId, ShortensLikeLua)
{
    EXPECT_EQ("name", LuaPlus::ChunkId("=name"));
    EXPECT_EQ("dir/file.lua", LuaPlus::ChunkId("@dir/file.lua"));
    EXPECT_EQ("[string \"x = 1\"]", LuaPlus::ChunkId("x = 1"));
    EXPECT_EQ("[string \"x = 1...\"]", LuaPlus::ChunkId("x = 1\ny = 2"));
}

}  // namespace
