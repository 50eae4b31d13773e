/*
 * Checks how animation packs are saved, loaded and exported, using files written relative to the
 * working directory. MakeAnimation builds small animations whose values follow from a frame count
 * and a seed, and SavedPack stores three of them through SavePak and returns the file's bytes.
 * Tests walk those bytes, load them back, or damage them with SetU32 and WriteFile before LoadPak
 * reads them. Outcomes are judged by return values, animation counts, files on disk and the
 * captured log, which the fixture starts and stops around each test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bones/biped_anim_manager.h"
#include "num/crc32.h"
#include "util/file_io.h"
#include "util/log.h"
#include "win32/windows.h"
#include "support/log_capture.h"

namespace {

// A reference, not a copy, so searches and clear() act on the live capture buffer.
std::string& g_Log = logcap::Text();

class PackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logcap::Start();
        // The result is ignored because the folder may remain from an earlier test.
        CreateDirectoryA("anim", nullptr);
    }
    void TearDown() override
    {
        logcap::Stop();
    }
};

std::unique_ptr<bones::BipedAnimation> MakeAnimation(const std::string& file, int frames, int16_t seed)
{
    std::unique_ptr<bones::BipedAnimation> pAnimation(new bones::BipedAnimation());
    const size_t slash = file.find_last_of('/');
    // Without a dot this is npos, and the huge length is clamped by substr: "anim/noext" gives
    // "noext".
    const size_t dot = file.find_last_of('.');
    pAnimation->m_Name = file.substr(slash + 1, dot - slash - 1);
    pAnimation->m_File = file;
    for (int b = 0; b < 2; ++b) {
        bones::BipedBone bone;
        bone.m_Name = "bone" + std::to_string(b);
        bone.m_NameHash = num::HashString(bone.m_Name, true);
        // Only bone 1 has an image, so both an empty and a filled name go through the format.
        bone.m_Image = b ? "img" + std::to_string(seed) : "";
        bone.m_Height = 1.5f * seed;
        bone.m_SortLeft = seed;
        bone.m_SortRight = static_cast<int16_t>(-seed);
        for (int k = 0; k < frames; ++k) {
            // Keys differ from frame to frame and hold negative values: seed 2, k 3 gives {5, 60,
            // -60, 1, 0}.
            bones::BoneFrame key = {static_cast<int16_t>(seed + k), static_cast<int16_t>(k * 20),
                                    static_cast<int16_t>(-k * 20), static_cast<uint8_t>(k & 1), 0};
            bone.m_Frames.push_back(key);
            pAnimation->ExtendBounds(key);
        }
        pAnimation->AccountBone(bone);
        pAnimation->m_Bones.push_back(bone);
    }
    return pAnimation;
}

// A file that can't be opened gives an empty vector, so callers see a missing file as size 0.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads low byte first whatever the host's byte order: 02 00 00 00 gives 2. Bounds are left to the
// caller.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t v = 0;
    // The cast comes before the shift so that a high byte isn't shifted into the sign bit of an
    // int.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return v;
}

// Inverse of U32At: 0x12345678 is stored as 78 56 34 12. It overwrites in place and never grows
// the vector.
void SetU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A pack of three animations saved by the engine.
std::vector<uint8_t> SavedPack(const char* path)
{
    bones::BipedAnimManager manager;
    manager.AddAnimation(MakeAnimation("anim/walk.sbp", 3, 1));
    manager.AddAnimation(MakeAnimation("anim/run.sbp", 5, 2));
    manager.AddAnimation(MakeAnimation("bganim/tree.sbp", 1, 3));
    // Removes any earlier pack, so the bytes returned can only come from this save.
    std::remove(path);
    manager.SavePak(path);
    return ReadFile(path);
}

}  // namespace

TEST_F(PackTest, SavedPackFollowsTheLayout)
{
    const std::vector<uint8_t> pak = SavedPack("anim/layout.pak");
    // Must stop the test here, since the header reads below index bytes 0 to 11 unchecked.
    ASSERT_GE(pak.size(), 12u);
    EXPECT_EQ(U32At(pak, 0), 0x42494742u);
    EXPECT_EQ(U32At(pak, 4), 2u);
    ASSERT_EQ(U32At(pak, 8), 3u);
    // Entries follow each other: a 64-byte name, the size, one whole binary
    // animation; in the order of the names' hashes.
    size_t offset = 12;
    std::vector<uint32_t> hashes;
    for (int i = 0; i < 3; ++i) {
        const std::string name(reinterpret_cast<const char*>(pak.data() + offset));
        hashes.push_back(num::HashString(name, true));
        const uint32_t size = U32At(pak, offset + 64);
        EXPECT_EQ(U32At(pak, offset + 68), 0x62697062u) << name;
        // The word 28 bytes into the animation is the frame count of each bone. For walk, with 3
        // frames and 2 bones, the size is 36 + 2 * (136 + 24) = 356.
        EXPECT_EQ(size, 36u + 2 * (136u + U32At(pak, offset + 68 + 28) * 8u)) << name;
        offset += 68 + size;
    }
    // Landing exactly on the end proves there is no padding or trailing data: 12 + 3 * 68 + 356 +
    // 388 + 324 = 1284.
    EXPECT_EQ(offset, pak.size());
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
}

TEST_F(PackTest, LoadPakGivesBackEveryAnimation)
{
    SavedPack("anim/round.pak");
    // These arguments must match those in SavedPack, because this set is the expected result.
    bones::BipedAnimManager source;
    source.AddAnimation(MakeAnimation("anim/walk.sbp", 3, 1));
    source.AddAnimation(MakeAnimation("anim/run.sbp", 5, 2));
    source.AddAnimation(MakeAnimation("bganim/tree.sbp", 1, 3));

    bones::BipedAnimManager manager;
    ASSERT_TRUE(manager.LoadPak("anim/round.pak"));
    ASSERT_EQ(manager.GetAnimationC(), 3);
    for (const auto& entry : source.GetSet()) {
        const bones::BipedAnimation& in = *entry.second;
        const bones::BipedAnimation* pOut = manager.GetAnimation(in.m_Name);
        ASSERT_NE(pOut, nullptr) << in.m_Name;
        // Pack entries have no source file of their own.
        EXPECT_EQ(pOut->m_File, "");
        EXPECT_EQ(pOut->m_FrameCount, in.m_FrameCount);
        ASSERT_EQ(pOut->GetBoneCount(), 2);
        EXPECT_EQ(pOut->m_Bones[1].m_Image, in.m_Bones[1].m_Image);
        EXPECT_EQ(pOut->m_Bones[1].m_SortRight, in.m_Bones[1].m_SortRight);
        // Has to be an assert: the memcmp below takes its length from the source and would read
        // past a shorter loaded array.
        ASSERT_EQ(pOut->m_Bones[1].GetFrameCount(), in.m_Bones[1].GetFrameCount());
        EXPECT_EQ(std::memcmp(pOut->m_Bones[1].m_Frames.data(), in.m_Bones[1].m_Frames.data(),
                              in.m_Bones[1].m_Frames.size() * sizeof(bones::BoneFrame)),
                  0);
    }
}

TEST_F(PackTest, EmptySetWritesNoPack)
{
    // A leftover file would otherwise make the check below fail.
    std::remove("anim/none.pak");
    bones::BipedAnimManager manager;
    manager.SavePak("anim/none.pak");
    EXPECT_FALSE(util::FileExists("anim/none.pak"));
}

TEST_F(PackTest, UnwritablePackIsLogged)
{
    bones::BipedAnimManager manager;
    manager.AddAnimation(MakeAnimation("anim/walk.sbp", 3, 1));
    manager.SavePak("no_such_folder/mega.pak");
    EXPECT_NE(g_Log.find(std::string("unable to save Pak file no_such_folder/mega.pak: ") + std::strerror(ENOENT)),
              std::string::npos)
        << g_Log;
}

// A broken entry is reported by the binary reader and the others still load.
TEST_F(PackTest, BadEntryDoesNotStopThePack)
{
    std::vector<uint8_t> pak = SavedPack("anim/bad_entry.pak");
    // 12 header bytes plus 68 for the name and size reach the animation itself. Its size field
    // stays intact, so the loader can still step to the next entry. Which animation comes first
    // depends on the name hashes, so only the count is checked.
    SetU32(pak, 12 + 68, 0x12345678);  // the first entry's magic
    WriteFile("anim/bad_entry.pak", pak);
    bones::BipedAnimManager manager;
    EXPECT_TRUE(manager.LoadPak("anim/bad_entry.pak"));
    EXPECT_NE(g_Log.find("+Animation file has invalid magic or version ID"), std::string::npos) << g_Log;
    EXPECT_EQ(manager.GetAnimationC(), 2);
}

// One way to damage a good pack, with the log text that LoadPak must then give.
struct BadPack {
    const char* name;
    size_t cut;        // keep this many bytes (KEEP_ALL, DROP_LAST)
    // Signed so that -1 can mean no patch; the test casts it to size_t only after checking that.
    int offset;        // patch a word here (-1: none)
    uint32_t value;
    const char* message;
};

// Both markers sit at the top of the size_t range, where no real pack length can collide with
// them.
const size_t KEEP_ALL = SIZE_MAX;
const size_t DROP_LAST = SIZE_MAX - 1;

class BadPackTest : public PackTest, public ::testing::WithParamInterface<BadPack> {};

TEST_P(BadPackTest, IsRefusedWholeWithItsMessage)
{
    const BadPack& bad = GetParam();
    std::vector<uint8_t> pak = SavedPack("anim/bad.pak");
    // Patching comes before cutting, because SetU32 needs its four bytes to exist still.
    if (bad.offset >= 0) SetU32(pak, static_cast<size_t>(bad.offset), bad.value);
    if (bad.cut == DROP_LAST)
        pak.pop_back();
    else if (bad.cut != KEEP_ALL)
        pak.resize(bad.cut);
    WriteFile("anim/bad.pak", pak);
    // Drops whatever saving logged, so the message found must come from LoadPak.
    g_Log.clear();
    bones::BipedAnimManager manager;
    EXPECT_FALSE(manager.LoadPak("anim/bad.pak"));
    EXPECT_NE(g_Log.find(bad.message), std::string::npos) << g_Log;
    // Nothing may be kept from a refused pack. In LastEntryCut the first two entries are whole,
    // yet the count must be 0.
    EXPECT_EQ(manager.GetAnimationC(), 0);
}

// HeaderCut stops one byte short of the 12-byte header, and EntryHeadCut ends inside the first
// 64-byte name. EntrySizeLies claims 0xFFFFFFF0 bytes from offset 80, a sum that would wrap to 64
// in 32 bits and appear to fit. CountOneMore asks for a fourth entry where the file ends. The row
// names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Packs, BadPackTest,
    ::testing::Values(BadPack{"Empty", 0, -1, 0, "Pak file anim/bad.pak is truncated"},
                      BadPack{"HeaderCut", 11, -1, 0, "Pak file anim/bad.pak is truncated"},
                      BadPack{"WrongMagic", KEEP_ALL, 0, 0x42494743, "Error in PAK File Magic #"},
                      BadPack{"Version3", KEEP_ALL, 4, 3, "Error in PAK Version #"},
                      BadPack{"CountLies", KEEP_ALL, 8, 0x10000000, "Pak file anim/bad.pak is truncated"},
                      BadPack{"CountOneMore", KEEP_ALL, 8, 4, "Pak file anim/bad.pak is truncated"},
                      BadPack{"EntryHeadCut", 12 + 30, -1, 0, "Pak file anim/bad.pak is truncated"},
                      BadPack{"EntrySizeLies", KEEP_ALL, 12 + 64, 0xFFFFFFF0, "claims 4294967280 bytes"},
                      BadPack{"LastEntryCut", DROP_LAST, -1, 0, "Pak file anim/bad.pak is truncated"}),
    [](const ::testing::TestParamInfo<BadPack>& info) { return std::string(info.param.name); });

TEST_F(PackTest, MissingPackIsLogged)
{
    bones::BipedAnimManager manager;
    EXPECT_FALSE(manager.LoadPak("anim/not_there.pak"));
    // A missing file has its own message, while the Empty case above is reported as truncated.
    EXPECT_NE(g_Log.find("Unable to load Pak file anim/not_there.pak"), std::string::npos) << g_Log;
}

TEST_F(PackTest, ExportWritesBesideEachSourceAndSkipsPackEntries)
{
    std::remove("anim/walk.bpp");
    std::remove("anim/run.bpp");
    SavedPack("anim/export.pak");
    bones::BipedAnimManager manager;
    ASSERT_TRUE(manager.LoadPak("anim/export.pak"));
    // "walk" is taken by the pack; only "jump" has a source of its own.
    manager.AddAnimation(MakeAnimation("anim/walk.sbp", 4, 9));
    // The mixed case matters: the export is expected at anim/jump.bpp and the animation is later
    // found as "jump".
    manager.AddAnimation(MakeAnimation("anim/Jump.SBP", 2, 4));
    g_Log.clear();
    // The return value counts failures, and skipped pack entries don't add to it.
    EXPECT_EQ(manager.ExportBinaryAll(), 0);
    EXPECT_FALSE(util::FileExists("anim/walk.bpp"));
    // This is the name that an empty source path plus the extension would give.
    EXPECT_FALSE(util::FileExists(".bpp"));
    EXPECT_NE(g_Log.find("Animation walk came from anim/mega.pak and has no source file; not exported"),
              std::string::npos)
        << g_Log;
    const std::vector<uint8_t> jump = ReadFile("anim/jump.bpp");
    // Two frames in each of two bones: 36 + 2 * (136 + 16) = 340 bytes.
    ASSERT_EQ(jump.size(), 36u + 2 * (136u + 2 * 8u));
    bones::BipedAnimManager reader;
    ASSERT_TRUE(reader.LoadBinary("anim/jump.bpp", jump.data(), static_cast<uint32_t>(jump.size())));
    EXPECT_EQ(reader.GetAnimation("jump")->m_Bones[0].m_SortLeft, 4);
}

// One export that cannot open its file does not stop the others.
TEST_F(PackTest, FailedExportIsCountedAndTheRestAreWritten)
{
    std::remove("anim/aaa.bpp");
    std::remove("anim/zzz.bpp");
    bones::BipedAnimManager manager;
    manager.AddAnimation(MakeAnimation("anim/aaa.sbp", 2, 1));
    manager.AddAnimation(MakeAnimation("missing_folder/mid.sbp", 2, 2));
    manager.AddAnimation(MakeAnimation("anim/zzz.sbp", 2, 3));
    manager.AddAnimation(MakeAnimation("anim/noext", 2, 4));
    // The two failures are the missing folder and the source without an extension, as the other
    // two files are written.
    EXPECT_EQ(manager.ExportBinaryAll(), 2);
    EXPECT_NE(g_Log.find(std::string("Unable to open file missing_folder/mid.bpp for exporting animation mid: ") +
                         std::strerror(ENOENT)),
              std::string::npos)
        << g_Log;
    EXPECT_TRUE(util::FileExists("anim/aaa.bpp"));
    EXPECT_TRUE(util::FileExists("anim/zzz.bpp"));
}

// An export over an existing file replaces it whole.
TEST_F(PackTest, ExportReplacesAnOlderFile)
{
    // Far longer than the 324 bytes of the new export, so writing over it without truncating would
    // leave a tail and fail the size check.
    WriteFile("anim/old.bpp", std::vector<uint8_t>(5000, 0xEE));
    bones::BipedAnimManager manager;
    manager.AddAnimation(MakeAnimation("anim/old.sbp", 1, 1));
    EXPECT_EQ(manager.ExportBinaryAll(), 0);
    EXPECT_EQ(ReadFile("anim/old.bpp").size(), 36u + 2 * (136u + 8u));
    EXPECT_FALSE(util::FileExists("anim/old.bpp.tmp"));
}

// A link at the old fixed temporary name "<target>.tmp" is not written
// through: the export and the pack replace their own targets only.
TEST_F(PackTest, WritesNeverGoThroughALinkAtTheOldTemporaryName)
{
    WriteFile("anim/victim.bin", std::vector<uint8_t>(10, 0x11));
    // A relative link target resolves from the link's own folder, so this points to
    // anim/victim.bin.
    ASSERT_EQ(symlink("victim.bin", "anim/walk.bpp.tmp"), 0);
    ASSERT_EQ(symlink("victim.bin", "anim/all.pak.tmp"), 0);
    bones::BipedAnimManager manager;
    manager.AddAnimation(MakeAnimation("anim/walk.sbp", 1, 1));
    EXPECT_EQ(manager.ExportBinaryAll(), 0);
    manager.SavePak("anim/all.pak");
    EXPECT_EQ(ReadFile("anim/victim.bin"), std::vector<uint8_t>(10, 0x11));
    for (const char* target : {"anim/walk.bpp", "anim/all.pak"}) {
        struct stat st;
        // lstat looks at the entry itself; stat would follow a link and hide that the target was
        // one.
        ASSERT_EQ(lstat(target, &st), 0) << target;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << target;
        // The victim holds 10 bytes, so a larger size shows that real output was written here.
        EXPECT_GT(st.st_size, 10) << target;
        ASSERT_EQ(lstat((std::string(target) + ".tmp").c_str(), &st), 0);
        // The planted link must still be there, neither replaced nor renamed onto the target.
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << target;
    }
}
