// Where a biped's sprites come from (the bones' default images, the skin
// path and suffixes, skin files), the per-part settings a game changes while
// it plays, riders on body parts, and hit tests against the biped.
#include <algorithm>
#include <string>
#include <vector>

#include "bones/biped_instance.h"
#include "graphics/graphics_util.h"
#include "math/angle.h"
#include "math/intersection.h"
#include "script/scripthelper.h"
#include "util/log.h"

namespace bones {

namespace {
float ScreenW() { return static_cast<float>(g_ScreenW); }
float ScreenH() { return static_cast<float>(g_ScreenH); }

// PartTransform keeps x scaled by height/width; the drawing and the hit
// tests work in screen units, where a joint's x is joint.x * W/H and a
// direction's x is direction.x * H/W (a length along it then counts in units
// of the screen height).
void ToScreenUnits(math::Vec2& joint, math::Vec2& direction)
{
    const float W = ScreenW(), H = ScreenH();
    joint.x *= W / H;
    direction.x *= H / W;
}
}  // namespace

void BodyPartInstance::CreateSprite(const std::string& spriteName)
{
    if (spriteName.empty()) return;
    m_Sprite.Create(spriteName, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
}

void BodyPartInstance::CopyFrom(const BodyPartInstance& other)
{
    m_NameHash = other.m_NameHash;
    m_Name = other.m_Name;
    m_Suffix = other.m_Suffix;
    CreateSprite(other.m_Sprite.GetName());
    m_SortKey = other.m_SortKey;
    m_SortKeyMirrored = other.m_SortKeyMirrored;
    m_Additive = other.m_Additive;
    m_Visible = other.m_Visible;
    m_pBone = other.m_pBone;
    m_pAttached = other.m_pAttached;
    m_AttachOffset = other.m_AttachOffset;
}

std::string BipedInstance::PartSpriteName(const BodyPartInstance& part, const std::string& image) const
{
    return m_SkinPath + image + (part.m_Suffix.empty() ? m_SkinSuffix : part.m_Suffix);
}

bool BipedInstance::LoadSprites()
{
    ReleaseSprites();
    int32_t loaded = 0;
    for (const auto& pPart : m_Parts) {
        if (!pPart || !pPart->m_pBone) continue;
        const BipedBone& bone = *pPart->m_pBone;
        if (!bone.m_Image.empty()) {
            pPart->CreateSprite(PartSpriteName(*pPart, bone.m_Image));
            if (!pPart->IsSpriteMissing()) ++loaded;
        }
        pPart->m_SortKey = bone.m_SortLeft;
        pPart->m_SortKeyMirrored = bone.m_SortRight;
    }
    m_Time = 0.0f;
    if (m_NeedsSort) Resort();
    // A character may leave a few bones bare, but not most of them.
    return loaded > 2 || loaded == GetPartCount();
}

bool BipedInstance::LoadSkin(const std::string& path)
{
    const std::string withoutIt = "the character shows without it";
    LuaPlus::LuaState* pState = script::CreateState();
    std::string error;
    if (!pState || !script::LoadScriptFile(pState, path, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load " << path << "!";
        if (pState) {
            script::ReportPresentFileFault(path, "did not load: " + error, withoutIt);
            LuaPlus::LuaState::Destroy(pState);
        }
        return false;
    }
    const int32_t loaded = ApplySkin(pState, path);
    // Past the read budget the skin is a cut one: the file fails.
    const bool withinBudget = script::ReadWithinBudget(pState);
    if (loaded < 0) script::ReportFileFault(path, script::DescribeNoTable(pState, "Character"), withoutIt);
    else script::ReportReadFaults(pState, path, withoutIt);
    LuaPlus::LuaState::Destroy(pState);
    if (loaded < 0 || !withinBudget) return false;
    Resort();
    return loaded > 0;
}

int32_t BipedInstance::ApplySkin(LuaPlus::LuaState* pState, const std::string& path)
{
    // The table's references must be gone before the state is destroyed.
    const LuaPlus::LuaObject character = pState->GetGlobal("Character");
    if (!character.IsTable()) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load " << path << "! It defines no table Character";
        return -1;
    }
    int32_t loaded = 0;
    const int count = character.GetTableCount();
    for (int i = 1; i <= count; ++i) {
        const LuaPlus::LuaObject entry = character.GetByIndex(i);
        if (!entry.IsTable()) continue;
        BodyPartInstance* pPart = FindPart(script::GetString(entry, "BodyPart", ""));
        if (!pPart) continue;
        const std::string sprite = script::GetString(entry, "Sprite", "");
        if (!sprite.empty()) {
            // A skin names its sprites whole: only the suffix is added.
            pPart->CreateSprite(sprite + m_SkinSuffix);
            if (!pPart->IsSpriteMissing()) ++loaded;
        }
        const float sort = script::GetFloat(entry, "Sort", 0.0f);
        pPart->m_SortKey = sort;
        pPart->m_SortKeyMirrored = script::GetFloat(entry, "SortFlipped", sort);
    }
    return loaded;
}

void BipedInstance::ReleaseSprites()
{
    for (const auto& pPart : m_Parts) {
        if (pPart) pPart->m_Sprite.Release();
    }
}

BodyPartInstance* BipedInstance::SetPartVisible(const std::string& partName, bool visible)
{
    BodyPartInstance* pPart = FindPart(partName);
    if (pPart) pPart->m_Visible = visible;
    return pPart;
}

BodyPartInstance* BipedInstance::SetPartAdditive(const std::string& partName, bool additive)
{
    BodyPartInstance* pPart = FindPart(partName);
    if (pPart) pPart->m_Additive = additive;
    return pPart;
}

void BipedInstance::SetPartSprite(const std::string& partName, const std::string& spriteName)
{
    if (BodyPartInstance* pPart = FindPart(partName)) pPart->CreateSprite(spriteName);
}

void BipedInstance::SetPartImage(const std::string& partName, const std::string& imageName)
{
    if (BodyPartInstance* pPart = FindPart(partName)) pPart->CreateSprite(PartSpriteName(*pPart, imageName));
}

int32_t BipedInstance::ReleasePartSprite(const std::string& partName)
{
    BodyPartInstance* pPart = FindPart(partName);
    if (!pPart) return -1;
    pPart->m_Sprite.Release();
    return 0;
}

void BipedInstance::SetPartSuffix(const std::string& partName, const std::string& suffix)
{
    if (BodyPartInstance* pPart = FindPart(partName)) pPart->m_Suffix = suffix;
}

void BipedInstance::TickSprites()
{
    for (const auto& pPart : m_Parts) {
        if (pPart) pPart->m_Sprite.Tick(0.0f);
    }
}

bool BipedInstance::Carries(const BipedInstance* pInstance) const
{
    // Walked with a list instead of recursion: riders set by hand may already
    // form a loop, and the walk must still end.
    std::vector<const BipedInstance*> seen{this};
    for (size_t next = 0; next < seen.size(); ++next) {
        if (seen[next] == pInstance) return true;
        for (const auto& pPart : seen[next]->m_Parts) {
            const BipedInstance* pRider = pPart ? pPart->m_pAttached : nullptr;
            if (pRider && std::find(seen.begin(), seen.end(), pRider) == seen.end()) seen.push_back(pRider);
        }
    }
    return false;
}

void BipedInstance::AttachInstance(BipedInstance* pInstance, const std::string& partName, const math::Vec2& offset)
{
    if (!pInstance || pInstance == this) return;
    if (pInstance->Carries(this)) {
        LOG_MSG(util::MSG_WARNING) << "Unable to attach " << pInstance->GetAnimationName()
                                   << ": it already carries this instance";
        return;
    }
    DetachInstance(pInstance);
    if (BodyPartInstance* pPart = FindPart(partName)) {
        pPart->m_AttachOffset = offset;
        pPart->m_pAttached = pInstance;
    }
}

void BipedInstance::DetachInstance(BipedInstance* pInstance)
{
    for (const auto& pPart : m_Parts) {
        if (pPart && pPart->m_pAttached == pInstance) {
            pPart->m_pAttached = nullptr;
            return;
        }
    }
}

void BipedInstance::SetPreciseHit(bool precise, bool force)
{
    if (!force && precise == m_PreciseHit) return;
    m_PreciseHit = precise;
    for (const auto& pPart : m_Parts) {
        if (!pPart || pPart->IsSpriteMissing()) continue;
        if (precise)
            pPart->m_Sprite.CreateMask();
        else
            pPart->m_Sprite.DeleteMask();
    }
}

bool BipedInstance::HitTestBones(const math::Vec2& point) const
{
    const float W = ScreenW(), H = ScreenH();
    const math::Vec2 p = point - m_Position;
    math::Vec2 min(0.0f, 0.0f), max(0.0f, 0.0f);
    GetBounds(min, max);
    // The box holds every joint the animation reaches, so it has to face and
    // scale with the biped the way the joints do.
    min *= m_Scale;
    max *= m_Scale;
    if (m_Mirrored) {
        const float left = -max.x;
        max.x = -min.x;
        min.x = left;
    }
    if (p.x < min.x || p.y < min.y || p.x > max.x || p.y > max.y) return false;

    const float radius = 10.0f / W;
    for (const auto& pPart : m_Parts) {
        if (!pPart || !pPart->m_pBone) continue;
        math::Vec2 joint, direction;
        PartTransform(pPart.get(), joint, direction);
        ToScreenUnits(joint, direction);
        const math::Vec2 tip = joint + direction * (pPart->m_pBone->m_Height / H);
        float depth;
        math::Vec2 normal;
        if (math::CircleSegmentHit(p, radius, joint, tip, radius, depth, normal)) return true;
    }
    return false;
}

bool BipedInstance::HitTestSprites(const math::Vec2& point)
{
    const float W = ScreenW(), H = ScreenH();
    const math::Vec2 p = point - m_Position;
    for (const auto& pPart : m_Parts) {
        if (!pPart || pPart->IsSpriteMissing() || !pPart->m_pBone) continue;
        math::Vec2 joint, direction;
        PartTransform(pPart.get(), joint, direction);
        // The direction as it lies on the screen in pixels, before the unit change.
        const math::Vec2 onScreen = direction;
        ToScreenUnits(joint, direction);
        ui::UISprite& sprite = pPart->m_Sprite;
        const math::Vec2 size = sprite.GetSize() * m_Scale;
        // The side of the bone, measured in width units as the drawing
        // measures the sprite's width.
        const math::Vec2 side(onScreen.y, -onScreen.x * W / H);
        math::Vec2 corners[4];
        corners[0] = joint + side * (size.x * 0.5f);
        corners[1] = corners[0] + direction * size.y;
        corners[2] = corners[1] - side * size.x;
        corners[3] = corners[2] - direction * size.y;
        if (!math::PointInPolygon(p, corners, 4)) continue;
        if (!m_PreciseHit) return true;

        // Into the sprite's own upright frame: turned in pixels so the turn
        // keeps the shape, then back to screen units.
        const math::Vec2 centre = m_Position + joint + direction * (size.y * 0.5f);
        math::Vec2 local((point.x - centre.x) * W, (point.y - centre.y) * H);
        local.Rotate(math::VectorToAngle(onScreen));
        local = math::Vec2(local.x / W, local.y / H) + size * 0.5f;
        // A mirrored biped draws its sprites with u exchanged.
        if (m_Mirrored) local.x = size.x - local.x;
        const math::Vec2 keptPos = sprite.GetPos(), keptSize = sprite.GetSize();
        sprite.SetPos(math::Vec2(0.0f, 0.0f));
        sprite.SetSize(size);
        const bool inside = sprite.IsInsideMask(local);
        sprite.SetPos(keptPos);
        sprite.SetSize(keptSize);
        if (inside) return true;
    }
    return false;
}

bool BipedInstance::IsInView(const math::Vec2& point) const
{
    if (!m_pAnimation) return false;
    math::Vec2 min(0.0f, 0.0f), max(0.0f, 0.0f);
    GetBounds(min, max);
    return m_Position.x + min.x - point.x <= 1.0f && m_Position.y + min.y - point.y <= 1.0f &&
           m_Position.x + max.x - point.x >= 0.0f && m_Position.y + max.y - point.y >= 0.0f;
}

bool BipedInstance::GetPartJoint(const BodyPartInstance* pPart, math::Vec2* pJoint, math::Vec2* pTip) const
{
    if (!pPart || !pJoint || !pPart->m_pBone) return false;
    math::Vec2 direction(0.0f, 0.0f);
    PartTransform(pPart, *pJoint, direction);
    if (pTip) *pTip = *pJoint + direction * (pPart->m_pBone->m_Height / ScreenH());
    return true;
}

bool BipedInstance::GetPartJoint(const std::string& partName, math::Vec2* pJoint, math::Vec2* pTip) const
{
    const BodyPartInstance* pPart = FindPart(partName);
    return pPart && GetPartJoint(pPart, pJoint, pTip);
}

bool BipedInstance::GetPartPose(const BodyPartInstance* pPart, math::Vec2& joint, math::Vec2& tip,
                                math::Vec2& direction, float& rotation) const
{
    if (!pPart || !pPart->m_pBone) return false;
    pPart->m_pBone->GetFrameLerp(m_Time, true, joint, rotation);
    direction = math::AngleToVector(rotation);
    if (m_Mirrored) {
        joint.x = -joint.x;
        direction.x = -direction.x;
    }
    math::Vec2 frame(0.0f, 0.0f);
    pPart->m_Sprite.GetFrameSize(frame, 1.0f);
    tip = joint + direction * frame.y;
    return true;
}

}  // namespace bones
