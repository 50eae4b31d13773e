#pragma once
// The two kinds of soft-body force a ".sbd" file can name.
#include <vector>

#include "math/counter.h"
#include "vfx/softbody.h"

namespace vfx {

// Gusts of horizontal wind with pauses between them, lengths, pauses and
// strengths drawn from the engine's random generator.
class SFXSoftbodyForceWind : public SFXSoftbodyForce {
public:
    explicit SFXSoftbodyForceWind(SFXSoftbody* pParent) : SFXSoftbodyForce(pParent) {}

    void Start() override;
    void Tick(float step) override;
    void ApplyToParts(float step, SoftbodyPointList& parts) override;
    bool Load(const LuaPlus::LuaObject& table) override;
    void Save(script::WriteLua& writer) override;

    // The gust's strength factor at a progress of 0..1 through the gust.
    float Envelope(float progress) const;

    math::Vec2 m_Duration;
    math::Vec2 m_Delay;
    math::Vec2 m_Acceleration;
    math::Counter m_Timer;
    float m_CurrentAcceleration = 0.0f;
    float m_Smoothening = -1.0f;
    bool m_Active = false;
};

// A vertical wave running along the body's rest x.
class SFXSoftbodyForceWave : public SFXSoftbodyForce {
public:
    explicit SFXSoftbodyForceWave(SFXSoftbody* pParent) : SFXSoftbodyForce(pParent) {}

    void Start() override;
    void ApplyToParts(float step, SoftbodyPointList& parts) override;
    bool Load(const LuaPlus::LuaObject& table) override;
    void Save(script::WriteLua& writer) override;

    float m_Phase = 0.0f;
    float m_Amplitude = 0.1f;
    float m_HorzScale = 0.1f;
    float m_TimeScale = 1.0f;
    // The offset each point was last given, so a step moves it only by the change.
    std::vector<float> m_Offsets;
};

}  // namespace vfx
