#pragma once
#include "math/vector.h"

namespace math {

// Quarter and half turn as the heading code has always used them.
const float QUARTER_TURN = 1.57079f;
const float HALF_TURN = 3.14158f;

// A heading in degrees that turns toward a target at a fixed speed, the
// short way around. Screen y grows downward: 0 is up (0, -1), 90 left,
// 180 down, 270 right; headings grow counter-clockwise on the screen.
class Angle {
public:
    Angle(float speed = 0.0f, float initial = 0.0f)
        : m_Angle(initial), m_Target(initial), m_Speed(speed), m_Snap(true) {}

    void Set(float degrees) { m_Angle = m_Target = degrees; }
    void SetTarget(float degrees) { m_Target = degrees; }
    float Get() const { return m_Angle; }
    float GetTarget() const { return m_Target; }
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    void SetSnap(bool snap) { m_Snap = snap; }
    bool GetSnap() const { return m_Snap; }

    void Update(float dt);

    Vec2 GetDirection() const;
    Vec2 GetSideDirection() const;
    // GetDirection with y scaled by the screen's width / height ratio, so the
    // direction looks right on a screen that is not square.
    Vec2 GetScreenDirection(float aspectWH) const;

    // How far the heading still has to turn, the short way (0..180).
    float GetRemaining() const { return AngleDifference(m_Target, m_Angle); }
    // The short-way difference between two headings, 0..180.
    static float AngleDifference(float a, float b);

    float m_Angle;
    float m_Target;
    float m_Speed;
    bool m_Snap;
};

Vec2 AngleToVector(float degrees);
float VectorToAngle(const Vec2& v);
// The heading from point a to point b.
float AngleBetween(const Vec2& a, const Vec2& b);
// The turn from direction a to direction b in degrees, not wrapped.
float SignedAngle(const Vec2& a, const Vec2& b);

}  // namespace math
