/*
 * Loads word lists from small Lua scripts into the shared SwearFilter and checks what it makes of
 * sample texts. Loading appends to the entries already there, so the fixture clears the filter
 * both before and after a test. The table of cases gives each list a file of its own, runs one
 * text through it and checks the log for the warning about values of the wrong kind. The single
 * tests after it cover repeated, broken and sparse lists, and compare the UTF-8 form of the filter
 * with the UTF-16 form.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "lang/lang_util.h"
#include "support/log_capture.h"
#include "lang/tables/swear_filter.h"

namespace {

class SwearFilterTest : public logcap::Test {
protected:
    void SetUp() override
    {
        logcap::Test::SetUp();
        Filter().Clear();
    }
    void TearDown() override
    {
        Filter().Clear();
        logcap::Test::TearDown();
    }
    static lang::SwearFilter& Filter() { return lang::SwearFilter::Instance(); }
    bool LoadList(const std::string& name, const std::string& script)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Load reads it.
        std::ofstream(name) << script;
        return Filter().Load(name);
    }
    static std::u16string Run(const std::u16string& text)
    {
        std::u16string out;
        Filter().Filter(text, out);
        return out;
    }
};

struct FilterCase {
    // Names both the script file and the gtest case, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* list;
    std::u16string text;
    std::u16string expected;
    // The values of the wrong kind the load names in its warning, when the
    // list holds any (they are passed over).
    const char* wrongKinds = "";
};

// Found by gtest through argument-dependent lookup; without it a failing case would be shown as a
// dump of the struct's bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class SwearFilterCases : public SwearFilterTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(SwearFilterCases, Replaces)
{
    ASSERT_TRUE(LoadList(std::string(GetParam().name) + ".lua", GetParam().list));
    EXPECT_EQ(Run(GetParam().text), GetParam().expected);
    const std::string wrongKinds = GetParam().wrongKinds;
    // An empty wrongKinds demands that no warning was logged at all, so a list with a stray value
    // cannot pass unless its case names it.
    if (wrongKinds.empty())
        EXPECT_EQ(Log().find("[MSG_WARNING]"), std::string::npos) << Log();
    else
        EXPECT_NE(Log().find(std::string(GetParam().name) + ".lua is not used whole: " + wrongKinds +
                             "; the defaults are used in their place  [MSG_WARNING]"),
                  std::string::npos)
            << Log();
}

// Without a To the replacement is "-". A replacement can complete a new hit: with ab to a, aabbb
// becomes aabb, aab and then aa. One that holds its own word, in whatever case, is not searched
// again, or "bad" to "very bad" would never end. Overlapping hits go to the leftmost, so ababa
// gives x and ba. Case is ignored for plain Latin letters but not for accented ones, and ? stands
// for exactly one character, which is why bd stays.
INSTANTIATE_TEST_SUITE_P(Lists, SwearFilterCases, ::testing::Values(
    FilterCase{"any_case", "Swear = { { From = 'bad' } }", u"Bad bAD words, bad!", u"- - words, -!"},
    FilterCase{"word_in_upper_case", "Swear = { { From = 'BAD' } }", u"so bad", u"so -"},
    FilterCase{"other_letters_keep_case", "Swear = { { From = '\xc3\xa9t\xc3\xa9' } }",
               u"\u00c9T\u00c9 \u00e9t\u00e9", u"\u00c9T\u00c9 -"},
    FilterCase{"wildcard", "Swear = { { From = 'b?d', To = '***' } }", u"bad bed b\u3042d bd", u"*** *** *** bd"},
    FilterCase{"several_words", "Swear = { { From = { 'foo', '', 'bar', 7 }, To = '#' } }", u"foobarbaz",
               u"##baz", "one of its values is a number, not a text"},
    FilterCase{"overlapping", "Swear = { { From = 'aba', To = 'x' } }", u"ababa", u"xba"},
    FilterCase{"replacement_completes_a_word", "Swear = { { From = 'ab', To = 'a' } }", u"aabbb", u"aa"},
    FilterCase{"later_entries_filter_earlier_replacements",
               "Swear = { { From = 'cat', To = 'dog' }, { From = 'dog', To = 'pet' } }", u"cat dog", u"pet pet"},
    FilterCase{"japanese_kept_by_latin_word", "Swear = { { From = 'a' } }", u"\u3061\u3061a\u3061", u"\u3061\u3061-\u3061"},
    FilterCase{"japanese_word", "Swear = { { From = '\xe3\x81\xb0\xe3\x81\x8b' } }", u"\u3070\u304b\u3067\u3059",
               u"-\u3067\u3059"},
    FilterCase{"entries_without_words", "Swear = { 'bad', { To = 'x' }, { From = {} }, { From = '' }, 5 }", u"bad",
               u"bad", "an entry of its Swear is a string, not a table (and 1 more value of the wrong kind)"},
    FilterCase{"no_list", "Other = {}", u"bad", u"bad"},
    FilterCase{"only_wildcard_ends", "Swear = { { From = '?' } }", u"abc", u"---"},
    FilterCase{"replacement_holds_its_word", "Swear = { { From = 'bad', To = 'very bad' } }", u"bad, bad",
               u"very bad, very bad"},
    FilterCase{"replacement_matches_by_case", "Swear = { { From = 'ab', To = 'xAB' } }", u"ab ab", u"xAB xAB"},
    FilterCase{"empty_replacement", "Swear = { { From = 'x', To = '' } }", u"xaxbx", u"ab"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(SwearFilterTest, LoadingAgainAppends)
{
    ASSERT_TRUE(LoadList("first.lua", "Swear = { { From = 'one' } }"));
    ASSERT_TRUE(LoadList("second.lua", "Swear = { { From = 'two', To = '2' }, { From = 'three' } }"));
    EXPECT_EQ(Filter().GetEntries().size(), 3u);
    // The entry of the first list still works beside the two added by the second.
    EXPECT_EQ(Run(u"one two three"), u"- 2 -");
}

TEST_F(SwearFilterTest, BrokenListKeepsWhatWasLoaded)
{
    ASSERT_TRUE(LoadList("words.lua", "Swear = { { From = 'one' } }"));
    ClearLog();
    EXPECT_FALSE(LoadList("broken.lua", "Swear = { { From = 'two' "));
    EXPECT_NE(Log().find("> Unable to load swear words broken.lua!  [MSG_ERROR]\n"), std::string::npos) << Log();
    EXPECT_FALSE(Filter().Load("absent.lua"));
    EXPECT_NE(Log().find("> Unable to load swear words absent.lua!  [MSG_ERROR]\n"), std::string::npos);
    // A failed load adds nothing and removes nothing, unlike the string table, which a failed load
    // empties; "two" therefore stays in the text below.
    EXPECT_EQ(Filter().GetEntries().size(), 1u);
    EXPECT_EQ(Run(u"one two"), u"- two");
}

// Lists of a few entries whose border (#) is 671,088,640: the entries there
// are, taken in index order (the last entry rewrites what the first wrote).
TEST_F(SwearFilterTest, SparseListsGiveTheEntriesTheyHoldInIndexOrder)
{
    // sparse() fills the indices 2, 4, 8 up to 2^29 with the words w1 to w29 and then sets the
    // last index. The assert in the script makes the load fail should # give another border.
    ASSERT_TRUE(LoadList("sparse.lua",
                         "local function sparse(t, last) for k = 29, 1, -1 do t[2 ^ k] = 'w' .. k end "
                         "t[671088640] = last assert(#t == 671088640) return t end "
                         "Swear = sparse({ { From = 'cat', To = 'dog' } }, { From = 'dog', To = 'pup' }) "
                         "Swear[2] = { From = sparse({ 'bad' }, 'worse') }"));
    const auto& entries = Filter().GetEntries();
    // Index 1, index 2, which the script overwrites with a table, and the last index. The strings
    // w2 to w29 left between them are no entries.
    ASSERT_EQ(entries.size(), 3u);
    // "bad", the 29 words w1 to w29, and "worse".
    EXPECT_EQ(entries[1].m_From.size(), 31u);
    // cat becomes dog by the first entry and pup by the last, which works only if the last is
    // applied after the first.
    EXPECT_EQ(Run(u"cat bad worse w1"), u"pup - - -");
}

TEST_F(SwearFilterTest, Utf8FormAgreesWithUtf16Form)
{
    ASSERT_TRUE(LoadList("utf8.lua", "Swear = { { From = { 'b?d', '\xe3\x81\xb0\xe3\x81\x8b' }, To = '\xe2\x98\x85' } }"));
    // The literal is split before the d because a hex escape would take that letter as one more
    // digit.
    for (const char* text : {"bad b\xc3\xa9" "d", "\xe3\x81\xb0\xe3\x81\x8b\xe3\x81\xa7\xe3\x81\x99 BAD", "",
                             "\xf0\x9f\x98\x80 bud"}) {
        std::string utf8;
        Filter().Filter(std::string(text), utf8);
        // The expected text is converted, filtered as UTF-16 and converted back. So b?d must match
        // a letter that takes two bytes in UTF-8, as the wildcard stands for a character and not
        // for a byte.
        EXPECT_EQ(utf8, lang::FromUnicode(Run(lang::ToUnicode(text)))) << text;
    }
    std::string utf8;
    Filter().Filter(std::string("a bad day"), utf8);
    // A fixed answer as well, since the two forms would also agree if neither replaced anything.
    EXPECT_EQ(utf8, "a \xe2\x98\x85 day");
}

}  // namespace
