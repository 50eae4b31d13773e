/*
 * Checks the helpers that fetch a text from the string table, fill in its %PARAM% marks or join
 * two texts. They take no table and read the shared StrMan instance, so the fixture loads five
 * records before each test and empties the table afterwards. A key that is not found stands in for
 * its text, but only GetStringParam then fills a mark in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bcol_writer.h"
#include "lang/tables/strman.h"
#include "lang/tables/text_lookup.h"

namespace {

class TextLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lang_test::BcolWriter file;
        file.Record(u"GREET", u"Hello %PARAM%!")
            .Record(u"TWO", u"%PARAM% and %PARAM%")
            .Record(u"PLAIN", u"No marks")
            .Record(u"YES", u"Ja")
            .Record(u"NO", u"Nein");
        ASSERT_TRUE(file.Save("lookup.bin"));
        ASSERT_TRUE(lang::StrMan::Instance().Load("lookup.bin"));
    }
    void TearDown() override { lang::StrMan::Instance().ClearSet(); }
};

TEST_F(TextLookupTest, GetStringParamReplacesTheFirstMarkOrAnswersTheKey)
{
    EXPECT_EQ(lang::GetStringParam("greet", "W\xc3\xb6rld"), "Hello W\xc3\xb6rld!");
    EXPECT_EQ(lang::GetStringParam("TWO", "a"), "a and %PARAM%");
    EXPECT_EQ(lang::GetStringParam("PLAIN", "x"), "No marks");
    EXPECT_EQ(lang::GetStringParam("MISSING_%PARAM%", "x"), "MISSING_x");
}

TEST_F(TextLookupTest, FormatTextReplacesInTurn)
{
    struct Case {
        const char* key;
        std::vector<std::string> params;
        std::u16string expected;
    };
    // Parameters fill the marks from left to right and surplus ones are ignored. An empty
    // parameter ends the replacing, so {"", "b"} leaves both marks. Inserted text is not searched
    // again: after "%PARAM%" is put in, "b" goes to the text's own second mark.
    const Case cases[] = {
        {"GREET", {"you", "ignored"}, u"Hello you!"},
        {"TWO", {"a", "b"}, u"a and b"},
        {"TWO", {"a", ""}, u"a and %PARAM%"},
        {"TWO", {"", "b"}, u"%PARAM% and %PARAM%"},
        {"TWO", {"%PARAM%", "b"}, u"%PARAM% and b"},
        {"PLAIN", {"x"}, u"No marks"},
        {"MISSING %PARAM%", {"x"}, u"MISSING %PARAM%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lang::FormatText(c.key, c.params), c.expected) << c.key;
        std::vector<std::u16string> wide;
        // Copying char by char is a right conversion only for ASCII, which all of these parameters
        // are; UTF-8 is tried on its own below.
        for (const std::string& param : c.params) wide.emplace_back(param.begin(), param.end());
        EXPECT_EQ(lang::FormatText(c.key, wide), c.expected) << c.key;
    }
    EXPECT_EQ(lang::FormatText("GREET", std::vector<std::string>{"\xe3\x81\x82"}), u"Hello \u3042!");
}

TEST_F(TextLookupTest, JoinTextTakesTextOrKeyOfBoth)
{
    EXPECT_EQ(lang::JoinText("YES", "NO", true), u"Ja Nein");
    EXPECT_EQ(lang::JoinText("YES", "NO", false), u"JaNein");
    EXPECT_EQ(lang::JoinText("YES", "OTHER", true), u"Ja OTHER");
}

}  // namespace
