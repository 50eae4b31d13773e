// The ".sbp" loader: an animation description is a Lua script that assigns
// the table AnimationData, read through the script host's typed readers.
#include <algorithm>
#include <cstdint>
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

// Reads one bone table of AnimationData with its Frames table of the given
// count of entries; false when the bone has no keys.
bool ReadBone(const LuaPlus::LuaObject& entry, const LuaPlus::LuaObject& frames, int count, BipedBone& bone,
              BipedAnimation& animation)
{
    const std::string name = script::GetString(entry, "Name", "");
    bone.m_NameHash = num::HashString(name, true);
    bone.m_Name = FitNameField(name);
    bone.m_Height = script::GetFloat(entry, "Height", 0.0f);
    bone.m_Image = FitNameField(script::GetString(entry, "DefaultImg", ""));
    const int32_t sortLeft = script::GetInt(entry, "DefaultsortL", 0);
    bone.m_SortLeft = Low16(sortLeft);
    bone.m_SortRight = Low16(script::GetInt(entry, "DefaultsortR", sortLeft));

    // The count is bounded by the entries the table really holds, so it can
    // size the keys.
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
    animation.AccountBone(bone);
    return !bone.m_Frames.empty();
}

// Whether an animation of that many bones, the longest of them that many
// keys, stays within what one description may make; logs the refusal.
bool FitsOutput(const std::string& path, int bones, int frames)
{
    const uint64_t size = BppFileSize(static_cast<uint64_t>(bones), static_cast<uint64_t>(frames));
    if (size <= SBP_MAX_OUTPUT_SIZE) return true;
    LOG_MSG(util::MSG_ERROR) << "Unable to load biped data " << path << "! Its " << bones << " bones of up to "
                             << frames << " frames would make " << size << " bytes of animation, more than the "
                             << SBP_MAX_OUTPUT_SIZE << " one description may make";
    return false;
}

enum ReadResult { READ_OK, READ_NO_TABLE, READ_TOO_LARGE };

// Reads AnimationData of a state that ran an ".sbp" file. Each bone's frame
// count is weighed before its keys are read: one long table may be named by
// every bone, and the bones together must not ask for more than a ".bpp" of
// SBP_MAX_OUTPUT_SIZE.
ReadResult ReadAnimation(LuaPlus::LuaState* pState, const std::string& path, BipedAnimation& animation)
{
    const LuaPlus::LuaObject data = pState->GetGlobal("AnimationData");
    if (!data.IsTable()) return READ_NO_TABLE;
    const int count = data.GetTableCount();
    if (!FitsOutput(path, count, 0)) return READ_TOO_LARGE;
    animation.m_Bones.resize(static_cast<size_t>(count));
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        const LuaPlus::LuaObject entry = data.GetByIndex(i + 1);
        if (!entry.IsTable()) continue;
        const LuaPlus::LuaObject frames = script::GetField(entry, "Frames");
        const int keys = frames.IsTable() ? frames.GetTableCount() : 0;
        longest = std::max(longest, keys);
        if (!FitsOutput(path, count, longest)) return READ_TOO_LARGE;
        BipedBone& bone = animation.m_Bones[static_cast<size_t>(i)];
        if (!ReadBone(entry, frames, keys, bone, animation)) {
            LOG_MSG(util::MSG_WARNING) << "Bone " << bone.m_Name << " in animation " << animation.m_Name
                                       << " has no animations!";
        }
    }
    return READ_OK;
}
}  // namespace

bool BipedAnimManager::LoadScript(const std::string& path)
{
    const std::string name = FitNameField(vfs::GetFileTitle(path));
    if (GetAnimation(name)) return true;

    const std::string withoutIt = "the game shows no animation of it";
    LuaPlus::LuaState* pState = script::CreateState();
    std::string error;
    if (!pState || !script::LoadScriptFile(pState, path, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load biped data " << path << "!";
        if (pState) {
            script::ReportPresentFileFault(path, "did not load: " + error, withoutIt);
            LuaPlus::LuaState::Destroy(pState);
        }
        return false;
    }
    std::unique_ptr<BipedAnimation> pAnimation(new BipedAnimation());
    pAnimation->m_Name = name;
    // The whole path is kept (not cut to a name field): the export goes beside it.
    pAnimation->m_File = path;
    const ReadResult read = ReadAnimation(pState, path, *pAnimation);
    // Past the read budget the keys are a cut set: the file fails (the line
    // naming it was written when the budget ran out).
    const bool withinBudget = script::ReadWithinBudget(pState);
    if (read == READ_NO_TABLE) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load biped data " << path << "! It defines no table AnimationData";
        script::ReportFileFault(path, script::DescribeNoTable(pState, "AnimationData"), withoutIt);
    } else if (read == READ_TOO_LARGE) {
        script::ReportFileFault(path, "did not load: it asks for more animation than one description may make",
                                withoutIt);
    } else {
        script::ReportReadFaults(pState, path, withoutIt);
    }
    LuaPlus::LuaState::Destroy(pState);
    if (read != READ_OK || !withinBudget) return false;
    ui::GetUIMan().RunLoadingCallback();
    AddAnimation(std::move(pAnimation));
    return true;
}

}  // namespace bones
