// The six particle forces: their records, their maths and their debug shapes.
#include <cctype>
#include <cmath>

#include "dd/dd_man.h"
#include "graphics/graphics_util.h"
#include "part2d/particle_force.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"

namespace part2d {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The velocity a force computed, stored back as speed and unit direction. A
// velocity of exactly zero keeps the old direction: dividing by its length
// would fill the particle with NaN, which then spreads to the whole draw.
void SetVelocity(Particle& p, const math::Vec2& v)
{
    // The stored speed is not negative after this, so a particle left by a bounce with a negative
    // speed gets the same motion back in the usual form: Dir (1, 0) at speed -2 becomes Dir (-1,
    // 0) at speed 2.
    const float speed = v.Magnitude();
    p.Speed = speed;
    if (speed > 0.0f) p.Dir = v / speed;
}

// Works on its own copy, leaving the caller's vector as it was.
math::Vec2 Normalized(math::Vec2 v)
{
    v.Normalize();
    return v;
}

}  // namespace

// Expects a name already in lower case and hands ownership to the caller; an unknown name gives
// null. The names have to match the Type strings written by the Save methods, or a saved force
// could not be made again by its name.
P2DForce* MakeForce(const std::string& lowerName)
{
    if (lowerName == "attractor") return new P2DForceAttractor();
    if (lowerName == "linear") return new P2DForceLinear();
    if (lowerName == "killplane") return new P2DForceKillPlane();
    if (lowerName == "sphereex") return new P2DForceSphereEx();
    if (lowerName == "path") return new P2DForcePath();
    if (lowerName == "steer") return new P2DForceSteer();
    return nullptr;
}

// Linear

bool P2DForceLinear::Load(const LuaPlus::LuaObject& table)
{
    m_Force = script::GetVec2(table, "Force", math::Vec2(0.0f, -0.98f));
    return true;
}

bool P2DForceLinear::Save(script::WriteLua& w)
{
    w.BeginTable("");
    w.WriteString("Type", "linear");
    w.WriteVec2("Force", m_Force);
    w.EndTable(true);
    return true;
}

bool P2DForceLinear::DebugDraw(const math::Vec2& origin)
{
    dd::DDMan::Instance().AddLine2D(origin, origin + m_Force * 0.1f, PackColorARGB(255, 0, 0, 255), true);
    return true;
}

// Adds force times dt to the velocity: (1, 0) under a force of (0, 2) for 0.5 becomes (1, 1).
// Count covers the whole pool, dead slots included, so those are skipped. The position is left to
// the group's Tick, which moves particles after all forces have run.
bool P2DForceLinear::Apply(const math::Vec2&, Particle* pool, unsigned count, float dt)
{
    const math::Vec2 a = m_Force * dt;
    for (unsigned i = 0; i < count; ++i) {
        Particle& p = pool[i];
        if (!p.Alive) continue;
        SetVelocity(p, p.Dir * p.Speed + a);
    }
    return true;
}

// Attractor

namespace {
// The index into this list is stored as m_Law, compared with the LAW_ constants in Apply and used
// for LAW_SAVED in Save, so the order has to agree in all three.
const char* const LAW_NAMES[] = {"constant", "linear", "invlinear", "invsqr"};
// The law names as they are written; read back without regard to case.
const char* const LAW_SAVED[] = {"constant", "Linear", "InvLinear", "InvSqr"};
}  // namespace

bool P2DForceAttractor::Load(const LuaPlus::LuaObject& table)
{
    m_Offset = script::GetVec2(table, "Offset", math::Vec2(0.0f, 0.0f));
    m_Magnitude = script::GetFloat(table, "Magnitude", 1.0f);
    const std::string law = Lower(script::GetString(table, "AttractorType", "Constant"));
    // An unknown name matches nothing and leaves m_Law at its earlier value.
    for (int32_t i = 0; i < 4; ++i)
        if (law == LAW_NAMES[i]) m_Law = i;
    return true;
}

bool P2DForceAttractor::Save(script::WriteLua& w)
{
    w.BeginTable("");
    w.WriteString("Type", "attractor");
    w.WriteVec2("Offset", m_Offset);
    w.WriteFloat("Magnitude", m_Magnitude);
    // The range check keeps an m_Law outside the list from reading past the array.
    w.WriteString("AttractorType", m_Law >= 0 && m_Law < 4 ? LAW_SAVED[m_Law] : "constant");
    w.EndTable(true);
    return true;
}

bool P2DForceAttractor::DebugDraw(const math::Vec2& origin)
{
    dd::DDMan::Instance().AddCircle2D(origin + m_Offset, 0.1f * m_Magnitude, PackColorARGB(255, 255, 255, 255),
                                      false);
    return true;
}

// Pulls towards the system's position plus the offset, with a strength that depends on distance by
// the chosen law. A negative magnitude pushes away instead.
bool P2DForceAttractor::Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float dt)
{
    if (m_Law < LAW_CONSTANT || m_Law > LAW_INVSQR) return true;
    const float k = dt * m_Magnitude;
    const math::Vec2 c = systemPos + m_Offset;
    for (unsigned i = 0; i < count; ++i) {
        Particle& p = pool[i];
        if (!p.Alive) continue;
        const math::Vec2 d = c - p.Pos;
        math::Vec2 a(0.0f, 0.0f);
        const float length = d.Magnitude();
        // A particle on the attraction point feels no pull rather than an
        // infinite one.
        if (length > 0.0f) {
            // Multiplying d by inv gives a unit direction, and the other factors set the strength.
            // At distance 2 with k 1 the pull is 1 for constant, 2 for linear, 0.5 for inverse
            // linear and 0.25 for inverse square.
            const float inv = 1.0f / length;
            switch (m_Law) {
            case LAW_CONSTANT: a = d * (inv * k); break;
            case LAW_LINEAR: a = d * k; break;
            case LAW_INVLINEAR: a = d * (inv * inv * k); break;
            default: a = d * (inv * inv * inv * k); break;
            }
        }
        SetVelocity(p, p.Dir * p.Speed + a);
    }
    return true;
}

// Path

bool P2DForcePath::Load(const LuaPlus::LuaObject& table)
{
    m_Speed = script::GetFloat(table, "Speed", 1.0f);
    m_Amplitude = script::GetFloat(table, "Amplitude", 1.0f);
    m_ClosePath = script::GetBool(table, "ClosePath", false);
    m_MinSpeed = script::GetFloat(table, "MinSpeed", 0.0f);
    return true;
}

bool P2DForcePath::Save(script::WriteLua& w)
{
    w.BeginTable("");
    w.WriteString("Type", "path");
    w.WriteFloat("Speed", m_Speed);
    w.WriteFloat("Amplitude", m_Amplitude);
    w.WriteInt("ClosePath", m_ClosePath ? 1 : 0);
    w.WriteFloat("MinSpeed", m_MinSpeed);
    w.EndTable(true);
    return true;
}

bool P2DForcePath::DebugDraw(const math::Vec2&) { return true; }

// Bends the direction sideways by a sine of the particle's progress through life and leaves the
// speed alone, apart from the minimum.
bool P2DForcePath::Apply(const math::Vec2&, Particle* pool, unsigned count, float)
{
    for (unsigned i = 0; i < count; ++i) {
        Particle& p = pool[i];
        if (!p.Alive) continue;
        const float t = p.Life.GetProgress();
        // The argument is in radians, so m_Speed is the angle covered over a whole life: 6.28
        // makes about one full wave.
        float w = std::sin(t * m_Speed) * m_Amplitude;
        // 3.14 rather than pi: the wave almost closes at the end of life.
        if (m_ClosePath) w *= std::sin(t * 3.14f);
        if (p.Speed < m_MinSpeed) p.Speed = m_MinSpeed;
        p.Dir.Normalize();
        // The perpendicular to Dir. With w 1 and Dir (1, 0), n is (0, -1) and the new direction is
        // (0.707, -0.707), a turn of 45 degrees.
        const math::Vec2 n(p.Dir.y, -p.Dir.x);
        p.Dir = Normalized(p.Dir * p.Speed + n * (w * p.Speed));
    }
    return true;
}

// KillPlane

bool P2DForceKillPlane::Load(const LuaPlus::LuaObject& table)
{
    m_Height = script::GetFloat(table, "Height", 0.0f);
    return true;
}

bool P2DForceKillPlane::Save(script::WriteLua& w)
{
    w.BeginTable("");
    w.WriteString("Type", "killplane");
    w.WriteFloat("Height", m_Height);
    w.EndTable(true);
    return true;
}

// The plane lies in the particles' own coordinates, not around the emitter,
// so its line runs across the whole screen at its height.
bool P2DForceKillPlane::DebugDraw(const math::Vec2&)
{
    dd::DDMan::Instance().AddLine2D(math::Vec2(0.0f, m_Height), math::Vec2(1.0f, m_Height),
                                    PackColorARGB(255, 255, 255, 255), false);
    return true;
}

bool P2DForceKillPlane::Apply(const math::Vec2&, Particle* pool, unsigned count, float)
{
    for (unsigned i = 0; i < count; ++i) {
        Particle& p = pool[i];
        // Marks the particle instead of clearing Alive, so that the group's Die handles the slot
        // count, the death action and the trigger. A particle exactly at the height lives on.
        if (p.Alive && p.Pos.y > m_Height) p.Dying = true;
    }
    return true;
}

// SphereEx

int32_t P2DForceSphereEx::ParseAction(const std::string& text)
{
    // Text that names no action falls back to move, which is also the default in Load.
    const std::string lower = Lower(text);
    if (lower == "bounce") return ACTION_BOUNCE;
    if (lower == "kill") return ACTION_KILL;
    return ACTION_MOVE;
}

const char* P2DForceSphereEx::ActionName(int32_t action)
{
    switch (action) {
    case ACTION_MOVE: return "move";
    case ACTION_BOUNCE: return "bounce";
    case ACTION_KILL: return "kill";
    default: return "";
    }
}

bool P2DForceSphereEx::Load(const LuaPlus::LuaObject& table)
{
    m_Offset = script::GetVec2(table, "Offset", math::Vec2(0.0f, 0.0f));
    m_Magnitude = script::GetFloat(table, "Magnitude", 0.1f);
    m_BounceForce = script::GetFloat(table, "BounceForce", 0.9f);
    m_Action = ParseAction(script::GetString(table, "Action", "Move"));
    // Apply tests against the square, so it has to be refreshed whenever m_Magnitude changes.
    m_MagnitudeSqr = m_Magnitude * m_Magnitude;
    return true;
}

bool P2DForceSphereEx::Save(script::WriteLua& w)
{
    w.BeginTable("");
    w.WriteString("Type", "sphereex");
    w.WriteVec2("Offset", m_Offset);
    w.WriteFloat("Magnitude", m_Magnitude);
    w.WriteFloat("BounceForce", m_BounceForce);
    w.WriteString("Action", ActionName(m_Action));
    w.EndTable(true);
    return true;
}

bool P2DForceSphereEx::DebugDraw(const math::Vec2& origin)
{
    dd::DDMan::Instance().AddCircle2D(origin + m_Offset, m_Magnitude, PackColorARGB(80, 255, 0, 0), false);
    return true;
}

// Acts on particles strictly inside the circle. Move sets them on the rim, bounce also mirrors
// their velocity, and kill leaves the removal to the group's Tick.
bool P2DForceSphereEx::Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float)
{
    const math::Vec2 c = systemPos + m_Offset;
    for (unsigned i = 0; i < count; ++i) {
        Particle& p = pool[i];
        if (!p.Alive) continue;
        const math::Vec2 d = c - p.Pos;
        // Written as a negation so that a NaN distance also skips the particle.
        if (!(d.MagSqr() < m_MagnitudeSqr)) continue;
        switch (m_Action) {
        case ACTION_MOVE: p.Pos = c - Normalized(d) * m_Magnitude; break;
        case ACTION_BOUNCE: {
            const math::Vec2 n = Normalized(d);
            p.Pos = c - n * m_Magnitude;
            // This is the mirrored direction negated. Flying along (1, 0) at speed 2 straight at
            // the centre, n and u are both (1, 0); with a bounce force of 0.9 the speed becomes
            // -1.8, which carries the particle back the way it came.
            const math::Vec2 u = n * (2.0f * p.Dir.Dot(n)) - p.Dir;
            // The length of u equals that of the old Dir. Multiplying the speed by it keeps the
            // velocity right when Dir was not of unit length.
            const float m = u.Magnitude();
            p.Dir = Normalized(u);
            // The mirrored velocity is carried by a backward direction and a
            // negative speed; the next bounce turns the speed positive again.
            p.Speed = -p.Speed * m_BounceForce * m;
            break;
        }
        case ACTION_KILL: p.Dying = true; break;
        default: break;
        }
    }
    return true;
}

// Steer

bool P2DForceSteer::Load(const LuaPlus::LuaObject& table)
{
    m_SteeringForce = script::GetFloat(table, "SteeringForce", 1.0f);
    m_MaxSpeed = script::GetFloat(table, "MaxSpeed", 1.0f);
    m_Destination = script::GetVec2(table, "Destination", math::Vec2(0.0f, 0.0f));
    return true;
}

bool P2DForceSteer::Save(script::WriteLua& w)
{
    w.BeginTable("");
    w.WriteString("Type", "steer");
    w.WriteFloat("SteeringForce", m_SteeringForce);
    w.WriteFloat("MaxSpeed", m_MaxSpeed);
    w.WriteVec2("Destination", m_Destination);
    w.EndTable(true);
    return true;
}

bool P2DForceSteer::DebugDraw(const math::Vec2&) { return true; }

// Turns particles towards the destination and sets them all to m_MaxSpeed; dt affects how sharply
// they turn and not how fast they go.
bool P2DForceSteer::Apply(const math::Vec2&, Particle* pool, unsigned count, float dt)
{
    const float k = dt * m_SteeringForce;
    for (unsigned i = 0; i < count; ++i) {
        Particle& p = pool[i];
        if (!p.Alive) continue;
        // Points away from the destination, which is why the step below subtracts it. At (0, 0)
        // with the destination (0, 1), maximum speed 1, velocity (1, 0) and k 0.5, t is (0, -1)
        // and the result before normalising is (1.5, 0.5), bent towards the target.
        const math::Vec2 t = Normalized(p.Pos - m_Destination) * m_MaxSpeed;
        const math::Vec2 v = p.Dir * p.Speed;
        p.Dir = Normalized(v - (t - v) * k);
        p.Speed = m_MaxSpeed;
    }
    return true;
}

}  // namespace part2d
