/*
 * Pins down the behaviour of the in-memory file, the disk file and the free file functions. The
 * memory tests centre on one position that serves as both cursor and size, and on a block that
 * grows as writes need it. The disk tests run in a scratch folder with the log captured, and
 * compare raw bytes, so a stray terminator or a changed line end shows up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

#include "num/crc32.h"
#include "util/file_io.h"
#include "util/log.h"
#include "support/log_capture.h"
#include "support/scratch.h"

namespace {

// Refers to the capture's own text, so a test sees what was logged since its SetUp without
// fetching it again.
std::string& g_Log = logcap::Text();

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = scratch::MakeFolder();
        logcap::Start();
    }
    void TearDown() override { logcap::Stop(); }
    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }
    // Reads in binary so that NUL bytes and line ends arrive unchanged. A file that can't be
    // opened reads as an empty string, the same as an empty file.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string m_Dir;
};

// ---- memory files --------------------------------------------------------

TEST(MemoryFile, GrowsByHalfAgainWhenAWriteReachesTheEnd)
{
    util::MemoryFile file;
    // Neither argument is kept: the name reads back as "memory" and the flags as FILE_MEMORY,
    // whatever was passed.
    ASSERT_TRUE(file.Open("ignored", util::FILE_READ));
    EXPECT_EQ(file.GetName(), "memory");
    EXPECT_EQ(file.GetFlags(), static_cast<uint32_t>(util::FILE_MEMORY));
    EXPECT_EQ(file.GetCapacity(), 65536u);
    std::vector<uint8_t> block(65536, 7);
    // This write fills the block exactly, and that already makes it grow. The new capacity is one
    // and a half times the old capacity plus the write: (65536 + 65536) * 3 / 2 = 196608.
    ASSERT_TRUE(file.Write(block.data(), 65536));
    EXPECT_EQ(file.GetCapacity(), 196608u);
    EXPECT_EQ(file.GetSize(), 65536u);
    EXPECT_EQ(file.GetData()[65535], 7);
    EXPECT_EQ(file.GetData()[65536], 0);  // grown blocks are cleared
}

TEST(MemoryFile, SizeIsThePosition)
{
    util::MemoryFile file;
    file.Open("", 0);
    ASSERT_TRUE(file.Write("0123456789", 10));
    EXPECT_EQ(file.GetSize(), 10u);
    // Seeking back makes the size 0 but leaves the bytes in place, so the read below still finds
    // them.
    file.Seek(0);
    EXPECT_EQ(file.GetSize(), 0u);
    char text[4] = {};
    ASSERT_TRUE(file.Read(text, 3));
    EXPECT_STREQ(text, "012");
    // Reads are bounded by the capacity, not by what was written.
    file.Seek(65530);
    // Ends at 65533, inside the 65536-byte block. Four more bytes would end at 65537, so the next
    // read is refused.
    EXPECT_TRUE(file.Read(text, 3));
    EXPECT_FALSE(file.Read(text, 4));
    // A seek past the end stops at the last byte of the block, 65536 - 1.
    file.Seek(0xFFFFFFFFu);
    EXPECT_EQ(file.GetSize(), 65535u);
}

TEST(MemoryFile, HugeLengthsFailWithoutWrapping)
{
    util::MemoryFile file;
    file.Open("", 0);
    file.Seek(100);
    std::vector<uint8_t> out(16);
    // In 32 bits, 100 + 0xFFFFFFFF wraps to 99, and the next length wraps to 49. Both sums would
    // look well inside the block, so a plain end-of-range check would let the copy run far past
    // both buffers. A refused read must also leave the position at 100.
    EXPECT_FALSE(file.Read(out.data(), 0xFFFFFFFFu));
    EXPECT_FALSE(file.Read(out.data(), 0xFFFFFFFFu - 50));
    EXPECT_EQ(file.GetSize(), 100u);
    const uint8_t byte = 1;
    // The grown size would pass 4 GiB: refused before anything is copied.
    EXPECT_FALSE(file.Write(&byte, 0xFFFFFFF0u));
    EXPECT_EQ(file.GetSize(), 100u);
    EXPECT_EQ(file.GetCapacity(), 65536u);
}

TEST(MemoryFile, CloseDropsTheBlockAndReadsFail)
{
    util::MemoryFile file;
    file.Open("", 0);
    file.WriteString("abc");
    EXPECT_EQ(file.GetSize(), 3u);  // no NUL
    file.Close();
    char c;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Read(&c, 1));
    EXPECT_FALSE(file.Write("x", 1));
    // The position survives Open.
    file.Open("", 0);
    EXPECT_EQ(file.GetSize(), 3u);
}

TEST(MemoryFile, ResizeKeepsThePrefixAndClampsThePosition)
{
    util::MemoryFile file;
    file.Open("", 0);
    file.Write("abcdef", 6);
    // The position was 6, outside the new 4-byte block, so it moves to the last valid index, 3.
    // Growing to 10 then clears the added bytes but keeps the position, which is why 20000 zeros
    // end at 20003.
    ASSERT_TRUE(file.Resize(4));
    EXPECT_EQ(file.GetSize(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 4), "abcd");
    ASSERT_TRUE(file.Resize(10));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file.GetData()), 10), std::string("abcd\0\0\0\0\0\0", 10));
    EXPECT_TRUE(file.WriteZeros(20000));
    EXPECT_EQ(file.GetSize(), 20003u);
    EXPECT_EQ(file.GetData()[20002], 0);
}

TEST(MemoryFile, CompressGivesAZlibStreamAndItsHash)
{
    util::MemoryFile file;
    file.Open("", 0);
    const std::string text(5000, 'q');
    file.WriteString(text.c_str());
    uint32_t size = 0, hash = 0;
    uint8_t* block = nullptr;
    ASSERT_TRUE(file.Compress(size, block, hash));
    // Larger than the 5000 bytes expected, so a stream holding extra bytes would show as a longer
    // text instead of a failed uncompress.
    std::vector<uint8_t> out(6000);
    uLongf length = out.size();
    ASSERT_EQ(uncompress(out.data(), &length, block, size), Z_OK);
    EXPECT_EQ(std::string(out.begin(), out.begin() + length), text);
    // The hash covers the compressed bytes, not the original text.
    EXPECT_EQ(hash, num::HashBytes(block, size));
    // Compress hands the block over to the caller, who must release it with delete[].
    delete[] block;
}

TEST_F(FileTest, LoadFromCopiesADiskFileAndRefusesAnEmptyOne)
{
    // The explicit length keeps the NUL in the middle: 6 + 1 + 4 = 11 bytes.
    Write("data.bin", std::string("binary\0data", 11));
    util::FileIO disk;
    ASSERT_TRUE(disk.Open(Path("data.bin"), util::FILE_READ | util::FILE_BINARY));
    util::MemoryFile memory;
    ASSERT_TRUE(memory.LoadFrom(&disk));
    EXPECT_EQ(memory.GetCapacity(), 11u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.GetData()), 11), std::string("binary\0data", 11));

    Write("empty.bin", "");
    util::FileIO empty;
    ASSERT_TRUE(empty.Open(Path("empty.bin"), util::FILE_READ | util::FILE_BINARY));
    // A failed load doesn't keep the earlier contents: the 11 bytes from the first load are gone
    // and the data pointer is null.
    EXPECT_FALSE(memory.LoadFrom(&empty));
    EXPECT_EQ(memory.GetData(), nullptr);
    EXPECT_NE(g_Log.find("Unable to cache data!  [MSG_ERROR]"), std::string::npos) << g_Log;
}

// ---- disk files ----------------------------------------------------------

TEST_F(FileTest, WriteStringWithAndWithoutTheTextFlag)
{
    // FILE_TEXT alone decides whether the terminating NUL is written. The third row shows that it
    // wins even when FILE_BINARY is set too.
    struct Case {
        uint32_t flags;
        std::string expected;
    } cases[] = {{util::FILE_WRITE | util::FILE_TEXT, "abc"},
                 {util::FILE_WRITE | util::FILE_BINARY, std::string("abc\0", 4)},
                 {util::FILE_WRITE | util::FILE_BINARY | util::FILE_TEXT, "abc"}};
    for (const Case& c : cases) {
        util::FileIO file;
        ASSERT_TRUE(file.Open(Path("s.txt"), c.flags));
        EXPECT_TRUE(file.WriteString("abc"));
        file.Close();
        EXPECT_EQ(Read("s.txt"), c.expected) << c.flags;
    }
    // Text is written with "\n" line ends and "%" as an ordinary character.
    util::FileIO file;
    ASSERT_TRUE(file.Open(Path("t.txt"), 10));
    file.WriteString("line 1 %d\nline 2\n");
    file.Close();
    EXPECT_EQ(Read("t.txt"), "line 1 %d\nline 2\n");
}

TEST_F(FileTest, SizeRewindsAndReadsAreAllOrNothing)
{
    Write("r.bin", "0123456789");
    util::FileIO file;
    ASSERT_TRUE(file.Open(Path("r.bin"), util::FILE_READ | util::FILE_BINARY));
    char text[16] = {};
    ASSERT_TRUE(file.Read(text, 4));
    EXPECT_EQ(file.GetSize(), 10u);
    ASSERT_TRUE(file.Read(text, 4));
    EXPECT_EQ(std::string(text, 4), "0123");  // GetSize moved back to the start
    // Two bytes remain here, so a read of four fails instead of returning a part. A read of zero
    // bytes counts as a failure as well.
    file.Seek(8);
    EXPECT_FALSE(file.Read(text, 4));
    EXPECT_FALSE(file.Read(text, 0));
    file.Close();
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_FALSE(file.Read(text, 1));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteString("x"));
}

TEST_F(FileTest, OpenFailsForMissingFilesAndFolders)
{
    util::FileIO file;
    EXPECT_FALSE(file.Open(Path("missing.txt"), util::FILE_READ));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetName(), Path("missing.txt"));
    // On Linux the C library can open a folder for reading, so a successful fopen alone doesn't
    // prove that the path is a file.
    EXPECT_FALSE(file.Open(m_Dir, util::FILE_READ | util::FILE_BINARY));
    EXPECT_FALSE(util::FileExists(m_Dir));
    // Opening for writing creates the file but not the folders above it.
    EXPECT_FALSE(file.Open(Path("no/folder/x.txt"), util::FILE_WRITE));
}

TEST_F(FileTest, FreeFunctions)
{
    Write("abc.txt", "abc");
    EXPECT_TRUE(util::FileExists(Path("abc.txt")));
    // Names are matched without regard to letter case, even on a file system that tells the two
    // spellings apart.
    EXPECT_TRUE(util::FileExists(Path("ABC.TXT")));
    EXPECT_FALSE(util::FileExists(Path("abd.txt")));
    EXPECT_EQ(util::GetFileHash(Path("abc.txt"), 0), 0x2655C4D3u);
    // A file that isn't there gives all bits set, so callers can't take 0 as the sign of a missing
    // file.
    EXPECT_EQ(util::GetFileHash(Path("abd.txt"), 0), 0xFFFFFFFFu);

    EXPECT_TRUE(util::CreateDirectory(Path("made")));
    // False covers both a folder that already exists and, below, one whose parent is missing: only
    // one level is made per call.
    EXPECT_FALSE(util::CreateDirectory(Path("made")));
    EXPECT_FALSE(util::CreateDirectory(Path("a/b")));
    EXPECT_TRUE(util::DeleteFile(Path("abc.txt")));
    EXPECT_FALSE(util::FileExists(Path("abc.txt")));
    // Deleting a file that is already gone still reports success, so true means the file is
    // absent, not that this call removed it.
    EXPECT_TRUE(util::DeleteFile(Path("abc.txt")));
}

}  // namespace
