// What the tool writes besides the script's own output: its log, and
// panels saved by a build step, as a build engineer's folder meets them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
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

enum class AtTheName { NOTHING, FILE, LINK, FIFO, FOLDER };

struct DumpTarget {
    const char* name;
    const char* call;    // the writer and its file
    const char* file;    // the name written, relative to the working folder or absolute
    AtTheName there;     // what stands at the name before the run
    uint64_t diskLimit;  // 0: no limit
    bool written;
    const char* logged;  // part of the log line of a refusal or failure
};

// The Lua-table writer (LuaDumpFile, LuaDumpGlobals) replaces a file as
// every writer of the engine does: a link at the name is replaced, its
// target untouched; a FIFO, device or folder there is refused with a line
// in the log, never opened (a FIFO nobody reads would hold the run); and a
// write that fails (a full disk) answers false with the previous file kept.
// A step that checks the answer fails the run. The file holds the dump
// exactly as before, and reads back.
TEST_F(ToolFiles, TheLuaTableWriterReplacesAFileOrRefusesAndSaysSo)
{
    // The long string makes either dump some 20 KB, past the full disk's limit.
    WriteFile(m_Folder + "/dump.lua",
              "Data = { n = 1.5, s = 'a\\\\b \"q\"', list = { 1, 2 }, big = string.rep('t', 20000) }\n"
              "function Dump(how, file)\n"
              "  local written\n"
              "  if how == 'file' then written = LuaDumpFile(file, 'Saved', Data) else written = LuaDumpGlobals(file) end\n"
              "  print('answer: ', tostring(written))\n"
              "  if written ~= true then error('the dump failed on ' .. file) end\n"
              "  local saved = setmetatable({}, { __index = _G })\n"
              "  assert(loadfile(file, 't', saved))()\n"
              "  local d = how == 'file' and saved.Saved or saved.Data\n"
              "  assert(d.n == 1.5 and d.s == Data.s and d.list[2] == 2 and d.big == Data.big, 'read back')\n"
              "end\n");
    const std::string previous = "Saved = { kept = true }\n";
    const std::string precious = "precious\n";
    const std::vector<DumpTarget> cases = {
        {"a new file", "file", "new.lua", AtTheName::NOTHING, 0, true, nullptr},
        {"a file replaced", "file", "old.lua", AtTheName::FILE, 0, true, nullptr},
        {"the globals to a new file", "globals", "globals.lua", AtTheName::NOTHING, 0, true, nullptr},
        {"a link", "file", "link.lua", AtTheName::LINK, 0, true, nullptr},
        {"the globals over a link", "globals", "link.lua", AtTheName::LINK, 0, true, nullptr},
        {"a FIFO", "file", "fifo.lua", AtTheName::FIFO, 0, false, "it is not a regular file"},
        {"the globals to a FIFO", "globals", "fifo.lua", AtTheName::FIFO, 0, false, "it is not a regular file"},
        {"a device", "file", "/dev/full", AtTheName::NOTHING, 0, false, "it is not a regular file"},
        {"a folder", "file", "folder.lua", AtTheName::FOLDER, 0, false, "a folder has that name"},
        {"a full disk", "file", "old.lua", AtTheName::FILE, 4096, false, "File too large"},
        {"the globals on a full disk", "globals", "old.lua", AtTheName::FILE, 4096, false, "File too large"},
    };
    for (const DumpTarget& c : cases) {
        const std::string file = c.file[0] == '/' ? std::string(c.file) : m_Folder + "/" + c.file;
        const std::string victim = m_Folder + "/victim.txt";
        switch (c.there) {
        case AtTheName::NOTHING: break;
        case AtTheName::FILE: WriteFile(file, previous); break;
        case AtTheName::LINK:
            WriteFile(victim, precious);
            ASSERT_EQ(::symlink("victim.txt", file.c_str()), 0) << c.name;
            break;
        case AtTheName::FIFO: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0) << c.name; break;
        case AtTheName::FOLDER: ASSERT_EQ(::mkdir(file.c_str(), 0755), 0) << c.name; break;
        }
        const std::vector<std::string> argv = {ToolPath(), "dump.lua",
                                               std::string("Dump('") + c.call + "', '" + c.file + "')"};
        RunResult result;
        {
            // A run takes well under a second; one still going after twenty is
            // held by the FIFO.
            std::unique_ptr<scratch::FullDisk> full(c.diskLimit ? new scratch::FullDisk(c.diskLimit) : nullptr);
            result = tooltest::Run(argv, m_Folder, 20);
        }
        EXPECT_FALSE(result.timedOut) << c.name << ": the run waited on what stands at the name";
        EXPECT_EQ(result.status, c.written ? 0 : 1) << c.name << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find(std::string("answer: ") + (c.written ? "true" : "false")), std::string::npos)
            << c.name << "\n" << result.out;
        if (c.logged) {
            EXPECT_NE(result.out.find(std::string("Unable to write the Lua file ") + c.file + ": " + c.logged),
                      std::string::npos)
                << c.name << "\n" << result.out;
        }
        struct stat st;
        ASSERT_EQ(::lstat(file.c_str(), &st), 0) << c.name;
        switch (c.there) {
        case AtTheName::NOTHING:
        case AtTheName::FILE:
            if (c.file[0] == '/') break;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
            if (!c.written) {
                EXPECT_EQ(ReadFile(file), previous) << c.name;
            }
            break;
        case AtTheName::LINK:
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name << ": the link is replaced by the file";
            EXPECT_EQ(ReadFile(victim), precious) << c.name << ": the link's target is untouched";
            break;
        case AtTheName::FIFO: EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.name << ": the FIFO is left as it was"; break;
        case AtTheName::FOLDER: EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name << ": the folder is left as it was"; break;
        }
        if (c.written && c.call == std::string("file")) {
            // The format as it always was: sorted keys, two spaces a level.
            const std::string text = ReadFile(file);
            EXPECT_EQ(text.substr(0, 12), "Saved = {\n  ") << c.name;
            EXPECT_NE(text.find("  list = {\n    [1] = 1,\n    [2] = 2,\n  },\n  n = 1.5,\n  s = \"a\\\\b \\\"q\\\"\",\n}\n"),
                      std::string::npos)
                << c.name << "\n" << text.substr(text.size() > 200 ? text.size() - 200 : 0);
        }
        if (c.there == AtTheName::FIFO || c.there == AtTheName::FOLDER || c.there == AtTheName::LINK) {
            if (c.there == AtTheName::FOLDER) {
                ::rmdir(file.c_str());
            } else {
                ::unlink(file.c_str());
            }
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file is left: " << entry.path();
}

}  // namespace
