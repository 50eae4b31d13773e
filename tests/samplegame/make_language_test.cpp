// The sample's language table maker, run as the build runs it.
#include <gtest/gtest.h>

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
    int Run(const std::string& source, const std::string& target)
    {
        const std::string command =
            std::string("'") + MAKE_LANGUAGE + "' '" + source + "' '" + target + "' 2>/dev/null";
        return std::system(command.c_str());
    }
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

}  // namespace
