/*
 * Keeps the loaded animations in a map keyed by the caseless hash of their names, so lookup,
 * length query and insertion agree on what counts as the same name.
 */
#include "bones/biped_anim_manager.h"

#include "num/crc32.h"
#include "util/log.h"

namespace bones {

BipedAnimation* BipedAnimManager::GetAnimation(const std::string& name) const
{
    const auto found = m_Set.find(num::HashString(name, true));
    return found == m_Set.end() ? nullptr : found->second.get();
}

float BipedAnimManager::GetLength(const std::string& name, float defaultLength) const
{
    const BipedAnimation* pAnimation = GetAnimation(name);
    return pAnimation ? pAnimation->m_Length : defaultLength;
}

int32_t BipedAnimManager::GetMemoryUsage() const
{
    // Summed in 64 bits so the cap at the end sees the true total; two bones of ten keys and no
    // texts give 160 + 56 + 160 = 376.
    int64_t bytes = 0;
    for (const auto& entry : m_Set) {
        const BipedAnimation& animation = *entry.second;
        bytes += 160 + 28 * static_cast<int64_t>(animation.m_Bones.size());
        for (const BipedBone& bone : animation.m_Bones) {
            bytes += static_cast<int64_t>(bone.m_Name.size() + bone.m_Image.size()) +
                     8 * static_cast<int64_t>(bone.m_Frames.size());
        }
    }
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

bool BipedAnimManager::AddAnimation(std::unique_ptr<BipedAnimation> pAnimation)
{
    if (!pAnimation) return false;
    const uint32_t key = num::HashString(pAnimation->m_Name, true);
    // A refused animation is destroyed on return, since the parameter owns it.
    if (m_Set.count(key)) return false;
    m_Set.emplace(key, std::move(pAnimation));
    return true;
}

}  // namespace bones
