#pragma once
// Plays every loaded animation of a manager the way biped instances do:
// keys by index and between keys, looped and held, inside and past the end.
#include <cstdint>

#include "bones/biped_anim_manager.h"

namespace fuzz {

inline int32_t Clamp(int64_t v)
{
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

inline void PlayAll(const bones::BipedAnimManager& manager)
{
    manager.GetMemoryUsage();
    for (const auto& entry : manager.GetSet()) {
        const bones::BipedAnimation* pAnimation = entry.second.get();
        manager.GetLength(pAnimation->GetName(), 1.0f);
        pAnimation->FindBone("bone0");
        const int32_t frames = pAnimation->m_FrameCount;
        const int64_t last = frames;
        const int32_t probes[] = {-1, 0, 1, Clamp(last - 1), frames, Clamp(last + 1), INT32_MAX, INT32_MIN};
        for (const bones::BipedBone& bone : pAnimation->m_Bones) {
            math::Vec2 pos, dir;
            float rotation = 0;
            for (int32_t index : probes) {
                bone.GetFrameRecord(index, true);
                bone.GetFrameRecord(index, false);
                bone.GetFrame(index, true, pos, rotation);
                bone.GetFrameDir(index, false, pos, dir);
                const float at = static_cast<float>(index) + 0.5f;
                bone.GetFrameLerp(at, true, pos, rotation);
                bone.GetFrameLerpDir(at, false, pos, dir);
            }
        }
    }
}

}  // namespace fuzz
