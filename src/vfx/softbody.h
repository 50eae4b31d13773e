#pragma once
// Soft bodies: one image stretched over a grid of point masses joined by
// springs, advanced in fixed steps so flags, banners and cloth sway the same
// way whatever the frame rate.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/vector.h"
#include "ui/ui_sprite.h"

namespace LuaPlus {
class LuaObject;
}
namespace script {
class WriteLua;
}

namespace vfx {

struct SFXSoftbodyPoint {
    math::Vec2 Pos;
    // Screen units per second.
    math::Vec2 Vel;
    int32_t Col = 0;
    int32_t Row = 0;
    float Mass = 1.0f;
    bool Pinned = false;
};

struct SFXSoftbodySpring {
    SFXSoftbodyPoint* pA = nullptr;
    SFXSoftbodyPoint* pB = nullptr;
    float RestLength = 0.0f;
    float Strength = 0.0f;
    // The distance of the two ends' rest positions, which the tension rule
    // measures against; kept by the body while layout and screen stay alike.
    float LayoutLength = 0.0f;
};

typedef std::vector<std::unique_ptr<SFXSoftbodyPoint>> SoftbodyPointList;
typedef std::vector<std::unique_ptr<SFXSoftbodySpring>> SoftbodySpringList;

class SFXSoftbody;

// What moves a body beyond gravity and its springs. A body calls each of its
// forces once per fixed step: Tick and ApplyToSprings before the spring pass,
// ApplyToParts after it.
class SFXSoftbodyForce {
public:
    explicit SFXSoftbodyForce(SFXSoftbody* pParent) : m_pParent(pParent) {}
    virtual ~SFXSoftbodyForce() {}

    virtual void Start() = 0;
    virtual void Tick(float) {}
    virtual void ApplyToSprings(float, SoftbodySpringList&) {}
    virtual void ApplyToParts(float, SoftbodyPointList&) {}
    virtual bool Load(const LuaPlus::LuaObject& table) = 0;
    virtual void Save(script::WriteLua& writer) = 0;

    SFXSoftbody* GetParent() const { return m_pParent; }

protected:
    SFXSoftbody* m_pParent;

private:
    SFXSoftbodyForce(const SFXSoftbodyForce&) = delete;
    SFXSoftbodyForce& operator=(const SFXSoftbodyForce&) = delete;
};

class SFXSoftbody {
public:
    // Spring kinds: bits of the set Create makes springs from.
    enum SPRING_KIND { SPRING_STRUCTURAL = 1, SPRING_SHEAR = 2, SPRING_BEND = 4, SPRING_FRAME = 8 };
    enum BODY_TYPE { TYPE_RIGID = 15, TYPE_PAPER = 7, TYPE_CLOTH = 3 };
    // Clamp bits: which points are pinned.
    enum CLAMP {
        CLAMP_TOP_LEFT = 1,
        CLAMP_TOP_RIGHT = 2,
        CLAMP_BOTTOM_LEFT = 4,
        CLAMP_BOTTOM_RIGHT = 8,
        CLAMP_LEFT_EDGE = 16,
        CLAMP_RIGHT_EDGE = 32,
        CLAMP_TOP_EDGE = 64,
        CLAMP_BOTTOM_EDGE = 128
    };
    // The simulation's fixed step in seconds.
    static const float STEP;
    // The most work a file's start time may cost at load, in point and
    // spring updates (steps times the updates of one step): about a tenth of
    // a second, and several seconds of motion for a body of a few hundred
    // points. A longer start time is cut with a warning.
    static constexpr double MAX_START_UPDATES = 10e6;

    explicit SFXSoftbody(bool local = true);
    virtual ~SFXSoftbody();

    virtual bool Create(const std::string& image, int32_t w, int32_t h, uint32_t springKinds, float mass,
                        float springStrength);
    virtual void Tick(float dt);
    virtual void Render(const math::Vec2& offset, float zoom);
    virtual void DebugDraw(const math::Vec2& offset, float zoom);

    void Clear();

    // Builds the body from a ".sbd" file; false (body untouched unless the
    // file got as far as building) when the file or its settings are bad.
    bool Load(const std::string& fileName);
    // Writes a created body as a ".sbd" file; false when nothing was written.
    bool Save(const std::string& fileName);
    // "wind" or "wave" in any case; null for other names.
    static SFXSoftbodyForce* CreateForce(const std::string& type, SFXSoftbody* pParent);

    // Whether the shared scratch arrays can hold the drawing of a body of
    // w × h points.
    static bool FitsScratchArrays(int32_t w, int32_t h);

    void SetClamping(uint32_t bits);
    uint32_t GetClamping() const { return m_ClampBits; }
    void SetTilt(float degrees, bool rebuild);
    float GetTilt() const { return m_Tilt; }

    SFXSoftbodyPoint* GetPoint(int32_t col, int32_t row) const;
    SFXSoftbodyPoint* AddPoint(const math::Vec2& pos);
    SFXSoftbodySpring* AddSpring(SFXSoftbodyPoint* pA, SFXSoftbodyPoint* pB, float strength);
    void SetSpringStrength(float strength);
    math::Vec2 GetRestPosition(int32_t col, int32_t row) const;
    void AddForce(SFXSoftbodyForce* pForce);

    const math::Vec2& GetSize() const { return m_Size; }
    void SetPosition(const math::Vec2& pos) { m_Pos = pos; }
    const math::Vec2& GetPosition() const { return m_Pos; }
    void SetColor(uint32_t color) { m_Color = color; }
    uint32_t GetColor() const { return m_Color; }
    void SetAdditive(bool additive) { m_Additive = additive; }
    bool IsAdditive() const { return m_Additive; }

    bool IsCreated() const { return m_Created; }
    bool IsLocal() const { return m_Local; }
    int32_t GetWidth() const { return m_W; }
    int32_t GetHeight() const { return m_H; }
    uint32_t GetSpringKinds() const { return m_SpringKinds; }
    float GetMass() const { return m_Mass; }
    float GetSpringStrength() const { return m_SpringStrength; }
    void SetGravity(float gravity) { m_Gravity = gravity; }
    float GetGravity() const { return m_Gravity; }
    void SetFriction(float friction) { m_DefaultFriction = friction; }
    float GetFriction() const { return m_DefaultFriction; }
    void SetSpringTension(const math::Vec2& tension) { m_SpringTension = tension; }
    const math::Vec2& GetSpringTension() const { return m_SpringTension; }
    void SetStartTime(const math::Vec2& range) { m_StartTime = range; }
    const math::Vec2& GetStartTime() const { return m_StartTime; }
    void SetHasFloor(bool floor) { m_HasFloor = floor; }
    bool HasFloor() const { return m_HasFloor; }
    void SetCanOverlap(bool overlap) { m_CanOverlap = overlap; }
    bool CanOverlap() const { return m_CanOverlap; }
    const ui::UISprite& GetSprite() const { return m_Sprite; }
    ui::UISprite& GetSprite() { return m_Sprite; }

    SoftbodyPointList& GetParts() { return Parts; }
    const SoftbodySpringList& GetSprings() const { return m_Springs; }
    const std::vector<std::unique_ptr<SFXSoftbodyForce>>& GetForces() const { return m_Forces; }

    // The clamp bits of one of the seven named clampings, 0 for other names;
    // and the name of a set of bits, empty when it is none of the seven.
    static uint32_t ClampingFromName(const std::string& name);
    static const char* ClampingName(uint32_t bits);

protected:
    void Step();
    float AdjustTension(const SFXSoftbodySpring* pSpring, float t, float f) const;
    float LayoutDistance(const SFXSoftbodySpring& spring) const;
    // Measures every spring's layout length again when the tilt or the
    // screen's shape changed since they were measured.
    void RefreshLayoutLengths();
    void KeepApart(SFXSoftbodyPoint& point) const;
    void RenderGrid(const math::Vec2& offset, float zoom);
    void RenderStrip(const math::Vec2& offset, float zoom);
    static bool IsFolded(const math::Vec2& p1, const math::Vec2& p2, const math::Vec2& p3);
    void Draw(unsigned vertexCount, unsigned indexCount);

    int32_t m_W = 1;
    int32_t m_H = 1;
    uint32_t m_SpringKinds = TYPE_RIGID;
    float m_SpringStrength = 3.0f;
    float m_Mass = 1.0f;
    float m_Gravity = 1.0f;
    float m_DefaultFriction = 0.2f;
    float m_Tilt = 0.0f;
    float m_TiltSin = 0.0f;
    float m_TiltCos = 1.0f;
    uint32_t m_ClampBits = 0;
    math::Vec2 m_SpringTension;
    math::Vec2 m_StartTime;
    math::Vec2 m_Size;
    math::Vec2 m_Pos;
    uint32_t m_Color = 0xFFFFFFFF;
    bool m_Additive = false;
    bool m_HasFloor = true;
    bool m_CanOverlap = true;
    bool m_Local;
    bool m_Created = false;
    bool m_InStep = false;
    float m_LayoutTilt = 0.0f;
    float m_LayoutAspect = 0.0f;
    ui::UISprite m_Sprite;
    SoftbodyPointList Parts;
    SoftbodySpringList m_Springs;
    std::vector<SFXSoftbodyPoint*> m_Grid;
    std::vector<std::unique_ptr<SFXSoftbodyForce>> m_Forces;

private:
    bool Load(const std::string& fileName, const LuaPlus::LuaObject& table);
    void LoadForce(const LuaPlus::LuaObject& entry);

    SFXSoftbody(const SFXSoftbody&) = delete;
    SFXSoftbody& operator=(const SFXSoftbody&) = delete;
};

}  // namespace vfx
