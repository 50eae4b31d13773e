// What the tool writes besides the script's own output: its log, and
// panels saved by a build step, as a build engineer's folder meets them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
// says so on standard error, echoes its log to standard output as always
// (where it says the log was refused, never that it was created), and ends
// as it would with a log.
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
        EXPECT_NE(result.out.find("> Logfile refused: Tarvik.log is a link: it is not written through  [MSG_WARNING]"),
                  std::string::npos)
            << c.name << "\n" << result.out;
        EXPECT_EQ(result.out.find("Logfile created"), std::string::npos) << c.name << "\n" << result.out;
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
    EXPECT_NE(plain.out.find("> Logfile created  [MSG_INIT]"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("Logfile refused"), std::string::npos) << plain.out;
    EXPECT_NE(ReadFile(run + "/Tarvik.log").find("built  [MSG_SCRIPT]"), std::string::npos);
}

// A file at the log's name that has other names (hard links), in any
// letter case, is neither emptied nor written: the log would replace what
// those names hold. The run says so once on standard error and ends as it
// would with a log.
TEST_F(ToolFiles, TheLogIsNeverWrittenOverAFileWithOtherNames)
{
    const std::string run = m_Folder + "/run";
    ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
    WriteFile(run + "/build.lua", "function Build() print('built') end\n");
    const std::string victim = "the victim's own text\n";
    const std::string refusal = "Tarvik.log has other names (hard links): it is not written through";
    for (const char* name : {"Tarvik.log", "TARVIK.LOG"}) {
        WriteFile(m_Folder + "/victim.txt", victim);
        const std::string there = run + "/" + name;
        ASSERT_EQ(::link((m_Folder + "/victim.txt").c_str(), there.c_str()), 0) << name;
        const RunResult result = Tool(run, {"build.lua", "Build()"});
        EXPECT_EQ(result.status, 0) << name << "\n" << result.err;
        EXPECT_NE(result.out.find("built  [MSG_SCRIPT]"), std::string::npos) << name << "\n" << result.out;
        EXPECT_EQ(result.err, "The log " + refusal + ", and this run keeps no log file\n") << name;
        EXPECT_NE(result.out.find("> Logfile refused: " + refusal + "  [MSG_WARNING]"), std::string::npos)
            << name << "\n" << result.out;
        EXPECT_EQ(ReadFile(m_Folder + "/victim.txt"), victim) << name;
        EXPECT_EQ(ReadFile(there), victim) << name;
        ASSERT_EQ(::unlink(there.c_str()), 0);
    }
}

enum class AtTheLog { FIFO, FIFO_READ, FOLDER };

struct LogInTheWay {
    const char* name;     // what stands in the working folder at the log's name
    AtTheLog what;        // FIFO_READ: a FIFO whose reading end somebody holds during the run
    std::string refusal;  // after "The log " on standard error, and after "Logfile refused: " in the echo
};

// A FIFO at the log's name, in any letter case, is not opened: with nobody
// reading it the open would wait for ever, and with a reader the log would
// go to whoever reads. A folder there cannot take the log, and the refusal
// gives the system's reason. Either way the run says so on standard error
// and ends as it would with a log; what stood at the name stays (a folder
// empty), and nothing reaches a FIFO's reader. Its echo says the log was
// refused and why, never that it was created.
TEST_F(ToolFiles, TheLogIsNeverOpenedOnAFifoAndSaysWhyAFolderRefusesIt)
{
    const std::string run = m_Folder + "/run";
    ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
    WriteFile(run + "/build.lua", "function Build() print('built') end\n");
    const std::string notRegular = "Tarvik.log is not a regular file: it is not written to";
    const std::string folder = std::string("Tarvik.log cannot be opened: ") + std::strerror(EISDIR);
    const std::vector<LogInTheWay> cases = {
        {"TARVIK.LOG", AtTheLog::FIFO, notRegular},
        {"Tarvik.log", AtTheLog::FIFO, notRegular},
        {"tarvik.Log", AtTheLog::FIFO_READ, notRegular},
        {"Tarvik.log", AtTheLog::FOLDER, folder},
        {"TARVIK.LOG", AtTheLog::FOLDER, folder},
    };
    for (const LogInTheWay& c : cases) {
        const std::string there = run + "/" + c.name;
        const bool fifo = c.what != AtTheLog::FOLDER;
        const std::string which = std::string(c.name) + (fifo ? " (a FIFO)" : " (a folder)");
        if (fifo) {
            ASSERT_EQ(::mkfifo(there.c_str(), 0644), 0) << which;
        } else {
            ASSERT_EQ(::mkdir(there.c_str(), 0755), 0) << which;
        }
        const int reader = c.what == AtTheLog::FIFO_READ ? ::open(there.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        // A run takes well under a second; one still going after a minute
        // is held by the FIFO.
        const RunResult result = tooltest::Run({ToolPath(), "build.lua", "Build()"}, run, 60);
        EXPECT_FALSE(result.timedOut) << which << ": the run waited on the FIFO";
        EXPECT_EQ(result.status, 0) << which << "\n" << result.err;
        EXPECT_NE(result.out.find("built  [MSG_SCRIPT]"), std::string::npos) << which << "\n" << result.out;
        EXPECT_NE(result.err.find("The log " + c.refusal + ", and this run keeps no log file\n"), std::string::npos)
            << which << "\n" << result.err;
        EXPECT_NE(result.out.find("> Logfile refused: " + c.refusal + "  [MSG_WARNING]"), std::string::npos)
            << which << "\n" << result.out;
        EXPECT_EQ(result.out.find("Logfile created"), std::string::npos) << which << "\n" << result.out;
        if (reader >= 0) {
            char buffer[256];
            EXPECT_LE(::read(reader, buffer, sizeof(buffer)), 0) << which << ": the log reached the FIFO's reader";
            ::close(reader);
        }
        struct stat st;
        ASSERT_EQ(::lstat(there.c_str(), &st), 0) << which;
        if (fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << which << ": the FIFO is left as it was";
            ASSERT_EQ(::unlink(there.c_str()), 0);
        } else {
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << which << ": the folder is left as it was";
            ASSERT_EQ(::rmdir(there.c_str()), 0) << which << ": the folder is left empty";
        }
    }
}

struct PanelTarget {
    const char* name;
    const char* file;    // relative to the working folder
    uint64_t diskLimit;  // 0: no limit
    bool written;
    std::string logged;  // the log line of a failure, with the system's reason
};

// A build step that saves a panel can check the answer: the script below
// fails the step when SavePanel answers false, so the run exits 1, and a
// file that was there before is kept; the log says why, in the system's
// words. A folder that takes no new file is a missing one, or one whose name
// is taken by a file (which refuses root too, as a read-only folder would
// not).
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
        {"written", "saved.ui", 0, true, ""},
        {"missing folder", "missing/saved.ui", 0, false,
         std::string("Unable to open WriteLua file at missing/saved.ui: ") + std::strerror(ENOENT)},
        {"folder is a file", "a_file/saved.ui", 0, false,
         std::string("Unable to open WriteLua file at a_file/saved.ui: ") + std::strerror(ENOTDIR)},
        {"name taken by a folder", "taken.ui", 0, false,
         "Unable to open WriteLua file at taken.ui: a folder has that name"},
        {"full disk", "kept.ui", 4096, false,
         std::string("Unable to write WriteLua file at kept.ui: ") + std::strerror(EFBIG) + "; the old file is kept"},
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
            EXPECT_NE(result.out.find("> " + c.logged + "  [MSG_"), std::string::npos) << c.name << "\n" << result.out;
        }
    }
    EXPECT_EQ(ReadFile(m_Folder + "/kept.ui"), previous);
    EXPECT_EQ(ReadFile(m_Folder + "/a_file"), "not a folder\n");
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file is left: " << entry.path();
}

struct WriteFailure {
    const char* name;
    const char* step;    // the function text run
    uint64_t diskLimit;  // 0: no limit
    std::string logged;  // the whole log line's text, the system's reason at its end
};
void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

class ToolWriteFailure : public ToolFiles, public ::testing::WithParamInterface<WriteFailure> {};

// A file a build step cannot write is logged with the reason the system
// gives, after the message that names it, and the step fails; the archive
// and the animation below stand for every writer of the engine.
TEST_P(ToolWriteFailure, TheLogSaysWhy)
{
    const WriteFailure& c = GetParam();
    // Bytes that do not deflate, so the archive passes the full disk's limit.
    std::string noise(20000, '\0');
    uint32_t seed = 12345;
    for (char& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    WriteFile(m_Folder + "/entry.txt", noise);
    ASSERT_EQ(::mkdir((m_Folder + "/taken.pak").c_str(), 0755), 0);
    WriteFile(m_Folder + "/taken.pak/inside", "x");
    ASSERT_EQ(::mkdir((m_Folder + "/anim").c_str(), 0755), 0);
    WriteFile(m_Folder + "/anim/walk.sbp", "AnimationData = { { Name = 'walk', Frames = { { Rot = 1 } } } }\n");
    ASSERT_EQ(::mkdir((m_Folder + "/anim/walk.bpp").c_str(), 0755), 0);
    WriteFile(m_Folder + "/step.lua",
              "function Pack(file)\n"
              "  local archive = CreateArchive()\n"
              "  assert(archive:AddFile('entry.txt'))\n"
              "  if not archive:SaveArchive(file) then error('the archive was not saved') end\n"
              "end\n");
    RunResult result;
    {
        std::unique_ptr<scratch::FullDisk> full(c.diskLimit ? new scratch::FullDisk(c.diskLimit) : nullptr);
        result = Tool(m_Folder, {"step.lua", c.step});
    }
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("> " + c.logged + "  [MSG_ERROR]\n"), std::string::npos) << result.out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Folder))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file is left: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ToolWriteFailure,
    ::testing::Values(
        WriteFailure{"AnArchiveInAMissingFolder", "Pack('nodir/x.pak')", 0,
                     std::string("Unable to save archive nodir/x.pak : ") + std::strerror(ENOENT)},
        WriteFailure{"AnArchiveWhereAFolderStands", "Pack('taken.pak')", 0,
                     "Unable to save archive taken.pak : a folder has that name"},
        WriteFailure{"AnArchiveOnAFullDisk", "Pack('full.pak')", 4096,
                     std::string("Unable to save archive full.pak : ") + std::strerror(EFBIG)},
        WriteFailure{"AnAnimationWhereAFolderStands", "ConvertAnimations()", 0,
                     "Unable to open file anim/walk.bpp for exporting animation walk: a folder has that name"}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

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
            // A run takes well under a second; one still going after a
            // minute is held by the FIFO.
            std::unique_ptr<scratch::FullDisk> full(c.diskLimit ? new scratch::FullDisk(c.diskLimit) : nullptr);
            result = tooltest::Run(argv, m_Folder, 60);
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

enum class Writer { FILE, GLOBALS };

struct ReadBackCase {
    const char* name;
    Writer writer;
    const char* global;  // Lua: the name LuaDumpFile writes, or the global LuaDumpGlobals finds
    const char* value;   // Lua: the value written
    const char* back;    // Lua: what reads back where it is not the value itself
    const char* before;  // Lua run before the dump, or nullptr
};

// The script of a case: Write() dumps in one run of the tool, Check() reads
// the file back in the next, a fresh state, and compares exactly: a NaN
// reads back as NaN and -0 as -0. A LuaDumpFile file is run as any script
// of the game is; a dump of every global holds the libraries too (their
// functions as nil), so it runs in a table of its own.
std::string ReadBackScript(const ReadBackCase& c)
{
    return std::string("local function Name() return ") + c.global + " end\n" +
           "local function Value() return " + c.value + " end\n" +
           "local function Back() return " + (c.back ? c.back : c.value) + " end\n" +
           "function Write()\n" + (c.before ? c.before : "") + "\n" +
           (c.writer == Writer::FILE ? "  local written = LuaDumpFile('out.lua', Name(), Value())\n"
                                     : "  rawset(_G, Name(), Value())\n"
                                       "  local written = LuaDumpGlobals('out.lua')\n") +
           "  print('answer: ' .. tostring(written))\n"
           "end\n"
           "local function same(a, b)\n"
           "  if type(a) ~= type(b) then return false end\n"
           "  if type(a) == 'number' then\n"
           "    if a ~= a then return b ~= b end\n"
           "    return a == b and 1 / a == 1 / b\n"
           "  end\n"
           "  if type(a) ~= 'table' then return a == b end\n"
           "  for k, v in pairs(a) do if not same(v, rawget(b, k)) then return false end end\n"
           "  for k in pairs(b) do if rawget(a, k) == nil then return false end end\n"
           "  return true\n"
           "end\n"
           "function Check()\n" +
           (c.writer == Writer::FILE ? "  dofile('out.lua')\n"
                                       "  local got = rawget(_G, Name())\n"
                                     : "  local env = {}\n"
                                       "  assert(loadfile('out.lua', 't', env))()\n"
                                       "  local got = rawget(env, Name())\n") +
           "  print('read back: ' .. tostring(same(Back(), got)))\n"
           "end\n";
}

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class DumpReadBack : public ::testing::TestWithParam<ReadBackCase> {};

// What LuaDumpFile and LuaDumpGlobals write reads back exactly in a fresh
// state: a key or a global name that is not a plain name of the dialect
// (its reserved words include `continue`) is written so that it loads, a
// number so that it reads back the same, and a key no text can name is left
// out with a comment.
TEST_P(DumpReadBack, TheFileReadsBackExactly)
{
    const ReadBackCase& c = GetParam();
    const std::string folder = tooltest::FreshFolder(std::string("DumpReadBack.") + c.name);
    WriteFile(folder + "/case.lua", ReadBackScript(c));
    const RunResult written = tooltest::Run({ToolPath(), "case.lua", "Write()"}, folder, 60);
    EXPECT_EQ(written.status, 0) << written.out << written.err;
    ASSERT_NE(written.out.find("answer: true"), std::string::npos) << written.out;
    const std::string text = ReadFile(folder + "/out.lua");
    const RunResult back = tooltest::Run({ToolPath(), "case.lua", "Check()"}, folder, 60);
    EXPECT_EQ(back.status, 0) << back.out << back.err << "\nthe file:\n" << text.substr(0, 2000);
    EXPECT_NE(back.out.find("read back: true"), std::string::npos)
        << back.out << "\nthe file:\n" << text.substr(0, 2000);
}

const char* const EVERY_RESERVED_WORD =
    "(function() local t = {} for w in ('and break do else elseif end false for function goto if in local nil "
    "not or repeat return then true until while continue'):gmatch('%a+') do t[w] = w end return t end)()";

INSTANTIATE_TEST_SUITE_P(
    Values, DumpReadBack,
    ::testing::Values(
        ReadBackCase{"ReservedWordsAsKeys", Writer::FILE, "'Saved'", R"({["end"] = 1, ["nil"] = 2})", nullptr,
                     nullptr},
        ReadBackCase{"EveryReservedWordAsAKey", Writer::FILE, "'Saved'", EVERY_RESERVED_WORD, nullptr, nullptr},
        ReadBackCase{"GotoAsAKey", Writer::FILE, "'Saved'", R"({["goto"] = 1, [1] = {["goto"] = 2}})", nullptr,
                     nullptr},
        ReadBackCase{"ContinueAsAKey", Writer::FILE, "'Saved'", R"({["continue"] = 1})", nullptr, nullptr},
        ReadBackCase{"ATableAsAKeyIsLeftOut", Writer::FILE, "'Saved'", "{[{}] = 1, kept = 2}", "{kept = 2}",
                     nullptr},
        ReadBackCase{"KeysNoTextNamesAreLeftOut", Writer::FILE, "'Saved'",
                     "{[print] = 1, [io.stdout] = 2, [coroutine.create(print)] = 3, [true] = 4, [false] = 5, kept = 6}",
                     "{[true] = 4, [false] = 5, kept = 6}", nullptr},
        ReadBackCase{"InfinitiesAndNaN", Writer::FILE, "'Saved'",
                     "{[1/0] = 1/0, [-1/0] = -1/0, nan = 0/0, list = {0/0, 1/0, -1/0}}", nullptr, nullptr},
        ReadBackCase{"PointOnePlusPointTwo", Writer::FILE, "'Saved'", "0.1 + 0.2", nullptr, nullptr},
        ReadBackCase{"BigIntegers", Writer::FILE, "'Saved'",
                     "{2^53, 2^53 + 1, 2^53 + 2, -(2^53 + 2), 2^63, 123456789012345678, [2^53 + 2] = 2^60 + 2^8}",
                     nullptr, nullptr},
        ReadBackCase{"SignedZeroAndExtremeExponents", Writer::FILE, "'Saved'",
                     "{-0.0, 0, 1e-300, 1.2345678901234567e-300, 2.2250738585072014e-308, 5e-324, "
                     "1.7976931348623157e308, -1.7976931348623157e308, [0.1 + 0.2] = 1e300}",
                     nullptr, nullptr},
        ReadBackCase{"FunctionAsTheName", Writer::FILE, "'function'", "1", nullptr, nullptr},
        ReadBackCase{"ANameWithASpace", Writer::FILE, "'a b'",
                     R"({["x y"] = 1, ['say "hi"'] = 2, ["two\nlines"] = 3, ["nul\0byte"] = 4, [""] = 5, ["\r\\"] = 6})",
                     nullptr, nullptr},
        ReadBackCase{"ANameWithAQuoteANewlineAndANul", Writer::FILE, R"('q"\n\0z')", "'v'", nullptr, nullptr},
        ReadBackCase{"ANumberAsTheName", Writer::FILE, "7", "{1}", nullptr, nullptr},
        ReadBackCase{"EnvAsTheName", Writer::FILE, "'_ENV'", "{1}", nullptr, nullptr},
        ReadBackCase{"AGlobalNamedFunction", Writer::GLOBALS, "'function'", "1", nullptr, nullptr},
        ReadBackCase{"AGlobalNamedWithASpace", Writer::GLOBALS, "'a b'", "{x = 1}", nullptr, nullptr},
        ReadBackCase{"AGlobalNamedWithAQuoteANewlineAndANul", Writer::GLOBALS, R"('q"\n\0z')", "2", nullptr,
                     nullptr},
        ReadBackCase{"AGlobalNamedEnv", Writer::GLOBALS, "'_ENV'", "3", nullptr, nullptr},
        ReadBackCase{"AGlobalNamedByInfinity", Writer::GLOBALS, "1/0", "4", nullptr, nullptr},
        ReadBackCase{"GlobalsNoTextNamesAreLeftOut", Writer::GLOBALS, "'Kept'", "5", nullptr,
                     "_G[{}] = 1 _G[print] = 2"},
        ReadBackCase{"AGlobalOfPointOnePlusPointTwo", Writer::GLOBALS, "'Sum'", "{0.1 + 0.2, 2^53 + 2}",
                     nullptr, nullptr}),
    [](const ::testing::TestParamInfo<ReadBackCase>& info) { return std::string(info.param.name); });

struct UnwritableName {
    const char* name;
    const char* global;  // Lua: the name given to LuaDumpFile
};

void PrintTo(const UnwritableName& c, std::ostream* os) { *os << c.name; }

class DumpNameRefused : public ::testing::TestWithParam<UnwritableName> {};

// A name no Lua text can assign is refused: LuaDumpFile answers false, the
// log says why, and the file at the name is kept.
TEST_P(DumpNameRefused, AnswersFalseAndKeepsTheFile)
{
    const UnwritableName& c = GetParam();
    const std::string folder = tooltest::FreshFolder(std::string("DumpNameRefused.") + c.name);
    const std::string previous = "Saved = { kept = true }\n";
    WriteFile(folder + "/out.lua", previous);
    WriteFile(folder + "/case.lua", std::string("function Write()\n"
                                                "  print('answer: ' .. tostring(LuaDumpFile('out.lua', ") +
                                        c.global + ", {1})))\nend\n");
    const RunResult result = tooltest::Run({ToolPath(), "case.lua", "Write()"}, folder, 60);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("answer: false"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Unable to write the Lua file out.lua: the name "), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(folder + "/out.lua"), previous);
}

INSTANTIATE_TEST_SUITE_P(Names, DumpNameRefused,
                         ::testing::Values(UnwritableName{"Nil", "nil"}, UnwritableName{"ATable", "{}"},
                                           UnwritableName{"AFunction", "print"}, UnwritableName{"NaN", "0/0"}),
                         [](const ::testing::TestParamInfo<UnwritableName>& info) {
                             return std::string(info.param.name);
                         });

struct GlobalsReadBack {
    const char* name;
    const char* holds;  // Lua: true once the dump of every global is read back into the state that wrote it
};

void PrintTo(const GlobalsReadBack& c, std::ostream* os) { *os << c.name; }

class DumpOfEveryGlobal : public ::testing::TestWithParam<GlobalsReadBack> {};

// A dump of every global read back into the state that wrote it: each
// function reads back as nil, and each library as a table of what it holds
// besides functions. The strings' methods and the integer operators, in
// chunks loaded before and after, go on working: they reach the string
// library through the strings' metatable, which the dump leaves alone. The
// kit's own entry there, the operators' table, is not in the dump. The
// script keeps what it needs after the read in locals; `dumped` is the
// dump's text and `AndBefore` a function of the script file, which uses `&`.
TEST_P(DumpOfEveryGlobal, ReadBackInItsStateLeavesTheOperators)
{
    const GlobalsReadBack& c = GetParam();
    const std::string folder = tooltest::FreshFolder(std::string("DumpOfEveryGlobal.") + c.name);
    WriteFile(folder + "/case.lua",
              std::string("local kept = { type = type, next = next, load = load, print = print, tostring = tostring,\n"
                          "               pi = math.pi }\n"
                          "local function AndBefore(a, b) return a & b end\n"
                          "function Check()\n"
                          "  local dumped = LuaDumpGlobals()\n"
                          "  assert(LuaDumpGlobals('globals.lua'), 'not written')\n"
                          "  dofile('globals.lua')\n"
                          "  kept.print('read back: ', kept.tostring(") +
                  c.holds + "))\nend\n");
    const RunResult run = tooltest::Run({ToolPath(), "case.lua", "Check()"}, folder, 60);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nread back: true  [MSG_SCRIPT]\n"), std::string::npos)
        << run.out << "\nthe file:\n"
        << ReadFile(folder + "/globals.lua").substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, DumpOfEveryGlobal,
    ::testing::Values(
        GlobalsReadBack{"HoldsNoNameOfTheKit", "not dumped:find('__tvk_', 1, true)"},
        GlobalsReadBack{"FunctionsAreNil", "print == nil and LuaDumpGlobals == nil and Check == nil"},
        GlobalsReadBack{"StringAndTableAreEmptyTables",
                        "kept.type(string) == 'table' and kept.next(string) == nil and kept.type(table) == 'table' "
                        "and kept.next(table) == nil"},
        GlobalsReadBack{"MathKeepsItsNumbers",
                        "math.pi == kept.pi and math.huge == 1/0 and math.floor == nil"},
        GlobalsReadBack{"StringMethodsWork", "('abc'):upper() == 'ABC' and ('a,b'):find(',') == 2"},
        GlobalsReadBack{"OperatorsOfAChunkLoadedBeforeWork", "AndBefore(6, 3) == 2"},
        GlobalsReadBack{"OperatorsOfAChunkLoadedAfterWork",
                        "kept.load('return (6 & 3) == 2 and (6 | 3) == 7 and (6 ^^ 3) == 5 and (1 << 4) == 16 "
                        "and (256 >> 2) == 64')()"}),
    [](const ::testing::TestParamInfo<GlobalsReadBack>& info) { return std::string(info.param.name); });

}  // namespace
