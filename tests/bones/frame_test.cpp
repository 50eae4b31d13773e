/*
 * Checks how a bone's stored keys become positions, rotations and directions, using bones built in
 * memory without animation files or a device. Keys hold whole numbers, twentieths of a pixel and
 * half degrees, and the queries turn them into screen units and degrees. An index or time is first
 * brought into the range of the keys, by wrapping or by clamping, and fractional times then blend
 * two neighbouring keys. The screen size is global, so a test that changes it has to put 800 x 600
 * back for the others.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bones/biped_anim.h"
#include "graphics/graphics_util.h"
#include "num/crc32.h"

namespace {

// Key k has rotation k, which is k / 2 degrees, and x = 10 * k, which is k / 2 pixels, so a result
// tells which key it came from.
bones::BipedBone CountingBone(int keys)
{
    bones::BipedBone bone;
    for (int k = 0; k < keys; ++k) {
        bones::BoneFrame key = {static_cast<int16_t>(k), static_cast<int16_t>(10 * k), 0, 1, 0};
        bone.m_Frames.push_back(key);
    }
    return bone;
}

struct IndexCase {
    int keys;
    int index;
    bool loop;
    int expected;  // the key's rotation, which equals its index
};

class FrameIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(FrameIndex, FollowsTheIndexRule)
{
    const IndexCase& c = GetParam();
    // Looping wraps, 25 % 10 = 5, and otherwise the last key, 9, is held. Negative indices give
    // key 0 either way: -4 % 10 is -4 in C++, so the remainder alone would not be a valid index.
    EXPECT_EQ(CountingBone(c.keys).GetFrameRecord(c.index, c.loop).rotation, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameIndex,
                         ::testing::Values(IndexCase{10, 3, false, 3}, IndexCase{10, 9, true, 9},
                                           IndexCase{10, 25, true, 5}, IndexCase{10, 25, false, 9},
                                           IndexCase{10, 10, true, 0}, IndexCase{10, 10, false, 9},
                                           IndexCase{1, 7, true, 0}, IndexCase{10, -4, true, 0},
                                           IndexCase{10, -4, false, 0}));

// A bone without keys answers every query with the default key instead of
// dividing by its zero count.
TEST(Frame, KeylessBoneGivesTheDefaultKey)
{
    bones::BipedBone bone;
    for (bool loop : {false, true}) {
        const bones::BoneFrame key = bone.GetFrameRecord(17, loop);
        EXPECT_EQ(key.rotation, 0);
        EXPECT_EQ(key.x, 0);
        EXPECT_EQ(key.y, 0);
        EXPECT_EQ(key.flags, bones::BONE_VISIBLE);
    }
    // The outputs start at 5, so the checks for 0 prove that they were written.
    math::Vec2 pos(5, 5), dir;
    float rotation = 5;
    bone.GetFrameLerp(2.5f, true, pos, rotation);
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_EQ(rotation, 0.0f);
    bone.GetFrameLerpDir(2.5f, false, pos, dir);
    EXPECT_FLOAT_EQ(dir.y, -1.0f);
}

TEST(Frame, PositionIsInScreenUnitsWithXScaledByTheAspect)
{
    bones::BipedBone bone;
    bones::BoneFrame key = {-181, 400, -300, 1, 0};  // 20 px, -15 px, -90.5 degrees
    bone.m_Frames.push_back(key);
    math::Vec2 pos;
    float rotation;
    bone.GetFrame(0, false, pos, rotation);  // 800 x 600 until a device sets its size
    // The stored 400 is 20 pixels, and 0.75 is the aspect 600 / 800. On the wider screen below the
    // factor is 720 / 1280 = 0.5625.
    EXPECT_FLOAT_EQ(pos.x, 20.0f / 800.0f * 0.75f);
    EXPECT_FLOAT_EQ(pos.y, -15.0f / 600.0f);
    EXPECT_FLOAT_EQ(rotation, -90.5f);
    SetScreenSize(1280, 720);
    bone.GetFrame(0, false, pos, rotation);
    // The size is put back before the checks, as the tests further down count on 800 x 600.
    SetScreenSize(800, 600);
    EXPECT_FLOAT_EQ(pos.x, 20.0f / 1280.0f * 0.5625f);
    EXPECT_FLOAT_EQ(pos.y, -15.0f / 720.0f);
    // A width and height passed in take the place of the global screen size.
    bone.GetFrame(0, false, pos, rotation, 1024.0f, 768.0f);
    EXPECT_FLOAT_EQ(pos.x, 20.0f / 1024.0f * 0.75f);
    EXPECT_FLOAT_EQ(pos.y, -15.0f / 768.0f);
}

TEST(Frame, LerpIsPlainLinearAlsoAcrossTheTurn)
{
    bones::BipedBone bone = CountingBone(6);
    bone.m_Frames[3].rotation = 700;  // 350 degrees
    bone.m_Frames[4].rotation = 20;   // 10 degrees
    bone.m_Frames[3].x = 0;
    bone.m_Frames[4].x = 800;
    math::Vec2 pos;
    float rotation;
    bone.GetFrameLerp(3.5f, false, pos, rotation);
    // The blend takes the long way round, (350 + 10) / 2 = 180, and not the short way through 0.
    EXPECT_FLOAT_EQ(rotation, 180.0f);
    EXPECT_FLOAT_EQ(pos.x, 20.0f / 800.0f * 0.75f);
    // Past the end without looping both sides are the last key.
    bone.GetFrameLerp(5.5f, false, pos, rotation);
    // Key 5 is held on both sides, and its rotation of 5 half degrees is 2.5.
    EXPECT_FLOAT_EQ(rotation, 2.5f);
    // Looping, the step from the last key goes back to the first.
    bone.GetFrameLerp(5.5f, true, pos, rotation);
    // Halfway from key 5 to key 0 is 2.5 half degrees, or 1.25.
    EXPECT_FLOAT_EQ(rotation, 1.25f);
}

TEST(Frame, DirectionPointsUpAtRotationZero)
{
    bones::BipedBone bone = CountingBone(2);
    bone.m_Frames[0].rotation = 0;
    bone.m_Frames[1].rotation = 180;  // 90 degrees
    math::Vec2 pos, dir;
    bone.GetFrameDir(0, false, pos, dir);
    EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(dir.y, -1.0f, 1e-6f);
    bone.GetFrameDir(1, false, pos, dir);
    // Y points down the screen, so a positive rotation turns from up towards the left.
    EXPECT_NEAR(dir.x, -1.0f, 1e-4f);
    EXPECT_NEAR(dir.y, 0.0f, 1e-3f);
    // Halfway the direction is interpolated and normalised again.
    bone.GetFrameLerpDir(0.5f, false, pos, dir);
    EXPECT_NEAR(dir.Magnitude(), 1.0f, 1e-6f);
    // The plain mean of (0, -1) and (-1, 0) is (-0.5, -0.5), only about 0.707 long; bringing it
    // back to length 1 gives -0.707 for both parts.
    EXPECT_NEAR(dir.x, -std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(dir.y, -std::sqrt(0.5f), 1e-3f);
}

TEST(Frame, StoredValuesTruncateTowardZero)
{
    EXPECT_EQ(bones::ScaleToKey(1.26f, 20.0f), 25);
    // The product is -0.8, which rounding down would turn into -1.
    EXPECT_EQ(bones::ScaleToKey(-0.04f, 20.0f), 0);
    EXPECT_EQ(bones::ScaleToKey(-0.7f, 2.0f), -1);
    EXPECT_EQ(bones::ScaleToKey(1700.0f, 20.0f), static_cast<int16_t>(34000 - 65536));  // low 16 bits
    EXPECT_EQ(bones::ScaleToKey(NAN, 20.0f), 0);
    // Unlike the 16-bit keys, which wrap, the 32-bit values stop at the ends of their range.
    EXPECT_EQ(bones::ScaleToInt(1e30f, 1000.0f), INT32_MAX);
    EXPECT_EQ(bones::ScaleToInt(-1e30f, 1000.0f), INT32_MIN);
}

TEST(Frame, FindBoneIgnoresCase)
{
    bones::BipedAnimation animation;
    bones::BipedBone a, b;
    a.m_Name = "Pelvis";
    a.m_NameHash = num::HashString("Pelvis", true);
    b.m_Name = "Head";
    b.m_NameHash = num::HashString("Head", true);
    // The list copies both bones, so names and hashes have to be filled in before this.
    animation.m_Bones = {a, b};
    ASSERT_NE(animation.FindBone("HEAD"), nullptr);
    EXPECT_EQ(animation.FindBone("HEAD")->m_Name, "Head");
    EXPECT_EQ(animation.FindBone("neck"), nullptr);
}

}  // namespace
