#pragma once
// The particle record of a group's pool, shared by the group, its forces and
// its death action, which all work on the records directly.
#include "math/counter.h"
#include "math/vector.h"

namespace part2d {

struct Particle {
    // Absolute screen units.
    math::Vec2 Pos;
    // Unit length, except after a zero velocity given to SpawnParticleAt.
    math::Vec2 Dir;
    // Screen units per second along Dir; a bounce leaves it negative.
    float Speed = 0.0f;
    // x across the motion, y along it.
    math::Vec2 Size;
    // End-of-life size minus birth size.
    math::Vec2 SizeDelta;
    bool Alive = false;
    // Set by the life counter or a force: the particle dies at the end of its
    // update in this tick.
    bool Dying = false;
    // Its progress (0 at birth, 1 at the end) drives size, colour and forces.
    math::Counter Life;
    // The particle's own clock through the frames of its group's sprite.
    float AnimTime = 0.0f;
};

// A circle that particles are pushed out of.
struct Obstacle {
    math::Vec2 Center;
    float Radius = 0.0f;
    float RadiusSqr = 0.0f;
};

}  // namespace part2d
