#pragma once
// Animations made by the tests themselves and handed to the game's animation
// manager, which biped instances look names up in.
#include <memory>
#include <string>
#include <vector>

#include "bones/biped_anim_manager.h"
#include "num/crc32.h"

namespace bipedtest {

// A key from pixels and degrees.
inline bones::BoneFrame Key(float x, float y, float degrees, bool visible = true)
{
    bones::BoneFrame key = {bones::ScaleToKey(degrees, bones::ROT_SCALE), bones::ScaleToKey(x, bones::POS_SCALE),
                            bones::ScaleToKey(y, bones::POS_SCALE), static_cast<uint8_t>(visible ? 1 : 0), 0};
    return key;
}

struct BoneSpec {
    std::string name;
    std::string image;
    float height;
    int16_t sortLeft;
    int16_t sortRight;
    std::vector<bones::BoneFrame> keys;
};

// A bone of `count` keys that all hold one pose.
inline BoneSpec Still(const std::string& name, const std::string& image, float x, float y, float degrees,
                      int count = 12, int16_t sortLeft = 0, int16_t sortRight = 0, float height = 10.0f)
{
    return BoneSpec{name, image, height, sortLeft, sortRight, std::vector<bones::BoneFrame>(count, Key(x, y, degrees))};
}

// Adds the animation to the manager under its name (which each test keeps
// its own: the manager lives as long as the test program) and answers it.
inline bones::BipedAnimation* AddAnimation(const std::string& name, const std::vector<BoneSpec>& specs)
{
    std::unique_ptr<bones::BipedAnimation> pAnimation(new bones::BipedAnimation());
    pAnimation->m_Name = name;
    pAnimation->m_File = name + ".sbp";
    for (const BoneSpec& spec : specs) {
        bones::BipedBone bone;
        bone.m_NameHash = num::HashString(spec.name, true);
        bone.m_Name = spec.name;
        bone.m_Image = spec.image;
        bone.m_Height = spec.height;
        bone.m_SortLeft = spec.sortLeft;
        bone.m_SortRight = spec.sortRight;
        bone.m_Frames = spec.keys;
        for (const bones::BoneFrame& key : spec.keys) pAnimation->ExtendBounds(key);
        pAnimation->AccountBone(bone);
        pAnimation->m_Bones.push_back(bone);
    }
    bones::BipedAnimation* pKept = pAnimation.get();
    bones::BipedAnimManager& manager = bones::BipedAnimManager::Instance();
    if (manager.GetAnimation(name)) return manager.GetAnimation(name);
    manager.AddAnimation(std::move(pAnimation));
    return pKept;
}

}  // namespace bipedtest
