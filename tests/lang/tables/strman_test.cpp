/*
 * Exercises the string table in lang::StrMan through its two loaders: the binary one, fed with
 * files that BcolWriter saves, and the script one, fed with small Lua texts. The table is a
 * process-wide instance, so the fixture empties it after each test. The captured log is checked
 * beside the contents, because a load can return true and still have reported a damaged record. A
 * load that returns false must leave the table empty, whatever it held before.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/bcol_writer.h"
#include "support/log_capture.h"
#include "lang/tables/strman.h"
#include "support/files.h"

namespace {

using testfiles::WriteText;

using lang_test::BcolWriter;

// Holds the severity mark and the newline too, so Count finds it only where the message ends with
// both.
const char* const READ_ERROR = "> Error in reading Loc file!  [MSG_ERROR]\n";

class StrManTest : public logcap::Test {
protected:
    void TearDown() override
    {
        // The instance outlives the test, so entries left in it would still be there when the next
        // test starts.
        lang::StrMan::Instance().ClearSet();
        logcap::Test::TearDown();
    }
    lang::StrMan& Table() { return lang::StrMan::Instance(); }
    bool Load(const BcolWriter& file, const std::string& name)
    {
        // EXPECT rather than ASSERT, since gtest's fatal macros work only in functions returning
        // void. After a failed save the load still runs and its result is returned.
        EXPECT_TRUE(file.Save(name));
        return Table().Load(name);
    }
    static int Count(const std::string& text)
    {
        int n = 0;
        // Each search resumes one character past the last hit, so overlapping hits count as well:
        // "aa" is found twice in "aaa".
        for (size_t at = Log().find(text); at != std::string::npos; at = Log().find(text, at + 1)) ++n;
        return n;
    }
};

TEST_F(StrManTest, LoadsRecordsAndFindsThemInEitherForm)
{
    BcolWriter file;
    file.Record(u"OK_TXT", u"Okay").Record(u"GREETING", u"Gr\u00fc\u00df dich \u3053\u3093\u306b\u3061\u306f");
    ASSERT_TRUE(Load(file, "valid.bin"));
    EXPECT_EQ(Table().GetElementCount(), 2);
    EXPECT_EQ(Table().GetString("OK_TXT"), u"Okay");
    EXPECT_EQ(Table().GetString("ok_txt"), u"Okay");
    EXPECT_EQ(Table().GetString(u"Greeting"), u"Gr\u00fc\u00df dich \u3053\u3093\u306b\u3061\u306f");
    EXPECT_EQ(Table().GetString("MISSING"), u"");
    EXPECT_EQ(Table().GetString(""), u"");
    EXPECT_EQ(Table().GetString(u""), u"");
    // The three lookups that found nothing must not have logged either: an empty text is the whole
    // answer for a missing or empty key.
    EXPECT_EQ(Log(), "");
}

TEST_F(StrManTest, FirstRecordOfAKeyWins)
{
    BcolWriter file;
    // The keys differ in case alone and so are one key to the table; the later two neither replace
    // the text nor raise the count.
    file.Record(u"OK_TXT", u"first").Record(u"ok_txt", u"second").Record(u"Ok_Txt", u"third");
    ASSERT_TRUE(Load(file, "cases.bin"));
    EXPECT_EQ(Table().GetElementCount(), 1);
    EXPECT_EQ(Table().GetString("OK_TXT"), u"first");
    EXPECT_EQ(Table().GetString("ok_txt"), u"first");
}

TEST_F(StrManTest, EmptyKeysAndTextsAreDropped)
{
    BcolWriter file;
    file.Record(u"EMPTY", u"").Record(u"", u"no key").Record(u"KEPT", u"yes");
    // The explicit lengths carry the zero unit into the file, where building from the bare literal
    // would stop at it. A key ends at its first zero: the first one here becomes empty and is
    // dropped, the second is stored as AB.
    file.Record(std::u16string(u"\0HIDDEN", 7), u"zero first").Record(std::u16string(u"AB\0CD", 5), u"cut key");
    file.Record(u"TEXT_CUT", std::u16string(u"be\0fore", 7));
    ASSERT_TRUE(Load(file, "empty.bin"));
    EXPECT_EQ(Table().GetString("EMPTY"), u"");
    EXPECT_EQ(Table().GetString("KEPT"), u"yes");
    EXPECT_EQ(Table().GetString("AB"), u"cut key");
    EXPECT_EQ(Table().GetString("TEXT_CUT"), u"be");
    // KEPT, AB and TEXT_CUT. A dropped record and a stored empty text both answer u"", so only
    // this count shows that EMPTY was not stored.
    EXPECT_EQ(Table().GetElementCount(), 3);
}

TEST_F(StrManTest, TruncatedRecordKeepsTheRecordsBeforeIt)
{
    struct Cut {
        const char* name;
        size_t bytes;  // taken from the end of the last record
    };
    // The last record is K=4, "LAST", T=4, "text": 4 + 8 + 4 + 8 bytes.
    for (const Cut& cut : {Cut{"in_text", 3}, Cut{"whole_text", 8}, Cut{"in_t", 10}, Cut{"in_key", 14},
                           Cut{"in_k", 22}}) {
        // The rounds share one log, and the counts below are meant for a single round.
        ClearLog();
        BcolWriter file;
        // Of the last record's 24 bytes the cuts leave 21, 16, 14, 10 and 2. The file thus ends
        // inside the text, just before it, inside T, inside the key and inside K.
        file.Record(u"ONE", u"1").Record(u"TWO", u"2").Record(u"LAST", u"text").Cut(cut.bytes);
        ASSERT_TRUE(Load(file, std::string("cut_") + cut.name + ".bin")) << cut.name;
        EXPECT_EQ(Table().GetElementCount(), 2) << cut.name;
        EXPECT_EQ(Table().GetString("TWO"), u"2") << cut.name;
        EXPECT_EQ(Count(READ_ERROR), 1) << cut.name << ": " << Log();
        // Counts errors of any wording, so the read error above must be the only one.
        EXPECT_EQ(Count("[MSG_ERROR]"), 1) << cut.name;
    }
}

TEST_F(StrManTest, FileEndingRightAfterALengthEndsQuietly)
{
    BcolWriter file;
    // The file stops straight after a key length of 5, and this passes for a normal end. The
    // "whole_text" cut above stops straight after a text length instead, and that is a read error.
    file.Record(u"ONE", u"1").Word(5);
    ASSERT_TRUE(Load(file, "after_k.bin"));
    EXPECT_EQ(Table().GetString("ONE"), u"1");
    EXPECT_EQ(Log(), "");
}

TEST_F(StrManTest, OnlyTheMagicIsAnEmptyTable)
{
    ASSERT_TRUE(Load(BcolWriter(), "magic_only.bin"));
    EXPECT_EQ(Table().GetElementCount(), 0);
    // The load succeeds and yet logs the error once, unlike a file that ends after a key length.
    EXPECT_EQ(Count(READ_ERROR), 1);
}

TEST_F(StrManTest, WrongMagicOrMissingFileEmptiesTheTable)
{
    BcolWriter good;
    good.Record(u"ONE", u"1");
    BcolWriter wrong(false);
    wrong.Word(0x6C6F6363).Record(u"TWO", u"2");
    ASSERT_TRUE(good.Save("good.bin"));
    ASSERT_TRUE(wrong.Save("wrong.bin"));
    std::ofstream("short.bin") << "bc";
    for (const char* name : {"wrong.bin", "short.bin", "missing.bin"}) {
        // Filled again for each name, so that the count of 0 below comes from the failed load and
        // not from a table that was empty already.
        ASSERT_TRUE(Table().Load("good.bin"));
        ClearLog();
        EXPECT_FALSE(Table().Load(name)) << name;
        EXPECT_EQ(Table().GetElementCount(), 0) << name;
        EXPECT_EQ(Count(std::string("> Unable to load Language file ") + name + "!  [MSG_ERROR]\n"), 1) << Log();
    }
}

TEST_F(StrManTest, OverLongRecordKeepsItsStartAndTheRecordsAfterIt)
{
    // The change of letter shows which part is kept: of the 1500 units the first 1023 stay, 1000
    // times K and 23 times L.
    const std::u16string longKey = std::u16string(1000, u'K') + std::u16string(500, u'L');
    const std::u16string longText = std::u16string(1023, u'\u3042') + u"lost";
    BcolWriter file;
    file.Record(longKey, u"long key").Record(u"LONG_TEXT", longText).Record(u"AFTER", u"found");
    ASSERT_TRUE(Load(file, "long.bin"));
    // Found only if the loader steps over the units it does not keep; otherwise it would take the
    // rest of the long text for the next record's length.
    EXPECT_EQ(Table().GetString("AFTER"), u"found");
    EXPECT_EQ(Table().GetString(u"LONG_TEXT"), std::u16string(1023, u'\u3042'));
    EXPECT_EQ(Table().GetString(std::u16string(1000, u'K') + std::u16string(23, u'L')), u"long key");
    // One for the long key and one for the long text; shortening is no error.
    EXPECT_EQ(Count("[MSG_WARNING]"), 2);
    EXPECT_EQ(Count("[MSG_ERROR]"), 0);
}

TEST_F(StrManTest, LengthBeyondTheFileIsAReadError)
{
    BcolWriter file;
    // The length promises far more units than the three that follow. This must end as a read
    // error, not as an over-long key that is shortened.
    file.Record(u"ONE", u"1").Word(0xFFFFFFFFu).Units(u"KEY");
    ASSERT_TRUE(Load(file, "huge.bin"));
    EXPECT_EQ(Table().GetString("ONE"), u"1");
    EXPECT_EQ(Count(READ_ERROR), 1);
}

TEST_F(StrManTest, ScriptTablesPairKeysWithTexts)
{
    struct Case {
        const char* name;
        const char* script;
        int entries;
    };
    for (const Case& c : {Case{"four", "Strings = { 'A', 'a', 'B', 'b' }", 2},
                          Case{"five", "Strings = { 'A', 'a', 'B', 'b', 'C' }", 2},
                          Case{"none", "Strings = {}", 0},
                          Case{"not_table", "Strings = 'A'", 0},
                          Case{"missing", "Other = { 'A', 'a' }", 0}}) {
        const std::string file = std::string("strings_") + c.name + ".lua";
        WriteText(file, c.script);
        EXPECT_TRUE(Table().LoadScript(file)) << c.name;
        // The table is not cleared between rounds, so the 0 after the two entries of "five" also
        // shows that a script load replaces the contents. In "five" the last key has no text and
        // is left out.
        EXPECT_EQ(Table().GetElementCount(), c.entries) << c.name;
    }
}

TEST_F(StrManTest, ScriptTextsAreConvertedAndFirstKeyWins)
{
    WriteText("strings.lua", "Strings = { 'HELLO', 'Gr\xc3\xbc\xc3\x9f', 'hello', 'again', 'KANA', '\xe3\x81\x82' }");
    ASSERT_TRUE(Table().LoadScript("strings.lua"));
    EXPECT_EQ(Table().GetString("Hello"), u"Gr\u00fc\u00df");
    EXPECT_EQ(Table().GetString("KANA"), u"\u3042");
}

TEST_F(StrManTest, ScriptEntriesThatAreNoTextsAreSkipped)
{
    // Entries pair up by position: A with a, B with 12, {} with c, D with d. The second pair fails
    // by its text and the third by its key, one error each, and D still meets its own text. The
    // number is not turned into a text.
    WriteText("mixed.lua", "Strings = { 'A', 'a', 'B', 12, {}, 'c', 'D', 'd' }");
    ASSERT_TRUE(Table().LoadScript("mixed.lua"));
    EXPECT_EQ(Table().GetString("A"), u"a");
    EXPECT_EQ(Table().GetString("B"), u"");
    EXPECT_EQ(Table().GetString("D"), u"d");
    EXPECT_EQ(Count("[MSG_ERROR]"), 2) << Log();
}

TEST_F(StrManTest, BrokenScriptIsAFailedLoad)
{
    WriteText("good.lua", "Strings = { 'A', 'a' }");
    WriteText("broken.lua", "Strings = { 'A', ");
    for (const char* name : {"broken.lua", "absent.lua"}) {
        // A filled table before each name shows that the failure itself empties it, both for a
        // script that does not parse and for one that is absent.
        ASSERT_TRUE(Table().LoadScript("good.lua"));
        ClearLog();
        EXPECT_FALSE(Table().LoadScript(name));
        EXPECT_EQ(Table().GetElementCount(), 0);
        EXPECT_EQ(Count(std::string("> Unable to load Language file ") + name + "!  [MSG_ERROR]\n"), 1) << Log();
    }
}

}  // namespace
