/*
 * Checks lookups through vfs::VFS, packing with vfs::Archive, reads from FileBuffer and the path
 * helpers. The VfsTest cases write small files into a scratch folder, pack some of them from
 * inside their data folder, mount the result in the VFS singleton and load entries back through
 * it. Mounts live in that shared singleton, so the fixture clears them after each test. Log output
 * is compared through scratch::Captured.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "vfs/archive.h"
#include "support/scratch.h"
#include "vfs/vfs.h"

namespace {

std::string Text(const vfs::FileBuffer& b) { return std::string(b.GetText(), b.m_Size); }

class VfsTest : public scratch::Test {
protected:
    void TearDown() override
    {
        // Without this, an archive mounted by one test would still answer lookups in the next one.
        vfs::VFS::Instance().UnmountAll();
        scratch::Test::TearDown();
    }
};

TEST_F(VfsTest, MountedArchiveIsFoundByLastFolderAndFileNameInAnyCase)
{
    std::system(("mkdir -p " + m_Dir + "/src/ui").c_str());
    WriteBytes(Path("src/ui/panel.ui"), {'P', 'a', 'n', 'e', 'l'});
    {
        vfs::Archive archive;
        // Entries are stored under the names given, relative to the data root.
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
        ASSERT_EQ(chdir((m_Dir + "/src").c_str()), 0);
        const bool added = archive.AddFile("ui/panel.ui");
        const bool saved = archive.SaveArchive("../data.pak");
        // The working directory belongs to the whole process. It is restored before added and
        // saved are asserted, because a failing ASSERT leaves the test at once and later tests
        // would then run inside src.
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_TRUE(added);
        ASSERT_TRUE(saved);
    }
    ASSERT_NE(vfs::VFS::Instance().MountArchive(Path("data.pak"), true), nullptr);

    vfs::FileBuffer buffer;
    ASSERT_TRUE(vfs::VFS::Instance().LoadFile("data/ui/Panel.UI", buffer));
    // The request is cut to its last folder and file name, and the buffer keeps the spelling of
    // the request, not the stored "ui/panel.ui".
    EXPECT_EQ(buffer.m_Name, "ui/Panel.UI");
    ASSERT_EQ(buffer.m_Size, 5u);
    EXPECT_EQ(std::string(buffer.GetText(), buffer.m_Size), "Panel");
    EXPECT_TRUE(vfs::VFS::Instance().FileExists("x\\UI\\PANEL.ui"));

    std::vector<std::string> list;
    // Folder and extension are matched without regard to case, while the list receives the name as
    // stored.
    EXPECT_EQ(vfs::VFS::Instance().ListFiles(list, "ui", "UI"), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], "ui/panel.ui");
}

TEST_F(VfsTest, MissingFileLogsBothLinesAndFails)
{
    vfs::FileBuffer buffer;
    EXPECT_FALSE(vfs::VFS::Instance().LoadFile("a/b/missing.lua", buffer));
    const std::string& log = scratch::Captured();
    // The first line quotes the path as asked, the second the shortened name used for the archive
    // lookup: "a/b/missing.lua" becomes "b/missing.lua".
    const size_t first = log.find("Unable to load file a/b/missing.lua");
    const size_t second = log.find("Couldn't find file b/missing.lua in archives");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
}

TEST_F(VfsTest, EmptyNameFailsSilently)
{
    vfs::FileBuffer buffer;
    EXPECT_FALSE(vfs::VFS::Instance().LoadFile("", buffer));
    EXPECT_TRUE(scratch::Captured().empty());
}

TEST_F(VfsTest, EmptyLooseFileLoadsWithABlock)
{
    WriteBytes(Path("empty.txt"), {});
    vfs::FileBuffer buffer;
    ASSERT_TRUE(vfs::VFS::Instance().LoadFile(Path("empty.txt"), buffer));
    EXPECT_EQ(buffer.m_Size, 0u);
    // A non-null block of size 0 lets a caller tell a loaded empty file from a buffer that holds
    // nothing.
    EXPECT_NE(buffer.m_pData, nullptr);
    // A file read from disk keeps the full path it was asked by, unlike an archive entry.
    EXPECT_EQ(buffer.m_Name, Path("empty.txt"));
}

TEST_F(VfsTest, LooseFileIsFoundWithOtherSeparatorsAndCase)
{
    std::system(("mkdir -p " + m_Dir + "/Scripts").c_str());
    WriteBytes(Path("Scripts/Main.lua"), {'x', '=', '1'});
    vfs::FileBuffer buffer;
    ASSERT_TRUE(vfs::VFS::Instance().LoadFile(m_Dir + "\\scripts\\MAIN.LUA", buffer));
    EXPECT_EQ(std::string(buffer.GetText(), buffer.m_Size), "x=1");
}

TEST_F(VfsTest, MountingABadArchiveReturnsNull)
{
    WriteBytes(Path("bad.pak"), {1, 2, 3});
    EXPECT_EQ(vfs::VFS::Instance().MountArchive(Path("bad.pak"), false), nullptr);
    EXPECT_EQ(vfs::VFS::Instance().GetArchiveCount(), 0);
    // The list starts with one element to show that ListFiles does not clear what the caller
    // already has.
    std::vector<std::string> list{"kept"};
    EXPECT_EQ(vfs::VFS::Instance().ListFiles(list, "ui", ""), 0);
    EXPECT_EQ(list.size(), 1u);
}

TEST(FileBuffer, ReadPastTheEndFailsAndMovesToTheEnd)
{
    vfs::FileBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(4));
    std::memcpy(buffer.m_pData, "abcd", 4);
    char out[8] = {};
    EXPECT_TRUE(buffer.Read(out, 3));
    EXPECT_EQ(std::string(out, 3), "abc");
    // One byte is left after the first read, so asking for two fails and the position goes to 4
    // instead of staying at 3. A read of zero bytes still succeeds there.
    EXPECT_FALSE(buffer.Read(out, 2));
    EXPECT_EQ(buffer.m_Position, 4u);
    EXPECT_TRUE(buffer.Read(out, 0));
    buffer.Reset();
    EXPECT_EQ(buffer.m_pData, nullptr);
    EXPECT_EQ(buffer.m_Position, 0u);
}

TEST(FileBuffer, NotOwnedDataIsNotFreed)
{
    // Static storage must not reach the heap's free, so the destructor at the end of the inner
    // scope has to respect m_OwnsData.
    static uint8_t block[4] = {1, 2, 3, 4};
    {
        vfs::FileBuffer buffer;
        buffer.m_pData = block;
        buffer.m_Size = 4;
        buffer.m_OwnsData = false;
    }
    EXPECT_EQ(block[3], 4);
}

// One input path with the expected result of each helper.
struct PathCase {
    const char* path;
    const char* normalized;
    const char* extension;
    const char* stripped;
    const char* title;
    const char* directory;
    const char* fileName;
};

// GoogleTest finds this by argument-dependent lookup and prints the path instead of the raw bytes
// of the struct, so it must stay in the namespace of PathCase.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class PathHelpers : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathHelpers, SplitAsTheEngineExpects)
{
    const PathCase& c = GetParam();
    // NormalizePath edits its argument in place, so it gets a copy and the other helpers see the
    // untouched path.
    std::string normalized = c.path;
    vfs::NormalizePath(normalized);
    EXPECT_EQ(normalized, c.normalized);
    EXPECT_EQ(vfs::GetExtension(c.path), c.extension);
    EXPECT_EQ(vfs::StripExtension(c.path), c.stripped);
    EXPECT_EQ(vfs::GetFileTitle(c.path), c.title);
    EXPECT_EQ(vfs::GetDirectory(c.path), c.directory);
    EXPECT_EQ(vfs::GetFileName(c.path), c.fileName);
}

// The extension is lowercased and cut to three characters ("JPEG" gives "jpe"), and StripExtension
// lowercases the whole path, while title, directory and file name keep their case. A path without
// a folder yields "./", but "\top.lua" yields an empty directory. The last dot counts even inside
// a folder name, so "x/y.z/w" has the extension "z/w".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathHelpers,
    ::testing::Values(PathCase{"a\\b\\c.lua", "b/c.lua", "lua", "a\\b\\c", "c", "a\\b", "c.lua"},
                      PathCase{"ui/panel.ui", "ui/panel.ui", "ui", "ui/panel", "panel", "ui", "panel.ui"},
                      PathCase{"file.txt", "file.txt", "txt", "file", "file", "./", "file.txt"},
                      PathCase{"\\top.lua", "/top.lua", "lua", "\\top", "top", "", "top.lua"},
                      PathCase{"Image.JPEG", "Image.JPEG", "jpe", "image", "Image", "./", "Image.JPEG"},
                      PathCase{"Dir/File.TGA", "Dir/File.TGA", "tga", "dir/file", "File", "Dir", "File.TGA"},
                      PathCase{"c:\\a\\b.c.txt", "a/b.c.txt", "txt", "c:\\a\\b.c", "b.c", "c:\\a", "b.c.txt"},
                      PathCase{"noext", "noext", "", "", "noext", "./", "noext"},
                      PathCase{"x/y.z/w", "y.z/w", "z/w", "x/y", "w", "x/y.z", "w"}));

}  // namespace

namespace {

TEST_F(VfsTest, ArchivesAreSearchedInMountOrderBeforeTheDisk)
{
    std::system(("mkdir -p " + m_Dir + "/a/ui " + m_Dir + "/b/ui " + m_Dir + "/b/deep/er").c_str());
    WriteBytes(Path("a/ui/shared.lua"), {'A'});
    WriteBytes(Path("b/ui/shared.lua"), {'B'});
    WriteBytes(Path("b/ui/only_b.lua"), {'b'});
    WriteBytes(Path("b/deep/er/x.lua"), {'x'});
    WriteBytes(Path("b/ui/back.lua"), {'k'});
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    for (const char* side : {"a", "b"}) {
        ASSERT_EQ(chdir((m_Dir + "/" + side).c_str()), 0);
        vfs::Archive archive;
        bool ok = archive.AddFile("ui/shared.lua");
        if (std::string(side) == "b") {
            // Two of these names cannot be reached by lookup later: one lies two folders deep, the
            // other is stored with a backslash.
            ok = ok && archive.AddFile("ui/only_b.lua") && archive.AddFile("deep/er/x.lua") &&
                 archive.AddFile("ui\\back.lua");
        }
        ok = ok && archive.SaveArchive(std::string("../") + side + ".pak");
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_TRUE(ok) << scratch::Captured();
    }
    ASSERT_NE(vfs::VFS::Instance().MountArchive(Path("a.pak"), false), nullptr);
    ASSERT_NE(vfs::VFS::Instance().MountArchive(Path("b.pak"), false), nullptr);
    // A loose file of the same short name is shadowed by the archives.
    std::system(("mkdir -p " + m_Dir + "/loose/ui").c_str());
    WriteBytes(Path("loose/ui/shared.lua"), {'L'});

    vfs::FileBuffer buffer;
    // The loose path shortens to "ui/shared.lua", which both archives hold. The one mounted first
    // wins, giving "A" rather than "B" or "L".
    ASSERT_TRUE(vfs::VFS::Instance().LoadFile(Path("loose/ui/shared.lua"), buffer));
    EXPECT_EQ(Text(buffer), "A");
    ASSERT_TRUE(vfs::VFS::Instance().LoadFile("x\\UI\\Only_B.lua", buffer));
    EXPECT_EQ(Text(buffer), "b");
    // Only the last folder and the file name are looked up.
    EXPECT_FALSE(vfs::VFS::Instance().FileExists("deep/er/x.lua"));
    EXPECT_FALSE(vfs::VFS::Instance().LoadFile("ui/back.lua", buffer));

    std::vector<std::string> list;
    // Both copies of shared.lua are counted, in mount order, and the backslash entry is listed
    // although LoadFile cannot find it.
    EXPECT_EQ(vfs::VFS::Instance().ListFiles(list, "UI", "lua"), 4);
    EXPECT_EQ(list, (std::vector<std::string>{"ui/shared.lua", "ui/shared.lua", "ui/only_b.lua", "ui\\back.lua"}));
}

}  // namespace
