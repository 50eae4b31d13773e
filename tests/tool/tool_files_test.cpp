// What the tool writes besides the script's own output: its log, and
// panels saved by a build step, as a build engineer's folder meets them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/full_disk.h"

namespace {

using tooltest::ReadFile;
using tooltest::RunResult;
using tooltest::ToolPath;
using tooltest::WriteFile;

class ToolFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Folder = tooltest::FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
    }

    RunResult Tool(const std::string& folder, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {ToolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return tooltest::Run(argv, folder);
    }

    std::string m_Folder;
};

struct LogLink {
    const char* name;    // the link in the working folder
    const char* target;  // relative to the working folder
};

// A link in the working folder at the log's name, in any letter case, is
// not written through, even when what it names does not exist yet: the run
// says so on standard error, echoes its log to standard output as always,
// and ends as it would with a log.
TEST_F(ToolFiles, TheLogIsNeverWrittenThroughALink)
{
    const std::string run = m_Folder + "/run";
    ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
    WriteFile(run + "/build.lua", "function Build() print('built') end\n");
    const std::string victim = "the victim's own text\n";
    WriteFile(m_Folder + "/victim.txt", victim);
    const std::vector<LogLink> cases = {
        {"TARVIK.LOG", "../victim.txt"},
        {"Tarvik.log", "../victim.txt"},
        {"tarvik.Log", "../absent.txt"},
    };
    for (const LogLink& c : cases) {
        const std::string link = run + "/" + c.name;
        ASSERT_EQ(::symlink(c.target, link.c_str()), 0) << c.name;
        const RunResult result = Tool(run, {"build.lua", "Build()"});
        EXPECT_EQ(result.status, 0) << c.name << "\n" << result.err;
        EXPECT_NE(result.out.find("built  [MSG_SCRIPT]"), std::string::npos) << c.name << "\n" << result.out;
        EXPECT_NE(result.err.find("The log Tarvik.log is a link: it is not written through"), std::string::npos)
            << c.name << "\n" << result.err;
        EXPECT_EQ(ReadFile(m_Folder + "/victim.txt"), victim) << c.name;
        EXPECT_NE(::access((m_Folder + "/absent.txt").c_str(), F_OK), 0) << c.name;
        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": the link is left as it was";
        ASSERT_EQ(::unlink(link.c_str()), 0);
    }
    // Without the link the log is written as always, and nothing is said.
    const RunResult plain = Tool(run, {"build.lua", "Build()"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_NE(ReadFile(run + "/Tarvik.log").find("built  [MSG_SCRIPT]"), std::string::npos);
}

struct LogFifo {
    const char* name;  // the FIFO in the working folder
    bool read;         // somebody holds its reading end during the run
};

// A FIFO at the log's name, in any letter case, is not opened: with nobody
// reading it the open would wait for ever, and with a reader the log would
// go to whoever reads. The run says so on standard error and ends as it
// would with a log; the FIFO stays, and nothing reaches its reader.
TEST_F(ToolFiles, TheLogIsNeverOpenedOnAFifo)
{
    const std::string run = m_Folder + "/run";
    ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
    WriteFile(run + "/build.lua", "function Build() print('built') end\n");
    const std::vector<LogFifo> cases = {
        {"TARVIK.LOG", false},
        {"Tarvik.log", false},
        {"tarvik.Log", true},
    };
    for (const LogFifo& c : cases) {
        const std::string fifo = run + "/" + c.name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << c.name;
        const int reader = c.read ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        // A run takes well under a second; one still going after twenty is
        // held by the FIFO.
        const RunResult result = tooltest::Run({ToolPath(), "build.lua", "Build()"}, run, 20);
        EXPECT_FALSE(result.timedOut) << c.name << ": the run waited on the FIFO";
        EXPECT_EQ(result.status, 0) << c.name << "\n" << result.err;
        EXPECT_NE(result.out.find("built  [MSG_SCRIPT]"), std::string::npos) << c.name << "\n" << result.out;
        EXPECT_NE(result.err.find("The log Tarvik.log is not a regular file: it is not written to"),
                  std::string::npos)
            << c.name << "\n" << result.err;
        if (reader >= 0) {
            char buffer[256];
            EXPECT_LE(::read(reader, buffer, sizeof(buffer)), 0) << c.name << ": the log reached the FIFO's reader";
            ::close(reader);
        }
        struct stat st;
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.name << ": the FIFO is left as it was";
        ASSERT_EQ(::unlink(fifo.c_str()), 0);
    }
}

struct PanelTarget {
    const char* name;
    const char* file;    // relative to the working folder
    uint64_t diskLimit;  // 0: no limit
    bool written;
};

// A build step that saves a panel can check the answer: the script below
// fails the step when SavePanel answers false, so the run exits 1, and a
// file that was there before is kept. A folder that takes no new file is a
// missing one, or one whose name is taken by a file (which refuses root
// too, as a read-only folder would not).
TEST_F(ToolFiles, AStepFailsWhenItsPanelCannotBeSaved)
{
    // The tip makes the panel file some 20 KB, past the full disk's limit.
    WriteFile(m_Folder + "/p.ui", "Panel = { Name = 'P', Tip = string.rep('t', 20000) }\n");
    WriteFile(m_Folder + "/save.lua",
              "function Save(file)\n"
              "  local panel = GetUIMan():AddPanel('p.ui')\n"
              "  assert(panel, 'no panel')\n"
              "  local written = GetUIMan():SavePanel(panel, file)\n"
              "  if written ~= true then error('SavePanel failed on ' .. file) end\n"
              "end\n");
    WriteFile(m_Folder + "/a_file", "not a folder\n");
    ASSERT_EQ(::mkdir((m_Folder + "/taken.ui").c_str(), 0755), 0);
    WriteFile(m_Folder + "/taken.ui/inside", "x");
    const std::string previous = "Panel = { Name = 'Previous' }\n";
    WriteFile(m_Folder + "/kept.ui", previous);

    const std::vector<PanelTarget> cases = {
        {"written", "saved.ui", 0, true},
        {"missing folder", "missing/saved.ui", 0, false},
        {"folder is a file", "a_file/saved.ui", 0, false},
        {"name taken by a folder", "taken.ui", 0, false},
        {"full disk", "kept.ui", 4096, false},
    };
    for (const PanelTarget& c : cases) {
        RunResult result;
        if (c.diskLimit) {
            scratch::FullDisk full(c.diskLimit);
            result = Tool(m_Folder, {"save.lua", std::string("Save('") + c.file + "')"});
        } else {
            result = Tool(m_Folder, {"save.lua", std::string("Save('") + c.file + "')"});
        }
        EXPECT_EQ(result.status, c.written ? 0 : 1) << c.name << "\n" << result.out << result.err;
        if (c.written) {
            EXPECT_NE(ReadFile(m_Folder + "/" + c.file).find("Name = \"P\""), std::string::npos) << c.name;
        } else {
            EXPECT_NE(result.out.find(std::string("SavePanel failed on ") + c.file), std::string::npos)
                << c.name << "\n" << result.out;
        }
    }
    EXPECT_EQ(ReadFile(m_Folder + "/kept.ui"), previous);
    EXPECT_EQ(ReadFile(m_Folder + "/a_file"), "not a folder\n");
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file is left: " << entry.path();
}

}  // namespace
