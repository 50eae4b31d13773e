/*
 * Tests vfs::Archive from outside, through files on disk and the log. Build and ClaimingArchive
 * write archives byte by byte and Parse reads them back, so the format is checked without relying
 * on the class under test. An archive is a 36-byte header of nine little-endian words, the
 * entries' data, then a deflated table of 276-byte records. Most tests write inputs into a scratch
 * folder, run a load, add, save or extract, then compare the resulting bytes, the log lines and
 * what is left in the folder. Several change the archive file between loading and reading, to show
 * what is fetched again from disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "num/crc32.h"
#include "vfs/archive.h"
#include "vfs/deflate.h"
#include "support/full_disk.h"
#include "support/scratch.h"
#include "vfs/vfs.h"

namespace {

using scratch::RandomBytes;
// Holds file contents and stored entries alike; the helpers below index it unchecked, so callers
// must make sure that the bytes they touch exist.
typedef std::vector<uint8_t> Bytes;

uint32_t U32(const Bytes& b, size_t at)
{
    // The top byte is cast before its shift because it would otherwise be promoted to a signed
    // int, where a value of 0x80 or more does not fit after moving 24 bits. The lower three bytes
    // stay below 2^24 and need no cast.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    // Overwrites four bytes in place, low byte first, and never grows the buffer: the vector must
    // already reach at + 4. 0x56415243 becomes 43 52 41 56, which reads "CRAV" at the start of a
    // file.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
Bytes Deflate(const Bytes& data)
{
    // compressBound gives the worst case for this input; compress2 then replaces size with the
    // length really written, and the vector is cut to it.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
    out.resize(size);
    return out;
}
Bytes Inflate(const Bytes& data, size_t size)
{
    // The spare byte lets a stream one byte longer than expected show up as a longer result
    // instead of an error, and gives zlib a real output buffer even when size is 0.
    Bytes out(size + 1);
    uLongf length = out.size();
    EXPECT_EQ(uncompress(out.data(), &length, data.data(), data.size()), Z_OK);
    out.resize(length);
    return out;
}

struct Record {
    std::string name;
    // offset counts from the start of the file, stored is the length inside the archive and size
    // the length once unpacked. flags is 1 for a deflated entry and 2 for one kept raw, in which
    // case stored and size agree.
    uint32_t offset, stored, reserved, size, flags;
};

// The table of a saved archive file, parsed here from the bytes alone.
struct Parsed {
    // In order: magic, version, record count, table offset, stored table size, inflated table
    // size, start of the data, length of the data, and the sum of the entries' unpacked sizes.
    uint32_t words[9];
    std::vector<Record> records;
};
Parsed Parse(const Bytes& file)
{
    Parsed p;
    for (int i = 0; i < 9; ++i) p.words[i] = U32(file, i * 4);
    // The table's place comes from the header unchecked, so Parse suits only files that a
    // successful save or Build made, not damaged ones.
    const Bytes stored(file.begin() + p.words[3], file.begin() + p.words[3] + p.words[4]);
    const Bytes toc = Inflate(stored, p.words[5]);
    EXPECT_EQ(toc.size(), p.words[5]);
    // The second condition stops at the last whole record if the table is shorter than the count
    // promises; the tests then notice the wrong number of records.
    for (uint32_t i = 0; i < p.words[2] && (i + 1) * 276 <= toc.size(); ++i) {
        const uint8_t* r = toc.data() + i * 276;
        Record rec;
        // Taken up to the first NUL, so the name must end within its 256 bytes, as it does in
        // tables the tests parse.
        rec.name = reinterpret_cast<const char*>(r);
        Bytes field(r, r + 276);
        rec.offset = U32(field, 256);
        rec.stored = U32(field, 260);
        rec.reserved = U32(field, 264);
        rec.size = U32(field, 268);
        rec.flags = U32(field, 272);
        p.records.push_back(rec);
    }
    return p;
}

// An archive file built byte by byte, so tests can damage any field.
struct RawEntry {
    std::string name;
    Bytes data;
    bool compress;
};
Bytes Build(const std::vector<RawEntry>& entries, std::vector<Record>* recordsOut = nullptr)
{
    // The header is reserved as zeros first, which makes file.size() the right offset for each
    // entry while the data is appended. Its words are filled in once the sizes are known.
    Bytes file(36, 0);
    Bytes toc;
    uint32_t unpacked = 0;
    for (const RawEntry& e : entries) {
        const Bytes stored = e.compress ? Deflate(e.data) : e.data;
        Bytes record(276, 0);
        // The copy stops at the end of the record, and the offset, sizes and flags are written
        // afterwards, so they win over a name that runs past its 256 bytes.
        std::memcpy(record.data(), e.name.data(), std::min<size_t>(e.name.size(), 276));
        PutU32(record, 256, static_cast<uint32_t>(file.size()));
        PutU32(record, 260, static_cast<uint32_t>(stored.size()));
        PutU32(record, 268, static_cast<uint32_t>(e.data.size()));
        // The caller picks the flag through compress, regardless of whether deflating made the
        // data smaller; Build does not apply the ratio rule that saving does.
        PutU32(record, 272, e.compress ? 1 : 2);
        file.insert(file.end(), stored.begin(), stored.end());
        toc.insert(toc.end(), record.begin(), record.end());
        unpacked += static_cast<uint32_t>(e.data.size());
    }
    const Bytes packedToc = Deflate(toc);
    PutU32(file, 0, 0x56415243);
    PutU32(file, 4, 1);
    PutU32(file, 8, static_cast<uint32_t>(entries.size()));
    // Must come before the table is appended: at this point the file's size is exactly where the
    // table will start, and size - 36 below is the length of the data alone.
    PutU32(file, 12, static_cast<uint32_t>(file.size()));
    PutU32(file, 16, static_cast<uint32_t>(packedToc.size()));
    PutU32(file, 20, static_cast<uint32_t>(toc.size()));
    PutU32(file, 24, 36);
    PutU32(file, 28, static_cast<uint32_t>(file.size() - 36));
    PutU32(file, 32, unpacked);
    file.insert(file.end(), packedToc.begin(), packedToc.end());
    return file;
}

// Copies the bytes out, so a result stays comparable after the same FileBuffer is reused for the
// next GetFile.
Bytes Data(const vfs::FileBuffer& b) { return Bytes(b.m_pData, b.m_pData + b.m_Size); }

// A zlib stream of `blocks` × `perBlock` copies of `unit`: one deflate block
// made once and repeated, so a table of millions of records costs the test
// almost nothing to build. The block ends byte-aligned (a sync flush) and
// refers only to what it wrote itself, so every copy inflates the same.
Bytes RepeatedStream(const Bytes& unit, uint32_t perBlock, uint32_t blocks)
{
    Bytes chunk;
    for (uint32_t i = 0; i < perBlock; ++i) chunk.insert(chunk.end(), unit.begin(), unit.end());
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    // The extra 64 bytes leave room for the marker that a sync flush adds, as the whole chunk has
    // to come out in a single deflate call.
    Bytes first(deflateBound(&z, chunk.size()) + 64);
    z.next_in = chunk.data();
    z.avail_in = static_cast<uInt>(chunk.size());
    z.next_out = first.data();
    z.avail_out = static_cast<uInt>(first.size());
    EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    first.resize(first.size() - z.avail_out);
    deflateEnd(&z);
    // The first two bytes are the zlib header, which may appear only once; everything after them
    // is the part that can be repeated.
    Bytes stream(first.begin(), first.begin() + 2);
    const Bytes block(first.begin() + 2, first.end());
    const uLong chunkSum = adler32(1, chunk.data(), static_cast<uInt>(chunk.size()));
    uLong sum = 1;
    for (uint32_t i = 0; i < blocks; ++i) {
        stream.insert(stream.end(), block.begin(), block.end());
        // adler32_combine derives the checksum of two joined pieces from their sums and the second
        // length, so no repeated data has to be produced. The first round takes chunkSum itself,
        // and zero blocks would leave 1, the checksum of no data.
        sum = i == 0 ? chunkSum : adler32_combine(sum, chunkSum, static_cast<z_off_t>(chunk.size()));
    }
    // An empty final block with fixed codes, then the checksum, high byte first.
    stream.push_back(0x03);
    stream.push_back(0x00);
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<uint8_t>(sum >> shift));
    return stream;
}

// An archive whose table is `count` copies of one record and nothing else.
Bytes ClaimingArchive(const Bytes& record, uint32_t perBlock, uint32_t blocks)
{
    // The table's inflated size is written as a 32-bit word, so perBlock × blocks × 276 must stay
    // below 2^32. The call below, 4096 × 928 records, comes to 1,049,100,288 bytes.
    Bytes stored = RepeatedStream(record, perBlock, blocks);
    const uint64_t count = static_cast<uint64_t>(perBlock) * blocks;
    // Bytes after the stream are never read; they let the table's stored size
    // pass the bound of deflate's best ratio, as a crafted file would.
    while (stored.size() * 1032 + 64 < count * 276) stored.push_back(0);
    Bytes file(36, 0);
    PutU32(file, 0, 0x56415243);
    PutU32(file, 4, 1);
    PutU32(file, 8, static_cast<uint32_t>(count));
    // The table starts right after the header, at the same offset as the data, so the file holds
    // no entry data at all. The two words for data length and unpacked total stay 0.
    PutU32(file, 12, 36);
    PutU32(file, 16, static_cast<uint32_t>(stored.size()));
    PutU32(file, 20, static_cast<uint32_t>(count * 276));
    PutU32(file, 24, 36);
    file.insert(file.end(), stored.begin(), stored.end());
    return file;
}

// Temporary files a save left in a folder.
int Temporaries(const std::string& dir)
{
    int found = 0;
    // Looks only at the folder itself, not below it, and counts by the last extension, so
    // "own.pak.tmp" would count as well.
    for (const auto& item : std::filesystem::directory_iterator(dir))
        if (item.path().extension() == ".tmp") ++found;
    return found;
}

// The process's peak resident memory so far, in MB.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. The peak never falls, so the difference between two
    // readings shows only growth beyond the highest point reached earlier.
    return usage.ru_maxrss / 1024;
}

// Gives the TEST_F cases one suite name on top of the scratch fixture. The parameterized suites
// need classes of their own, because each is tied to its own parameter type.
class ArchiveTest : public scratch::Test {};

// ---- saving ---------------------------------------------------------------

struct SaveCase {
    const char* name;
    Bytes bytes;
    // The flag that the save should choose: 1 when the bytes shrink enough to be deflated, 2 when
    // they are kept raw.
    uint32_t flags;
};
// gtest finds this by argument-dependent lookup and prints the case's name instead of dumping the
// bytes of the whole struct, so it must stay in the same namespace as SaveCase.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class ArchiveSave : public scratch::Test, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ArchiveSave, StoresOrCompressesByTheFivePercentRule)
{
    const SaveCase& c = GetParam();
    WriteBytes(Path(c.name), c.bytes);
    // Added first, so that the entry under test starts after other data and its offset has to be
    // computed rather than being 36 every time.
    WriteBytes(Path("other.txt"), Bytes(300, 'z'));
    vfs::Archive archive;
    ASSERT_TRUE(archive.AddFile(Path("other.txt")));
    ASSERT_TRUE(archive.AddFile(Path(c.name)));
    ASSERT_TRUE(archive.SaveArchive(Path("out.pak")));

    const Bytes file = ReadBytes(Path("out.pak"));
    const Parsed p = Parse(file);
    EXPECT_EQ(p.words[0], 0x56415243u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "CRAV");
    EXPECT_EQ(p.words[1], 1u);
    EXPECT_EQ(p.words[2], 2u);
    EXPECT_EQ(p.words[5], 2u * 276);
    EXPECT_EQ(p.words[6], 36u);
    ASSERT_EQ(p.records.size(), 2u);
    const Record& r = p.records[1];
    // An entry keeps the full path it was added with, not just the file name, and GetFile below
    // asks for it by that same path.
    EXPECT_EQ(r.name, Path(c.name));
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.size, c.bytes.size());
    EXPECT_EQ(r.reserved, 0u);
    // Raw entries have a known stored length. For deflated ones the length depends on the
    // compressor, so only the offsets and the unpacked bytes are checked.
    if (c.flags == 2) {
        EXPECT_EQ(r.stored, c.bytes.size());
    }
    // Data without gaps, the table right after it, and nothing after the table.
    EXPECT_EQ(p.records[0].offset, 36u);
    EXPECT_EQ(r.offset, 36u + p.records[0].stored);
    EXPECT_EQ(p.words[3], 36u + p.records[0].stored + r.stored);
    EXPECT_EQ(p.words[7], p.records[0].stored + r.stored);
    // 300 is the length of other.txt; the word adds up unpacked sizes, whatever the entries take
    // up in the file.
    EXPECT_EQ(p.words[8], 300u + c.bytes.size());
    EXPECT_EQ(file.size(), p.words[3] + p.words[4]);
    const Bytes stored(file.begin() + r.offset, file.begin() + r.offset + r.stored);
    // Independent of the loader: the stored bytes are cut out by the record's own offset and
    // length, then inflated with zlib directly if the flag says so.
    EXPECT_EQ(r.flags == 1 ? Inflate(stored, r.size) : stored, c.bytes);

    vfs::Archive loaded;
    ASSERT_TRUE(loaded.LoadArchive(Path("out.pak")));
    vfs::FileBuffer buffer;
    ASSERT_TRUE(loaded.GetFile(Path(c.name), buffer));
    EXPECT_EQ(Data(buffer), c.bytes);
}

// A run of one letter shrinks to almost nothing, while random bytes do not shrink, both below and
// far above the size that stays in memory. An empty file has nothing to gain and is kept raw with
// length 0.
INSTANTIATE_TEST_SUITE_P(Entries, ArchiveSave,
                         ::testing::Values(SaveCase{"same.txt", Bytes(1000, 'a'), 1},
                                           SaveCase{"noise.bin", RandomBytes(1000, 7), 2},
                                           SaveCase{"empty.dat", {}, 2},
                                           SaveCase{"big.bin", RandomBytes(70000, 3), 2}));

TEST_F(ArchiveTest, EntryCompressedToExactlyNinetyFivePercentIsStoredRaw)
{
    // Random head plus a run of zeros: search the lengths for one whose
    // deflated size, by the engine's own deflate, is exactly 95 % of the whole.
    Bytes exact, below;
    // The outer loop ends once an exact match exists, but the inner one always runs through all
    // 200 lengths. A near miss may therefore still turn up after the exact match, as long as it
    // has the same head.
    for (size_t head = 900; head < 1000 && exact.empty(); ++head) {
        const Bytes noise = RandomBytes(head, 11);
        for (size_t zeros = 0; zeros < 200; ++zeros) {
            Bytes data = noise;
            data.insert(data.end(), zeros, 0);
            vfs::DeflatedBuffer deflated;
            // The engine's own deflate is used because another compressor or level could give a
            // different length, and a single byte moves the data off the boundary.
            ASSERT_TRUE(vfs::DeflateZlib(data.data(), data.size(), deflated));
            const size_t packed = deflated.size;
            // Whole numbers avoid rounding: packed / size = 19 / 20 exactly when packed × 20 =
            // size × 19. For example, 950 bytes out of 1000 give 19000 on both sides.
            if (packed * 20 == data.size() * 19 && exact.empty()) exact = data;
            // Takes data less than 95 % but by no more than two bytes, since 40 / 20 = 2. Together
            // the two samples pin the rule to "strictly less than 95 % is deflated".
            if (packed * 20 < data.size() * 19 && below.empty() && packed * 20 >= data.size() * 19 - 40) below = data;
        }
    }
    // If the search found nothing, the checks below would prove nothing, so the test stops here.
    ASSERT_FALSE(exact.empty());
    ASSERT_FALSE(below.empty());
    WriteBytes(Path("exact.bin"), exact);
    WriteBytes(Path("below.bin"), below);
    vfs::Archive archive;
    ASSERT_TRUE(archive.AddFile(Path("exact.bin")));
    ASSERT_TRUE(archive.AddFile(Path("below.bin")));
    ASSERT_TRUE(archive.SaveArchive(Path("out.pak")));
    const Parsed p = Parse(ReadBytes(Path("out.pak")));
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(p.records[0].flags, 2u);
    EXPECT_EQ(p.records[0].stored, exact.size());
    EXPECT_EQ(p.records[1].flags, 1u);
}

TEST_F(ArchiveTest, EmptyArchiveIsNotSaved)
{
    vfs::Archive archive;
    EXPECT_FALSE(archive.SaveArchive(Path("none.pak")));
    EXPECT_TRUE(LogHas("Can't save an empty archive to file " + Path("none.pak")));
    EXPECT_TRUE(ReadBytes(Path("none.pak")).empty());
    // An empty result from ReadBytes does not tell a missing file from one of length 0; access
    // with mode 0 asks only whether the name exists.
    EXPECT_NE(access(Path("none.pak").c_str(), 0), 0);
}

// ---- adding ---------------------------------------------------------------

TEST_F(ArchiveTest, RefusedAddsAreLogged)
{
    WriteBytes(Path("a.txt"), {'a'});
    vfs::Archive archive;
    ASSERT_TRUE(archive.AddFile(Path("a.txt")));
    // A.TXT was never written to disk, yet the log speaks of the duplicate and not of a missing
    // file. Names are compared without regard to case.
    EXPECT_FALSE(archive.AddFile(Path("A.TXT")));
    EXPECT_TRUE(LogHas("Unable to add file " + Path("A.TXT") + " : the archive already holds"));
    EXPECT_TRUE(LogHas("[MSG_WARNING]"));

    EXPECT_FALSE(archive.AddFile(Path("missing.txt")));
    EXPECT_TRUE(LogHas("Unable to load file " + Path("missing.txt")));

    // Path("") is the scratch folder's prefix, so the padding brings the whole path, not just the
    // file name, to 256 characters. A record has 256 bytes for the name with its closing NUL,
    // which makes 255 the longest that fits.
    const std::string longName = Path(std::string(256 - Path("").size(), 'n'));
    ASSERT_EQ(longName.size(), 256u);
    WriteBytes(longName, {'x'});
    EXPECT_FALSE(archive.AddFile(longName));
    EXPECT_TRUE(LogHas("names must be shorter than 256 characters"));
    const std::string fits = Path(std::string(255 - Path("").size(), 'n'));
    WriteBytes(fits, {'y'});
    EXPECT_TRUE(archive.AddFile(fits));
    // Only a.txt and the 255-character name count; the three refused adds left nothing behind.
    EXPECT_EQ(archive.GetFileCount(), 2);
}

TEST_F(ArchiveTest, HashCollisionIsRefusedAndNamed)
{
    // Two different names with one hash; a common ending keeps them colliding.
    const std::string first = "AS7Y9.TXT", second = "A2H8F.TXT";
    // Guards the premise: if the hash function changed, the pair would no longer collide and the
    // test would need new names.
    ASSERT_EQ(num::HashString(first, true), num::HashString(second, true));
    WriteBytes(Path(first), {'1'});
    WriteBytes(Path(second), {'2'});
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    // The files are added by bare name from inside the folder, because the hash covers the name as
    // given and the test wants exactly these two strings in the log.
    ASSERT_EQ(chdir(m_Dir.c_str()), 0);
    vfs::Archive archive;
    const bool addedFirst = archive.AddFile(first);
    const bool addedSecond = archive.AddFile(second);
    // The directory is restored before any result is checked, since a failing ASSERT would leave
    // the test and the rest of the process working in the scratch folder. That is why the two
    // results are kept in variables.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(addedFirst);
    EXPECT_FALSE(addedSecond);
    EXPECT_TRUE(LogHas("Unable to add file " + second + " : name hash collision with " + first)) << scratch::Captured();
}

// ---- loading ----------------------------------------------------------------

TEST_F(ArchiveTest, LoadAddAndSaveToTheSameName)
{
    const Bytes big = RandomBytes(40000, 5);
    const Bytes small(100, 's');
    const Bytes text(30000, 't');
    WriteBytes(Path("big.bin"), big);
    WriteBytes(Path("small.txt"), small);
    WriteBytes(Path("text.txt"), text);
    {
        vfs::Archive archive;
        ASSERT_TRUE(archive.AddFile(Path("big.bin")));
        ASSERT_TRUE(archive.AddFile(Path("small.txt")));
        ASSERT_TRUE(archive.SaveArchive(Path("data.pak")));
    }
    {
        vfs::Archive archive;
        ASSERT_TRUE(archive.LoadArchive(Path("data.pak")));
        vfs::FileBuffer buffer;
        ASSERT_TRUE(archive.GetFile(Path("big.bin"), buffer));  // read, then dropped again
        ASSERT_TRUE(archive.AddFile(Path("text.txt")));
        // The target is also the file that the loaded entries are still read from, so the old
        // contents must stay readable until each entry has been copied.
        ASSERT_TRUE(archive.SaveArchive(Path("data.pak")));
        // Entries stay readable after the save.
        ASSERT_TRUE(archive.GetFile(Path("small.txt"), buffer));
        EXPECT_EQ(Data(buffer), small);
        // big.bin is too large to be held in memory, so this read has to find the entry's place in
        // the newly written file.
        ASSERT_TRUE(archive.GetFile(Path("big.bin"), buffer));
        EXPECT_EQ(Data(buffer), big);
    }
    vfs::Archive reloaded;
    ASSERT_TRUE(reloaded.LoadArchive(Path("data.pak")));
    EXPECT_EQ(reloaded.GetFileCount(), 3);
    const std::map<std::string, Bytes> expected{
        {Path("big.bin"), big}, {Path("small.txt"), small}, {Path("text.txt"), text}};
    for (const auto& e : expected) {
        vfs::FileBuffer buffer;
        ASSERT_TRUE(reloaded.GetFile(e.first, buffer)) << e.first;
        EXPECT_EQ(Data(buffer), e.second) << e.first;
    }
    EXPECT_EQ(Temporaries(m_Dir), 0);
}

TEST_F(ArchiveTest, FailedSaveLeavesTheTargetUntouched)
{
    WriteBytes(Path("good.pak"), Build({{"keep.txt", Bytes(50, 'k'), true}}));
    const Bytes good = ReadBytes(Path("good.pak"));
    WriteBytes(Path("src.pak"), Build({{"a.bin", RandomBytes(30000, 6), true}}));
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("src.pak")));
    // Damage the entry on disk after loading: the save cannot read it.
    Bytes src = ReadBytes(Path("src.pak"));
    // The only entry starts at 36 and takes up about 30000 bytes, as random data does not shrink,
    // so these 40 bytes fall well inside it and clear of the header and the table.
    for (size_t i = 20000; i < 20040; ++i) src[i] ^= 0x5A;
    WriteBytes(Path("src.pak"), src);

    EXPECT_FALSE(archive.SaveArchive(Path("good.pak")));
    EXPECT_TRUE(LogHas("Unable to save archive " + Path("good.pak"))) << scratch::Captured();
    // Compares the whole file, so a target that was partly written, or cut to nothing before the
    // failure showed, would be caught.
    EXPECT_EQ(ReadBytes(Path("good.pak")), good);
    EXPECT_EQ(Temporaries(m_Dir), 0);

    // A target whose folder does not exist fails too, without a trace, and
    // the log gives the system's reason.
    WriteBytes(Path("x.txt"), {'x'});
    vfs::Archive other;
    ASSERT_TRUE(other.AddFile(Path("x.txt")));
    EXPECT_FALSE(other.SaveArchive(Path("no/such/folder/out.pak")));
    // The message ends with the system's text for ENOENT, so errno has to survive from the failing
    // call until the line is logged.
    EXPECT_TRUE(LogHas("Unable to save archive " + Path("no/such/folder/out.pak") + " : " + std::strerror(ENOENT) +
                       "  [MSG_ERROR]"))
        << scratch::Captured();
    EXPECT_EQ(Temporaries(m_Dir), 0);
}

// The old fixed temporary name "<target>.tmp" may be a link to another file
// or a file of the user's own: a save touches neither and leaves no other
// file behind.
TEST_F(ArchiveTest, SaveNeverWritesThroughWhatIsAtTheOldTemporaryName)
{
    WriteBytes(Path("victim.txt"), Bytes(40, 'v'));
    ASSERT_EQ(symlink("victim.txt", Path("link.pak.tmp").c_str()), 0);
    WriteBytes(Path("own.pak.tmp"), Bytes(30, 'o'));
    WriteBytes(Path("entry.txt"), Bytes(2000, 'e'));
    vfs::Archive archive;
    ASSERT_TRUE(archive.AddFile(Path("entry.txt")));
    // The first target has a link at its ".tmp" name and the second an ordinary file. One archive
    // object is saved twice, so the second save also shows that the first left it usable.
    for (const char* target : {"link.pak", "own.pak"}) {
        ASSERT_TRUE(archive.SaveArchive(Path(target))) << target;
        struct stat st;
        // lstat looks at the name itself; stat would follow a link and report a regular file even
        // if the save had put the link in place.
        ASSERT_EQ(lstat(Path(target).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << target;
        vfs::Archive loaded;
        ASSERT_TRUE(loaded.LoadArchive(Path(target))) << target;
        vfs::FileBuffer buffer;
        ASSERT_TRUE(loaded.GetFile(Path("entry.txt"), buffer));
        EXPECT_EQ(Data(buffer), Bytes(2000, 'e'));
    }
    EXPECT_EQ(ReadBytes(Path("victim.txt")), Bytes(40, 'v'));
    struct stat st;
    ASSERT_EQ(lstat(Path("link.pak.tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(Path("own.pak.tmp")), Bytes(30, 'o'));
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(m_Dir)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    // The full list, sorted because directory order is not defined, also catches leftovers with an
    // extension that Temporaries would not count.
    EXPECT_EQ(names, (std::vector<std::string>{"entry.txt", "link.pak", "link.pak.tmp", "own.pak", "own.pak.tmp",
                                               "victim.txt"}));
}

// ---- saving on worker threads ---------------------------------------------

// Many entries of every kind, more than the workers' window holds, some read
// from an archive on disk: each is written in order and reads back byte for
// byte, loaded entries included.
TEST_F(ArchiveTest, ParallelSaveWritesEveryEntryInOrder)
{
    // The two remainders mix the kinds: random and repetitive contents each occur both deflated
    // and raw, so loaded entries of all four sorts are read and written again.
    std::vector<RawEntry> loaded;
    for (int i = 0; i < 30; ++i)
        loaded.push_back({"old/e" + std::to_string(i) + ".bin",
                          i % 3 == 0 ? RandomBytes(3000 + i * 500, i) : Bytes(20000 + i * 100, static_cast<uint8_t>(i)),
                          i % 2 == 0});
    WriteBytes(Path("old.pak"), Build(loaded));
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("old.pak")));
    std::vector<std::pair<std::string, Bytes>> expected;
    for (const RawEntry& e : loaded) expected.push_back({e.name, e.data});
    for (int i = 0; i < 70; ++i) {
        const std::string name = Path("new" + std::to_string(i) + ".txt");
        // Entry 0 asks for 0 random bytes and so is an empty file; the others grow with i, up to
        // 69 × 911 = 62859 bytes, which gives the workers jobs of uneven length that may finish
        // out of order.
        Bytes bytes = i % 4 == 0 ? RandomBytes(i * 37, 100 + i) : Bytes(i * 911, static_cast<uint8_t>('a' + i % 26));
        WriteBytes(name, bytes);
        ASSERT_TRUE(archive.AddFile(name));
        expected.push_back({name, bytes});
    }
    ASSERT_TRUE(archive.SaveArchive(Path("old.pak")));

    const Parsed p = Parse(ReadBytes(Path("old.pak")));
    ASSERT_EQ(p.records.size(), expected.size());
    uint32_t offset = 36;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.records[i].name, expected[i].first);
        // Starts at 36 and adds each stored length, so a gap, an overlap or two swapped entries
        // shows at the first record it affects, whichever worker finished first.
        EXPECT_EQ(p.records[i].offset, offset) << expected[i].first;
        offset += p.records[i].stored;
    }
    vfs::Archive reloaded;
    ASSERT_TRUE(reloaded.LoadArchive(Path("old.pak")));
    for (const auto& e : expected) {
        vfs::FileBuffer buffer;
        ASSERT_TRUE(reloaded.GetFile(e.first, buffer)) << e.first;
        EXPECT_EQ(Data(buffer), e.second) << e.first;
    }
}

// A save failing on a worker, or on an entry that cannot be read while later
// ones are deflated, leaves the old archive as it was and logs what a save
// of one entry after another would: the first failing entry only.
struct WorkerFailure {
    const char* what;
    int damaged;    // entry whose stored bytes are damaged on disk, or -1
    int deflateFails;  // entry whose deflate fails, or -1
    std::string reported;
    // Text belonging to a later failure or entry; it must not appear anywhere in the log, even if
    // a worker reached that entry first.
    std::string notReported;
};
void PrintTo(const WorkerFailure& c, std::ostream* os) { *os << c.what; }

class ArchiveWorkerFailure : public scratch::Test, public ::testing::WithParamInterface<WorkerFailure> {};

TEST_P(ArchiveWorkerFailure, LeavesTheOldArchiveAndLogsInEntryOrder)
{
    const WorkerFailure& c = GetParam();
    std::vector<RawEntry> entries;
    // Random contents keep the stored size near 5000 bytes or more, which puts the damaged entries
    // far into the file.
    for (int i = 0; i < 40; ++i)
        entries.push_back({"e" + std::to_string(i) + ".txt", RandomBytes(5000 + i * 10, i + 1), true});
    WriteBytes(Path("data.pak"), Build(entries));
    const Bytes before = ReadBytes(Path("data.pak"));
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("data.pak")));
    if (c.damaged >= 0) {
        // Rewritten in place, so the loaded archive's open file reads the
        // damage (the entry lies outside the part its stream has buffered).
        Bytes damaged = before;
        const Parsed p = Parse(before);
        // Starts two bytes in, past the zlib header, and changes ten bytes of the deflated data
        // itself. The record in the table stays valid, so nothing but reading the entry can fail.
        for (uint32_t k = 2; k < 12; ++k) damaged[p.records[c.damaged].offset + k] ^= 0x5A;
        WriteBytes(Path("data.pak"), damaged);
    }
    // Read again after the damage: a failed save must leave the file as it stood just before the
    // save, which in the damaged cases is not the undamaged original.
    const Bytes old = ReadBytes(Path("data.pak"));
    if (c.deflateFails >= 0) vfs::Archive::InjectDeflateFailure("e" + std::to_string(c.deflateFails) + ".txt");
    const bool saved = archive.SaveArchive(Path("data.pak"));
    // The failure is set on the class and not on this archive, so it is cleared right after the
    // save and before any check. Left in place it would reach the second save below and other
    // tests.
    vfs::Archive::InjectDeflateFailure("");
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(Path("data.pak")), old);
    EXPECT_EQ(Temporaries(m_Dir), 0);
    const std::string& log = scratch::Captured();
    EXPECT_NE(log.find("Unable to save archive " + Path("data.pak") + " : " + c.reported), std::string::npos) << log;
    EXPECT_EQ(log.find(c.notReported), std::string::npos) << log;
    size_t lines = 0;
    // Counts the occurrences by searching on from one past each hit; several failing entries must
    // still give a single line for the whole save.
    for (size_t at = log.find("Unable to save archive"); at != std::string::npos;
         at = log.find("Unable to save archive", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;

    // The same archive object saves once the fault is gone (a damaged entry
    // stays damaged, so only the deflate case).
    if (c.damaged < 0) {
        ASSERT_TRUE(archive.SaveArchive(Path("data.pak")));
        vfs::Archive reloaded;
        ASSERT_TRUE(reloaded.LoadArchive(Path("data.pak")));
        vfs::FileBuffer buffer;
        // The last of the 40 entries is read, which lies behind the one whose deflate had failed.
        ASSERT_TRUE(reloaded.GetFile("e39.txt", buffer));
        EXPECT_EQ(Data(buffer), entries[39].data);
    }
}

// The last two cases combine both faults in either order. With entry 5 damaged and entry 12
// failing to deflate, only e5 may be logged; with entry 3 failing and entry 20 damaged, only e3.
INSTANTIATE_TEST_SUITE_P(
    Saves, ArchiveWorkerFailure,
    ::testing::Values(
        WorkerFailure{"deflate_fails", -1, 17, "zlib failed on e17.txt", "e18.txt"},
        WorkerFailure{"first_entry_fails", -1, 0, "zlib failed on e0.txt", "e1.txt"},
        WorkerFailure{"damaged_before_failing_deflate", 5, 12, "entry e5.txt cannot be read", "zlib failed"},
        WorkerFailure{"failing_deflate_before_damaged", 20, 3, "zlib failed on e3.txt", "e20.txt"}));

TEST_F(ArchiveTest, SecondLoadMergesAndFirstEntriesReadTheirOwnBytes)
{
    const Bytes firstBig = RandomBytes(20000, 1);
    const Bytes secondBig = RandomBytes(20000, 2);
    // The first entry to claim a name wins, within one file as well as across files: DUP.TXT is
    // dropped in favour of dup.txt, and Shared.TXT of the second archive in favour of shared.txt.
    WriteBytes(Path("one.pak"), Build({{"shared.txt", Bytes(10, '1'), false},
                                       {"one/big.bin", firstBig, false},
                                       {"dup.txt", Bytes(5, 'a'), false},
                                       {"DUP.TXT", Bytes(5, 'b'), false}}));
    WriteBytes(Path("two.pak"), Build({{"Shared.TXT", Bytes(10, '2'), true}, {"two/big.bin", secondBig, true}}));
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("one.pak")));
    ASSERT_TRUE(archive.LoadArchive(Path("two.pak")));
    // Three names from the first file and one new name from the second.
    EXPECT_EQ(archive.GetFileCount(), 4);

    vfs::FileBuffer buffer;
    ASSERT_TRUE(archive.GetFile("shared.txt", buffer));
    EXPECT_EQ(Data(buffer), Bytes(10, '1'));
    ASSERT_TRUE(archive.GetFile("dup.txt", buffer));
    EXPECT_EQ(Data(buffer), Bytes(5, 'a'));
    // Alternating twice makes the archive go back to the first file after it has read from the
    // second. Entries at similar offsets would return the wrong bytes if both were read from one
    // file.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(archive.GetFile("one/big.bin", buffer));
        EXPECT_EQ(Data(buffer), firstBig);
        ASSERT_TRUE(archive.GetFile("two/big.bin", buffer));
        EXPECT_EQ(Data(buffer), secondBig);
    }
}

TEST_F(ArchiveTest, SmallEntriesStayInMemoryLargeOnesAreReadAgain)
{
    const Bytes large = RandomBytes(20000, 8);
    const Bytes small = RandomBytes(100, 9);
    std::vector<Record> records;
    WriteBytes(Path("c.pak"), Build({{"large.bin", large, false}, {"small.bin", small, false}}));
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("c.pak")));
    vfs::FileBuffer buffer;
    ASSERT_TRUE(archive.GetFile("large.bin", buffer));
    // This first read is what matters for the small entry: its bytes are held from here on, so the
    // change on disk below can no longer reach it.
    ASSERT_TRUE(archive.GetFile("small.bin", buffer));

    // Change both entries on disk: only the large one is read again.
    Bytes file = ReadBytes(Path("c.pak"));
    // The two raw entries follow each other from offset 36, so the range covers exactly their data
    // and leaves the table whole. Raw data carries no checksum, so the new bytes read back without
    // an error.
    for (size_t i = 36; i < 36 + large.size() + small.size(); ++i) file[i] = 0xEE;
    WriteBytes(Path("c.pak"), file);
    ASSERT_TRUE(archive.GetFile("small.bin", buffer));
    EXPECT_EQ(Data(buffer), small);
    ASSERT_TRUE(archive.GetFile("large.bin", buffer));
    EXPECT_EQ(Data(buffer), Bytes(large.size(), 0xEE));
}

TEST_F(ArchiveTest, ListFilesMatchesFolderAndExtensionWithoutCase)
{
    WriteBytes(Path("l.pak"), Build({{"anim/walk.bpp", {1}, false},
                                     {"ANIM/Run.BPP", {2}, false},
                                     {"data/anim/walk.bpp", {3}, false},
                                     {"walk.bpp", {4}, false},
                                     {"anim/notes.txt", {5}, false},
                                     {"anim/noext", {6}, false},
                                     {"/root.bpp", {7}, false}}));
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("l.pak")));
    std::vector<std::string> list;
    // The folder must match from the start of the name, so data/anim/walk.bpp does not count.
    // Results keep the spelling and order they have in the archive.
    EXPECT_EQ(archive.ListFiles(list, "anim", "bpp"), 2);
    EXPECT_EQ(list, (std::vector<std::string>{"anim/walk.bpp", "ANIM/Run.BPP"}));
    list.clear();
    // Without an extension to match, all entries of the folder count, including notes.txt and
    // noext, which has none.
    EXPECT_EQ(archive.ListFiles(list, "Anim", ""), 4);
    list.clear();
    // With no folder given, neither walk.bpp nor /root.bpp is listed.
    EXPECT_EQ(archive.ListFiles(list, "", "bpp"), 0);
}

// ---- bad input ----------------------------------------------------------------

struct BadCase {
    const char* what;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. It may change the length of the file as well as its bytes.
    void (*damage)(Bytes& file);
    // The part of the log line that follows the file's path, starting with its separator.
    const char* message;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class ArchiveBadInput : public scratch::Test, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ArchiveBadInput, IsRefusedWithALogLineAndNothingChanges)
{
    Bytes file = Build({{"ui/a.txt", Bytes(3000, 'a'), true}, {"ui/b.bin", RandomBytes(500, 4), false}});
    GetParam().damage(file);
    WriteBytes(Path("bad.pak"), file);
    WriteBytes(Path("good.pak"), Build({{"held.txt", Bytes(7, 'h'), false}}));

    vfs::Archive archive;
    // A sound archive is loaded first, so the checks at the end can show that a refused load
    // neither adds entries nor disturbs those already held.
    ASSERT_TRUE(archive.LoadArchive(Path("good.pak")));
    EXPECT_FALSE(archive.LoadArchive(Path("bad.pak")));
    EXPECT_TRUE(LogHas("Unable to load archive " + Path("bad.pak") + GetParam().message)) << scratch::Captured();
    EXPECT_TRUE(LogHas("[MSG_ERROR]"));
    EXPECT_EQ(archive.GetFileCount(), 1);
    vfs::FileBuffer buffer;
    ASSERT_TRUE(archive.GetFile("held.txt", buffer));
    EXPECT_EQ(Data(buffer), Bytes(7, 'h'));
}

// Some numbers matter. 276 × 10,000,000 still fits in 32 bits, so huge_count agrees with itself
// and only the file's size disproves it. 0xFFFFFFF0 plus the table's length would wrap to a small
// offset in 32-bit arithmetic. half_header keeps its magic and is called truncated, while the
// seven bytes of short_text are called no archive.
INSTANTIATE_TEST_SUITE_P(
    Files, ArchiveBadInput,
    ::testing::Values(
        BadCase{"empty", [](Bytes& f) { f.clear(); }, " : truncated header"},
        BadCase{"half_header", [](Bytes& f) { f.resize(20); }, " : truncated header"},
        BadCase{"header_only", [](Bytes& f) { f.resize(36); }, " : the table of contents claims more"},
        BadCase{"cut_in_table", [](Bytes& f) { f.resize(f.size() - 5); }, " : the table of contents claims more"},
        BadCase{"cut_in_data", [](Bytes& f) { f.resize(300); }, " : the table of contents claims more"},
        // The magic is looked at first: a file that is no archive is said
        // as such whatever follows it.
        BadCase{"version_2", [](Bytes& f) { PutU32(f, 4, 2); }, " : illegal version number"},
        BadCase{"version_2_bad_magic", [](Bytes& f) { PutU32(f, 4, 2); PutU32(f, 0, 0); },
                " : it is not a pack archive (illegal magic number)"},
        BadCase{"bad_magic", [](Bytes& f) { PutU32(f, 0, 0x12345678); },
                " : it is not a pack archive (illegal magic number)"},
        BadCase{"zeros", [](Bytes& f) { std::fill(f.begin(), f.end(), 0); },
                " : it is not a pack archive (illegal magic number)"},
        BadCase{"short_text", [](Bytes& f) { f.assign({'-', '-', ' ', 'L', 'u', 'a', '\n'}); },
                " : it is not a pack archive (illegal magic number)"},
        BadCase{"toc_size_mismatch", [](Bytes& f) { PutU32(f, 20, 275 * 2); }, " : Invalid TOC size"},
        BadCase{"huge_count",
                [](Bytes& f) { PutU32(f, 8, 10000000); PutU32(f, 20, 276u * 10000000u); },
                " : the table of contents claims more"},
        BadCase{"toc_offset_past_end", [](Bytes& f) { PutU32(f, 12, static_cast<uint32_t>(f.size())); },
                " : the table of contents claims more"},
        BadCase{"toc_offset_wraps", [](Bytes& f) { PutU32(f, 12, 0xFFFFFFF0u); }, " : the table of contents claims more"},
        BadCase{"damaged_toc", [](Bytes& f) { f[U32(f, 12) + 4] ^= 0xFF; f[U32(f, 12) + 6] ^= 0xFF; },
                " : damaged table of contents"},
        BadCase{"entry_past_end",
                [](Bytes& f) {
                    // Rewrite the table with the second entry claiming 1 MB.
                    Bytes toc = Inflate(Bytes(f.begin() + U32(f, 12), f.end()), 552);
                    // The second record starts at 276 and its size field lies 268 bytes in. The
                    // entry is raw, and only this field is changed, from 500 to 1048576.
                    PutU32(toc, 276 + 268, 1 << 20);
                    const Bytes packed = Deflate(toc);
                    // Cutting the file at the table's offset removes the old table and keeps the
                    // header and data, so the new table goes to the same place. Only its stored
                    // length needs updating, as it still inflates to 552 bytes.
                    f.resize(U32(f, 12));
                    PutU32(f, 16, static_cast<uint32_t>(packed.size()));
                    f.insert(f.end(), packed.begin(), packed.end());
                },
                " : entry ui/b.bin claims more than the file holds"},
        BadCase{"inflated_size_impossible",
                [](Bytes& f) {
                    Bytes toc = Inflate(Bytes(f.begin() + U32(f, 12), f.end()), 552);
                    // The first entry is deflated, so its size may exceed what is stored, but a
                    // few stored bytes cannot inflate to almost 4 GiB. The claim has to be refused
                    // from the ratio, before memory is set aside for it.
                    PutU32(toc, 268, 0xFFFFFFF0u);
                    const Bytes packed = Deflate(toc);
                    f.resize(U32(f, 12));
                    PutU32(f, 16, static_cast<uint32_t>(packed.size()));
                    f.insert(f.end(), packed.begin(), packed.end());
                },
                " : entry ui/a.txt claims more than the file holds"},
        BadCase{"unterminated_name",
                [](Bytes& f) {
                    Bytes toc = Inflate(Bytes(f.begin() + U32(f, 12), f.end()), 552);
                    // Fills the whole name field, leaving no NUL in it, while the numbers from
                    // byte 256 on stay valid. A reader that looked for the end of the name would
                    // run on into them.
                    std::memset(toc.data(), 'x', 256);
                    const Bytes packed = Deflate(toc);
                    f.resize(U32(f, 12));
                    PutU32(f, 16, static_cast<uint32_t>(packed.size()));
                    f.insert(f.end(), packed.begin(), packed.end());
                },
                " : entry 0 has an unterminated name"},
        BadCase{"empty_name",
                [](Bytes& f) {
                    Bytes toc = Inflate(Bytes(f.begin() + U32(f, 12), f.end()), 552);
                    // Clears only the second record's name, so the first entry passes its checks
                    // before the load is refused. Even so, nothing of it may stay in the archive.
                    std::memset(toc.data() + 276, 0, 256);
                    const Bytes packed = Deflate(toc);
                    f.resize(U32(f, 12));
                    PutU32(f, 16, static_cast<uint32_t>(packed.size()));
                    f.insert(f.end(), packed.begin(), packed.end());
                },
                " : entry 1 has an empty name"},
        BadCase{"table_ends_early",
                [](Bytes& f) {
                    // The stream holds one record where the header claims two.
                    Bytes toc = Inflate(Bytes(f.begin() + U32(f, 12), f.end()), 552);
                    // The header's count and inflated size still say two records and 552 bytes;
                    // the stream itself is sound but ends after 276.
                    toc.resize(276);
                    const Bytes packed = Deflate(toc);
                    f.resize(U32(f, 12));
                    PutU32(f, 16, static_cast<uint32_t>(packed.size()));
                    f.insert(f.end(), packed.begin(), packed.end());
                },
                " : damaged table of contents"},
        BadCase{"table_runs_on",
                [](Bytes& f) {
                    Bytes toc = Inflate(Bytes(f.begin() + U32(f, 12), f.end()), 552);
                    // The stream now yields 562 bytes against the 552 in the header, so a reader
                    // that stops at the expected length has to notice that the stream has not
                    // ended.
                    toc.insert(toc.end(), 10, 0);
                    const Bytes packed = Deflate(toc);
                    f.resize(U32(f, 12));
                    PutU32(f, 16, static_cast<uint32_t>(packed.size()));
                    f.insert(f.end(), packed.begin(), packed.end());
                },
                " : damaged table of contents"}));

// A megabyte or a few claiming 3.8 million records: refused, or taken when the
// records are sound, within memory in proportion to the file and not to
// the claim (inflated whole, the table alone would take a gigabyte).
struct ClaimCase {
    const char* what;
    std::string name;  // of every record; empty gives records of zeros
    bool loads;
    const char* message;
};
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.what; }

class ArchiveClaim : public scratch::Test, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(ArchiveClaim, MillionsOfRecordsCostMemoryOnlyForWhatTheFileHolds)
{
    const ClaimCase& c = GetParam();
    Bytes record(276, 0);
    // Must be shorter than 256 characters, or it would lose its closing NUL or run into the fields
    // behind the name.
    std::memcpy(record.data(), c.name.data(), c.name.size());
    if (!c.name.empty()) {
        // A raw entry of length 0 right after the header: it claims no data, so it is valid in a
        // file that holds none, and the load is decided by the table alone.
        PutU32(record, 256, 36);
        PutU32(record, 272, 2);
    }
    const Bytes file = ClaimingArchive(record, 4096, 928);
    // 3,801,088 records; their table would inflate to about 1 GB.
    ASSERT_EQ(U32(file, 8), 4096u * 928u);
    ASSERT_LT(file.size(), c.name.empty() ? 1200000u : 5000000u);
    WriteBytes(Path("claim.pak"), file);

    // Taken after the file's bytes have been built and written, so the test's own memory is
    // already part of the peak and only what the load adds on top is measured.
    const long before = PeakMegabytes();
    vfs::Archive archive;
    EXPECT_EQ(archive.LoadArchive(Path("claim.pak")), c.loads) << scratch::Captured();
    EXPECT_LT(PeakMegabytes() - before, 64);
    if (c.loads) {
        // All the records share one name, so the first is kept and the millions of repeats are
        // dropped without using memory.
        EXPECT_EQ(archive.GetFileCount(), 1);
        vfs::FileBuffer buffer;
        EXPECT_TRUE(archive.GetFile(c.name, buffer));
        EXPECT_EQ(buffer.m_Size, 0u);
    } else {
        EXPECT_TRUE(LogHas("Unable to load archive " + Path("claim.pak") + c.message)) << scratch::Captured();
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ArchiveClaim,
                         ::testing::Values(ClaimCase{"zeros", "", false, " : entry 0 has an empty name"},
                                           ClaimCase{"one_name_repeated", "same.txt", true, ""}));

struct RefusedName {
    const char* what;
    std::string name;
    const char* message;
};

TEST_F(ArchiveTest, NamesWithANulByteAreRefusedNotCut)
{
    WriteBytes(Path("ok.txt"), {'k'});
    vfs::Archive archive;
    // The length is given because a plain literal would end at the NUL; the five characters are
    // the NUL and "junk". The log shows the NUL as a backslash and a 0.
    const std::string addName = Path("ok.txt") + std::string("\0junk", 5);
    EXPECT_FALSE(archive.AddFile(addName));
    EXPECT_TRUE(LogHas("Unable to add file " + Path("ok.txt") + "\\0junk : the name holds a NUL byte"))
        << scratch::Captured();
    // ok.txt exists, so a name cut at the NUL would have been added; the count proves that it was
    // not.
    EXPECT_EQ(archive.GetFileCount(), 0);

    ASSERT_TRUE(archive.AddFile(Path("ok.txt")));
    const std::string saveName = Path("n.pak") + std::string("\0.evil", 6);
    EXPECT_FALSE(archive.SaveArchive(saveName));
    EXPECT_TRUE(LogHas("Unable to save archive " + Path("n.pak") + "\\0.evil : the name holds a NUL byte"));
    // Checks the shortened name, which is where the archive would have landed if the system had
    // received the string as a C string.
    EXPECT_NE(access(Path("n.pak").c_str(), 0), 0);

    WriteBytes(Path("l.pak"), Build({{"held.txt", {'h'}, false}}));
    EXPECT_FALSE(archive.LoadArchive(Path("l.pak") + std::string("\0x", 2)));
    EXPECT_TRUE(LogHas("the name holds a NUL byte"));
    EXPECT_FALSE(archive.FileExists("held.txt"));
}

// A file of 4 GiB or more does not fit the format's 32-bit size; a sparse
// file makes one without writing it.
TEST_F(ArchiveTest, FilesOfFourGigabytesAreRefused)
{
    vfs::Archive archive;
    // In 32 bits these sizes would become 0 and 5, so a size cut to the format's width would pass
    // as an empty or tiny file. The check has to be made on the full 64-bit value.
    for (const off_t size : {static_cast<off_t>(1) << 32, (static_cast<off_t>(1) << 32) + 5}) {
        const std::string name = Path("huge_" + std::to_string(size) + ".bin");
        WriteBytes(name, {});
        // Extending with truncate leaves a hole that takes up hardly any disk space.
        ASSERT_EQ(truncate(name.c_str(), size), 0);
        EXPECT_FALSE(archive.AddFile(name));
        EXPECT_TRUE(LogHas("Unable to add file " + name + " : " + std::to_string(size) +
                           " bytes, an entry must be smaller than 4 GiB"))
            << scratch::Captured();
    }
    EXPECT_EQ(archive.GetFileCount(), 0);
    EXPECT_FALSE(archive.SaveArchive(Path("huge.pak")));
    EXPECT_NE(access(Path("huge.pak").c_str(), 0), 0);
}

TEST_F(ArchiveTest, MissingArchiveIsReported)
{
    vfs::Archive archive;
    EXPECT_FALSE(archive.LoadArchive(Path("nothing.pak")));
    EXPECT_TRUE(LogHas("Unable to load archive " + Path("nothing.pak") + "  [MSG_ERROR]"));
}

TEST_F(ArchiveTest, DamagedEntryFailsToReadAndKeepsItsSize)
{
    Bytes file = Build({{"damaged.txt", Bytes(5000, 'd'), true}, {"fine.txt", Bytes(5000, 'f'), true}});
    // The first entry starts at 36, so these bytes lie just past its two-byte zlib header, inside
    // the deflated data. Loading still succeeds, as entries are not inflated until they are read.
    file[36 + 4] ^= 0xFF;
    file[36 + 5] ^= 0xFF;
    WriteBytes(Path("d.pak"), file);
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("d.pak")));
    vfs::FileBuffer buffer;
    // The second round shows that a failed read is not remembered as a result: it fails again and
    // leaves the buffer empty again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(archive.GetFile("damaged.txt", buffer));
        EXPECT_EQ(buffer.m_Size, 0u);
    }
    EXPECT_TRUE(LogHas("Unable to read damaged.txt from " + Path("d.pak") + " : damaged data"));
    // The failure must not overwrite the entry's recorded size, which still comes from the table.
    EXPECT_EQ(archive.FindEntry("damaged.txt")->Size, 5000u);
    ASSERT_TRUE(archive.GetFile("fine.txt", buffer));
    EXPECT_EQ(Data(buffer), Bytes(5000, 'f'));

    // A stored entry cut short by truncating the file after loading.
    WriteBytes(Path("s.pak"), Build({{"raw.bin", RandomBytes(30000, 1), false}}));
    vfs::Archive raw;
    ASSERT_TRUE(raw.LoadArchive(Path("s.pak")));
    // Of the 30000 bytes only 964 remain after the header. The bounds were checked while the file
    // was still whole, so the read itself has to notice the missing rest.
    ASSERT_EQ(truncate(Path("s.pak").c_str(), 1000), 0);
    EXPECT_FALSE(raw.GetFile("raw.bin", buffer));
    EXPECT_TRUE(LogHas("short read"));
}

// ---- extracting -------------------------------------------------------------

TEST_F(ArchiveTest, ExtractAllRefusesNamesThatLeaveTheFolder)
{
    WriteBytes(Path("e.pak"), Build({{"../evil.txt", {'e'}, false},
                                     {"sub/../../evil2.txt", {'e'}, false},
                                     {"/abs_evil.txt", {'e'}, false},
                                     {"\\abs_evil2.txt", {'e'}, false},
                                     {"c:\\drive_evil.txt", {'e'}, false},
                                     {"deep\\er/still/file.txt", {'o', 'k'}, true},
                                     {"top.txt", {'t'}, false}}));
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("e.pak")));
    // One refused name makes the whole call answer false, but the entries around it are still
    // extracted.
    EXPECT_FALSE(archive.ExtractAll(Path("out/inner")));
    EXPECT_TRUE(LogHas("Refusing to extract ../evil.txt : the name leaves the folder"));
    EXPECT_TRUE(LogHas("Refusing to extract c:\\drive_evil.txt"));
    // The backslash in the entry's name counts as a separator, and the missing folders are created
    // on the way.
    EXPECT_EQ(ReadBytes(Path("out/inner/deep/er/still/file.txt")), (Bytes{'o', 'k'}));
    EXPECT_EQ(ReadBytes(Path("out/inner/top.txt")), (Bytes{'t'}));
    // These are the places the relative names would reach from out/inner, directly or with some of
    // their ".." steps dropped.
    for (const char* evil : {"out/evil.txt", "evil2.txt", "out/evil2.txt", "out/inner/evil2.txt"})
        EXPECT_NE(access(Path(evil).c_str(), 0), 0) << evil;
    EXPECT_NE(access("/abs_evil.txt", 0), 0);
}

// Links at entries' names, whatever their letter case, are replaced by the
// entries; what they point at is neither written nor made.
TEST_F(ArchiveTest, ExtractAllReplacesLinksAtEntryNames)
{
    WriteBytes(Path("l.pak"), Build({{"a.txt", {'n', 'e', 'w'}, false},
                                     {"sub/B.txt", {'b'}, true},
                                     {"gone.txt", {'g'}, false}}));
    const Bytes victim = {'v', 'i', 'c', 't', 'i', 'm'};
    WriteBytes(Path("victim.txt"), victim);
    std::filesystem::create_directories(Path("out/sub"));
    ASSERT_EQ(symlink("../victim.txt", Path("out/a.txt").c_str()), 0);
    // The entry is called sub/B.txt while the link is b.TXT; the entry takes over the existing
    // name and its spelling instead of adding a second file beside it.
    ASSERT_EQ(symlink("../../victim.txt", Path("out/sub/b.TXT").c_str()), 0);
    // Points at a file that does not exist; opening it for writing would create absent.txt outside
    // the folder.
    ASSERT_EQ(symlink("../absent.txt", Path("out/gone.txt").c_str()), 0);
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("l.pak")));
    EXPECT_TRUE(archive.ExtractAll(Path("out")));
    EXPECT_EQ(ReadBytes(Path("victim.txt")), victim);
    EXPECT_FALSE(std::filesystem::exists(Path("absent.txt")));
    for (const char* name : {"out/a.txt", "out/sub/b.TXT", "out/gone.txt"})
        EXPECT_FALSE(std::filesystem::is_symlink(Path(name))) << name;
    EXPECT_EQ(ReadBytes(Path("out/a.txt")), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(ReadBytes(Path("out/sub/b.TXT")), (Bytes{'b'}));
    EXPECT_EQ(ReadBytes(Path("out/gone.txt")), (Bytes{'g'}));
}

// A link inside the folder, on the way to an entry, is not followed out of
// it: neither what it leads to is written nor folders made there, the
// refusal names the link, and the entries beside it are written.
TEST_F(ArchiveTest, ExtractAllNeverFollowsALinkOutOfTheFolder)
{
    WriteBytes(Path("o.pak"), Build({{"Away/x.txt", {'x'}, false},
                                     {"away/deeper/y.txt", {'y'}, true},
                                     {"sub/via/z.txt", {'z'}, false},
                                     {"plain/ok.txt", {'o', 'k'}, false}}));
    std::filesystem::create_directories(Path("elsewhere"));
    std::filesystem::create_directories(Path("out/sub"));
    ASSERT_EQ(symlink("../elsewhere", Path("out/away").c_str()), 0);
    ASSERT_EQ(symlink("../../elsewhere", Path("out/sub/via").c_str()), 0);
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("o.pak")));
    EXPECT_FALSE(archive.ExtractAll(Path("out")));
    const std::string link = ": nothing is written through it, as it may lead out of the folder  [MSG_ERROR]";
    // The link on disk is called away, but the message spells it as the entry does. The folder is
    // found without regard to case, then refused as a link.
    EXPECT_TRUE(LogHas("Refusing to extract Away/x.txt : " + Path("out") + "/Away is a link" + link));
    EXPECT_TRUE(LogHas("Refusing to extract away/deeper/y.txt : " + Path("out") + "/away is a link" + link));
    EXPECT_TRUE(LogHas("Refusing to extract sub/via/z.txt : " + Path("out") + "/sub/via is a link" + link));
    // Covers created folders too: following the link for away/deeper/y.txt would have left a
    // folder named deeper here.
    EXPECT_TRUE(std::filesystem::is_empty(Path("elsewhere"))) << "the extraction wrote outside its folder";
    EXPECT_TRUE(std::filesystem::is_symlink(Path("out/away")));
    EXPECT_EQ(ReadBytes(Path("out/plain/ok.txt")), (Bytes{'o', 'k'}));
}

// An entry the disk has no room for leaves the file it would replace as it
// was, and no temporary file; the entries that fit are written, and the
// whole extraction answers false.
TEST_F(ArchiveTest, ExtractAllKeepsThePreviousFileWhenTheDiskIsFull)
{
    WriteBytes(Path("f.pak"), Build({{"big.bin", RandomBytes(200000, 3), false}, {"small.txt", {'s'}, false}}));
    const Bytes previous = {'o', 'l', 'd'};
    std::filesystem::create_directories(Path("out"));
    WriteBytes(Path("out/big.bin"), previous);
    vfs::Archive archive;
    ASSERT_TRUE(archive.LoadArchive(Path("f.pak")));
    {
        // The limit lies between the two entries: big.bin with 200000 bytes exceeds it, small.txt
        // with one byte does not. The block ends it before the results are read back.
        scratch::FullDisk full(100000);
        EXPECT_FALSE(archive.ExtractAll(Path("out")));
    }
    EXPECT_EQ(ReadBytes(Path("out/big.bin")), previous);
    EXPECT_EQ(ReadBytes(Path("out/small.txt")), (Bytes{'s'}));
    // EFBIG is the system's error for a file growing past its permitted size, and the log must
    // carry its text, so errno has to outlast the removal of the temporary file.
    EXPECT_TRUE(LogHas("Unable to extract big.bin to " + Path("out") + "/big.bin : " + std::strerror(EFBIG) +
                       "  [MSG_ERROR]"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path("out")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "small.txt"})) << "no temporary file is left";
}

TEST_F(ArchiveTest, CreateArchiveHandsOutArchivesThatLiveOn)
{
    vfs::Archive* a = vfs::CreateArchive();
    vfs::Archive* b = vfs::CreateArchive();
    ASSERT_NE(a, nullptr);
    // Each call must give a separate object, not one shared archive, and a new one starts without
    // entries.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetFileCount(), 0);
}

}  // namespace
