#pragma once
// One playing biped: the bones of an animation bound to body parts that each
// carry a sprite, the playback clock with its blend into a queued animation,
// and the drawing of the parts as quads stretched along their bones.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bones/biped_anim.h"
#include "math/vector.h"
#include "ui/ui_sprite.h"

namespace LuaPlus {
class LuaState;
}

namespace bones {

class BipedInstance;

// A callback is called only when its function is set.
struct BipedCallback {
    typedef void (*Function)(BipedInstance* pInstance, BipedAnimation* pAnimation, void* pUserData);
    void* m_pUserData = nullptr;
    Function m_pFunction = nullptr;

    void Call(BipedInstance* pInstance, BipedAnimation* pAnimation) const
    {
        if (m_pFunction) m_pFunction(pInstance, pAnimation, m_pUserData);
    }
};

// One body part: the sprite that hangs on one bone of the current animation.
class BodyPartInstance {
public:
    // Nothing for an empty name; otherwise the sprite of that name with the
    // whole texture and normal blending.
    void CreateSprite(const std::string& spriteName);
    bool IsSpriteMissing() const { return !m_Sprite.IsLoaded(); }
    // Takes over every setting of the other part and loads its sprite again.
    void CopyFrom(const BodyPartInstance& other);

    uint32_t m_NameHash = 0;
    std::string m_Name;
    std::string m_Suffix;  // replaces the instance's skin suffix when set
    ui::UISprite m_Sprite; // size in screen units (width, height)
    float m_SortKey = 0.0f;
    float m_SortKeyMirrored = 0.0f;
    bool m_Additive = false;
    bool m_Visible = true;
    BipedBone* m_pBone = nullptr;               // null when the animation lacks the bone
    BipedInstance* m_pAttached = nullptr;       // rides on this part; not owned
    math::Vec2 m_AttachOffset{0.0f, 0.0f};      // screen units, added to the joint
};

class BipedInstance {
public:
    BipedInstance() = default;
    ~BipedInstance();
    BipedInstance(const BipedInstance&) = delete;
    BipedInstance& operator=(const BipedInstance&) = delete;

    // Plays an animation from its start. The animation is the manager's one
    // named by the file title of the name; the whole name is kept. False when
    // the name is the current one (letter case ignored) and force is off, or
    // when the manager has no such animation: then every body part is gone.
    bool SetAnimation(const std::string& name, bool force);
    // Fades the pose toward another animation over BLEND_FRAMES frames of
    // playback, after which it takes over.
    void BlendToAnimation(const std::string& name, bool force);
    // Advances playback; false when the frame index wrapped to a lower value.
    bool Tick(float seconds);

    void Render(const math::Vec2& cameraOffset);
    void RenderParts(const math::Vec2& cameraOffset, const std::vector<std::string>& partNames);
    void RenderReverse(const math::Vec2& cameraOffset, const math::Vec2& renderScale);

    // The animation's stored box over the screen size, relative to the
    // position; the outputs are left as they are without an animation, so
    // callers clear them first.
    void GetBounds(math::Vec2& min, math::Vec2& max) const;
    // The box of the loaded body parts in PartTransform's units; false (and
    // the animation's box) when no part has a sprite.
    bool ComputeBounds(math::Vec2& min, math::Vec2& max) const;

    void SetFlipped(bool flipped);
    bool IsFlipped() const { return m_Mirrored; }
    void SetPosition(const math::Vec2& position) { m_Position = position; }
    const math::Vec2& GetPosition() const { return m_Position; }
    void SetTime(float frames) { m_Time = frames < 0.0f ? 0.0f : frames; }
    float GetTime() const { return m_Time; }
    float GetBlendTime() const { return m_BlendTime; }
    int32_t GetFrame() const { return m_Frame; }
    void Restart();
    // Seconds of the queued animation, else of the current one, else 1.
    float GetLength() const;
    // Kept for the background element's sprite restart; the parts' sprites
    // need nothing then.
    void ResetSprites() {}

    BipedAnimation* GetAnimation() const { return m_pAnimation; }
    BipedAnimation* GetQueuedAnimation() const { return m_pQueued; }
    const std::string& GetAnimationName() const { return m_AnimationName; }
    const std::string& GetQueuedName() const { return m_QueuedName; }

    // Points every body part at its bone of the current animation, making
    // parts for new bones while slots are free. The table never shrinks.
    void BindBones();
    void ClearParts();
    int32_t GetPartCount() const { return static_cast<int32_t>(m_Parts.size()); }
    BodyPartInstance* GetPart(int32_t slot) const;
    BodyPartInstance* FindPartByHash(uint32_t hash) const;
    BodyPartInstance* FindPart(const std::string& name) const;
    BodyPartInstance* AllocPart();

    // Joint and direction of a part relative to the position, x in the bone
    // evaluation's units (screen units x height/width); untouched without a bone.
    void PartTransform(const BodyPartInstance* pPart, math::Vec2& joint, math::Vec2& direction) const;
    bool IsPartShownInFrame(const BodyPartInstance* pPart) const;
    // Orders the slots by the sort keys of the facing; lower keys draw first.
    void Resort();

    // Sprites and skins.
    bool LoadSprites();
    bool LoadSkin(const std::string& path);
    void ReleaseSprites();
    BodyPartInstance* SetPartVisible(const std::string& partName, bool visible);
    BodyPartInstance* SetPartAdditive(const std::string& partName, bool additive);
    void SetPartSprite(const std::string& partName, const std::string& spriteName);
    void SetPartImage(const std::string& partName, const std::string& imageName);
    int32_t ReleasePartSprite(const std::string& partName);
    void SetPartSuffix(const std::string& partName, const std::string& suffix);
    void TickSprites();

    // Riding instances. An instance that carries this one, directly or
    // through others, is refused so drawing cannot recurse without end.
    void AttachInstance(BipedInstance* pInstance, const std::string& partName, const math::Vec2& offset);
    void DetachInstance(BipedInstance* pInstance);
    // True when this instance or one riding on it, at any depth, is pInstance.
    bool Carries(const BipedInstance* pInstance) const;

    // Hit tests take a point in screen units.
    void SetPreciseHit(bool precise, bool force);
    bool IsPreciseHit() const { return m_PreciseHit; }
    bool HitTestBones(const math::Vec2& point) const;
    bool HitTestSprites(const math::Vec2& point);
    bool IsInView(const math::Vec2& point) const;
    bool GetPartJoint(const BodyPartInstance* pPart, math::Vec2* pJoint, math::Vec2* pTip) const;
    bool GetPartJoint(const std::string& partName, math::Vec2* pJoint, math::Vec2* pTip) const;
    bool GetPartPose(const BodyPartInstance* pPart, math::Vec2& joint, math::Vec2& tip, math::Vec2& direction,
                     float& rotation) const;

    // Frames a queued animation needs to take over.
    static constexpr float BLEND_FRAMES = 5.0f;

    // Settings without operations of their own; users set them directly.
    std::string m_SkinSuffix;        // appended to every sprite name
    std::string m_SkinPath;          // put before every default sprite name
    bool m_ReloadOnSwitch = false;   // load the sprites again when a queued animation takes over
    bool m_InverseAttachMirror = false;
    bool m_Loop = true;
    BipedCallback m_LoopCallback;    // playback passed the end of the animation
    BipedCallback m_ChangeCallback;  // a queued animation took over
    float m_Scale = 1.0f;
    float m_FramesPerSecond = 30.0f;
    uint32_t m_Color = 0xFFFFFFFF;
    bool m_Additive = false;
    float m_Taper = -1.0f;           // off when 0 or less

private:
    void RenderPart(BodyPartInstance* pPart, const math::Vec2& cameraOffset, const math::Vec2& renderScale);
    std::string PartSpriteName(const BodyPartInstance& part, const std::string& image) const;
    // The entries of a skin's table Character; the sprites loaded, or -1
    // without such a table.
    int32_t ApplySkin(LuaPlus::LuaState* pState, const std::string& path);

    std::vector<std::unique_ptr<BodyPartInstance>> m_Parts;  // slots may be empty
    math::Vec2 m_Position{0.5f, 0.9f};
    BipedAnimation* m_pAnimation = nullptr;  // owned by the manager
    BipedAnimation* m_pQueued = nullptr;
    int32_t m_Frame = 0;
    float m_Time = 0.0f;       // frames
    float m_BlendTime = 0.0f;  // frames of the queued animation
    std::string m_AnimationName;
    std::string m_QueuedName;
    bool m_Mirrored = false;
    bool m_NeedsSort = false;
    bool m_PreciseHit = false;
};

}  // namespace bones
