/*
 * Turns a heading toward its target frame by frame and converts between headings in degrees and
 * direction vectors. AngleToVector sets the convention that the direction getters follow, and
 * VectorToAngle inverts it.
 */
#include "math/angle.h"

#include <cmath>

namespace math {

void Angle::Update(float dt)
{
    float step = dt * m_Speed;
    const float diff = std::fabs(m_Target - m_Angle);
    // Over half a turn apart: going the other way through 0 / 360 is shorter.
    if (diff > 180.0f) step = -step;
    // A step longer than the gap would overshoot, so it lands on the target. From 350 to 10 the
    // gap is 340, step is negative, and subtracting it raises the angle toward 360.
    if (std::fabs(step) > diff) {
        m_Angle = m_Target;
    } else if (m_Target > m_Angle) {
        m_Angle += step;
    } else {
        m_Angle -= step;
    }
    if (m_Snap && std::fabs(m_Speed) > std::fabs(m_Target - m_Angle)) m_Angle = m_Target;

    // One call takes off or adds a single turn, and exactly 360 stays 360.
    if (m_Angle > 360.0f) m_Angle -= 360.0f;
    else if (m_Angle < 0.0f) m_Angle += 360.0f;
    if (m_Target > 360.0f) m_Target -= 360.0f;
    else if (m_Target < 0.0f) m_Target += 360.0f;
}

Vec2 Angle::GetDirection() const
{
    return AngleToVector(m_Angle);
}

Vec2 Angle::GetSideDirection() const
{
    const float r = m_Angle * DEG_TO_RAD;
    return Vec2(-std::sin(r + QUARTER_TURN), -std::sin(r + HALF_TURN));
}

Vec2 Angle::GetScreenDirection(float aspectWH) const
{
    Vec2 d = GetDirection();
    d.y *= aspectWH;
    return d;
}

float Angle::AngleDifference(float a, float b)
{
    float d = std::fmod(std::fabs(a - b), 360.0f);
    if (d > 180.0f) d = 360.0f - d;
    return d;
}

Vec2 AngleToVector(float degrees)
{
    const float r = degrees * DEG_TO_RAD;
    return Vec2(-std::sin(r), -std::sin(r + QUARTER_TURN));
}

// Left, (-1, 0), gives 90; up, (0, -1), gives about 360 rather than 0.
float VectorToAngle(const Vec2& v)
{
    return std::atan2(v.x, v.y) * RAD_TO_DEG + 180.0f;
}

float AngleBetween(const Vec2& a, const Vec2& b)
{
    return VectorToAngle(b - a);
}

// From a direction at 170 degrees to one at -170 this gives -340, not 20.
float SignedAngle(const Vec2& a, const Vec2& b)
{
    return (std::atan2(b.y, b.x) - std::atan2(a.y, a.x)) * RAD_TO_DEG;
}

}  // namespace math
