/*
 * Tests how BipedAnimManager writes bone animations to its binary format and loads them back.
 * Helpers build animations in memory and write them through a MemoryFile, while GoldenFile spells
 * out the expected bytes by hand, so writer and reader are each checked against a fixed layout and
 * not just against each other. Round trips then cover padding, truncated decimals and empty data,
 * and a parameterised suite damages the golden bytes and expects a refusal with a given log
 * message. Tests that check messages read them from one captured log string, which the fixture
 * starts and stops capturing around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bones/biped_anim_manager.h"
#include "num/crc32.h"
#include "ui/ui_manager.h"
#include "util/file_io.h"
#include "util/log.h"
#include "support/log_capture.h"

namespace {

// Bound once at program start, so the tests that search or clear the log all work on the same
// string that the capture fills.
std::string& g_Log = logcap::Text();

class BinaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logcap::Start();
    }
    void TearDown() override { logcap::Stop(); }
};

// The last field is set to 0 explicitly because the round trip compares whole keys with memcmp,
// and the golden bytes expect a zero there.
bones::BoneFrame Key(int16_t rotation, int16_t x, int16_t y, bool visible)
{
    bones::BoneFrame key = {rotation, x, y, static_cast<uint8_t>(visible ? 1 : 0), 0};
    return key;
}

bones::BipedBone Bone(const std::string& name, const std::string& image, float height, int16_t sortL, int16_t sortR,
                      std::vector<bones::BoneFrame> keys)
{
    bones::BipedBone bone;
    bone.m_Name = name;
    // The round trip compares this hash with the one the reader holds after loading, so it has to
    // be computed the same way here as it is there.
    bone.m_NameHash = num::HashString(name, true);
    bone.m_Image = image;
    bone.m_Height = height;
    bone.m_SortLeft = sortL;
    bone.m_SortRight = sortR;
    bone.m_Frames = std::move(keys);
    return bone;
}

// Fills length, frame count and box the way the loaders do.
std::unique_ptr<bones::BipedAnimation> Animation(const std::string& file, std::vector<bones::BipedBone> bonesIn)
{
    std::unique_ptr<bones::BipedAnimation> pAnimation(new bones::BipedAnimation());
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    // For "anim/walk.sbp" the slash is at 4 and the dot at 9, giving substr(5, 4), "walk". Without
    // a slash, find_last_of returns npos and adding 1 wraps to 0, so the name starts at the
    // beginning.
    pAnimation->m_Name = file.substr(slash + 1, dot - slash - 1);
    pAnimation->m_File = file;
    pAnimation->m_Bones = std::move(bonesIn);
    // Bones without keys add nothing to the box. If no bone has a key, the box keeps its inverted
    // start values, which KeylessAnimationKeepsItsEmptyBox relies on.
    for (const bones::BipedBone& bone : pAnimation->m_Bones) {
        for (const bones::BoneFrame& key : bone.m_Frames) pAnimation->ExtendBounds(key);
        pAnimation->AccountBone(bone);
    }
    return pAnimation;
}

// Serialises one animation and returns a copy of the bytes, so the result outlives the local
// MemoryFile. WriteBinary is expected to return the number of bones it wrote, which is 0 for an
// animation without bones.
std::vector<uint8_t> Write(bones::BipedAnimManager& manager, const bones::BipedAnimation& animation)
{
    util::MemoryFile memory;
    EXPECT_TRUE(memory.Open("Memfile", util::FILE_WRITE | util::FILE_BINARY));
    EXPECT_EQ(manager.WriteBinary(&animation, &memory), animation.GetBoneCount());
    return std::vector<uint8_t>(memory.GetData(), memory.GetData() + memory.GetSize());
}

// Appends the low byte first, independent of the host's byte order: 1250 is 0x4E2 and becomes E2
// 04 00 00.
void PutU32(std::vector<uint8_t>& bytes, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI16(std::vector<uint8_t>& bytes, int16_t v)
{
    // The cast to unsigned comes before the shift so that negative values split cleanly: -1 is
    // 0xFFFF and gives FF FF.
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v)));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
// Writes a text field of fixed width, filled up with zeros. The text may have at most 64
// characters, because 64 - n is unsigned and would wrap to a huge count beyond that.
void PutText(std::vector<uint8_t>& bytes, const char* text)
{
    const size_t n = std::strlen(text);
    bytes.insert(bytes.end(), text, text + n);
    bytes.insert(bytes.end(), 64 - n, 0);
}

// The file, byte by byte, as the layout gives it for one bone "root" of
// height 10.5 with image "img", sort keys 1 and 2 and the two keys
// {Pos {1.26, -0.04}, Rot -0.7} and {Pos {0, 0}, Rot 90, Visible false}.
std::vector<uint8_t> GoldenFile()
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, 0x62697062);  // "bpib"
    PutU32(bytes, 5);
    PutU32(bytes, 66);    // 2 frames * 0.033333335 s = 0.0666667 s -> 66 ms
    PutU32(bytes, 0);     // min.x: keys at x 0 and 1.25
    PutU32(bytes, 0);     // min.y: both keys at y 0 (-0.8 truncates to 0)
    // The larger x key is 25, and 25 / 20 = 1.25, stored in thousandths.
    PutU32(bytes, 1250);  // max.x
    PutU32(bytes, 0);     // max.y
    PutU32(bytes, 2);     // frames
    PutU32(bytes, 1);     // bones
    // The bone starts at offset 36. Its name, height, image and sort keys take 64 + 4 + 64 + 2 + 2
    // = 136 bytes, and its keys follow at 8 bytes each.
    PutText(bytes, "root");
    PutU32(bytes, 10500);
    PutText(bytes, "img");
    PutI16(bytes, 1);
    PutI16(bytes, 2);
    PutI16(bytes, -1);  // -0.7 * 2 = -1.4 -> -1
    PutI16(bytes, 25);  // 1.26 * 20 = 25.2 -> 25
    PutI16(bytes, 0);   // -0.04 * 20 = -0.8 -> 0
    bytes.push_back(1);
    bytes.push_back(0);
    // Rotation is stored in half degrees, so 90 * 2 = 180.
    PutI16(bytes, 180);
    PutI16(bytes, 0);
    PutI16(bytes, 0);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The in-memory counterpart of GoldenFile. Rotations are scaled by 2 and positions by 20 through
// ScaleToKey, so its truncation towards zero is tested along with the writer. Change both
// functions together.
std::unique_ptr<bones::BipedAnimation> GoldenAnimation()
{
    using bones::ScaleToKey;
    return Animation("anim/golden.sbp",
                     {Bone("root", "img", 10.5f, 1, 2,
                           {Key(ScaleToKey(-0.7f, 2), ScaleToKey(1.26f, 20), ScaleToKey(-0.04f, 20), true),
                            Key(ScaleToKey(90.0f, 2), 0, 0, false)})});
}

}  // namespace

TEST_F(BinaryTest, GoldenFileIsWrittenByteForByte)
{
    bones::BipedAnimManager manager;
    const std::vector<uint8_t> bytes = Write(manager, *GoldenAnimation());
    // 36 bytes of header + 136 for the bone + 2 keys * 8 = 188. The size is asserted first so that
    // a wrong length fails with a short message.
    ASSERT_EQ(bytes.size(), 188u);
    EXPECT_EQ(bytes, GoldenFile());
}

TEST_F(BinaryTest, GoldenFileReadsBack)
{
    bones::BipedAnimManager manager;
    const std::vector<uint8_t> bytes = GoldenFile();
    ASSERT_TRUE(manager.LoadBinary("anim/Golden.bpp", bytes.data(), static_cast<uint32_t>(bytes.size())));
    // The animation's name comes from the file name passed to LoadBinary, as the bytes hold none.
    // Lookup ignores case, while m_Name keeps the spelling of the file.
    const bones::BipedAnimation* pAnimation = manager.GetAnimation("GOLDEN");
    ASSERT_NE(pAnimation, nullptr);
    EXPECT_EQ(pAnimation->m_Name, "Golden");
    EXPECT_EQ(pAnimation->m_File, "anim/Golden.bpp");
    EXPECT_FLOAT_EQ(pAnimation->m_Length, 0.066f);
    EXPECT_EQ(pAnimation->m_FrameCount, 2);
    EXPECT_FLOAT_EQ(pAnimation->m_Max.x, 1.25f);
    ASSERT_EQ(pAnimation->GetBoneCount(), 1);
    const bones::BipedBone* pBone = pAnimation->FindBone("ROOT");
    ASSERT_NE(pBone, nullptr);
    EXPECT_EQ(pBone->m_Image, "img");
    EXPECT_FLOAT_EQ(pBone->m_Height, 10.5f);
    EXPECT_EQ(pBone->m_SortLeft, 1);
    EXPECT_EQ(pBone->m_SortRight, 2);
    ASSERT_EQ(pBone->GetFrameCount(), 2);
    EXPECT_EQ(pBone->m_Frames[0].rotation, -1);
    EXPECT_EQ(pBone->m_Frames[0].x, 25);
    EXPECT_EQ(pBone->m_Frames[0].y, 0);
    EXPECT_EQ(pBone->m_Frames[0].flags, 1);
    EXPECT_EQ(pBone->m_Frames[1].rotation, 180);
    EXPECT_EQ(pBone->m_Frames[1].flags, 0);
}

// A set of animations written and read back: keys, sort keys and images come
// back as they were; length, box and heights to the thousandth, truncated.
TEST_F(BinaryTest, WriteReadRoundTrip)
{
    // The samples reach the limits of int16_t in keys and sort keys, and include empty image
    // names, an animation without bones and a bone without keys.
    std::vector<std::unique_ptr<bones::BipedAnimation>> animations;
    animations.push_back(GoldenAnimation());
    animations.push_back(Animation(
        "anim/walk.sbp", {Bone("pelvis", "", 12.3456f, -3, 7, {Key(10, -200, 300, true), Key(-720, 32767, -32768, false),
                                                                Key(1, 2, 3, true)}),
                          Bone("arm_l", "arm.png", 0.0f, 32767, -32768,
                               {Key(5, 5, 5, false), Key(6, 6, 6, true), Key(7, 7, 7, false)})}));
    animations.push_back(Animation("bganim/empty.sbp", {}));
    animations.push_back(Animation("bganim/keyless.sbp", {Bone("a", "", 1.0f, 0, 0, {})}));

    for (const auto& pSource : animations) {
        SCOPED_TRACE(pSource->m_File);
        // Reader and writer are separate managers, so what the reader returns can have come only
        // from the bytes.
        bones::BipedAnimManager writer, reader;
        const std::vector<uint8_t> bytes = Write(writer, *pSource);
        ASSERT_TRUE(reader.LoadBinary(pSource->m_File, bytes.data(), static_cast<uint32_t>(bytes.size())));
        const bones::BipedAnimation* pRead = reader.GetAnimation(pSource->m_Name);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->m_FrameCount, pSource->m_FrameCount);
        // Repeats the trip through whole thousandths, so exact comparison is possible. A height of
        // 12.3456 is stored as 12345 and comes back as 12.345.
        EXPECT_EQ(pRead->m_Length, static_cast<float>(static_cast<int>(pSource->m_Length * 1000.0f)) / 1000.0f);
        EXPECT_EQ(pRead->m_Min.x, static_cast<float>(static_cast<int>(pSource->m_Min.x * 1000.0f)) / 1000.0f);
        EXPECT_EQ(pRead->m_Max.y, static_cast<float>(static_cast<int>(pSource->m_Max.y * 1000.0f)) / 1000.0f);
        ASSERT_EQ(pRead->GetBoneCount(), pSource->GetBoneCount());
        for (int b = 0; b < pSource->GetBoneCount(); ++b) {
            const bones::BipedBone& in = pSource->m_Bones[b];
            const bones::BipedBone& out = pRead->m_Bones[b];
            EXPECT_EQ(out.m_Name, in.m_Name);
            EXPECT_EQ(out.m_NameHash, in.m_NameHash);
            EXPECT_EQ(out.m_Image, in.m_Image);
            EXPECT_EQ(out.m_SortLeft, in.m_SortLeft);
            EXPECT_EQ(out.m_SortRight, in.m_SortRight);
            EXPECT_EQ(out.m_Height, static_cast<float>(static_cast<int>(in.m_Height * 1000.0f)) / 1000.0f);
            // A keyless bone is padded with default keys to the frame count.
            ASSERT_EQ(out.GetFrameCount(), pSource->m_FrameCount);
            for (int k = 0; k < in.GetFrameCount(); ++k) {
                EXPECT_EQ(std::memcmp(&out.m_Frames[k], &in.m_Frames[k], sizeof(bones::BoneFrame)), 0) << k;
            }
        }
        // What was read writes the same bytes again.
        EXPECT_EQ(Write(reader, *pRead), bytes);
    }
}

// The longest bone sets the frame count, here 4. Shorter bones repeat their last key, including
// its hidden state, and a bone without keys gets visible keys at zero.
TEST_F(BinaryTest, ShortBonesArePaddedWithTheirLastKey)
{
    bones::BipedAnimManager writer, reader;
    auto pSource = Animation("anim/pad.sbp", {Bone("long", "", 1, 0, 0, {Key(1, 1, 1, true), Key(2, 2, 2, true),
                                                                         Key(3, 3, 3, true), Key(4, 4, 4, true)}),
                                              Bone("short", "", 1, 0, 0, {Key(9, 8, 7, false), Key(6, 5, 4, false)}),
                                              Bone("none", "", 1, 0, 0, {})});
    const std::vector<uint8_t> bytes = Write(writer, *pSource);
    // The padding is already in the file: each of the 3 bones takes 136 + 4 * 8 = 168 bytes, so
    // the total is 540.
    EXPECT_EQ(bytes.size(), 36u + 3 * (136u + 4 * 8u));
    ASSERT_TRUE(reader.LoadBinary("pad.bpp", bytes.data(), static_cast<uint32_t>(bytes.size())));
    const bones::BipedAnimation* pRead = reader.GetAnimation("pad");
    ASSERT_NE(pRead, nullptr);
    const bones::BipedBone& shortBone = pRead->m_Bones[1];
    ASSERT_EQ(shortBone.GetFrameCount(), 4);
    // Key 1 is the bone's own last key; keys 2 and 3 are the copies made from it.
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(shortBone.m_Frames[k].rotation, 6);
        EXPECT_EQ(shortBone.m_Frames[k].x, 5);
        EXPECT_EQ(shortBone.m_Frames[k].flags, 0);
    }
    const bones::BipedBone& noneBone = pRead->m_Bones[2];
    ASSERT_EQ(noneBone.GetFrameCount(), 4);
    for (const bones::BoneFrame& key : noneBone.m_Frames) {
        EXPECT_EQ(key.rotation, 0);
        EXPECT_EQ(key.x, 0);
        EXPECT_EQ(key.y, 0);
        EXPECT_EQ(key.flags, bones::BONE_VISIBLE);
    }
}

TEST_F(BinaryTest, KeylessAnimationKeepsItsEmptyBox)
{
    bones::BipedAnimManager manager;
    auto pSource = Animation("anim/nothing.sbp", {Bone("a", "", 1, 0, 0, {})});
    const std::vector<uint8_t> bytes = Write(manager, *pSource);
    std::vector<uint8_t> expected;
    // With no key to extend it, the box stays inverted, with a minimum of 10000 and a maximum of
    // -10000. In thousandths that is plus and minus 10000000, found at offsets 12 to 27 in the
    // order min.x, min.y, max.x, max.y.
    PutU32(expected, 10000000);
    PutU32(expected, 10000000);
    PutU32(expected, static_cast<uint32_t>(-10000000));
    PutU32(expected, static_cast<uint32_t>(-10000000));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 28), expected);
}

namespace {
// Global because the callback is a plain function, so the test has to reset it before counting.
int g_LoadingCalls = 0;
void CountLoading(void*) { ++g_LoadingCalls; }
}  // namespace

// Binary animations load fast; the loading screen advances on every tenth.
TEST_F(BinaryTest, LoadingCallbackRunsOnEveryTenthBinary)
{
    g_LoadingCalls = 0;
    ui::GetUIMan().SetLoadingCallback(CountLoading, nullptr);
    bones::BipedAnimManager manager;
    const std::vector<uint8_t> bytes = GoldenFile();
    for (int i = 0; i < 25; ++i) {
        // Each load needs its own file name, since a name already taken is refused.
        ASSERT_TRUE(manager.LoadBinary("a" + std::to_string(i) + ".bpp", bytes.data(),
                                       static_cast<uint32_t>(bytes.size())));
    }
    // The UI manager is shared by the whole program, so the callback is removed before other tests
    // load animations.
    ui::GetUIMan().SetLoadingCallback(nullptr, nullptr);
    // The 10th and 20th loads trigger the callback; the last five don't complete another ten.
    EXPECT_EQ(g_LoadingCalls, 2);
}

// 63 characters fit with room for a terminator in the 64-byte field. Longer names lose their
// beginning: of 70 characters, the first 7 are dropped.
TEST_F(BinaryTest, LongNamesKeepTheirLastCharacters)
{
    EXPECT_EQ(bones::FitNameField(std::string(63, 'a')), std::string(63, 'a'));
    const std::string seventy = std::string(7, 'x') + std::string(63, 'b');
    EXPECT_EQ(bones::FitNameField(seventy), std::string(63, 'b'));
}

// Names clash regardless of directory and case. The second load fails, and the first animation
// stays registered with its original file.
TEST_F(BinaryTest, TakenNameIsRefused)
{
    bones::BipedAnimManager manager;
    const std::vector<uint8_t> bytes = GoldenFile();
    ASSERT_TRUE(manager.LoadBinary("anim/golden.bpp", bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Cleared so that the search below sees just the messages of the second load.
    g_Log.clear();
    EXPECT_FALSE(manager.LoadBinary("other/GOLDEN.bpp", bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_NE(g_Log.find("+Animation other/GOLDEN.bpp already exists as golden"), std::string::npos) << g_Log;
    EXPECT_EQ(manager.GetAnimationC(), 1);
    EXPECT_EQ(manager.GetAnimation("golden")->m_File, "anim/golden.bpp");
}

// One damaged file and the log text its refusal must contain. The name becomes part of the test
// name, so it has to be unique and made of characters GoogleTest accepts.
struct BadFile {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
};

// Overwrites four bytes of the golden file, low byte first, and leaves its size alone. The offsets
// used are 0 for the magic, 4 for the version, 28 for the frame count and 32 for the bone count;
// offset + 4 must not exceed 188.
std::vector<uint8_t> Patched(size_t offset, uint32_t value)
{
    std::vector<uint8_t> bytes = GoldenFile();
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

std::vector<uint8_t> Cut(size_t size)
{
    std::vector<uint8_t> bytes = GoldenFile();
    // Sizes up to 188 shorten the file; a larger one would append zeros instead.
    bytes.resize(size);
    return bytes;
}

class BadBinary : public BinaryTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadBinary, IsRefusedWithItsMessage)
{
    bones::BipedAnimManager manager;
    const BadFile& bad = GetParam();
    // The bytes live in their own block so AddressSanitizer sees any read past them.
    std::unique_ptr<uint8_t[]> block(new uint8_t[bad.bytes.size() + 1]);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bad.bytes.empty()) std::memcpy(block.get(), bad.bytes.data(), bad.bytes.size());
    EXPECT_FALSE(manager.LoadBinary("anim/bad.bpp", block.get(), static_cast<uint32_t>(bad.bytes.size())));
    EXPECT_NE(g_Log.find(bad.message), std::string::npos) << g_Log;
    // A refused file must leave no partly loaded animation behind.
    EXPECT_EQ(manager.GetAnimationC(), 0);
}

// The cuts end inside the header (20), right after it (36), after the bone's name (100) and one
// byte before the end (187). 0x80000000 is the lowest int32_t. The huge counts are positive, but
// multiplied by 136 or 8 bytes they overflow 32 bits, and they must still be reported as
// truncated.
INSTANTIATE_TEST_SUITE_P(
    Files, BadBinary,
    ::testing::Values(BadFile{"Empty", {}, "+Animation file anim/bad.bpp is truncated"},
                      BadFile{"MagicOnly", Cut(4), "+Animation file anim/bad.bpp is truncated"},
                      BadFile{"WrongMagic", Patched(0, 0x62697063), "+Animation file has invalid magic or version ID"},
                      BadFile{"WrongVersion", Patched(4, 4), "+Animation file has invalid magic or version ID"},
                      BadFile{"HalfHeader", Cut(20), "+Animation file anim/bad.bpp is truncated"},
                      BadFile{"HeaderOnly", Cut(36), "+Animation file anim/bad.bpp is truncated"},
                      BadFile{"HalfBone", Cut(100), "+Animation file anim/bad.bpp is truncated"},
                      BadFile{"LastKeyShort", Cut(187), "+Animation file anim/bad.bpp is truncated"},
                      BadFile{"NegativeFrames", Patched(28, 0xFFFFFFFF), "has invalid counts: -1 frames"},
                      BadFile{"NegativeBones", Patched(32, 0x80000000), "has invalid counts"},
                      BadFile{"HugeBones", Patched(32, 0x7FFFFFFF), "+Animation file anim/bad.bpp is truncated"},
                      BadFile{"HugeFrames", Patched(28, 0x7FFFFFFF), "+Animation file anim/bad.bpp is truncated"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// Name and image fields without a terminator are read to their 64 bytes and
// no further.
TEST_F(BinaryTest, UnterminatedTextFieldsStopAtTheirWidth)
{
    std::vector<uint8_t> bytes = GoldenFile();
    std::memset(bytes.data() + 36, 'N', 64);
    // The image starts 68 bytes into the bone, after 64 of name and 4 of height. Nonzero bytes
    // follow both fields, 04 29 from the height 10500 and 01 from the left sort key, so reading
    // too far would make the strings longer than 64.
    std::memset(bytes.data() + 36 + 68, 'I', 64);
    bones::BipedAnimManager manager;
    ASSERT_TRUE(manager.LoadBinary("x.bpp", bytes.data(), static_cast<uint32_t>(bytes.size())));
    const bones::BipedBone& bone = manager.GetAnimation("x")->m_Bones[0];
    EXPECT_EQ(bone.m_Name, std::string(64, 'N'));
    EXPECT_EQ(bone.m_Image, std::string(64, 'I'));
}

// The whole path is put in lower case, separators are kept and just the last extension is
// replaced. A name without an extension gives an empty string, and a dot in a directory, as in
// "my.dir/walk", doesn't count as one.
TEST_F(BinaryTest, ExportNameRule)
{
    EXPECT_EQ(bones::BipedAnimManager::GetExportName("anim/Walk.sbp"), "anim/walk.bpp");
    EXPECT_EQ(bones::BipedAnimManager::GetExportName("BGAnim\\Tree.Sway.SBP"), "bganim\\tree.sway.bpp");
    EXPECT_EQ(bones::BipedAnimManager::GetExportName("walk"), "");
    EXPECT_EQ(bones::BipedAnimManager::GetExportName("my.dir/walk"), "");
}
