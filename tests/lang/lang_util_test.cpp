/*
 * Checks the text helpers of lang, mostly through tables of inputs and exact expected strings:
 * number and time formats, strict UTF-8 and UTF-16 conversion, length limits, splitting, range
 * parsing and key making. The negative number format is a global setting, so tests that change it
 * set it back to 0 for those that follow. The limit tests count warning lines in the captured log,
 * and that count runs on through a test, so a later check includes the lines of earlier calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "lang/lang_util.h"
#include "support/log_capture.h"

namespace {

struct GroupCase {
    int32_t value;
    char separator;
    uint32_t group;
    int32_t negativeFormat;
    const char* expected;
};

// GoogleTest calls this to show a failing case. The separator is printed as a number because it
// can be the zero character.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.value << " sep " << static_cast<int>(c.separator) << " group " << c.group << " format "
        << c.negativeFormat;
}

class FormatGroupedNumberTest : public ::testing::TestWithParam<GroupCase> {
protected:
    void TearDown() override { lang::SetNegativeNumberFormat(0); }
};

TEST_P(FormatGroupedNumberTest, GroupsDigitsFromTheRight)
{
    const GroupCase& c = GetParam();
    lang::SetNegativeNumberFormat(c.negativeFormat);
    EXPECT_EQ(lang::FormatGroupedNumber(c.value, c.separator, c.group), c.expected);
}

// Groups are counted from the right, so 1234567 in twos is 1.23.45.67. A zero separator or a zero
// group size turns grouping off. Formats 0, 1 and 2 put the minus in front, behind, or replace it
// by brackets; the unknown format 7 drops the sign. INT_MIN matters because its magnitude does not
// fit in int32_t.
INSTANTIATE_TEST_SUITE_P(Cases, FormatGroupedNumberTest, ::testing::Values(
    GroupCase{1234567, ',', 3, 0, "1,234,567"},
    GroupCase{1000, ',', 3, 0, "1,000"},
    GroupCase{999, ',', 3, 0, "999"},
    GroupCase{0, ',', 3, 0, "0"},
    GroupCase{100000, ',', 3, 0, "100,000"},
    GroupCase{-1234, ',', 3, 0, "-1,234"},
    GroupCase{-1234, ',', 3, 1, "1,234-"},
    GroupCase{-1234, ',', 3, 2, "(1,234)"},
    GroupCase{-1234, ',', 3, 7, "1,234"},
    GroupCase{-7, ',', 3, 0, "-7"},
    GroupCase{1234567, 0, 3, 0, "1234567"},
    GroupCase{1234567, ',', 0, 0, "1234567"},
    GroupCase{1234567, '.', 2, 0, "1.23.45.67"},
    GroupCase{INT_MAX, ',', 3, 0, "2,147,483,647"},
    GroupCase{INT_MIN, ',', 3, 0, "-2,147,483,648"}));

// ---- Conversions ------------------------------------------------------------

struct RoundCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8ToUtf16 : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Utf8ToUtf16, ConvertsStrictly) { EXPECT_EQ(lang::ToUnicode(GetParam().utf8), GetParam().utf16); }

// A valid but unfinished sequence gives one U+FFFD, and the byte that breaks it is kept: e2 82 x
// becomes U+FFFD and x. Where the second byte already makes the sequence illegal, as in c0 af or
// ed a0 80, each byte gives its own U+FFFD. The explicit length 5 is needed to get the embedded
// zero into the string.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8ToUtf16, ::testing::Values(
    RoundCase{"empty", "", u""},
    RoundCase{"ascii", "Hello", u"Hello"},
    RoundCase{"latin", "caf\xc3\xa9", u"caf\u00e9"},
    RoundCase{"kana", "\xe3\x81\xad\xe3\x82\x8b", u"\u306d\u308b"},
    RoundCase{"astral", "\xf0\x9f\x98\x80!", u"\U0001F600!"},
    RoundCase{"stops_at_zero", std::string("ab\0cd", 5), u"ab"},
    RoundCase{"lone_continuation", "a\x80z", u"a\uFFFDz"},
    RoundCase{"truncated_three_byte", "\xe2\x82", u"\uFFFD"},
    RoundCase{"truncated_then_ascii", "\xe2\x82x", u"\uFFFDx"},
    RoundCase{"overlong", "\xc0\xaf", u"\uFFFD\uFFFD"},
    RoundCase{"encoded_surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
    RoundCase{"beyond_unicode", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    RoundCase{"invalid_byte", "\xff", u"\uFFFD"}),
    [](const ::testing::TestParamInfo<RoundCase>& info) { return std::string(info.param.name); });

class Utf16ToUtf8 : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Utf16ToUtf8, ConvertsStrictly) { EXPECT_EQ(lang::FromUnicode(GetParam().utf16), GetParam().utf8); }

// Surrogates without a partner each become U+FFFD, which is ef bf bd in UTF-8. Some literals are
// split before the letter a because a hex escape takes in all hex digits that follow it, and a is
// one.
INSTANTIATE_TEST_SUITE_P(Texts, Utf16ToUtf8, ::testing::Values(
    RoundCase{"empty", "", u""},
    RoundCase{"ascii", "abc", u"abc"},
    RoundCase{"two_and_three_bytes", "\xc3\xa4\xe2\x82\xac", u"\u00e4\u20ac"},
    RoundCase{"pair", "\xf0\x9f\x98\x80", u"\U0001F600"},
    RoundCase{"stops_at_zero", "a", std::u16string(u"a\0b", 3)},
    RoundCase{"lone_high", "\xef\xbf\xbd" "a", std::u16string(u"\xD83D" u"a")},
    RoundCase{"lone_low", "a\xef\xbf\xbd", std::u16string(u"a\xDE00")},
    RoundCase{"swapped_pair", "\xef\xbf\xbd\xef\xbf\xbd", std::u16string(u"\xDE00\xD83D")}),
    [](const ::testing::TestParamInfo<RoundCase>& info) { return std::string(info.param.name); });

TEST(ConversionTest, RoundTripsEveryValidText)
{
    std::u16string all;
    for (char32_t c : {U'a', U'\u00e9', U'\u3042', U'\uFFFD', U'\U00010000', U'\U0010FFFF', U'\u4E00'}) {
        // Builds the surrogate pair by hand, independently of the code under test. U+10FFFF minus
        // 0x10000 is 0xFFFFF, which gives 0xDBFF and 0xDFFF, the top of both ranges.
        if (c >= 0x10000) {
            all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            all += static_cast<char16_t>(c);
        }
    }
    EXPECT_EQ(lang::ToUnicode(lang::FromUnicode(all)), all);
}

// The cut points at each limit: never inside a character, always with one
// warning line, and no warning for texts within the limit.
class LimitTest : public logcap::Test {};

TEST_F(LimitTest, ToUnicodeTakesUpTo1023Bytes)
{
    EXPECT_EQ(lang::ToUnicode(std::string(1023, 'x')).size(), 1023u);
    EXPECT_EQ(LinesAt("[MSG_WARNING]"), 0);

    EXPECT_EQ(lang::ToUnicode(std::string(5000, 'x')).size(), 1023u);
    EXPECT_EQ(LinesAt("[MSG_WARNING]"), 1);

    // 341 three-byte characters fill 1023 bytes exactly; one byte more in
    // front pushes the last one out whole.
    std::string kana;
    for (int i = 0; i < 400; ++i) kana += "\xe3\x81\x82";
    EXPECT_EQ(lang::ToUnicode(kana), std::u16string(341, u'\u3042'));
    EXPECT_EQ(lang::ToUnicode("a" + kana), u"a" + std::u16string(340, u'\u3042'));
    std::string astral = "abc";
    for (int i = 0; i < 300; ++i) astral += "\xf0\x9f\x98\x80";
    // Of the 1203 bytes, 1023 would fit. The cut falls between two four-byte characters, so the
    // result ends on the low half of a complete pair.
    const std::u16string cut = lang::ToUnicode(astral);
    EXPECT_EQ(cut.size(), 3u + 2u * 255u);  // 3 + 4 * 255 = 1023 bytes
    EXPECT_EQ(cut.back(), 0xDE00);
}

TEST_F(LimitTest, FromUnicodeCutsLongTextsTo1014Units)
{
    EXPECT_EQ(lang::FromUnicode(std::u16string(1500, u'x')).size(), 1014u);
    EXPECT_EQ(lang::FromUnicode(std::u16string(1023, u'x')).size(), 1023u);
    // The cut from 1500 to 1014 units has written no warning by this point. The line expected
    // further down comes from running out of bytes, not from this cut.
    EXPECT_EQ(LinesAt("[MSG_WARNING]"), 0);
    // 1024 units are not cut to 1014 but need one byte more than the buffer.
    EXPECT_EQ(lang::FromUnicode(std::u16string(1024, u'x')).size(), 1023u);
    EXPECT_EQ(LinesAt("[MSG_WARNING]"), 1);
    // A pair at the 1014th unit stays whole or goes whole.
    std::u16string pairs = std::u16string(1013, u'x') + u"\U0001F600" + std::u16string(100, u'y');
    // The text has 1115 units, so it is cut to 1014. That would keep the high half of the pair
    // alone, so the half goes too and 1013 units remain.
    const std::string cut = lang::FromUnicode(pairs);
    EXPECT_EQ(cut, std::string(1013, 'x'));
}

TEST_F(LimitTest, FromUnicodeKeepsWholeCharactersWithin1023Bytes)
{
    const std::string wide = lang::FromUnicode(std::u16string(1000, u'\u20ac'));
    EXPECT_EQ(wide.size(), 1023u / 3 * 3);
    EXPECT_EQ(LinesAt("[MSG_WARNING]"), 1);
    const std::string mixed = lang::FromUnicode(u"ab" + std::u16string(600, u'\u00e9'));
    EXPECT_EQ(mixed.size(), 1022u);  // "ab" and 510 two-byte characters
    EXPECT_EQ(lang::ToUnicode(mixed), u"ab" + std::u16string(510, u'\u00e9'));
}

TEST_F(LimitTest, FormatCutsAt1023BytesOnACharacterBoundary)
{
    EXPECT_EQ(lang::Format("%s-%d", "a", 5), "a-5");
    EXPECT_EQ(lang::Format("%s", std::string(1023, 'z').c_str()).size(), 1023u);
    EXPECT_EQ(LinesAt("[MSG_WARNING]"), 0);
    EXPECT_EQ(lang::Format("%s", std::string(3000, 'z').c_str()), std::string(1023, 'z'));
    std::string euros;
    for (int i = 0; i < 400; ++i) euros += "\xe2\x82\xac";
    // After the x, 1022 bytes are left, which hold 340 three-byte characters; the result has 1021
    // bytes.
    EXPECT_EQ(lang::Format("x%s", euros.c_str()).size(), 1 + 340 * 3u);
    EXPECT_EQ(LinesAt("[MSG_WARNING]"), 2);
}

// ---- Numbers and times -------------------------------------------------------

struct TextCase {
    std::string got;
    std::string expected;
};

TEST(NumberTest, FormsOfNumbers)
{
    // PadNumber counts the sign in the width, so -5 in width 4 is -005, and its result stops at
    // 256 characters. FormatTime drops fractions and pads the minutes with a blank; -0.5 becomes
    // zero seconds and loses its minus. FormatHours splits 3725 into 3600 + 120 + 5, giving
    // 1:02:05.
    const TextCase cases[] = {
        {lang::FormatNumber(1234567, true), "1,234,567"},
        {lang::FormatNumber(1234567, false), "1234567"},
        {lang::FormatNumber(-42, false), "-42"},
        {lang::FormatThousands(-1234567), "-1,234,567"},
        {lang::FormatThousands(999), "999"},
        {lang::FormatThousands(1000), "1,000"},
        {lang::FormatThousands(0), "0"},
        {lang::FormatThousands(INT_MIN), "-2,147,483,648"},
        {lang::PadNumber(42, 5), "00042"},
        {lang::PadNumber(12345, 3), "12345"},
        {lang::PadNumber(-5, 4), "-005"},
        {lang::PadNumber(7, 0), "7"},
        {lang::PadNumber(7, -3), "7"},
        {lang::PadNumber(INT_MIN, 12), "-02147483648"},
        {lang::PadNumber(1, 1000), std::string(255, '0') + "1"},
        {lang::FormatTime(65.7f), " 1:05"},
        {lang::FormatTime(600.0f), "10:00"},
        {lang::FormatTime(59.9f), " 0:59"},
        {lang::FormatTime(9.0f), " 0:09"},
        {lang::FormatTime(-5.0f), "-0:05"},
        {lang::FormatTime(-65.2f), "-1:05"},
        {lang::FormatTime(-0.5f), " 0:00"},
        {lang::FormatMinutes(65), "1:05"},
        {lang::FormatMinutes(0), "0:00"},
        {lang::FormatMinutes(-65), "-1:05"},
        {lang::FormatHours(3725), "1:02:05"},
        {lang::FormatHours(-3725), "-1:02:05"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(NumberTest, FormatThousandsIgnoresTheNegativeNumberFormat)
{
    lang::SetNegativeNumberFormat(2);
    EXPECT_EQ(lang::FormatThousands(-1234), "-1,234");
    EXPECT_EQ(lang::FormatNumber(-1234, true), "(1,234)");
    // This test has no fixture to restore the setting, so it does so itself. EXPECT checks do not
    // end the test early, so this line is reached after a failed comparison too.
    lang::SetNegativeNumberFormat(0);
}

// ---- General text ------------------------------------------------------------

TEST(TextTest, TrimAndSplit)
{
    EXPECT_EQ(lang::TrimLeft(" \t a b \t"), "a b \t");
    EXPECT_EQ(lang::TrimRight(" \t a b \t"), " \t a b");
    EXPECT_EQ(lang::TrimLeft(" \t "), "");
    EXPECT_EQ(lang::TrimRight(""), "");
    EXPECT_EQ(lang::SplitWords("a,,b, c ,", ",", false), (std::vector<std::string>{"a", "b", " c "}));
    // Empty pieces are dropped after trimming, so the lone tab disappears as well. Without
    // trimming, as above, blanks around a piece are kept.
    EXPECT_EQ(lang::SplitWords("a,,b, c ,\t,", ",", true), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(lang::SplitWords("", ",", true), std::vector<std::string>{});
    EXPECT_EQ(lang::SplitWords("one two", "", false), std::vector<std::string>{"one two"});
}

struct BracketCase {
    const char* text;
    const char* before;
    const char* inside;
};

TEST(TextTest, SplitBrackets)
{
    // The split runs from the first opening to the last closing bracket, so f(g(x)) gives g(x).
    // With no text in front, or without a proper pair, the whole text goes to before and inside is
    // emptied, which the old start values make visible.
    const BracketCase cases[] = {
        {"Name(a,b)", "Name", "a,b"},
        {"(a)", "(a)", ""},
        {"Name", "Name", ""},
        {"Name(a", "Name(a", ""},
        {"Name)a(", "Name)a(", ""},
        {"f(g(x))", "f", "g(x)"},
        {"f()", "f", ""},
    };
    for (const BracketCase& c : cases) {
        std::string before = "old", inside = "old";
        lang::SplitBrackets(c.text, before, inside, '(', ')');
        EXPECT_EQ(before, c.before) << c.text;
        EXPECT_EQ(inside, c.inside) << c.text;
    }
    // The outputs may be the text itself.
    std::string text = "Name(x)", inside;
    lang::SplitBrackets(text, text, inside, '(', ')');
    EXPECT_EQ(text, "Name");
    EXPECT_EQ(inside, "x");
}

TEST(TextTest, ParseRanges)
{
    typedef std::vector<std::pair<int32_t, int32_t>> Ranges;
    // Bounds given in reverse are swapped, so 7-2 becomes 2 to 7. Further down, 2- and 1-2-3 yield
    // no range, x counts as 0, and 12abc as 12. 99999999999 is limited to INT32_MAX before the
    // swap puts 1 in front.
    EXPECT_EQ(lang::ParseRanges("1, 3-5;9/7-2"), (Ranges{{1, 1}, {3, 5}, {9, 9}, {2, 7}}));
    EXPECT_EQ(lang::ParseRanges("-4|2-|1-2-3\t8"), (Ranges{{-4, -4}}));
    EXPECT_EQ(lang::ParseRanges("x 12abc"), (Ranges{{0, 0}, {12, 12}}));
    EXPECT_EQ(lang::ParseRanges("99999999999-1"), (Ranges{{1, INT32_MAX}}));
    EXPECT_EQ(lang::ParseRanges(""), Ranges{});
}

struct KeyCase {
    const char* text;
    bool suffix;
    const char* key;
};

TEST(TextTest, MakeTextKey)
{
    // A run of blanks and punctuation becomes one underscore, but underscores in the text are
    // kept, so a__b stays A__B. Bytes outside ASCII vanish without leaving an underscore. Both Ok
    // and Hello world! ask for the suffix, yet only Ok gets it.
    const KeyCase cases[] = {
        {"Hello world!", false, "HELLO_WORLD"},
        {"Hello world!", true, "HELLO_WORLD"},
        {"Ok", true, "OK_TXT"},
        {"Ok", false, "OK"},
        {" - - ", false, "INVALID_LOC_STRING"},
        {"", true, "INVALID_LOC_STRING"},
        {"_", false, "INVALID_LOC_STRING"},
        {"a  ,b", false, "A_B"},
        {"a__b", false, "A__B"},
        {"!start", false, "START"},
        {"end.", false, "END"},
        {"end_", false, "END"},
        {"caf\xc3\xa9 au lait", false, "CAF_AU_LAIT"},
        {"x\xffy", false, "XY"},
        {"tab\tand\nline", false, "TAB_AND_LINE"},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(lang::MakeTextKey(c.text, c.suffix), c.key) << c.text;
    // Only the first 63 characters count.
    EXPECT_EQ(lang::MakeTextKey(std::string(63, 'a') + "bcd", false), std::string(63, 'A'));
}

}  // namespace
