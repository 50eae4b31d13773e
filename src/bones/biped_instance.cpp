/*
 * Plays an animation on a table of body parts and draws each part as a textured quad from its
 * bone's joint to its tip. Choosing an animation binds its bones to parts by name hash; ticking
 * moves a clock counted in frames, which posing, visibility and drawing then read. A queued
 * animation has a second clock that sets the blend weight until it replaces the current one and
 * the parts are bound again. Animations and bones belong to the manager, so the pointers held here
 * are valid only while its set stays loaded.
 */
#include "bones/biped_instance.h"

#include <algorithm>

#include "bones/biped_anim_manager.h"
#include "graphics/graphics_util.h"
#include "num/crc32.h"
#include "util/text_case.h"
#include "vfs/vfs.h"

namespace bones {

namespace {

float ScreenW() { return static_cast<float>(g_ScreenW); }
float ScreenH() { return static_cast<float>(g_ScreenH); }

// trunc() of a playback time; times past what 64 bits hold saturate.
int64_t Whole(float value)
{
    // Only NaN differs from itself. The limits below lie just inside the 64-bit range, because
    // casting a float beyond it is undefined.
    if (!(value == value)) return 0;
    if (value >= 9.0e18f) return INT64_MAX;
    if (value <= -9.0e18f) return INT64_MIN;
    return static_cast<int64_t>(value);
}

BipedAnimation* LookUp(const std::string& name)
{
    return BipedAnimManager::Instance().GetAnimation(vfs::GetFileTitle(name));
}

}  // namespace

BipedInstance::~BipedInstance()
{
    ClearParts();
}

bool BipedInstance::SetAnimation(const std::string& name, bool force)
{
    if (!force && util::EqualNoCase(name, m_AnimationName)) return false;
    m_pAnimation = LookUp(name);
    // The name is kept even when the lookup failed, so asking again for the same unknown name
    // returns early unless forced.
    m_AnimationName = name;
    m_pQueued = nullptr;
    m_QueuedName.clear();
    m_BlendTime = 0.0f;
    m_Time = 0.0f;
    // Needs the new m_pAnimation in place; with a null one it empties the part table.
    BindBones();
    return m_pAnimation != nullptr;
}

void BipedInstance::BlendToAnimation(const std::string& name, bool force)
{
    if (!force && (util::EqualNoCase(name, m_QueuedName) || util::EqualNoCase(name, m_AnimationName))) return;
    // Without a current pose there is nothing to fade from, so the animation starts at once.
    if (!m_pAnimation) {
        SetAnimation(name, false);
        return;
    }
    m_QueuedName = name;
    m_BlendTime = 0.0f;
    // An unknown name blends nothing; the current animation goes on.
    m_pQueued = LookUp(name);
}

bool BipedInstance::Tick(float seconds)
{
    if (!m_pAnimation) return true;
    const int64_t frames = m_pAnimation->m_FrameCount;
    // An animation without keys has no frame to move to.
    if (frames <= 0) return true;

    // The clock is not wrapped, so its quotient counts loops and its remainder is the frame. With
    // 30 frames, a step from 29.5 to 30.5 goes from loop 0, frame 29 to loop 1, frame 0: the loop
    // callback fires and the result is false. A step of exactly one length lands on the same frame
    // and returns true, though the callback fires.
    const int64_t oldLoop = Whole(m_Time / static_cast<float>(frames));
    const int64_t oldFrame = Whole(m_Time) % frames;
    m_Time += seconds * m_FramesPerSecond;
    const int64_t newFrame = Whole(m_Time) % frames;
    const int64_t newLoop = Whole(m_Time / static_cast<float>(frames));
    m_Frame = static_cast<int32_t>(newFrame);

    for (const auto& pPart : m_Parts) {
        if (pPart) pPart->m_Sprite.Tick(seconds);
    }
    // Called once per tick however many loops were passed. The callback must leave this instance
    // alive, and a blend it starts already advances by this step.
    if (newLoop != oldLoop) m_LoopCallback.Call(this, m_pAnimation);

    if (m_pQueued) {
        m_BlendTime += seconds * m_FramesPerSecond;
        if (m_BlendTime >= BLEND_FRAMES) {
            m_pAnimation = m_pQueued;
            m_AnimationName = m_QueuedName;
            m_QueuedName.clear();
            // The new animation goes on from where its blend clock stood, for example at 5.5 after
            // a step of 1 from 4.5, so the pose does not jump back to its start.
            m_Time = m_BlendTime;
            m_BlendTime = 0.0f;
            m_pQueued = nullptr;
            BindBones();
            if (m_ReloadOnSwitch) {
                BindBones();
                LoadSprites();
                m_ReloadOnSwitch = false;
            }
            // Called last, so the callback sees the new animation, its name and its bound parts.
            m_ChangeCallback.Call(this, m_pAnimation);
        }
    }
    return oldFrame <= newFrame;
}

void BipedInstance::Render(const math::Vec2& cameraOffset)
{
    if (!m_pAnimation) return;
    const math::Vec2 one(1.0f, 1.0f);
    for (size_t i = 0; i < m_Parts.size(); ++i) {
        if (m_Parts[i]) RenderPart(m_Parts[i].get(), cameraOffset, one);
    }
}

void BipedInstance::RenderParts(const math::Vec2& cameraOffset, const std::vector<std::string>& partNames)
{
    if (!m_pAnimation) return;
    const math::Vec2 one(1.0f, 1.0f);
    // Draws in the order of the list, not of the sort keys; unknown names are skipped.
    for (const std::string& name : partNames) {
        if (BodyPartInstance* pPart = FindPart(name)) RenderPart(pPart, cameraOffset, one);
    }
}

void BipedInstance::RenderReverse(const math::Vec2& cameraOffset, const math::Vec2& renderScale)
{
    if (!m_pAnimation) return;
    // Testing before decrementing keeps the unsigned index from running below zero, also for an
    // empty table.
    for (size_t i = m_Parts.size(); i-- > 0;) {
        if (m_Parts[i]) RenderPart(m_Parts[i].get(), cameraOffset, renderScale);
    }
}

void BipedInstance::RenderPart(BodyPartInstance* pPart, const math::Vec2& cameraOffset,
                               const math::Vec2& renderScale)
{
    if (!pPart || !pPart->m_Visible || !pPart->m_pBone) return;
    // A part without a sprite still has to pass when it carries a rider.
    if (pPart->IsSpriteMissing() && !pPart->m_pAttached) return;
    if (!IsPartShownInFrame(pPart)) return;
    Graphics* pGraphics = Graphics::Instance();

    const float W = ScreenW(), H = ScreenH();
    math::Vec2 p, d;
    PartTransform(pPart, p, d);
    // Sprite lengths are fractions of the screen height, so the direction's x is converted to
    // fractions of the width: on 800 x 600, a sideways length of 0.4 (240 pixels) becomes 0.3 (240
    // pixels). The joint's x already holds height/width from the bone evaluation, and the next
    // line takes it out.
    d.x *= H / W;
    p.x *= W / H;
    d.x *= renderScale.x;
    d.y *= renderScale.y;

    // Parts above the origin narrow toward the top of the biped.
    float widthFactor = 1.0f;
    // Uses the joint before renderScale is applied. With a taper of 2, a joint at y = -0.25 gives
    // half the width; joints below the origin are clamped to full width.
    if (m_Taper > 0.0f) widthFactor = std::min(1.0f, std::max(0.0f, p.y * m_Taper + 1.0f));

    p.x *= renderScale.x;
    p.y *= renderScale.y;

    // A rider is drawn first so the part's own quad lies over it.
    if (BipedInstance* pRider = pPart->m_pAttached) {
        math::Vec2 offset = pPart->m_AttachOffset;
        if (m_Mirrored) offset.x = -offset.x;
        // The rider's own position and facing are overwritten at each draw. renderScale moves the
        // point it rides on but does not resize the rider.
        pRider->SetPosition(m_Position + p + offset);
        pRider->SetFlipped(m_InverseAttachMirror ? !m_Mirrored : m_Mirrored);
        pRider->Render(cameraOffset);
    }
    if (pPart->IsSpriteMissing() || !pGraphics) return;

    const ui::UISprite& sprite = pPart->m_Sprite;
    const math::Vec2 start = m_Position - cameraOffset + p;
    const math::Vec2 end = start + d * (sprite.GetSize().y * m_Scale);

    const bool additive = m_Additive || pPart->m_Additive;
    if (additive) pGraphics->SetAdditiveBlend(true);

    math::Vec2 uv1 = sprite.GetUV1(), uv2 = sprite.GetUV2();
    // Negating x in PartTransform moves and turns the quad but does not reflect its picture;
    // swapping u does.
    if (m_Mirrored) std::swap(uv1.x, uv2.x);
    ScreenVertex* pVertices = GraphicsUtil::GetTempVertices();
    const float halfWidth = sprite.GetSize().x * 0.5f * widthFactor * m_Scale;
    const unsigned count = GraphicsUtil::BuildSegmentQuad(start, end, halfWidth, m_Color, m_Color, uv1, uv2, pVertices);
    if (Image* pImage = sprite.GetImage()) pGraphics->SetTexture(0, pImage);
    pGraphics->DrawArray(pVertices, count, Graphics::PRIM_TRIANGLELIST);

    if (additive) pGraphics->SetAdditiveBlend(false);
}

void BipedInstance::GetBounds(math::Vec2& min, math::Vec2& max) const
{
    if (!m_pAnimation) return;
    const float W = ScreenW(), H = ScreenH();
    min = math::Vec2(m_pAnimation->m_Min.x / W, m_pAnimation->m_Min.y / H);
    max = math::Vec2(m_pAnimation->m_Max.x / W, m_pAnimation->m_Max.y / H);
}

bool BipedInstance::ComputeBounds(math::Vec2& min, math::Vec2& max) const
{
    // Starts as an inverted box, so the first part found replaces both corners.
    min = math::Vec2(1000.0f, 1000.0f);
    max = math::Vec2(-1000.0f, -1000.0f);
    bool found = false;
    for (const auto& pPart : m_Parts) {
        if (!pPart || pPart->IsSpriteMissing()) continue;
        // Zeroed because PartTransform leaves its outputs alone for a part without a bone; such a
        // part counts as a point at the origin.
        math::Vec2 p(0.0f, 0.0f), d(0.0f, 0.0f);
        PartTransform(pPart.get(), p, d);
        const math::Vec2& size = pPart->m_Sprite.GetSize();
        const math::Vec2 tip = p + d * (size.y * m_Scale);
        // Half the average side pads the tip, since the quad's width is not followed exactly: a
        // 0.2 x 0.6 sprite gives 0.2.
        const float r = (size.x + size.y) * 0.25f;
        min.x = std::min(std::min(min.x, tip.x - r), p.x);
        min.y = std::min(std::min(min.y, tip.y - r), p.y);
        max.x = std::max(std::max(max.x, tip.x + r), p.x);
        max.y = std::max(std::max(max.y, tip.y + r), p.y);
        found = true;
    }
    if (!found) {
        // GetBounds writes nothing without an animation, so the outputs need a value first.
        min = max = math::Vec2(0.0f, 0.0f);
        GetBounds(min, max);
    }
    return found;
}

void BipedInstance::SetFlipped(bool flipped)
{
    if (flipped == m_Mirrored) return;
    m_Mirrored = flipped;
    // Each facing has its own sort keys, so the draw order changes with it.
    Resort();
}

// A queued animation stays queued; its blend starts over.
void BipedInstance::Restart()
{
    m_Frame = 0;
    m_Time = 0.0f;
    m_BlendTime = 0.0f;
}

float BipedInstance::GetLength() const
{
    if (m_pQueued) return m_pQueued->m_Length;
    if (m_pAnimation) return m_pAnimation->m_Length;
    return 1.0f;
}

void BipedInstance::BindBones()
{
    if (!m_pAnimation) {
        m_Parts.clear();
        m_Parts.shrink_to_fit();
        return;
    }
    // Parts whose bone is not in the new animation keep their sprite but lose the bone, which
    // stops them from being drawn.
    for (const auto& pPart : m_Parts) {
        if (pPart) pPart->m_pBone = nullptr;
    }
    const size_t boneCount = m_pAnimation->m_Bones.size();
    if (m_Parts.size() < boneCount) m_Parts.resize(boneCount);
    for (BipedBone& bone : m_pAnimation->m_Bones) {
        BodyPartInstance* pPart = FindPartByHash(bone.m_NameHash);
        // Matching by hash lets a part keep its sprite across animations. With three slots filled
        // by A, B and C, an animation of B and D rebinds B and leaves D without a part, because
        // the table grows only when it is smaller than the bone count.
        if (!pPart) pPart = AllocPart();
        if (!pPart) continue;
        if (!bone.m_Name.empty()) pPart->m_Name = bone.m_Name;
        pPart->m_NameHash = bone.m_NameHash;
        // Points into the animation's bone vector, which must not be resized while parts are
        // bound.
        pPart->m_pBone = &bone;
        m_NeedsSort = true;
    }
}

void BipedInstance::ClearParts()
{
    m_AnimationName.clear();
    m_QueuedName.clear();
    m_pAnimation = nullptr;
    m_pQueued = nullptr;
    m_NeedsSort = true;
    m_Parts.clear();
    m_Parts.shrink_to_fit();
}

BodyPartInstance* BipedInstance::GetPart(int32_t slot) const
{
    if (slot < 0 || slot >= GetPartCount()) return nullptr;
    return m_Parts[static_cast<size_t>(slot)].get();
}

BodyPartInstance* BipedInstance::FindPartByHash(uint32_t hash) const
{
    for (const auto& pPart : m_Parts) {
        if (pPart && pPart->m_NameHash == hash) return pPart.get();
    }
    return nullptr;
}

BodyPartInstance* BipedInstance::FindPart(const std::string& name) const
{
    if (m_Parts.empty()) return nullptr;
    return FindPartByHash(num::HashString(name, true));
}

// The new part has no name, hash or bone yet; the caller fills them in. Null when no slot is
// empty, as the table is not grown here.
BodyPartInstance* BipedInstance::AllocPart()
{
    for (auto& pSlot : m_Parts) {
        if (!pSlot) {
            pSlot.reset(new BodyPartInstance());
            return pSlot.get();
        }
    }
    return nullptr;
}

void BipedInstance::PartTransform(const BodyPartInstance* pPart, math::Vec2& joint, math::Vec2& direction) const
{
    if (!pPart || !pPart->m_pBone) return;
    math::Vec2 p, d;
    pPart->m_pBone->GetFrameLerpDir(m_Time, m_Loop, p, d);
    if (m_pQueued) {
        if (const BipedBone* pQueuedBone = m_pQueued->FindBone(pPart->m_Name)) {
            math::Vec2 qp, qd;
            pQueuedBone->GetFrameLerpDir(m_BlendTime, m_Loop, qp, qd);
            // The weight runs from 0 to 1: at blend time 2 it is 0.4, so a joint x of 0.10 heading
            // for 0.20 gives 0.14. Directions are mixed by component and not normalized, so
            // halfway between two perpendicular ones the length is about 0.71. A part whose bone
            // the queued animation lacks keeps its current pose.
            const float f = m_BlendTime / BLEND_FRAMES;
            p += (qp - p) * f;
            d += (qd - d) * f;
        }
    }
    // Only the joint is scaled here; callers apply m_Scale to the sprite length along the
    // direction.
    p *= m_Scale;
    if (m_Mirrored) {
        p.x = -p.x;
        d.x = -d.x;
    }
    joint = p;
    direction = d;
}

bool BipedInstance::IsPartShownInFrame(const BodyPartInstance* pPart) const
{
    if (!pPart || !pPart->m_pBone) return false;
    const BipedBone& bone = *pPart->m_pBone;
    // A bone without keys has no pose to show.
    const int64_t keys = bone.GetFrameCount();
    if (keys <= 0) return false;
    // Visibility is not interpolated: time 12.7 on a bone of 10 keys reads key 2. The remainder of
    // a negative time is negative, hence the clamp to key 0 below.
    const int64_t index = Whole(m_Time) % keys;
    return (bone.m_Frames[static_cast<size_t>(index < 0 ? 0 : index)].flags & BONE_VISIBLE) != 0;
}

void BipedInstance::Resort()
{
    if (m_Parts.empty()) return;
    auto first = m_Parts.begin();
    auto last = m_Parts.end();
    if (m_NeedsSort) {
        // Parts to the front in their order, empty slots to the back.
        last = std::stable_partition(m_Parts.begin(), m_Parts.end(),
                                     [](const std::unique_ptr<BodyPartInstance>& p) { return p != nullptr; });
    }
    const bool mirrored = m_Mirrored;
    // Stable, so parts with equal keys keep their relative order from one sort to the next.
    std::stable_sort(first, last,
                     [mirrored](const std::unique_ptr<BodyPartInstance>& a, const std::unique_ptr<BodyPartInstance>& b) {
                         // Empty slots stay behind every part.
                         if (!a || !b) return a != nullptr && b == nullptr;
                         return mirrored ? a->m_SortKeyMirrored < b->m_SortKeyMirrored : a->m_SortKey < b->m_SortKey;
                     });
    m_NeedsSort = false;
}

}  // namespace bones
