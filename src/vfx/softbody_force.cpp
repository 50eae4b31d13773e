/*
 * Pushes the points of a soft body in two ways: wind adds to their velocities, while the wave
 * shifts their positions directly. Both carry state from step to step, a gust timer for the one
 * and a phase with per-point offsets for the other, so they must be advanced once per fixed step
 * and in order. Load reads the settings and then calls Start, which resets that state, so a loaded
 * force is ready to run. Save writes the settings but not the running state, and a reloaded force
 * begins afresh.
 */
#include "vfx/softbody_force.h"

#include <cassert>
#include <cmath>

#include "num/random.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"

namespace vfx {

namespace {
const float TWO_PI = 6.28318f;
}

void SFXSoftbodyForceWind::Start()
{
    num::RandomGenerator& random = num::RandomGenerator::Instance();
    m_Timer.SetLimit(random.RandomFloat(m_Duration.x, m_Duration.y));
    m_CurrentAcceleration = random.RandomFloat(m_Acceleration.x, m_Acceleration.y);
    m_Active = true;
}

// Alternates between gust and pause whenever the timer runs out. A gust's end draws a pause length
// and clears the acceleration; a pause's end calls Start, which draws a new length and strength.
void SFXSoftbodyForceWind::Tick(float step)
{
    m_Timer.Tick(step);
    if (!m_Timer.IsReady()) return;
    if (m_Active) {
        m_Timer.SetLimit(num::RandomGenerator::Instance().RandomFloat(m_Delay.x, m_Delay.y));
        m_CurrentAcceleration = 0.0f;
        m_Active = false;
    } else {
        Start();
    }
}

float SFXSoftbodyForceWind::Envelope(float c) const
{
    const float s = m_Smoothening;
    if (s <= 0.0f) return 1.0f;
    if (c < s) return 1.0f - (s - c) / s;
    if (c > 1.0f - s) return 1.0f - ((c - 1.0f) + s) / s;
    return 1.0f;
}

void SFXSoftbodyForceWind::ApplyToParts(float step, SoftbodyPointList& parts)
{
    if (!m_Active) return;
    // Pinned points take the push too; they simply never move by it.
    const float push = step * m_CurrentAcceleration * Envelope(m_Timer.GetProgress());
    for (auto& p : parts) p->Vel.x += push;
}

bool SFXSoftbodyForceWind::Load(const LuaPlus::LuaObject& table)
{
    m_Duration = script::GetVec2(table, "Duration", math::Vec2(0.1f, 1.0f));
    m_Delay = script::GetVec2(table, "Delay", math::Vec2(0.0f, 1.0f));
    m_Acceleration = script::GetVec2(table, "Acceleration", math::Vec2(0.01f, 0.1f));
    m_Smoothening = script::GetFloat(table, "Smoothening", -1.0f);
    // Rising and falling share one gust, so neither may take more than half.
    if (m_Smoothening > 0.5f) m_Smoothening = 0.5f;
    Start();
    return true;
}

void SFXSoftbodyForceWind::Save(script::WriteLua& writer)
{
    writer.WriteString("Type", "wind");
    writer.WriteVec2("Duration", m_Duration);
    writer.WriteVec2("Delay", m_Delay);
    writer.WriteVec2("Acceleration", m_Acceleration);
    if (m_Smoothening > 0.0f) writer.WriteFloat("Smoothening", m_Smoothening);
}

void SFXSoftbodyForceWave::Start()
{
    m_Phase = 0.0f;
    // An empty array makes the next ApplyToParts size it to the body's points, all at offset zero.
    m_Offsets.clear();
    m_Offsets.shrink_to_fit();
}

void SFXSoftbodyForceWave::ApplyToParts(float step, SoftbodyPointList& parts)
{
    m_Phase += step * m_TimeScale;
    if (m_Offsets.empty()) {
        assert(!parts.empty() && "!Parts.empty()");
        m_Offsets.assign(parts.size(), 0.0f);
    }
    // Points added after the first application have no offset yet; they are
    // left alone rather than read past the array.
    const size_t count = std::min(parts.size(), m_Offsets.size());
    for (size_t i = 0; i < count; ++i) {
        SFXSoftbodyPoint& p = *parts[i];
        // The stored offset stays as it is too, so a point released later moves by the difference
        // from its last offset.
        if (p.Pinned) continue;
        const float x = m_pParent->GetRestPosition(p.Col, p.Row).x;
        // Phase and scaled x count in whole waves. With HorzScale 0 and amplitude 0.1, phase 0.25
        // gives an offset of 0.1; at phase 0.5 it is about 0, so the point moves back by 0.1.
        const float w = std::sin((x * m_HorzScale + m_Phase) * TWO_PI) * m_Amplitude;
        // Moved by the change of the offset only: the springs see a
        // displacement, not a velocity.
        p.Pos.y += w - m_Offsets[i];
        m_Offsets[i] = w;
    }
}

bool SFXSoftbodyForceWave::Load(const LuaPlus::LuaObject& table)
{
    m_Amplitude = script::GetFloat(table, "Amplitude", 0.0f);
    m_HorzScale = script::GetFloat(table, "HorzScale", 0.0f);
    m_TimeScale = script::GetFloat(table, "TimeScale", 1.0f);
    Start();
    return true;
}

void SFXSoftbodyForceWave::Save(script::WriteLua& writer)
{
    writer.WriteString("Type", "wave");
    writer.WriteFloat("Amplitude", m_Amplitude);
    writer.WriteFloat("HorzScale", m_HorzScale);
    writer.WriteFloat("TimeScale", m_TimeScale);
}

}  // namespace vfx
