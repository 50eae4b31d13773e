#pragma once
// The forces a particle group applies to its pool every tick, before its
// particles move: six kinds, made by name from the "Forces" list of a group
// record and written back in the same shape.
#include <cstdint>
#include <string>

#include "math/vector.h"
#include "part2d/particle.h"

namespace LuaPlus {
class LuaObject;
}
namespace script {
class WriteLua;
}

namespace part2d {

class P2DForce {
public:
    enum KIND { KIND_LINEAR = 0, KIND_ATTRACTOR = 1, KIND_PATH = 2, KIND_KILLPLANE = 3, KIND_SPHEREEX = 4, KIND_STEER = 5 };

    explicit P2DForce(KIND kind) : m_Kind(kind) {}
    virtual ~P2DForce() {}

    virtual bool Load(const LuaPlus::LuaObject& table) = 0;
    // One unnamed table inside the group's "Forces" table.
    virtual bool Save(script::WriteLua& writer) = 0;
    // The origin is the emitter's position on the screen.
    virtual bool DebugDraw(const math::Vec2& origin) = 0;
    // Visits every slot of the pool and skips those not alive.
    virtual bool Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float dt) = 0;
    virtual P2DForce* Clone() const = 0;

    KIND GetKind() const { return m_Kind; }

protected:
    P2DForce(const P2DForce&) = default;
    P2DForce& operator=(const P2DForce&) = delete;

    KIND m_Kind;
};

// A constant acceleration; screen y grows downwards, so the default pulls up.
class P2DForceLinear : public P2DForce {
public:
    P2DForceLinear() : P2DForce(KIND_LINEAR) {}
    bool Load(const LuaPlus::LuaObject& table) override;
    bool Save(script::WriteLua& writer) override;
    bool DebugDraw(const math::Vec2& origin) override;
    bool Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float dt) override;
    P2DForce* Clone() const override { return new P2DForceLinear(*this); }

    math::Vec2 m_Force{0.0f, -0.98f};
};

// A pull toward a point beside the system's position, under one of four laws.
class P2DForceAttractor : public P2DForce {
public:
    enum LAW { LAW_CONSTANT = 0, LAW_LINEAR = 1, LAW_INVLINEAR = 2, LAW_INVSQR = 3 };

    P2DForceAttractor() : P2DForce(KIND_ATTRACTOR) {}
    bool Load(const LuaPlus::LuaObject& table) override;
    bool Save(script::WriteLua& writer) override;
    bool DebugDraw(const math::Vec2& origin) override;
    bool Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float dt) override;
    P2DForce* Clone() const override { return new P2DForceAttractor(*this); }

    math::Vec2 m_Offset;
    float m_Magnitude = 1.0f;
    int32_t m_Law = LAW_CONSTANT;
};

// Bends each particle's path into a wave over its life without changing its
// speed, except that a particle slower than MinSpeed is raised to it.
class P2DForcePath : public P2DForce {
public:
    P2DForcePath() : P2DForce(KIND_PATH) {}
    bool Load(const LuaPlus::LuaObject& table) override;
    bool Save(script::WriteLua& writer) override;
    bool DebugDraw(const math::Vec2& origin) override;
    bool Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float dt) override;
    P2DForce* Clone() const override { return new P2DForcePath(*this); }

    // A frequency over the particle's life, not a particle speed.
    float m_Speed = 1.0f;
    float m_Amplitude = 1.0f;
    bool m_ClosePath = false;
    float m_MinSpeed = 0.0f;
};

// Kills every particle below a height in the particles' own coordinates.
class P2DForceKillPlane : public P2DForce {
public:
    P2DForceKillPlane() : P2DForce(KIND_KILLPLANE) {}
    bool Load(const LuaPlus::LuaObject& table) override;
    bool Save(script::WriteLua& writer) override;
    bool DebugDraw(const math::Vec2& origin) override;
    bool Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float dt) override;
    P2DForce* Clone() const override { return new P2DForceKillPlane(*this); }

    float m_Height = 0.0f;
};

// A sphere particles cannot stay inside: they are put on its surface,
// bounced off it or killed.
class P2DForceSphereEx : public P2DForce {
public:
    enum ACTION { ACTION_MOVE = 0, ACTION_BOUNCE = 1, ACTION_KILL = 2 };

    P2DForceSphereEx() : P2DForce(KIND_SPHEREEX) {}
    bool Load(const LuaPlus::LuaObject& table) override;
    bool Save(script::WriteLua& writer) override;
    bool DebugDraw(const math::Vec2& origin) override;
    bool Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float dt) override;
    P2DForce* Clone() const override { return new P2DForceSphereEx(*this); }

    // Any text but "bounce" and "kill" (any case) is move.
    static int32_t ParseAction(const std::string& text);
    // Empty for a code that is none of the three.
    static const char* ActionName(int32_t action);

    math::Vec2 m_Offset;
    float m_Magnitude = 0.1f;
    float m_MagnitudeSqr = 0.01f;
    float m_BounceForce = 0.9f;
    int32_t m_Action = ACTION_MOVE;
};

// Turns particles toward a destination and sets them all to one speed.
class P2DForceSteer : public P2DForce {
public:
    P2DForceSteer() : P2DForce(KIND_STEER) {}
    bool Load(const LuaPlus::LuaObject& table) override;
    bool Save(script::WriteLua& writer) override;
    bool DebugDraw(const math::Vec2& origin) override;
    bool Apply(const math::Vec2& systemPos, Particle* pool, unsigned count, float dt) override;
    P2DForce* Clone() const override { return new P2DForceSteer(*this); }

    float m_SteeringForce = 1.0f;
    // The speed every steered particle ends with.
    float m_MaxSpeed = 1.0f;
    math::Vec2 m_Destination;
};

// The kind of a lower-cased type name, or null; the caller owns the force.
P2DForce* MakeForce(const std::string& lowerName);

}  // namespace part2d
