// The binary readers of the engine against files that are too big or lie:
// a file of a gigabyte, one cut short, one whose count claims more than it
// holds. Each read ends at once with a log line saying why, and takes none
// of the file's size in memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bones/biped_anim_manager.h"
#include "lang/tables/strman.h"
#include "script/scripthelper.h"
#include "support/bounded_child.h"
#include "support/log_capture.h"
#include "ui/sprite_set.h"
#include "util/log.h"
#include "vfs/archive.h"
#include "vfs/vfs.h"

namespace {

const uint64_t GIB = uint64_t{1} << 30;
// What is said of a file of a gigabyte read whole.
#define OVER_GIB "it is 1,073,741,824 bytes, past the read budget of 268,435,456 bytes of a file read whole"

void PutWord(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// `head`, then zeros up to `size` bytes: a hole, which costs no disk.
void WriteSparse(const std::string& path, const std::vector<uint8_t>& head, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) { WriteSparse(path, bytes, bytes.size()); }

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : words) PutWord(bytes, word);
    return bytes;
}

// A pack of one entry record: the header, then `dataBytes` bytes of
// entries (a hole), then the table holding the record {name, offset 36,
// stored size, size, flags}, deflated.
void WritePack(const std::string& path, uint64_t dataBytes, const std::string& name, uint32_t storedSize,
               uint32_t size, uint32_t flags)
{
    std::vector<uint8_t> record(vfs::FILE_ENTRY_SIZE, 0);
    std::copy(name.begin(), name.end(), record.begin());
    const uint32_t fields[] = {vfs::ARCHIVE_HEADER_SIZE, storedSize, 0, size, flags};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) record[256 + 4 * i + b] = static_cast<uint8_t>(fields[i] >> (8 * b));
    uLongf tocSize = compressBound(record.size());
    std::vector<uint8_t> toc(tocSize);
    ASSERT_EQ(compress2(toc.data(), &tocSize, record.data(), record.size(), 9), Z_OK);
    toc.resize(tocSize);
    const uint64_t tocOffset = vfs::ARCHIVE_HEADER_SIZE + dataBytes;
    const std::vector<uint8_t> header =
        Words({vfs::ARCHIVE_MAGIC, vfs::ARCHIVE_VERSION, 1, static_cast<uint32_t>(tocOffset),
               static_cast<uint32_t>(tocSize), vfs::FILE_ENTRY_SIZE, vfs::ARCHIVE_HEADER_SIZE, storedSize, size});
    WriteSparse(path, header, tocOffset);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, toc.data(), toc.size(), static_cast<off_t>(tocOffset)), static_cast<ssize_t>(toc.size()));
    ::close(fd);
}

// The readers, each as its callers use it on the file "file".
bool ReadLanguageTable() { return lang::StrMan::Instance().Load("file"); }

bool ReadScript()
{
    LuaPlus::LuaState* state = script::CreateState();
    const bool loaded = script::LoadScriptFile(state, "file");
    script::CloseState(state);
    return loaded;
}

// A script's own loaders of a file: loadfile, and require through its
// searcher of Lua files. What they answer in place of a chunk goes to the
// log at the error level.
bool LoadInScript(const char* chunk)
{
    LuaPlus::LuaState* state = script::CreateState();
    const bool ran = state->DoString(chunk) == 0;
    const LuaPlus::LuaObject why = state->GetGlobal("why");
    const bool loaded = ran && why.IsNil();
    if (!ran) LOG_MSG(util::MSG_ERROR) << state->GetLastError();
    if (why.IsString()) LOG_MSG(util::MSG_ERROR) << why.GetString();
    script::CloseState(state);
    return loaded;
}

bool LoadScriptWithLoadfile() { return LoadInScript("local chunk chunk, why = loadfile('file')"); }

bool LoadScriptWithRequire()
{
    return LoadInScript("package.path = './?' local ok ok, why = pcall(require, 'file') if ok then why = nil end");
}

bool ReadDataFile()
{
    vfs::FileBuffer buffer;
    return vfs::VFS::Instance().LoadFile("file", buffer);
}

bool ReadArchive()
{
    vfs::Archive archive;
    return archive.LoadArchive("file");
}

bool ReadArchiveEntry()
{
    vfs::Archive archive;
    vfs::FileBuffer buffer;
    return archive.LoadArchive("file") && archive.GetFile("big.bin", buffer);
}

// Packing reads the file whole too.
bool AddToArchive()
{
    vfs::Archive archive;
    return archive.AddFile("file");
}

bool ReadSpriteCache()
{
    ui::SpriteSet set;
    return set.LoadCache("file");
}

bool ReadAnimationPack()
{
    bones::BipedAnimManager manager;
    return manager.LoadPak("file");
}

struct BadFile {
    const char* name;
    void (*make)(const std::string& path);
    bool (*read)();
    // A log line at the error level holds it.
    const char* said;
    // Whether the read answers false: a language table keeps the records
    // before its damage.
    bool fails = true;
};

void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

class BadBinaryFile : public ::testing::TestWithParam<BadFile> {};

// The read fails (or, for a language table, keeps what came before the
// damage), says why, and ends within a minute and 512 MiB: a reader that
// reads a gigabyte whole is stopped past the memory, one that walks it a
// word at a time past the time.
TEST_P(BadBinaryFile, IsSaidAndEnds)
{
    const BadFile& c = GetParam();
    c.make("file");
    const bounded::Limits limits{60.0, 512};
    const bounded::Outcome run = bounded::Run(
        [&c] {
            logcap::Start();
            const bool read = c.read();
            const std::string errors = logcap::MessagesAt("MSG_ERROR");
            logcap::Stop();
            return std::string(read ? "read\n" : "failed\n") + errors;
        },
        limits);
    ASSERT_TRUE(run.finished) << bounded::Describe(run, limits);
    EXPECT_NE(run.report.find(c.said), std::string::npos) << run.report;
    EXPECT_EQ(run.report.rfind(c.fails ? "failed\n" : "read\n", 0), 0u) << run.report;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, BadBinaryFile,
    ::testing::Values(
        BadFile{"LanguageTableOfAGigabyte", [](const std::string& p) { WriteSparse(p, Words({0x6C6F6362}), GIB); },
                &ReadLanguageTable, "Unable to load file file : " OVER_GIB},
        BadFile{"LanguageTableCutInsideAText",
                [](const std::string& p) { WriteBytes(p, Words({0x6C6F6362, 1, 0x4B, 5, 0x41})); },
                &ReadLanguageTable, "Error in reading Loc file!", false},
        BadFile{"LanguageTableClaimingTwoGigaUnits",
                [](const std::string& p) { WriteBytes(p, Words({0x6C6F6362, 0x80000000u, 0x41})); },
                &ReadLanguageTable, "Error in reading Loc file!", false},
        // A script's own loaders read a file whole too, on the same budget.
        BadFile{"ScriptOfAGigabyteThroughLoadfile", [](const std::string& p) { WriteSparse(p, {'-', '-'}, GIB); },
                &LoadScriptWithLoadfile, "cannot read file: " OVER_GIB},
        BadFile{"ScriptOfAGigabyteThroughRequire", [](const std::string& p) { WriteSparse(p, {'-', '-'}, GIB); },
                &LoadScriptWithRequire, "cannot read ./file: " OVER_GIB},
        // Images, sounds and the save are read through the same load.
        BadFile{"DataFileOfAGigabyte", [](const std::string& p) { WriteSparse(p, {}, GIB); }, &ReadDataFile,
                "Unable to load file file : " OVER_GIB},
        BadFile{"ScriptOfAGigabyte", [](const std::string& p) { WriteSparse(p, {'-', '-'}, GIB); }, &ReadScript,
                "Unable to load file file : " OVER_GIB},
        BadFile{"ArchiveTableOfAGigabyte",
                [](const std::string& p) {
                    WriteSparse(p,
                                Words({vfs::ARCHIVE_MAGIC, vfs::ARCHIVE_VERSION, 1, vfs::ARCHIVE_HEADER_SIZE,
                                       uint32_t{1} << 30, vfs::FILE_ENTRY_SIZE, vfs::ARCHIVE_HEADER_SIZE, 0, 0}),
                                vfs::ARCHIVE_HEADER_SIZE + GIB);
                },
                &ReadArchive,
                "Unable to load archive file : its table of contents is 1,073,741,824 bytes, past the read budget"},
        BadFile{"ZerosOfAGigabyteOpenedAsAnArchive", [](const std::string& p) { WriteSparse(p, {}, GIB); },
                &ReadArchive, "Unable to load archive file : it is not a pack archive (illegal magic number)"},
        BadFile{"ArchiveEntryOfAGigabyte",
                [](const std::string& p) { WritePack(p, GIB, "big.bin", 1u << 30, 1u << 30, vfs::ENTRY_STORED); },
                &ReadArchiveEntry, "Unable to read big.bin : " OVER_GIB},
        BadFile{"ArchiveEntryClaimingTwoGigabytes",
                [](const std::string& p) { WritePack(p, 16, "big.bin", 16, 0x80000000u, vfs::ENTRY_COMPRESSED); },
                &ReadArchiveEntry, "Unable to load archive file : entry big.bin claims more than the file holds"},
        BadFile{"ArchiveCutInItsTable",
                [](const std::string& p) {
                    WritePack(p, 16, "small.bin", 16, 16, vfs::ENTRY_STORED);
                    ASSERT_EQ(::truncate(p.c_str(), vfs::ARCHIVE_HEADER_SIZE + 16 + 4), 0);
                },
                &ReadArchive, "Unable to load archive file : the table of contents claims more than the file holds"},
        BadFile{"FileOfAGigabyteAddedToAnArchive", [](const std::string& p) { WriteSparse(p, {}, GIB); },
                &AddToArchive, "Unable to add file file : " OVER_GIB},
        BadFile{"SpriteCacheOfAGigabyte",
                [](const std::string& p) {
                    WriteSparse(p, Words({ui::SpriteSet::CACHE_MAGIC, ui::SpriteSet::CACHE_VERSION, 1}), GIB);
                },
                &ReadSpriteCache, "Unable to load file file : " OVER_GIB},
        BadFile{"SpriteCacheClaimingTwoGigaRecords",
                [](const std::string& p) {
                    WriteBytes(p, Words({ui::SpriteSet::CACHE_MAGIC, ui::SpriteSet::CACHE_VERSION, 0x7FFFFFFF, 0}));
                },
                &ReadSpriteCache, "Unable to load sprite cache file: the record count does not match the file size"},
        BadFile{"AnimationPackOfAGigabyte",
                [](const std::string& p) { WriteSparse(p, Words({bones::PAK_MAGIC, bones::PAK_VERSION, 1}), GIB); },
                &ReadAnimationPack, "Unable to load file file : " OVER_GIB},
        BadFile{"AnimationPackClaimingTwoGigaEntries",
                [](const std::string& p) {
                    WriteBytes(p, Words({bones::PAK_MAGIC, bones::PAK_VERSION, 0x80000000u, 0}));
                },
                &ReadAnimationPack, "Pak file file is truncated: 2147483648 entries in 4 bytes"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

}  // namespace
