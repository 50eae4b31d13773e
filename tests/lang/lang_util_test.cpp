#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "lang/lang_util.h"

namespace {

struct GroupCase {
    int32_t value;
    char separator;
    uint32_t group;
    int32_t negativeFormat;
    const char* expected;
};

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

TEST(FromUnicodeTest, ConvertsEveryPlane)
{
    EXPECT_EQ(lang::FromUnicode(u""), "");
    EXPECT_EQ(lang::FromUnicode(u"abc"), "abc");
    EXPECT_EQ(lang::FromUnicode(u"\u00e4\u20ac"), "\xc3\xa4\xe2\x82\xac");
    EXPECT_EQ(lang::FromUnicode(u"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(lang::FromUnicode(std::u16string(u"a\0b", 3)), "a");
}

TEST(FromUnicodeTest, LongTextsAreCutWithoutSplittingACharacter)
{
    EXPECT_EQ(lang::FromUnicode(std::u16string(1500, u'x')).size(), 1014u);
    EXPECT_EQ(lang::FromUnicode(std::u16string(1024, u'x')).size(), 1023u);
    std::string wide = lang::FromUnicode(std::u16string(1000, u'\u20ac'));
    EXPECT_EQ(wide.size(), 1023u / 3 * 3);
}

}  // namespace
