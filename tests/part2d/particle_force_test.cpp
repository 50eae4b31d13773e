// One application of each force against results worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "part2d/particle_force.h"

namespace {

using namespace part2d;

// Makes a particle that a force will act on: Alive is set, since slots that are not alive are
// passed over, and the life limit gives forces that follow age something to measure progress
// against.
Particle Live(const math::Vec2& pos, const math::Vec2& dir, float speed, float life = 1.0f)
{
    Particle p;
    p.Pos = pos;
    p.Dir = dir;
    p.Speed = speed;
    p.Alive = true;
    p.Life.SetLimit(life);
    return p;
}

// One row of the table below: the force, the particle before it, and the position, direction,
// speed and Dying flag expected after a single Apply. The name is printed with a failed check to
// tell which row broke.
struct ForceCase {
    const char* name;
    std::shared_ptr<P2DForce> force;
    Particle before;
    math::Vec2 pos, dir;
    float speed;
    bool dying;
};

// The force is an acceleration: (0, -0.98) over 0.5 s turns the velocity (0.5, 0) into (0.5,
// -0.49), of length sqrt(0.4901).
std::shared_ptr<P2DForce> Linear(const math::Vec2& f)
{
    auto force = std::make_shared<P2DForceLinear>();
    force->m_Force = f;
    return force;
}
// Laws 0 to 3 are constant, linear, inverse and inverse square in the distance. With magnitude 2,
// dt 0.5 and a distance of 0.3, a resting particle gains 1, then 0.3, 1/0.3 and 1/0.09. At
// distance 0, or with another law, it is left as it was.
std::shared_ptr<P2DForce> Attractor(int law, float magnitude)
{
    auto force = std::make_shared<P2DForceAttractor>();
    force->m_Offset = math::Vec2(0.1f, 0.0f);
    force->m_Magnitude = magnitude;
    force->m_Law = law;
    return force;
}
std::shared_ptr<P2DForce> Sphere(int action)
{
    auto force = std::make_shared<P2DForceSphereEx>();
    force->m_Offset = math::Vec2(0.1f, 0.0f);
    force->m_Magnitude = 0.2f;
    // The squared radius is a field of its own, so code that sets the fields directly must keep it
    // equal to m_Magnitude squared: 0.2 × 0.2 = 0.04.
    force->m_MagnitudeSqr = 0.04f;
    force->m_BounceForce = 0.5f;
    force->m_Action = action;
    return force;
}
std::shared_ptr<P2DForce> KillPlane(float height)
{
    auto force = std::make_shared<P2DForceKillPlane>();
    force->m_Height = height;
    return force;
}
std::shared_ptr<P2DForce> Steer()
{
    auto force = std::make_shared<P2DForceSteer>();
    force->m_SteeringForce = 2.0f;
    // The steered velocity (1, -0.75) has length 1.25, so this limit cuts the speed to 0.75 and
    // leaves the direction at (0.8, -0.6).
    force->m_MaxSpeed = 0.75f;
    force->m_Destination = math::Vec2(0.5f, 0.0f);
    return force;
}
std::shared_ptr<P2DForce> Path(bool close, float minSpeed)
{
    auto force = std::make_shared<P2DForcePath>();
    force->m_Speed = 3.0f;
    force->m_Amplitude = 0.5f;
    force->m_ClosePath = close;
    // A floor for the speed: with 0.5 here, a particle moving at 0.25 is raised to 0.5.
    force->m_MinSpeed = minSpeed;
    return force;
}

// The system sits at (0.4, 0.5); forces with an offset of (0.1, 0) centre
// on (0.5, 0.5). Every case runs one Apply of dt 0.5.
TEST(P2DForce, OneTickOfEachKind)
{
    const math::Vec2 up(0.0f, -1.0f), right(1.0f, 0.0f);
    const ForceCase cases[] = {
        {"linear", Linear(math::Vec2(0.0f, -0.98f)), Live(math::Vec2(0.5f, 0.8f), right, 0.5f),
         math::Vec2(0.5f, 0.8f), math::Vec2(0.5f, -0.49f) / std::sqrt(0.4901f), std::sqrt(0.4901f), false},
        {"linear to rest keeps its direction", Linear(math::Vec2(-1.0f, 0.0f)), Live(math::Vec2(0.5f, 0.8f), right, 0.5f),
         math::Vec2(0.5f, 0.8f), right, 0.0f, false},
        {"attractor constant", Attractor(0, 2.0f), Live(math::Vec2(0.5f, 0.8f), right, 0.0f), math::Vec2(0.5f, 0.8f),
         up, 1.0f, false},
        {"attractor linear", Attractor(1, 2.0f), Live(math::Vec2(0.5f, 0.8f), right, 0.0f), math::Vec2(0.5f, 0.8f),
         up, 0.3f, false},
        {"attractor invlinear", Attractor(2, 2.0f), Live(math::Vec2(0.5f, 0.8f), right, 0.0f), math::Vec2(0.5f, 0.8f),
         up, 1.0f / 0.3f, false},
        {"attractor invsqr", Attractor(3, 2.0f), Live(math::Vec2(0.5f, 0.8f), right, 0.0f), math::Vec2(0.5f, 0.8f),
         up, 1.0f / 0.09f, false},
        {"attractor on its point", Attractor(3, 2.0f), Live(math::Vec2(0.5f, 0.5f), right, 0.25f),
         math::Vec2(0.5f, 0.5f), right, 0.25f, false},
        {"attractor with an unknown law", Attractor(9, 2.0f), Live(math::Vec2(0.5f, 0.8f), right, 0.25f),
         math::Vec2(0.5f, 0.8f), right, 0.25f, false},
        {"kill plane at its height", KillPlane(0.8f), Live(math::Vec2(0.5f, 0.8f), right, 0.25f),
         math::Vec2(0.5f, 0.8f), right, 0.25f, false},
        {"kill plane below it", KillPlane(0.8f), Live(math::Vec2(0.5f, 0.81f), right, 0.25f),
         math::Vec2(0.5f, 0.81f), right, 0.25f, true},
        {"sphere move", Sphere(0), Live(math::Vec2(0.5f, 0.6f), right, 0.25f), math::Vec2(0.5f, 0.7f), right, 0.25f,
         false},
        {"sphere surface", Sphere(0), Live(math::Vec2(0.5f, 0.75f), right, 0.25f), math::Vec2(0.5f, 0.75f), right,
         0.25f, false},
        // Moving up into the sphere from below: put on the surface, the
        // velocity mirrored (down, at half speed) carried by a negative speed.
        {"sphere bounce", Sphere(1), Live(math::Vec2(0.5f, 0.6f), up, 0.4f), math::Vec2(0.5f, 0.7f), up, -0.2f,
         false},
        {"sphere kill", Sphere(2), Live(math::Vec2(0.5f, 0.6f), right, 0.25f), math::Vec2(0.5f, 0.6f), right, 0.25f,
         true},
        // t = (0, 1) × 0.75 away from the destination; v = (0.5, 0);
        // v' = v − (t − v) × 0.5 × 2 = (1, −0.75).
        {"steer", Steer(), Live(math::Vec2(0.5f, 0.5f), right, 0.5f), math::Vec2(0.5f, 0.5f),
         math::Vec2(0.8f, -0.6f), 0.75f, false},
        // At birth the swing is 0: only the minimum speed acts.
        {"path at birth", Path(true, 0.5f), Live(math::Vec2(0.5f, 0.5f), right, 0.25f), math::Vec2(0.5f, 0.5f), right,
         0.5f, false},
    };
    for (const ForceCase& c : cases) {
        // The row is const, so the force works on a copy. The second slot stays a default particle
        // that is not alive.
        Particle pool[2] = {c.before, Particle()};
        // The dead particle lies 0.1 from the sphere's centre, inside its radius of 0.2, so a
        // sphere that ignored Alive would push it out or mark it as dying.
        pool[1].Pos = math::Vec2(0.5f, 0.6f);
        pool[1].Dir = right;
        pool[1].Speed = 0.25f;
        EXPECT_TRUE(c.force->Apply(math::Vec2(0.4f, 0.5f), pool, 2, 0.5f));
        const Particle& p = pool[0];
        EXPECT_NEAR(p.Pos.x, c.pos.x, 1e-5) << c.name;
        EXPECT_NEAR(p.Pos.y, c.pos.y, 1e-5) << c.name;
        EXPECT_NEAR(p.Dir.x, c.dir.x, 1e-5) << c.name;
        EXPECT_NEAR(p.Dir.y, c.dir.y, 1e-5) << c.name;
        // Wider than the other tolerances because speeds reach about 11.1 under the inverse square
        // law, which magnifies rounding in the distance.
        EXPECT_NEAR(p.Speed, c.speed, 1e-4) << c.name;
        EXPECT_EQ(p.Dying, c.dying) << c.name;
        // The dead slot is never touched.
        EXPECT_EQ(pool[1].Pos, math::Vec2(0.5f, 0.6f)) << c.name;
        EXPECT_EQ(pool[1].Dir, right) << c.name;
        EXPECT_FALSE(pool[1].Dying) << c.name;
    }
}

TEST(P2DForce, PathSwingsSidewaysAndAlmostClosesAtTheEnd)
{
    P2DForcePath open, closed;
    open.m_Speed = closed.m_Speed = 2.0f;
    open.m_Amplitude = closed.m_Amplitude = 0.5f;
    closed.m_ClosePath = true;
    for (float progress : {0.5f, 0.999f}) {
        Particle a = Live(math::Vec2(0, 0), math::Vec2(1, 0), 1.0f, 1.0f);
        // Life counts down from its limit of 1, so a progress of 0.5 means 0.5 remaining.
        a.Life.SetRemaining(1.0f - progress);
        // Copied before either Apply, because the open path turns a in place and both paths must
        // start from the same direction.
        Particle b = a;
        open.Apply(math::Vec2(0, 0), &a, 1, 0.1f);
        closed.Apply(math::Vec2(0, 0), &b, 1, 0.1f);
        // At progress 0.5 this is sin(1) × 0.5, about 0.42, which gives a Dir.y near -0.39. The dt
        // of 0.1 plays no part in the expected turn.
        const float w = std::sin(progress * 2.0f) * 0.5f;
        // n = (Dir.y, −Dir.x) = (0, −1): the direction turns to (1, −w).
        EXPECT_NEAR(a.Dir.y, -w / std::sqrt(1.0f + w * w), 1e-5) << progress;
        EXPECT_FLOAT_EQ(a.Speed, 1.0f);
        // Near the end of life the open path still swings to a Dir.y of about -0.41, while the
        // closed one must have come back to almost straight.
        if (progress > 0.99f) {
            EXPECT_LT(std::fabs(b.Dir.y), 0.01f);
        }
    }
}

TEST(P2DForce, BouncingTwiceMakesTheSpeedPositiveAgain)
{
    P2DForceSphereEx sphere;
    sphere.m_Magnitude = 0.2f;
    sphere.m_MagnitudeSqr = 0.04f;
    // A factor of 1 keeps the full speed, so the bounce changes only the direction of travel.
    sphere.m_BounceForce = 1.0f;
    sphere.m_Action = P2DForceSphereEx::ACTION_BOUNCE;
    Particle p = Live(math::Vec2(0.0f, 0.1f), math::Vec2(0.6f, -0.8f), 1.0f);
    sphere.Apply(math::Vec2(0, 0), &p, 1, 0.1f);
    // Dir alone does not tell the way of travel after a bounce, as the sign sits in Speed; the
    // product does. Here (0.6, -0.8) is mirrored to (0.6, 0.8).
    const math::Vec2 v = p.Dir * p.Speed;
    EXPECT_LT(p.Speed, 0.0f);
    // The velocity points away from the centre below it.
    EXPECT_GT(v.y, 0.0f);
    EXPECT_NEAR(v.x, 0.6f, 1e-5);
    // Now above the centre and still moving down, the particle heads inwards again, so the second
    // bounce flips the sign back.
    p.Pos = math::Vec2(0.0f, -0.1f);
    sphere.Apply(math::Vec2(0, 0), &p, 1, 0.1f);
    EXPECT_GT(p.Speed, 0.0f);
}

TEST(P2DForce, ClonesCarryEverySetting)
{
    P2DForceSphereEx sphere;
    sphere.m_Offset = math::Vec2(0.3f, 0.2f);
    sphere.m_Magnitude = 0.5f;
    sphere.m_MagnitudeSqr = 0.25f;
    sphere.m_Action = P2DForceSphereEx::ACTION_KILL;
    // Clone hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<P2DForce> copy(sphere.Clone());
    auto* s = static_cast<P2DForceSphereEx*>(copy.get());
    EXPECT_EQ(s->GetKind(), P2DForce::KIND_SPHEREEX);
    EXPECT_EQ(s->m_Offset, sphere.m_Offset);
    EXPECT_FLOAT_EQ(s->m_MagnitudeSqr, 0.25f);
    EXPECT_EQ(s->m_Action, P2DForceSphereEx::ACTION_KILL);
    // A number without an action gives an empty name, and an unknown name parses as the move
    // action, so neither direction reports an error.
    EXPECT_STREQ(P2DForceSphereEx::ActionName(7), "");
    EXPECT_EQ(P2DForceSphereEx::ParseAction("KILL"), P2DForceSphereEx::ACTION_KILL);
    EXPECT_EQ(P2DForceSphereEx::ParseAction("squash"), P2DForceSphereEx::ACTION_MOVE);
}

}  // namespace
