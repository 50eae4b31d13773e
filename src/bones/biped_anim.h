#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "math/vector.h"

namespace bones {

// Stored numbers are fixed point: positions in twentieths of a pixel, rotations
// in half degrees. Storing truncates toward zero; reading multiplies back.
const float POS_SCALE = 20.0f;
const float ROT_SCALE = 2.0f;
const float POS_UNSCALE = 0.05f;
const float ROT_UNSCALE = 0.5f;
// One frame of an animation lasts 1/30 s.
const float FRAME_TIME = 0.033333335f;
// Names live in 64-byte fields: at most 63 characters and a terminator.
const uint32_t NAME_FIELD = 64;

enum BoneFrameFlags : uint8_t {
    BONE_VISIBLE = 1
};

// One key of a bone track; the same 8 bytes in memory and in binary files.
struct BoneFrame {
    int16_t rotation;  // degrees * 2
    int16_t x;         // pixels * 20
    int16_t y;         // pixels * 20
    uint8_t flags;     // BONE_VISIBLE
    uint8_t reserved;
};
static_assert(sizeof(BoneFrame) == 8, "BoneFrame is a file record of 8 bytes");

// The key a bone shows when it has none of its own: at the origin, upright
// and visible. Writers pad keyless bones with it.
BoneFrame DefaultBoneFrame();

// The 64-byte field rule: a text of up to 63 characters is kept whole, a
// longer one keeps its last 63 characters.
std::string FitNameField(const std::string& text);

// Truncates value * scale toward zero; out-of-range values and NaN give the
// nearest representable result (NaN gives 0) instead of undefined behaviour.
int32_t ScaleToInt(float value, float scale);
// The low 16 bits of trunc(value * scale), as the key fields keep them.
int16_t ScaleToKey(float value, float scale);

// One bone track of an animation.
class BipedBone {
public:
    uint32_t m_NameHash = 0;
    std::string m_Name;
    std::string m_Image;  // empty when the bone has no default image
    float m_Height = 0.0f;
    int16_t m_SortLeft = 0;
    int16_t m_SortRight = 0;
    std::vector<BoneFrame> m_Frames;

    int32_t GetFrameCount() const { return static_cast<int32_t>(m_Frames.size()); }

    // Keys past the end wrap when looping and hold the last key otherwise;
    // negative indices read the first key. A bone without keys gives
    // DefaultBoneFrame().
    BoneFrame GetFrameRecord(int32_t index, bool loop) const;

    // Positions are in screen units of the current screen (g_ScreenW x
    // g_ScreenH), with x further scaled by height/width (biped instances undo
    // that when they draw); rotations in degrees.
    void GetFrame(int32_t index, bool loop, math::Vec2& pos, float& rotation) const;
    void GetFrameLerp(float frame, bool loop, math::Vec2& pos, float& rotation) const;
    // The direction is (-sin r, -cos r): rotation 0 points up the screen.
    void GetFrameDir(int32_t index, bool loop, math::Vec2& pos, math::Vec2& dir) const;
    void GetFrameLerpDir(float frame, bool loop, math::Vec2& pos, math::Vec2& dir) const;

    // The same for a screen of the given size in pixels.
    void GetFrame(int32_t index, bool loop, math::Vec2& pos, float& rotation, float screenW, float screenH) const;
    void GetFrameLerp(float frame, bool loop, math::Vec2& pos, float& rotation, float screenW,
                      float screenH) const;
    void GetFrameDir(int32_t index, bool loop, math::Vec2& pos, math::Vec2& dir, float screenW, float screenH) const;
    void GetFrameLerpDir(float frame, bool loop, math::Vec2& pos, math::Vec2& dir, float screenW,
                         float screenH) const;
};

// One animation: bone tracks played at 30 keys per second.
class BipedAnimation {
public:
    BipedAnimation();

    std::string m_Name;  // file title of the source; the key in the manager
    std::string m_File;  // source path as given, whole; empty for animations from the pack
    std::vector<BipedBone> m_Bones;
    float m_Length = 0.0f;  // seconds
    int32_t m_FrameCount = 0;
    math::Vec2 m_Min;  // bounding box of every key position, pixels
    math::Vec2 m_Max;

    int32_t GetBoneCount() const { return static_cast<int32_t>(m_Bones.size()); }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetFile() const { return m_File; }

    // First bone whose hash equals the caseless hash of the name.
    BipedBone* FindBone(const std::string& name);
    const BipedBone* FindBone(const std::string& name) const;

    // Grows the bounding box by one stored key position.
    void ExtendBounds(const BoneFrame& key);
    // Length and frame count after a bone's keys were set.
    void AccountBone(const BipedBone& bone);
};

}  // namespace bones
