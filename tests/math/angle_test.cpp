/*
 * Checks headings in degrees: conversion to and from direction vectors, angles between vectors,
 * and math::Angle, which turns toward a target over time. An Angle is made with a speed and a
 * start, given a target, and moved by Update with a time step; the tests then read where it
 * stands.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/angle.h"

using math::Vec2;

struct HeadingCase {
    float degrees;
    Vec2 direction;
};
class Heading : public ::testing::TestWithParam<HeadingCase> {};
TEST_P(Heading, VectorAndAngleConvertBothWays)
{
    const Vec2 d = math::AngleToVector(GetParam().degrees);
    EXPECT_NEAR(d.x, GetParam().direction.x, 1e-3f);
    EXPECT_NEAR(d.y, GetParam().direction.y, 1e-3f);
    float back = math::VectorToAngle(GetParam().direction);
    // Straight up comes back as 360, not 0, so the first row needs its own expected value.
    EXPECT_NEAR(back, GetParam().degrees == 0.0f ? 360.0f : GetParam().degrees, 0.01f);
}
// Screen y grows downward: 0 up, 90 left, 180 down, 270 right.
INSTANTIATE_TEST_SUITE_P(Compass, Heading,
                         ::testing::Values(HeadingCase{0, Vec2(0, -1)}, HeadingCase{90, Vec2(-1, 0)},
                                           HeadingCase{180, Vec2(0, 1)}, HeadingCase{270, Vec2(1, 0)}));

TEST(Angle, FreeFunctions)
{
    EXPECT_EQ(math::AngleToVector(0.0f), Vec2(0.0f, -std::sin(1.57079f)));
    EXPECT_FLOAT_EQ(math::AngleBetween(Vec2(0, 0), Vec2(0, 1)), 180.0f);
    EXPECT_NEAR(math::SignedAngle(Vec2(1, 0), Vec2(0, 1)), 90.0f, 0.01f);
    EXPECT_NEAR(math::SignedAngle(Vec2(0, 1), Vec2(1, 0)), -90.0f, 0.01f);
    // The vectors lie just above and below the negative x axis, at about 179.94 and -179.94
    // degrees, and the plain difference is kept.
    EXPECT_NEAR(math::SignedAngle(Vec2(-1, 0.001f), Vec2(-1, -0.001f)), -359.88f, 0.1f);  // not wrapped
}

// Speed is in degrees per second and dt in seconds, so 60 at 0.1 turns 6 degrees per step.
struct TurnCase {
    const char* name;
    float speed, start, target, dt;
    bool snap;
    int steps;
    float expected;
};
class AngleTurn : public ::testing::TestWithParam<TurnCase> {};
TEST_P(AngleTurn, TurnsTheShortWayAndWraps)
{
    const TurnCase& c = GetParam();
    math::Angle a(c.speed, c.start);
    a.SetSnap(c.snap);
    a.SetTarget(c.target);
    for (int i = 0; i < c.steps; ++i) a.Update(c.dt);
    EXPECT_NEAR(a.Get(), c.expected, 1e-3f);
}
// From 350, two steps of 6 give 356 and then 362, which wraps to 2. Snap jumps to the target when
// one second of turning would reach it: 90 is within 180, but not within 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, AngleTurn,
    ::testing::Values(TurnCase{"UpThrough360Once", 60, 350, 10, 0.1f, false, 1, 356},
                      TurnCase{"UpThrough360Wraps", 60, 350, 10, 0.1f, false, 2, 2},
                      TurnCase{"DownThrough0", 60, 10, 350, 0.1f, false, 2, 358},
                      TurnCase{"PlainUp", 60, 10, 90, 0.1f, false, 1, 16},
                      TurnCase{"PlainDown", 60, 90, 10, 0.1f, false, 1, 84},
                      TurnCase{"NoOvershoot", 60, 10, 12, 0.1f, false, 1, 12},
                      TurnCase{"SnapWithinOneSecondOfTurn", 180, 0, 90, 0.016f, true, 1, 90},
                      TurnCase{"NoSnapWhenFar", 10, 0, 90, 0.1f, true, 1, 1}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST(Angle, SetStopsTurningAndDirectionsFollowTheHeading)
{
    math::Angle a(90.0f, 0.0f);
    EXPECT_TRUE(a.GetSnap());
    a.Set(45.0f);
    a.Update(1.0f);
    // Set moves the target as well, so a full second at 90 degrees per second changes nothing.
    EXPECT_EQ(a.Get(), 45.0f);
    EXPECT_EQ(a.GetTarget(), 45.0f);

    a.Set(0.0f);
    const Vec2 side = a.GetSideDirection();
    EXPECT_NEAR(side.x, -1.0f, 1e-3f);  // a quarter turn further: left
    EXPECT_NEAR(side.y, 0.0f, 1e-3f);
    const Vec2 screen = a.GetScreenDirection(4.0f / 3.0f);
    EXPECT_FLOAT_EQ(screen.y, a.GetDirection().y * 4.0f / 3.0f);
    EXPECT_EQ(screen.x, a.GetDirection().x);

    a.Set(350.0f);
    a.SetTarget(10.0f);
    // The short way from 350 to 10 leads through 360.
    EXPECT_FLOAT_EQ(a.GetRemaining(), 20.0f);
    EXPECT_FLOAT_EQ(math::Angle::AngleDifference(90.0f, 270.0f), 180.0f);
}
