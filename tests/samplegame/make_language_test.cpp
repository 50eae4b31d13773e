// The sample's language table maker, run as the build runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

class MakeLanguage : public scratch::Test {
protected:
    // The exit status, with what the tool wrote to standard error kept in m_Errors.
    int Run(const std::string& source, const std::string& target)
    {
        const std::string errors = Path("errors.txt");
        const std::string command =
            std::string("'") + MAKE_LANGUAGE + "' '" + source + "' '" + target + "' 2>'" + errors + "'";
        const int status = std::system(command.c_str());
        const std::vector<uint8_t> text = ReadBytes(errors);
        m_Errors.assign(text.begin(), text.end());
        fs::remove(errors);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string m_Errors;
};

TEST_F(MakeLanguage, WritesThroughNoLinkBesideOrAtItsTarget)
{
    const std::vector<uint8_t> outside = {'o', 'u', 't'};
    const std::vector<uint8_t> linked = {'l', 'i', 'n', 'k'};
    WriteBytes(Path("outside.txt"), outside);
    WriteBytes(Path("linked.txt"), linked);
    // A link where the tool once put its temporary file, and one in place of the table.
    fs::create_symlink("outside.txt", Path("english.bin.tmp"));
    fs::create_symlink("linked.txt", Path("english.bin"));
    std::ofstream(Path("english.lua")) << "Strings = { \"HELLO\", \"Hi\" }\n";

    ASSERT_EQ(0, Run(Path("english.lua"), Path("english.bin")));
    EXPECT_EQ(outside, ReadBytes(Path("outside.txt")));
    EXPECT_EQ(linked, ReadBytes(Path("linked.txt")));
    EXPECT_TRUE(fs::is_symlink(Path("english.bin.tmp")));
    EXPECT_FALSE(fs::is_symlink(Path("english.bin")));
    // "bcol", then "HELLO" and "Hi" as counted UTF-16.
    const std::vector<uint8_t> table = ReadBytes(Path("english.bin"));
    ASSERT_EQ(table.size(), 4u + 4u + 10u + 4u + 4u);
    EXPECT_EQ(std::string(table.begin(), table.begin() + 4), "bcol");
    EXPECT_EQ(table[4], 5);
    EXPECT_EQ(table[8], 'H');
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(m_Dir)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 5) << "no temporary file is left";
}

// Every Lua data file is read under a budget of 4,194,304 elements and
// string bytes. A table it cuts is no table: the tool fails naming the
// budget, and writes nothing (an old table stays as it was), where it once
// wrote a text of 4.2 MB as empty, or blamed the entry where it ran out.
TEST_F(MakeLanguage, ATableTheReadBudgetCutsFailsNamingItAndWritesNothing)
{
    std::string many = "Strings = {\n";
    for (int i = 0; i < 300000; ++i)
        many += "\"KEY_" + std::to_string(i) + "\", \"Text " + std::to_string(i) + "\",\n";
    many += "}\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"one text of 4.2 MB", "Strings = { \"LONG\", \"" + std::string(4200000, 'a') + "\" }\n"},
        {"300,000 pairs", many},
    };
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const auto& c : cases) {
        std::ofstream(Path("strings.lua")) << c.text;
        WriteBytes(Path("old.bin"), old);
        for (const char* target : {"new.bin", "old.bin"}) {
            EXPECT_EQ(1, Run(Path("strings.lua"), Path(target))) << c.name << ", " << target;
            EXPECT_NE(m_Errors.find("make_language: the read budget of 4,194,304 elements and string bytes ran out "),
                      std::string::npos)
                << c.name << ": " << m_Errors;
            EXPECT_EQ(m_Errors.find("not both texts"), std::string::npos) << c.name << ": " << m_Errors;
        }
        EXPECT_FALSE(fs::exists(Path("new.bin"))) << c.name;
        EXPECT_EQ(old, ReadBytes(Path("old.bin"))) << c.name;
    }
}

// A table whose last key lost its text (an odd number of entries) is no
// table: the tool fails naming the file and the lone key, and writes
// nothing (an old table stays as it was), where it once dropped the key.
TEST_F(MakeLanguage, ATableWithALoneLastKeyFailsNamingItAndWritesNothing)
{
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    std::ofstream(Path("odd.lua")) << "Strings = { \"HELLO\", \"Hi\", \"BYE\" }\n";
    WriteBytes(Path("old.bin"), old);
    for (const char* target : {"new.bin", "old.bin"}) {
        EXPECT_EQ(1, Run(Path("odd.lua"), Path(target))) << target;
        EXPECT_EQ(m_Errors, "make_language: the last entry of " + Path("odd.lua") +
                                ", the key \"BYE\", has no text after it: Strings holds an odd number of entries\n")
            << target;
    }
    EXPECT_FALSE(fs::exists(Path("new.bin")));
    EXPECT_EQ(old, ReadBytes(Path("old.bin")));
}

}  // namespace
