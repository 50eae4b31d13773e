/*
 * Builds random expressions together with their values and lets one script compare the two.
 * Generator::Make returns an Expr that carries text, priority level and value, so a parent can
 * decide on parentheses and compute its own value from its operands. The test gathers 2000 check
 * calls into one chunk, runs it once and reads back the globals bad and first. The seed is fixed.
 */
#include "luaplus/luaplus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

// Random expressions over + - * / % ^, unary minus and the integer operators,
// written with only the parentheses the intended priorities need, against a
// direct evaluation of the same tree. A wrong priority or associativity in
// the translator gives a different value.
struct Expr {
    std::string text;
    int level;  // 5 additive, 6 multiplicative, 7 integer, 8 unary, 9 power, 10 literal
    double value;
};

// Truncates toward zero, then wraps modulo 2^32: -3.9 becomes -3, then 4294967293. fmod keeps the
// sign of its operand, hence the correction for negatives.
uint32_t Word(double d)
{
    if (!std::isfinite(d)) return 0;
    double r = std::fmod(std::trunc(d), 4294967296.0);
    if (r < 0) r += 4294967296.0;
    return static_cast<uint32_t>(r);
}

class Generator {
public:
    explicit Generator(unsigned seed) : m_Rng(seed) {}

    Expr Make(int depth)
    {
        std::uniform_real_distribution<double> pick(0.0, 1.0);
        double r = pick(m_Rng);
        if (depth == 0 || r < 0.2) {
            static const char* const LITERALS[] = {"0", "1", "2", "3", "5", "7", "12", "255", "256",
                                                   "4294967295", "2.5", "0.5", "1000"};
            // 13 is the length of LITERALS and must follow it when a literal is added.
            const char* text = LITERALS[m_Rng() % 13];
            return {text, 10, std::atof(text)};
        }
        if (r < 0.3) {
            Expr e = Make(depth - 1);
            // The space matters: a minus before another minus would otherwise give --, which
            // starts a Lua comment.
            return {"- " + Wrap(e, 8, false), 8, -e.value};
        }
        if (r < 0.38) {
            Expr e = Make(depth - 1);
            int k = 1 + static_cast<int>(m_Rng() % 3);
            // Power groups to the right, so even a power as base needs parentheses: 2 ^ 3 ^ 2 is 2
            // ^ 9, not 8 ^ 2.
            std::string base = e.level >= 10 ? e.text : "(" + e.text + ")";
            return {base + " ^ " + std::to_string(k), 9, std::pow(e.value, k)};
        }
        static const char* const OPS[] = {"+", "-", "*", "/", "%", "&", "|", "^^", "<<", ">>"};
        int op = static_cast<int>(m_Rng() % 10);
        Expr a = Make(depth - 1);
        Expr b = Make(depth - 1);
        // Text and value are replaced together, so the expression and its expected result still
        // agree.
        if ((op == 3 || op == 4) && b.value == 0) b = {"1", 10, 1.0};
        int level = op < 2 ? 5 : op < 5 ? 6 : 7;
        double v = 0;
        uint32_t wa = Word(a.value), wb = Word(b.value);
        switch (op) {
        case 0: v = a.value + b.value; break;
        case 1: v = a.value - b.value; break;
        case 2: v = a.value * b.value; break;
        case 3: v = a.value / b.value; break;
        // Lua's modulo takes the divisor's sign: -7 % 3 is -7 + 3 * 3 = 2, where fmod would give
        // -1.
        case 4: v = a.value - std::floor(a.value / b.value) * b.value; break;
        case 5: v = wa & wb; break;
        case 6: v = wa | wb; break;
        case 7: v = wa ^ wb; break;
        case 8: v = static_cast<uint32_t>(wa << (wb & 31)); break;
        default: v = wa >> (wb & 31); break;
        }
        return {Wrap(a, level, false) + " " + OPS[op] + " " + Wrap(b, level, true), level, v};
    }

private:
    static std::string Wrap(const Expr& e, int level, bool right)
    {
        // An equal level needs parentheses only on the right: 1 - (2 - 3) is 2, but 1 - 2 - 3 is
        // -4.
        return e.level < level || (right && e.level == level) ? "(" + e.text + ")" : e.text;
    }

    std::mt19937 m_Rng;
};

TEST(Priorities, RandomExpressionsMatchADirectEvaluation)
{
    Generator gen(20261214);
    std::string chunk =
        "bad = 0 first = nil\n"
        "local function check(r, e, t)\n"
        "  if not (math.abs(r - e) <= 1e-9 * math.max(1, math.abs(e))) then\n"
        "    bad = bad + 1 first = first or (t .. ' gave ' .. r .. ', expected ' .. e)\n"
        "  end\n"
        "end\n";
    int cases = 0;
    char expected[64];
    while (cases < 2000) {
        Expr e = gen.Make(4);
        if (!std::isfinite(e.value) || std::fabs(e.value) > 1e15) continue;
        // 17 significant digits bring a double back exactly.
        std::snprintf(expected, sizeof(expected), "%.17g", e.value);
        chunk += "check(" + e.text + ", " + expected + ", [[" + e.text + "]])\n";
        ++cases;
    }
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
    ASSERT_EQ(0, state->DoBuffer(chunk.data(), chunk.size(), "=priorities")) << state->GetLastError();
    {
        LuaPlus::LuaObject bad = state->GetGlobal("bad");
        LuaPlus::LuaObject first = state->GetGlobal("first");
        EXPECT_EQ(0, bad.GetInteger()) << (first.GetString() ? first.GetString() : "");
    }
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
