// The ".sbp" loader: an animation description is a Lua script that assigns
// the table AnimationData, read through the script host's typed readers.
#include <memory>
#include <string>

#include "bones/biped_anim_manager.h"
#include "num/crc32.h"
#include "script/scripthelper.h"
#include "ui/ui_manager.h"
#include "util/log.h"
#include "vfs/vfs.h"

namespace bones {

namespace {
int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value))); }

// Reads one bone table of AnimationData; false when the table has no keys.
bool ReadBone(const LuaPlus::LuaObject& entry, BipedBone& bone, BipedAnimation& animation)
{
    const std::string name = script::GetString(entry, "Name", "");
    bone.m_NameHash = num::HashString(name, true);
    bone.m_Name = FitNameField(name);
    bone.m_Height = script::GetFloat(entry, "Height", 0.0f);
    bone.m_Image = FitNameField(script::GetString(entry, "DefaultImg", ""));
    const int32_t sortLeft = script::GetInt(entry, "DefaultsortL", 0);
    bone.m_SortLeft = Low16(sortLeft);
    bone.m_SortRight = Low16(script::GetInt(entry, "DefaultsortR", sortLeft));

    const LuaPlus::LuaObject frames = script::GetField(entry, "Frames");
    if (frames.IsTable()) {
        // The count is bounded by the entries the table really holds, so it
        // can size the keys.
        const int count = frames.GetTableCount();
        bone.m_Frames.assign(static_cast<size_t>(count), BoneFrame{0, 0, 0, 0, 0});
        for (int j = 0; j < count; ++j) {
            const LuaPlus::LuaObject frame = frames.GetByIndex(j + 1);
            if (!frame.IsTable()) continue;
            const math::Vec2 pos = script::GetVec2(frame, "Pos", math::Vec2(0.0f, 0.0f));
            BoneFrame& key = bone.m_Frames[static_cast<size_t>(j)];
            key.x = ScaleToKey(pos.x, POS_SCALE);
            key.y = ScaleToKey(pos.y, POS_SCALE);
            key.rotation = ScaleToKey(script::GetFloat(frame, "Rot", 0.0f), ROT_SCALE);
            key.flags = script::GetBool(frame, "Visible", true) ? BONE_VISIBLE : 0;
            animation.ExtendBounds(key);
        }
    }
    animation.AccountBone(bone);
    return !bone.m_Frames.empty();
}

// Reads AnimationData of a state that ran an ".sbp" file; false when it is
// not a table.
bool ReadAnimation(LuaPlus::LuaState* pState, BipedAnimation& animation)
{
    const LuaPlus::LuaObject data = pState->GetGlobal("AnimationData");
    if (!data.IsTable()) return false;
    const int count = data.GetTableCount();
    animation.m_Bones.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const LuaPlus::LuaObject entry = data.GetByIndex(i + 1);
        if (!entry.IsTable()) continue;
        BipedBone& bone = animation.m_Bones[static_cast<size_t>(i)];
        if (!ReadBone(entry, bone, animation)) {
            LOG_MSG(util::MSG_WARNING) << "Bone " << bone.m_Name << " in animation " << animation.m_Name
                                       << " has no animations!";
        }
    }
    return true;
}
}  // namespace

bool BipedAnimManager::LoadScript(const std::string& path)
{
    const std::string name = FitNameField(vfs::GetFileTitle(path));
    if (GetAnimation(name)) return true;

    LuaPlus::LuaState* pState = script::CreateState();
    if (!pState || !script::LoadScriptFile(pState, path)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load biped data " << path << "!";
        if (pState) LuaPlus::LuaState::Destroy(pState);
        return false;
    }
    std::unique_ptr<BipedAnimation> pAnimation(new BipedAnimation());
    pAnimation->m_Name = name;
    // The whole path is kept (not cut to a name field): the export goes beside it.
    pAnimation->m_File = path;
    const bool read = ReadAnimation(pState, *pAnimation);
    LuaPlus::LuaState::Destroy(pState);
    if (!read) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load biped data " << path << "! It defines no table AnimationData";
        return false;
    }
    ui::GetUIMan().RunLoadingCallback();
    AddAnimation(std::move(pAnimation));
    return true;
}

}  // namespace bones
