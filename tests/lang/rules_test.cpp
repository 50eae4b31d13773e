/*
 * Checks where the line-breaking rules let a line end, for Latin text and for Japanese. CanBreak()
 * judges a single position, and FindBreak() starts at a proposed position and goes back towards
 * the line start until the rule accepts one. If none is accepted, the proposal itself is returned,
 * so a result is not always a position the rule allows. Rules is a singleton that picks the rule
 * by language name and passes FindBreak() on to it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "lang/rules.h"

namespace {

struct BreakCase {
    const char* name;
    std::u16string text;
    // Index of the character that would begin the next line. In well-known the hyphen has index 4,
    // so 5 breaks after it and 4 before it.
    int32_t position;
    bool allowed;
};

std::string CaseName(const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; }

class LatinBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LatinBreak, CanBreak)
{
    lang::Rule_GenericLatin rule;
    EXPECT_EQ(rule.CanBreak(GetParam().text, GetParam().position), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Cases, LatinBreak, ::testing::Values(
    BreakCase{"line_start", u"abc", 0, true},
    BreakCase{"after_hyphen", u"well-known", 5, true},
    BreakCase{"before_hyphen", u"well-known", 4, false},
    BreakCase{"after_en_dash", u"1990\u20132000", 5, true},
    BreakCase{"before_en_dash", u"1990\u20132000", 4, false},
    BreakCase{"hyphen_after_hyphen", u"a--b", 2, true},
    BreakCase{"between_digits", u"1234", 2, false},
    BreakCase{"between_full_width_digits", u"\uFF11\uFF12", 1, false},
    BreakCase{"letter_then_digit", u"a1", 1, true},
    BreakCase{"between_letters", u"word", 2, false},
    BreakCase{"before_e_acute", u"caf\u00e9", 3, false},
    BreakCase{"between_greek", u"\u03b1\u03b2", 1, false},
    BreakCase{"before_blank", u"a b", 1, true},
    BreakCase{"after_blank", u"a b", 2, true},
    BreakCase{"before_comma", u"a,", 1, true},
    BreakCase{"at_end", u"ab", 2, true}),
    CaseName);

class KinsokuBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(KinsokuBreak, CanBreak)
{
    lang::Rule_KinsokuShori rule;
    EXPECT_EQ(rule.CanBreak(GetParam().text, GetParam().position), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Cases, KinsokuBreak, ::testing::Values(
    BreakCase{"before_comma", u"\u6f22\u3001", 1, false},
    BreakCase{"before_full_stop", u"\u3042\u3002", 1, false},
    BreakCase{"before_small_tsu", u"\u30ab\u3063", 1, false},
    BreakCase{"before_long_vowel", u"\u6f22\u30fc", 1, false},
    BreakCase{"before_question_mark", u"a?", 1, false},
    BreakCase{"line_start_on_comma", u"\u3001\u3042", 0, false},
    BreakCase{"after_opening_bracket", u"\u300c\u6f22", 1, false},
    BreakCase{"before_opening_bracket", u"\u3002\u300c\u3042", 1, true},
    BreakCase{"between_ellipses", u"\u2026\u2026", 1, false},
    BreakCase{"ellipsis_and_dash", u"\u2014\u2026", 1, false},
    BreakCase{"after_ellipsis", u"\u2026\u6f22", 1, true},
    BreakCase{"digit_before_tsu", u"1\u3064", 1, false},
    BreakCase{"after_digit", u"\u6f22\u5b571", 2, false},
    BreakCase{"full_width_digit", u"\uFF11\u3064", 1, false},
    BreakCase{"inside_hiragana", u"\u3042\u3044\u3046", 1, false},
    BreakCase{"inside_katakana", u"\u30ab\u30bf", 1, false},
    BreakCase{"inside_kanji", u"\u6f22\u5b57", 1, false},
    BreakCase{"kanji_then_hiragana", u"\u6f22\u3042", 1, true},
    BreakCase{"hiragana_then_kanji", u"\u3042\u6f22", 1, true},
    BreakCase{"katakana_then_hiragana", u"\u30ab\u3042", 1, true},
    BreakCase{"neru_after_kanji", u"\u5bdd\u306d\u308b", 1, false},
    BreakCase{"ne_alone_after_kanji", u"\u5bdd\u306d", 1, true},
    BreakCase{"neru_after_katakana", u"\u30ab\u306d\u308b", 1, true},
    BreakCase{"latin_letters", u"ab", 1, true},
    BreakCase{"line_start", u"\u3042", 0, true}),
    CaseName);

TEST(FindBreakTest, LatinMovesBackToTheLastAllowedPosition)
{
    lang::Rule_GenericLatin rule;
    //                         0123456789
    const std::u16string text = u"hello world";
    // Positions 9, 8 and 7 lie inside world and are refused; 6, just after the blank, is the first
    // one accepted.
    EXPECT_EQ(rule.FindBreak(text, 0, 9), 6);
    EXPECT_EQ(rule.FindBreak(text, 0, 6), 6);
    EXPECT_EQ(rule.FindBreak(u"well-known", 0, 8), 5);
    // One run of letters: the proposed position stands and the word is cut.
    EXPECT_EQ(rule.FindBreak(u"abcdefgh", 0, 4), 4);
    EXPECT_EQ(rule.FindBreak(u"12345678", 2, 6), 6);
}

TEST(FindBreakTest, NeverReturnsTheLineStart)
{
    lang::Rule_GenericLatin latin;
    lang::Rule_KinsokuShori kinsoku;
    // Position 3 follows a blank, but it is where the line begins.
    EXPECT_EQ(latin.FindBreak(u"ab cdef", 3, 6), 6);
    EXPECT_EQ(latin.FindBreak(u"ab cdef", 2, 6), 3);
    // Hiragana only: nothing allowed after the start.
    EXPECT_EQ(kinsoku.FindBreak(u"\u3042\u3044\u3046\u3048", 0, 3), 3);
    // A caller that wraps text in a loop relies on both bounds: a result above from means the loop
    // moves on, and one not above to keeps the line within its limit.
    for (int32_t from = 0; from < 6; ++from) {
        for (int32_t to = from + 1; to <= 7; ++to) {
            const int32_t got = latin.FindBreak(u"ab cd-f", from, to);
            EXPECT_GT(got, from);
            EXPECT_LE(got, to);
        }
    }
}

TEST(FindBreakTest, KinsokuKeepsMarksWithTheirText)
{
    lang::Rule_KinsokuShori rule;
    // 漢字、かな。「カナ」
    const std::u16string text = u"\u6f22\u5b57\u3001\u304b\u306a\u3002\u300c\u30ab\u30ca\u300d";
    // Position 2 is before a comma and 1 is inside a kanji run, so both are refused and the
    // proposal comes back.
    EXPECT_EQ(rule.FindBreak(text, 0, 2), 2);               // nothing allowed after 0: the proposal stands
    EXPECT_EQ(rule.FindBreak(text, 0, 4), 3);               // after 、, before か
    EXPECT_EQ(rule.FindBreak(text, 0, 7), 6);               // before 「, never after it
    EXPECT_EQ(rule.FindBreak(text, 0, 9), 6);               // katakana run and 」 stay together
}

// A rule that knows where the next allowed position is.
class SkippingRule : public lang::RuleData {
public:
    int tests = 0;
    bool CanBreak(const std::u16string&, int32_t position) override
    {
        ++tests;
        // FindBreak() reads the hint after a refusal and goes on from there, so the calls are for
        // 10 and 4, two tests. Without it, 9 would be tried next and accepted.
        if (position == 10) m_Hint = 4;
        return position == 4 || position == 9;
    }
};

TEST(FindBreakTest, JumpsToTheRulesHint)
{
    SkippingRule rule;
    EXPECT_EQ(rule.FindBreak(u"", 0, 10), 4);  // 9 is skipped by the hint
    EXPECT_EQ(rule.tests, 2);
    rule.tests = 0;
    EXPECT_EQ(rule.FindBreak(u"", 0, 9), 9);  // the hint was used up
    EXPECT_EQ(rule.tests, 1);
}

TEST(RulesTest, LanguageSelectsTheRule)
{
    lang::Rules& rules = lang::Rules::Instance();
    const std::u16string text = u"\u3042\u3044\u3046 abc";

    // dynamic_cast gives null for a null pointer too, so this also fails if the language is not
    // recognised.
    EXPECT_NE(nullptr, dynamic_cast<lang::Rule_KinsokuShori*>(rules.SetLanguage("JAPANESE")));
    EXPECT_EQ(rules.GetLanguage(), "JAPANESE");
    EXPECT_EQ(rules.FindBreak(text, 0, 2), 2);

    EXPECT_NE(nullptr, dynamic_cast<lang::Rule_GenericLatin*>(rules.SetLanguage("English")));
    EXPECT_EQ(rules.FindBreak(u"ab cd", 0, 4), 3);

    for (const char* other : {"german", "", "englishx"}) {
        // An unknown name also removes the rule set before, here the English one. FindBreak() then
        // returns the proposal 4, where the Latin rule gave 3 for the same text.
        EXPECT_EQ(nullptr, rules.SetLanguage(other)) << other;
        EXPECT_EQ(nullptr, rules.GetRule());
        EXPECT_EQ(rules.FindBreak(u"ab cd", 0, 4), 4) << other;
    }
}

TEST(RulesTest, LettersDoNotDependOnTheProcessLocale)
{
    lang::Rule_GenericLatin rule;
    // Copied into a string because later setlocale() calls may overwrite the text behind the
    // returned pointer. The locale belongs to the whole process and is restored at the end.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        // setlocale() returns null and changes nothing when the system lacks the locale, so that
        // round is skipped.
        if (!std::setlocale(LC_ALL, locale)) continue;
        EXPECT_FALSE(rule.CanBreak(u"\u00e9t\u00e9", 1)) << locale;
        EXPECT_FALSE(rule.CanBreak(u"\u00e9t\u00e9", 2)) << locale;
        EXPECT_TRUE(rule.CanBreak(u"\u00e9 \u00e9", 2)) << locale;
    }
    std::setlocale(LC_ALL, old.c_str());
}

}  // namespace
