// Every writer that replaces a file at a name (the engine's whole-file and
// temporary-file writers, the Lua table writer, the archive, the language
// table maker and the save store) by what may stand at that name: a
// folder, FIFO, socket or device there is never replaced, the writer says
// why and answers false (the maker ends non-zero), and the thing stays as it
// was. A write past the process's limit on the size of files fails as one
// to a full disk does, with the system's reason, leaving the previous file
// and no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "application/rms_fixture.h"
#include "language_table.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "support/bounded_child.h"
#include "support/process.h"
#include "util/file_io.h"
#include "vfs/archive.h"
#include "win32/crt.h"
#include "win32/file_names.h"

namespace {

enum class Writer {
    WHOLE_FILE,           // util::WriteWholeFile
    PLATFORM_WHOLE_FILE,  // crt::WriteWholeFile
    TEMP_FILE,            // FileIO::OpenTempBeside, Write, CommitTempTo
    LUA_DUMP_FILE,        // LuaDumpFile in a script state
    SAVE_ARCHIVE,         // Archive::SaveArchive
    LANGUAGE_MAKER,       // the make_language program
    SAVE_STORE,           // GameRMS::Save
    SAVE_STORE_START,     // GameRMS::Load's trial of the save folder
};

const char* NameOf(Writer writer)
{
    switch (writer) {
    case Writer::WHOLE_FILE: return "WholeFile";
    case Writer::PLATFORM_WHOLE_FILE: return "PlatformWholeFile";
    case Writer::TEMP_FILE: return "TempFile";
    case Writer::LUA_DUMP_FILE: return "LuaDumpFile";
    case Writer::SAVE_ARCHIVE: return "SaveArchive";
    case Writer::LANGUAGE_MAKER: return "MakeLanguage";
    case Writer::SAVE_STORE: return "SaveStore";
    case Writer::SAVE_STORE_START: return "SaveStoreStart";
    }
    return "?";
}

enum class NonFile { FOLDER, FIFO, SOCKET, DEVICE };

const char* NameOf(NonFile kind)
{
    switch (kind) {
    case NonFile::FOLDER: return "Folder";
    case NonFile::FIFO: return "Fifo";
    case NonFile::SOCKET: return "Socket";
    case NonFile::DEVICE: return "Device";
    }
    return "?";
}

// What a writer answered: whether it wrote, and what it said (its reason,
// the log's lines, or the program's standard error and status).
struct Answer {
    bool written = false;
    std::string said;
};

// What stands at a name, as far as a writer could change it.
struct Standing {
    bool found = false;
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t device = 0;  // the node's own device numbers, for a device
};

Standing Look(const std::string& path)
{
    Standing standing;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return standing;
    standing.found = true;
    standing.mode = st.st_mode;
    standing.inode = st.st_ino;
    standing.device = st.st_rdev;
    return standing;
}

std::vector<std::string> TempFilesIn(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".tmp") found.push_back(entry.path().filename().string());
    return found;
}

// Letters in no order, so that neither deflate nor a table maker makes the
// bytes much fewer than they are.
std::string Letters(size_t count)
{
    std::string text(count, 'a');
    uint32_t x = 2463534242u;
    for (char& c : text) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>('a' + x % 26);
    }
    return text;
}

// The save store's application and folder, with each writer's way in.
class Writers : public rmstest::RmsTest {
protected:
    void SetUp() override
    {
        rmstest::RmsTest::SetUp();
        std::filesystem::create_directories(m_Dir + "/Fennlow");
    }
    void TearDown() override
    {
        if (m_Socket >= 0) ::close(m_Socket);
        rmstest::RmsTest::TearDown();
    }

    std::string Target(Writer writer) const { return IsStore(writer) ? SavePath() : m_Dir + "/out.bin"; }
    static bool IsStore(Writer writer) { return writer == Writer::SAVE_STORE || writer == Writer::SAVE_STORE_START; }

    // Puts the kind of thing at the name; false (with the reason in `why`)
    // where this process cannot make it.
    bool Make(NonFile kind, const std::string& path, std::string& why)
    {
        switch (kind) {
        case NonFile::FOLDER:
            std::filesystem::create_directories(path);
            WriteBytes(path + "/inside", {'x'});
            return true;
        case NonFile::FIFO:
            if (::mkfifo(path.c_str(), 0644) == 0) return true;
            why = std::strerror(errno);
            return false;
        case NonFile::SOCKET: {
            // Bound at a short name in the test's folder (a socket's name
            // has room for 107 bytes), then moved to the name, still bound.
            m_Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            struct sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, "listening");
            if (m_Socket < 0 || ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                ::listen(m_Socket, 1) != 0 || std::rename("listening", path.c_str()) != 0) {
                why = std::strerror(errno);
                return false;
            }
            return true;
        }
        case NonFile::DEVICE:
            // A node of the null device's numbers, made here and never in
            // /dev: a writer that replaced it would take only the test's
            // node. Making one needs the right to make device nodes.
            if (::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) return true;
            why = std::string("no device node can be made here (") + std::strerror(errno) +
                  "): that needs the right to make device nodes (root's CAP_MKNOD)";
            return false;
        }
        return false;
    }

    // The store behind the save's name: made on first use, as the
    // application's start-up makes it.
    rmstest::RecordingRMS* Store()
    {
        if (!m_pStore) m_pStore = static_cast<rmstest::RecordingRMS*>(m_pApp->Adopt(new rmstest::RecordingRMS));
        return m_pStore;
    }

    // What a writer reads before it writes the bytes: the archive's entry,
    // the maker's Lua table (pairs of a key and a text, its table at least
    // as long as the bytes).
    void Prepare(Writer writer, const std::string& bytes)
    {
        if (writer == Writer::SAVE_ARCHIVE) WriteBytes("entry.txt", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        if (writer != Writer::LANGUAGE_MAKER) return;
        std::string table = "Strings = {\n";
        for (size_t at = 0, key = 0; at < bytes.size(); at += 100, ++key)
            table += "  \"KEY_" + std::to_string(key) + "\", [==[" + bytes.substr(at, 100) + "]==],\n";
        table += "}\n";
        std::ofstream(m_Dir + "/strings.lua") << table;
    }

    // Writes the bytes at the target as the writer does (after Prepare).
    Answer Write(Writer writer, const std::string& target, const std::string& bytes)
    {
        Answer answer;
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        logcap::Clear();
        switch (writer) {
        case Writer::WHOLE_FILE:
            answer.written = util::WriteWholeFile(target, bytes.data(), size, &answer.said) == util::WHOLE_FILE_WRITTEN;
            break;
        case Writer::PLATFORM_WHOLE_FILE:
            answer.written = crt::WriteWholeFile(target.c_str(), bytes.data(), bytes.size(), answer.said);
            break;
        case Writer::TEMP_FILE: {
            util::FileIO file;
            if (file.OpenTempBeside(target, util::FILE_WRITE | util::FILE_BINARY)) {
                file.Write(bytes.data(), size);
                answer.written = file.CommitTempTo(target);
            }
            answer.said = file.GetFailure();
            break;
        }
        case Writer::LUA_DUMP_FILE: {
            LuaPlus::LuaState* state = script::CreateState();
            if (!state) return answer;
            state->GetGlobals().SetString("target", target.c_str());
            state->GetGlobals().SetString("text", bytes.c_str());
            if (state->DoString("written = LuaDumpFile(target, 'Saved', { text = text })") == 0)
                answer.written = state->GetGlobal("written").GetBoolean();
            script::CloseState(state);
            answer.said = logcap::Text();
            break;
        }
        case Writer::SAVE_ARCHIVE: {
            vfs::Archive archive;
            answer.written = archive.AddFile("entry.txt") && archive.SaveArchive(target);
            answer.said = logcap::Text();
            break;
        }
        case Writer::LANGUAGE_MAKER: {
            const proc::Result run = proc::Run({MAKE_LANGUAGE, m_Dir + "/strings.lua", target}, "", 60);
            answer.written = run.status == 0;
            answer.said =
                run.err + "(status " + std::to_string(run.status) + ", signal " + std::to_string(run.signal) + ")";
            break;
        }
        case Writer::SAVE_STORE:
            Store()->Save();
            answer.said = Store()->GetSaveFailure();
            answer.written = answer.said.empty();
            break;
        case Writer::SAVE_STORE_START:
            Store()->Load();
            answer.said = logcap::Text();
            answer.written = !LogHas("Unable to write a file beside the savegame");
            break;
        }
        return answer;
    }

    rmstest::RecordingRMS* m_pStore = nullptr;
    int m_Socket = -1;
};

const Writer REPLACING[] = {Writer::WHOLE_FILE,   Writer::PLATFORM_WHOLE_FILE, Writer::TEMP_FILE,
                            Writer::LUA_DUMP_FILE, Writer::SAVE_ARCHIVE,       Writer::LANGUAGE_MAKER,
                            Writer::SAVE_STORE};
const NonFile NON_FILES[] = {NonFile::FOLDER, NonFile::FIFO, NonFile::SOCKET, NonFile::DEVICE};

std::string ReasonFor(NonFile kind)
{
    return kind == NonFile::FOLDER ? "a folder has that name"
                                   : "it is not a regular file (a FIFO, device or socket is never written)";
}

void ExpectKept(NonFile kind, const std::string& path, const Standing& before)
{
    const Standing after = Look(path);
    ASSERT_TRUE(after.found) << path << " is gone";
    EXPECT_EQ(after.mode, before.mode) << "what stands at the name changed its kind or mode";
    EXPECT_EQ(after.inode, before.inode) << "what stands at the name was replaced";
    EXPECT_EQ(after.device, before.device) << "the device node is another";
    if (kind == NonFile::FOLDER) {
        std::ifstream inside(path + "/inside");
        EXPECT_EQ(inside.get(), 'x') << "the folder lost what it held";
    }
    EXPECT_EQ(TempFilesIn(std::filesystem::path(path).parent_path().string()), std::vector<std::string>{});
}

class WhatStandsAtTheName : public Writers, public ::testing::WithParamInterface<std::tuple<Writer, NonFile>> {};

TEST_P(WhatStandsAtTheName, IsKeptAndTheWriterSaysWhy)
{
    const Writer writer = std::get<0>(GetParam());
    const NonFile kind = std::get<1>(GetParam());
    const std::string target = Target(writer);
    std::string why;
    if (!Make(kind, target, why)) {
        if (kind == NonFile::DEVICE) GTEST_SKIP() << why;
        FAIL() << "cannot make the " << NameOf(kind) << " at " << target << ": " << why;
    }
    const Standing before = Look(target);
    const std::string bytes = "Some bytes to write\n";
    Prepare(writer, bytes);
    const Answer answer = Write(writer, target, bytes);
    EXPECT_FALSE(answer.written) << answer.said;
    EXPECT_NE(answer.said.find(ReasonFor(kind)), std::string::npos) << answer.said;
    if (writer == Writer::LANGUAGE_MAKER) {
        EXPECT_NE(answer.said.find("make_language: unable to write " + target + ": " + ReasonFor(kind) + "\n"),
                  std::string::npos)
            << answer.said;
        EXPECT_NE(answer.said.find("(status 1, signal 0)"), std::string::npos) << answer.said;
    }
    if (writer == Writer::SAVE_STORE) {
        EXPECT_EQ(std::vector<int>{GameRMS::ERROR_OPEN_FOR_WRITE}, m_pStore->m_Errors);
    }
    ExpectKept(kind, target, before);
}

INSTANTIATE_TEST_SUITE_P(Writers, WhatStandsAtTheName,
                         ::testing::Combine(::testing::ValuesIn(REPLACING), ::testing::ValuesIn(NON_FILES)),
                         [](const ::testing::TestParamInfo<std::tuple<Writer, NonFile>>& info) {
                             return std::string(NameOf(std::get<0>(info.param))) + "_" +
                                    NameOf(std::get<1>(info.param));
                         });

// The refusal comes as the temporary file would be made, before a byte of
// the new file is written: a writer never fills the disk with a file that
// can take no name, and the save store is not the only one to know it.
class NothingMadeForTheName : public Writers, public ::testing::WithParamInterface<NonFile> {};

TEST_P(NothingMadeForTheName, TheTemporaryFileIsRefusedWithTheReason)
{
    const NonFile kind = GetParam();
    const std::string target = Target(Writer::TEMP_FILE);
    std::string why;
    if (!Make(kind, target, why)) {
        if (kind == NonFile::DEVICE) GTEST_SKIP() << why;
        FAIL() << "cannot make the " << NameOf(kind) << " at " << target << ": " << why;
    }
    const Standing before = Look(target);
    std::string temp;
    std::string said;
    FILE* stream = crt::CreateTempFileBeside(target.c_str(), temp, said);
    EXPECT_EQ(stream, nullptr);
    if (stream) std::fclose(stream);
    if (!temp.empty()) ::unlink(temp.c_str());
    EXPECT_EQ(said, ReasonFor(kind));
    util::FileIO file;
    EXPECT_FALSE(file.OpenTempBeside(target, util::FILE_WRITE | util::FILE_BINARY));
    EXPECT_EQ(file.GetFailure(), ReasonFor(kind));
    file.DiscardTemp();
    ExpectKept(kind, target, before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NothingMadeForTheName, ::testing::ValuesIn(NON_FILES),
                         [](const ::testing::TestParamInfo<NonFile>& info) { return NameOf(info.param); });

// What comes to the name while the new file is written is looked at again
// right before the move, and is no more replaced than what stood there
// before: the temporary file goes, the thing stays.
class WhatCameToTheName : public Writers, public ::testing::WithParamInterface<std::tuple<bool, NonFile>> {};

TEST_P(WhatCameToTheName, IsKeptAtTheMove)
{
    const bool platform = std::get<0>(GetParam());
    const NonFile kind = std::get<1>(GetParam());
    const std::string target = Target(Writer::TEMP_FILE);
    const std::string bytes = "Some bytes to write\n";
    std::string said;
    std::string temp;
    util::FileIO file;
    if (platform) {
        FILE* stream = crt::CreateTempFileBeside(target.c_str(), temp, said);
        ASSERT_NE(stream, nullptr) << said;
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
        EXPECT_EQ(std::fclose(stream), 0);
    } else {
        ASSERT_TRUE(file.OpenTempBeside(target, util::FILE_WRITE | util::FILE_BINARY)) << file.GetFailure();
        file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    std::string why;
    if (!Make(kind, target, why)) {
        if (!temp.empty()) ::unlink(temp.c_str());
        if (kind == NonFile::DEVICE) GTEST_SKIP() << why;
        FAIL() << "cannot make the " << NameOf(kind) << " at " << target << ": " << why;
    }
    const Standing before = Look(target);
    bool moved = false;
    if (platform) {
        moved = crt::MoveTempOver(temp, target.c_str(), said);
    } else {
        moved = file.CommitTempTo(target);
        said = file.GetFailure();
    }
    EXPECT_FALSE(moved);
    EXPECT_EQ(said, ReasonFor(kind));
    ExpectKept(kind, target, before);
}

INSTANTIATE_TEST_SUITE_P(Moves, WhatCameToTheName,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(NON_FILES)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, NonFile>>& info) {
                             return std::string(std::get<0>(info.param) ? "MoveTempOver_" : "CommitTempTo_") +
                                    NameOf(std::get<1>(info.param));
                         });

// What another process makes at the name in the instant between the
// writer's last look and its move (planted there by the hook every move
// calls at that instant) is kept as well: the move exchanges the names and
// puts back what was no file, so nothing at the name is ever lost, and the
// writer says why. Whether a file stood at the name before, or nothing did,
// takes the move two ways.
class WhatCameBeforeTheMove : public Writers, public ::testing::WithParamInterface<std::tuple<bool, NonFile>> {
protected:
    void TearDown() override
    {
        win32::testing::SetBeforeMoveHook(nullptr);
        Writers::TearDown();
    }
};

TEST_P(WhatCameBeforeTheMove, IsPutBackAndRefused)
{
    const bool fileBefore = std::get<0>(GetParam());
    const NonFile kind = std::get<1>(GetParam());
    const std::string target = Target(Writer::WHOLE_FILE);
    if (fileBefore) WriteBytes(target, {'o', 'l', 'd'});
    bool made = false;
    std::string why;
    Standing before;
    win32::testing::SetBeforeMoveHook([&](const std::string& hostPath) {
        EXPECT_EQ(hostPath, target);
        ::unlink(hostPath.c_str());
        made = Make(kind, hostPath, why);
        before = Look(hostPath);
    });
    const std::string bytes = "Some bytes to write\n";
    std::string said;
    const bool written =
        util::WriteWholeFile(target, bytes.data(), static_cast<uint32_t>(bytes.size()), &said) ==
        util::WHOLE_FILE_WRITTEN;
    win32::testing::SetBeforeMoveHook(nullptr);
    if (!made) {
        if (kind == NonFile::DEVICE) GTEST_SKIP() << why;
        FAIL() << "cannot make the " << NameOf(kind) << " at " << target << ": " << why;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(said, ReasonFor(kind));
    ExpectKept(kind, target, before);
}

INSTANTIATE_TEST_SUITE_P(Moves, WhatCameBeforeTheMove,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(NON_FILES)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, NonFile>>& info) {
                             return std::string(std::get<0>(info.param) ? "OverAFile_" : "OverNothing_") +
                                    NameOf(std::get<1>(info.param));
                         });

// A limit on the size of files ("ulimit -f"), with the signal it sends at
// its default action as a shell leaves it: each writer runs in a child of
// its own, so the limit never reaches the test program.
class PastTheSizeLimit : public Writers, public ::testing::WithParamInterface<Writer> {};

TEST_P(PastTheSizeLimit, TheWriteFailsAsOnAFullDiskAndKeepsThePreviousFile)
{
    const Writer writer = GetParam();
    const std::string target = Target(writer);
    const rlim_t LIMIT = 4096;
    if (IsStore(writer)) {
        // The store's first start makes the save, of a size far past the
        // limit, that it loads again.
        Store()->Load();
        ASSERT_EQ(Store()->GetSaveFailure(), "");
        ASSERT_EQ(ReadBytes(target).size(), GameRMS::IMAGE_SIZE);
    } else {
        WriteBytes(target, {'o', 'l', 'd', '\n'});
    }
    const std::vector<uint8_t> before = ReadBytes(target);
    ASSERT_FALSE(before.empty());
    const std::string bytes = Letters(20000);
    Prepare(writer, bytes);
    const bounded::Outcome run = bounded::Run(
        [&] {
            ::signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit;
            if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit could be read");
            limit.rlim_cur = LIMIT;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit could be set");
            const Answer answer = Write(writer, target, bytes);
            return std::string(answer.written ? "written\n" : "not written\n") + answer.said;
        },
        {60, bounded::NO_LIMIT_MEGABYTES});
    ASSERT_TRUE(run.finished) << "the writer's process did not end by itself: "
                              << (run.signal ? strsignal(run.signal) : "") << " "
                              << bounded::Describe(run, {60, bounded::NO_LIMIT_MEGABYTES});
    EXPECT_EQ(run.report.rfind("not written\n", 0), 0u) << run.report;
    EXPECT_NE(run.report.find(std::strerror(EFBIG)), std::string::npos) << run.report;
    if (writer == Writer::LANGUAGE_MAKER) {
        EXPECT_NE(run.report.find("(status 1, signal 0)"), std::string::npos) << run.report;
    }
    EXPECT_EQ(ReadBytes(target), before) << "the previous file changed";
    EXPECT_EQ(TempFilesIn(std::filesystem::path(target).parent_path().string()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Writers, PastTheSizeLimit,
                         ::testing::Values(Writer::WHOLE_FILE, Writer::PLATFORM_WHOLE_FILE, Writer::TEMP_FILE,
                                           Writer::LUA_DUMP_FILE, Writer::SAVE_ARCHIVE, Writer::LANGUAGE_MAKER,
                                           Writer::SAVE_STORE, Writer::SAVE_STORE_START),
                         [](const ::testing::TestParamInfo<Writer>& info) { return NameOf(info.param); });

// A file written in place (the log, a file a script opens to write) meets
// the limit too: its write fails with the system's reason, and the program
// goes on, as with the writers above.
TEST_F(Writers, AFileWrittenInPlacePastTheSizeLimitFailsItsWrite)
{
    const std::string target = m_Dir + "/in_place.txt";
    const std::string bytes = Letters(20000);
    const bounded::Outcome run = bounded::Run(
        [&] {
            ::signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit;
            if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit could be read");
            limit.rlim_cur = 4096;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit could be set");
            util::FileIO file;
            if (!file.Open(target, util::FILE_WRITE | util::FILE_BINARY)) return "not opened: " + file.GetFailure();
            file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
            return std::string(file.CloseChecked() ? "written\n" : "not written\n") + file.GetFailure();
        },
        {60, bounded::NO_LIMIT_MEGABYTES});
    ASSERT_TRUE(run.finished) << "the writer's process did not end by itself: "
                              << (run.signal ? strsignal(run.signal) : "") << " "
                              << bounded::Describe(run, {60, bounded::NO_LIMIT_MEGABYTES});
    EXPECT_EQ(run.report, std::string("not written\n") + std::strerror(EFBIG));
}

// A file written in place (the log, a file a script opens to write) that
// has other names (hard links) is refused whichever way it is opened, and
// none of its names loses a byte: the write would change what every name
// holds, and so would emptying it before the refusal.
TEST_F(Writers, AFileWithOtherNamesIsNotWrittenInPlaceNorEmptied)
{
    const std::string victim = m_Dir + "/victim.txt";
    const std::string target = m_Dir + "/in_place.txt";
    const std::string held = "what the other name holds\n";
    WriteBytes(victim, std::vector<uint8_t>(held.begin(), held.end()));
    ASSERT_EQ(::link(victim.c_str(), target.c_str()), 0) << std::strerror(errno);
    auto holds = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const uint32_t flags : {util::FILE_WRITE | util::FILE_BINARY, util::FILE_WRITE | util::FILE_TEXT}) {
        util::FileIO file;
        EXPECT_FALSE(file.Open(target, flags)) << flags;
        EXPECT_EQ(file.GetFailure(), std::strerror(EMLINK)) << flags;
        EXPECT_EQ(holds(victim), held) << flags;
        EXPECT_EQ(holds(target), held) << flags;
    }
    for (const char* mode : {"w", "wb", "a", "ab", "w+"}) {
        errno = 0;
        FILE* stream = crt::fopen(target.c_str(), mode);
        EXPECT_EQ(stream, nullptr) << mode;
        if (stream) std::fclose(stream);
        EXPECT_EQ(errno, EMLINK) << mode;
        EXPECT_EQ(holds(victim), held) << mode;
        EXPECT_EQ(holds(target), held) << mode;
    }
}

// A folder of a file system that takes names of at most 143 bytes (as an
// encrypted home folder does; most take 255), mounted for the test from a
// folder of its own by the tests' short-names file system. Skipped where
// no such system can be mounted (no FUSE device, or no right to mount).
class ShortNames : public ::testing::Test {
protected:
    static constexpr size_t LONGEST = 143;

    void SetUp() override
    {
#ifndef SHORT_NAMES_FS
        GTEST_SKIP() << "built without libfuse3: no file system of short names to write on";
#else
        char* here = ::getcwd(nullptr, 0);
        ASSERT_NE(here, nullptr);
        m_Backing = std::string(here) + "/backing";
        m_Mount = std::string(here) + "/short";
        std::free(here);
        ASSERT_EQ(::mkdir(m_Backing.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(m_Mount.c_str(), 0755), 0);
        const std::string log = m_Backing + ".log";
        const std::string longest = std::to_string(LONGEST);
        m_Pid = ::fork();
        ASSERT_GE(m_Pid, 0);
        if (m_Pid == 0) {
            // Ends with the test program, unmounting as it goes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execl(SHORT_NAMES_FS, SHORT_NAMES_FS, m_Backing.c_str(), m_Mount.c_str(), longest.c_str(),
                    static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        // Ready when the folder is the mounted system's; a system that
        // cannot be mounted ends its program at once.
        for (int look = 0; look < 3000; ++look) {
            struct statfs there;
            if (::statfs(m_Mount.c_str(), &there) == 0 && there.f_type == FUSE_SUPER_MAGIC) return;
            int status = 0;
            if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                std::ifstream in(log);
                const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                GTEST_SKIP() << "no file system of short names can be mounted here: " << said;
            }
            ::usleep(10000);
        }
        FAIL() << "the file system of short names was not mounted after 30 s";
#endif
    }
    void TearDown() override
    {
        if (m_Pid <= 0) return;
        ::umount2(m_Mount.c_str(), MNT_DETACH);
        ::kill(m_Pid, SIGTERM);
        for (int look = 0; look < 1000 && ::waitpid(m_Pid, nullptr, WNOHANG) == 0; ++look) ::usleep(10000);
        if (::waitpid(m_Pid, nullptr, WNOHANG) == 0) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }

    static constexpr long FUSE_SUPER_MAGIC = 0x65735546;
    std::string m_Backing;
    std::string m_Mount;
    pid_t m_Pid = -1;
};

// A name the folder takes is written, though the name with the temporary
// file's suffix (".XXXXXX.tmp") would be too long for it: the temporary
// name is cut to what the folder says it takes. A name past that is
// refused before anything is made, with the folder's own limit.
TEST_F(ShortNames, ANameTheFolderTakesIsWrittenThroughItsTemporaryFile)
{
    auto holds = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string bytes = "Some bytes to write\n";
    const std::string whole = m_Mount + "/" + std::string(LONGEST - 4, 'w') + ".bin";
    std::string said;
    EXPECT_EQ(util::WriteWholeFile(whole, bytes.data(), static_cast<uint32_t>(bytes.size()), &said),
              util::WHOLE_FILE_WRITTEN)
        << said;
    EXPECT_EQ(holds(whole), bytes);
    const std::string temp = m_Mount + "/" + std::string(LONGEST - 10, 't') + ".bin";
    util::FileIO file;
    ASSERT_TRUE(file.OpenTempBeside(temp, util::FILE_WRITE | util::FILE_BINARY)) << file.GetFailure();
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(file.CommitTempTo(temp)) << file.GetFailure();
    EXPECT_EQ(holds(temp), bytes);
    EXPECT_EQ(TempFilesIn(m_Mount), std::vector<std::string>());

    const std::string tooLong = m_Mount + "/" + std::string(LONGEST + 1, 'x');
    EXPECT_EQ(util::WriteWholeFile(tooLong, bytes.data(), static_cast<uint32_t>(bytes.size()), &said),
              util::WHOLE_FILE_NOT_OPENED);
    EXPECT_EQ(said, "its name is 144 bytes long, and the folder takes names of at most 143 bytes");
    EXPECT_EQ(::access(tooLong.c_str(), F_OK), -1);
}

}  // namespace
