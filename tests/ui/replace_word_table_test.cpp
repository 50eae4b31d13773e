// The replace words of interface texts. The table lives for the whole run
// and never forgets a name, so each test registers names of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/replace_word_table.h"

namespace {

using ui::ReplaceWordTable;

const std::u16string L = u"\u00A3";  // the font's colour toggle around each value

TEST(ReplaceWordTable, SecondRegistrationKeepsThePlaceOfTheFirst)
{
    ReplaceWordTable& table = ReplaceWordTable::Instance();
    table.AddReplaceWord("RwFirst", "one");
    table.AddReplaceWord("RwSecond", "two");
    // Found by its key: the table lives as long as the process, so a
    // repeated run (--gtest_repeat) has both from the first.
    const std::vector<ReplaceWordTable::Entry>& entries = table.GetEntries();
    const size_t count = entries.size();
    size_t place = 0;
    while (place < count && entries[place].m_Key != u"%RwFirst%") ++place;
    ASSERT_LT(place, count);
    table.AddReplaceWord("RwFirst", "uno");
    ASSERT_EQ(entries.size(), count);
    const ReplaceWordTable::Entry& first = entries[place];
    EXPECT_EQ(first.m_Key, u"%RwFirst%");
    EXPECT_EQ(first.m_Value, L + u"uno" + L);

    std::u16string text = u"%RwSecond% %RwFirst%";
    table.Apply(text);
    EXPECT_EQ(text, L + u"two" + L + u" " + L + u"uno" + L);
}

struct ApplyCase {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

class ReplaceWordApply : public ::testing::TestWithParam<ApplyCase> {
protected:
    static void SetUpTestSuite()
    {
        ReplaceWordTable& table = ReplaceWordTable::Instance();
        table.AddReplaceWordW(u"RwName", u"Bob");
        table.AddReplaceWordW(u"RwEmpty", u"");
        // A value holding a later entry's key is expanded by it in the same
        // pass; one holding an earlier entry's key, or its own, is not.
        table.AddReplaceWordW(u"RwOuter", u"<%RwInner%|%RwName%|%RwOuter%>");
        table.AddReplaceWordW(u"RwInner", u"in");
        table.AddReplaceWord("RwUtf8", "\xC3\xA9t\xC3\xA9");
    }
};

TEST_P(ReplaceWordApply, ReplacesRegisteredPlaceholders)
{
    std::u16string text = GetParam().text;
    ReplaceWordTable::Instance().Apply(text);
    EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceWordApply,
    ::testing::Values(ApplyCase{"NoPercentSigns", u"plain RwName text", u"plain RwName text"},
                      ApplyCase{"OtherLetterCase", u"%rwname% %RWNAME%", u"%rwname% %RWNAME%"},
                      ApplyCase{"TwiceInOneText", u"%RwName% and %RwName%", L + u"Bob" + L + u" and " + L + u"Bob" + L},
                      ApplyCase{"EmptyValueLeavesTwoToggles", u"a%RwEmpty%b", u"a" + L + L + u"b"},
                      ApplyCase{"NeverRegistered", u"%RwNobody% here", u"%RwNobody% here"},
                      ApplyCase{"LaterKeyInsideAValue", u"%RwOuter%",
                                L + u"<" + L + u"in" + L + u"|%RwName%|%RwOuter%>" + L},
                      ApplyCase{"Utf8Value", u"%RwUtf8%", L + u"\u00E9t\u00E9" + L}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST(ReplaceWordTable, ReplaceAllSearchesOnAfterTheInsertedValue)
{
    std::u16string text = u"xx %K% %K%";
    EXPECT_EQ(ReplaceWordTable::ReplaceAll(text, u"%K%", u"[%K%]"), 2);
    EXPECT_EQ(text, u"xx [%K%] [%K%]");

    std::u16string same = u"%K%";
    EXPECT_EQ(ReplaceWordTable::ReplaceAll(same, u"%K%", u"%K%"), 0);
    EXPECT_EQ(ReplaceWordTable::ReplaceAll(same, u"", u"v"), 0);
    EXPECT_EQ(same, u"%K%");
}

}  // namespace
