/*
 * Turns the 16-bit keys of a bone into positions and rotations for drawing, and float values into
 * the integers that are stored. Sampling runs in layers: GetFrameRecord picks a key, GetFrame
 * scales it to the screen, and the Lerp and Dir variants blend neighbouring keys or give a
 * direction instead of an angle. Overloads without a screen size pass the global one. While a
 * description is read, ExtendBounds takes in each key and AccountBone each finished bone, which
 * together give the animation its bounds, length and frame count.
 */
#include "bones/biped_anim.h"

#include <cmath>

#include "graphics/graphics_util.h"
#include "math/angle.h"
#include "num/crc32.h"

namespace bones {

BoneFrame DefaultBoneFrame()
{
    BoneFrame key = {0, 0, 0, BONE_VISIBLE, 0};
    return key;
}

// Keeps the end of a long text, not its start, and leaves room for the terminating zero. If
// NAME_FIELD were 8, "left_forearm" would become "forearm".
std::string FitNameField(const std::string& text)
{
    const size_t keep = NAME_FIELD - 1;
    if (text.size() <= keep) return text;
    return text.substr(text.size() - keep);
}

namespace {
// trunc(value * scale) in 64 bits; NaN gives 0 and values past the 64-bit
// range saturate, so the conversion itself is always defined.
int64_t Truncate64(float value, float scale)
{
    const double v = static_cast<double>(value * scale);
    if (std::isnan(v)) return 0;
    // The limit lies just under 2^63, about 9.22e18; casting a larger double to int64_t is
    // undefined.
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}
}  // namespace

int32_t ScaleToInt(float value, float scale)
{
    const int64_t v = Truncate64(value, scale);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int16_t ScaleToKey(float value, float scale)
{
    // Keeps the low 16 bits, so a value out of range wraps where ScaleToInt would saturate: 40000
    // becomes -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(Truncate64(value, scale)) & 0xFFFF));
}

BoneFrame BipedBone::GetFrameRecord(int32_t index, bool loop) const
{
    const int32_t count = GetFrameCount();
    if (count <= 0) return DefaultBoneFrame();
    if (index < 0) index = 0;
    // With four keys, index 6 gives key 2 when looping and key 3 otherwise. A negative index has
    // already become 0 and does not count back from the end.
    if (index >= count) index = loop ? index % count : count - 1;
    return m_Frames[static_cast<size_t>(index)];
}

void BipedBone::GetFrame(int32_t index, bool loop, math::Vec2& pos, float& rotation, float screenW,
                         float screenH) const
{
    const BoneFrame key = GetFrameRecord(index, loop);
    const float invW = 1.0f / screenW;
    const float invH = 1.0f / screenH;
    const float aspectHW = screenH / screenW;
    // The screen size must not be zero. On a 1600 by 800 screen, x is divided by 1600 and halved
    // by the aspect, while y is only divided by 800.
    pos.x = static_cast<float>(key.x) * invW * aspectHW * POS_UNSCALE;
    pos.y = static_cast<float>(key.y) * invH * POS_UNSCALE;
    rotation = static_cast<float>(key.rotation) * ROT_UNSCALE;
}

namespace {
void SplitFrame(float frame, int32_t& index, float& fraction)
{
    // Frames far past the 32-bit range hold the last key like any other index
    // past the end; NaN reads the first key.
    if (!(frame == frame)) frame = 0.0f;
    if (frame > 2.0e9f) frame = 2.0e9f;
    if (frame < -2.0e9f) frame = -2.0e9f;
    // The cast cuts towards zero, so 2.75 gives index 2 and fraction 0.75.
    index = static_cast<int32_t>(frame);
    fraction = frame - static_cast<float>(index);
}
}  // namespace

void BipedBone::GetFrameLerp(float frame, bool loop, math::Vec2& pos, float& rotation, float screenW,
                             float screenH) const
{
    int32_t i;
    float f;
    SplitFrame(frame, i, f);
    math::Vec2 p0, p1;
    float r0, r1;
    GetFrame(i, loop, p0, r0, screenW, screenH);
    // Looping over four keys, frame 3.5 blends key 3 with key 0; without looping both reads give
    // key 3 and the pose holds.
    GetFrame(i + (i < INT32_MAX ? 1 : 0), loop, p1, r1, screenW, screenH);
    pos = p0 + (p1 - p0) * f;
    rotation = r0 + (r1 - r0) * f;
}

void BipedBone::GetFrameDir(int32_t index, bool loop, math::Vec2& pos, math::Vec2& dir, float screenW,
                            float screenH) const
{
    float rotation;
    GetFrame(index, loop, pos, rotation, screenW, screenH);
    dir = math::AngleToVector(rotation);
}

void BipedBone::GetFrameLerpDir(float frame, bool loop, math::Vec2& pos, math::Vec2& dir, float screenW,
                                float screenH) const
{
    int32_t i;
    float f;
    SplitFrame(frame, i, f);
    math::Vec2 p0, p1, d0, d1;
    GetFrameDir(i, loop, p0, d0, screenW, screenH);
    GetFrameDir(i + (i < INT32_MAX ? 1 : 0), loop, p1, d1, screenW, screenH);
    pos = p0 + (p1 - p0) * f;
    dir = d0 + (d1 - d0) * f;
    // Blending shortens the vector: halfway between two unit directions at right angles its length
    // is about 0.71.
    dir.Normalize();
}

void BipedBone::GetFrame(int32_t index, bool loop, math::Vec2& pos, float& rotation) const
{
    GetFrame(index, loop, pos, rotation, static_cast<float>(g_ScreenW), static_cast<float>(g_ScreenH));
}

void BipedBone::GetFrameLerp(float frame, bool loop, math::Vec2& pos, float& rotation) const
{
    GetFrameLerp(frame, loop, pos, rotation, static_cast<float>(g_ScreenW), static_cast<float>(g_ScreenH));
}

void BipedBone::GetFrameDir(int32_t index, bool loop, math::Vec2& pos, math::Vec2& dir) const
{
    GetFrameDir(index, loop, pos, dir, static_cast<float>(g_ScreenW), static_cast<float>(g_ScreenH));
}

void BipedBone::GetFrameLerpDir(float frame, bool loop, math::Vec2& pos, math::Vec2& dir) const
{
    GetFrameLerpDir(frame, loop, pos, dir, static_cast<float>(g_ScreenW), static_cast<float>(g_ScreenH));
}

// The bounds start inside out, so the first key within these limits sets both corners.
BipedAnimation::BipedAnimation() : m_Min(10000.0f, 10000.0f), m_Max(-10000.0f, -10000.0f) {}

BipedBone* BipedAnimation::FindBone(const std::string& name)
{
    const uint32_t hash = num::HashString(name, true);
    for (BipedBone& bone : m_Bones) {
        if (bone.m_NameHash == hash) return &bone;
    }
    return nullptr;
}

const BipedBone* BipedAnimation::FindBone(const std::string& name) const
{
    // The cast is sound because the other overload changes nothing.
    return const_cast<BipedAnimation*>(this)->FindBone(name);
}

void BipedAnimation::ExtendBounds(const BoneFrame& key)
{
    const float x = static_cast<float>(key.x) * POS_UNSCALE;
    const float y = static_cast<float>(key.y) * POS_UNSCALE;
    // Four separate tests, since the first key has to move the minimum and the maximum alike.
    if (x > m_Max.x) m_Max.x = x;
    if (y > m_Max.y) m_Max.y = y;
    if (x < m_Min.x) m_Min.x = x;
    if (y < m_Min.y) m_Min.y = y;
}

void BipedAnimation::AccountBone(const BipedBone& bone)
{
    // The longest bone decides: bones of 10 and 25 keys give 25 frames. The bone's keys must be in
    // place before the call.
    const float length = static_cast<float>(bone.GetFrameCount()) * FRAME_TIME;
    if (length > m_Length) m_Length = length;
    if (bone.GetFrameCount() > m_FrameCount) m_FrameCount = bone.GetFrameCount();
}

}  // namespace bones
