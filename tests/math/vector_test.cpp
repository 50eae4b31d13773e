/*
 * Pins the vector operators, helpers and line intersections to small values that can be worked out
 * by hand, including how they round and what they do with zero or parallel input. Each test builds
 * its own vectors, so the tests can run in any order. EXPECT_EQ marks results that small floats
 * hold exactly or whose rounding is itself the point, while EXPECT_FLOAT_EQ and EXPECT_NEAR leave
 * room for rounding error. Two parameterized fixtures run one body over a table of inputs and
 * expected results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"

using math::Vec2;
using math::Vec3;
using math::Vec4;

TEST(Vec2, OperatorsAreComponentwise)
{
    // b is a 3-4-5 triangle, so its length is exactly 5, and the dot product with a is 3 - 8 = -5.
    const Vec2 a(1.0f, 2.0f), b(3.0f, -4.0f);
    EXPECT_EQ(a + b, Vec2(4.0f, -2.0f));
    EXPECT_EQ(a - b, Vec2(-2.0f, 6.0f));
    EXPECT_EQ(-a, Vec2(-1.0f, -2.0f));
    EXPECT_EQ(a * 2.0f, Vec2(2.0f, 4.0f));
    EXPECT_EQ(2.0f * a, Vec2(2.0f, 4.0f));
    EXPECT_EQ(b / 2.0f, Vec2(1.5f, -2.0f));
    Vec2 c = a;
    c += b;
    EXPECT_EQ(c, Vec2(4.0f, -2.0f));
    c -= b;
    EXPECT_EQ(c, a);
    c *= 3.0f;
    EXPECT_EQ(c, Vec2(3.0f, 6.0f));
    // Dividing by 3 may round, so the components are compared with a tolerance from here.
    c /= 3.0f;
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
    EXPECT_FLOAT_EQ(math::Dot(a, b), -5.0f);
    EXPECT_FLOAT_EQ(a.Dot(b), -5.0f);
    EXPECT_FLOAT_EQ(b.ManhattanLength(), 7.0f);
    EXPECT_FLOAT_EQ(b.Magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(b.MagSqr(), 25.0f);
    c.SetX(7.0f);
    c.SetY(8.0f);
    EXPECT_EQ(c.GetX(), 7.0f);
    EXPECT_EQ(c.GetY(), 8.0f);
    c.Zero();
    EXPECT_EQ(c, Vec2());
}

TEST(Vec2, DivideOperatorIsTrueDivisionWhileDivideAssignUsesTheReciprocal)
{
    // 1/3 rounded to float and multiplied differs from a true division here.
    Vec2 v(10.0f, 10.0f);
    const Vec2 q = v / 3.0f;
    // Compared bit for bit: the two routes give neighbouring floats, about 3.3333333 and
    // 3.3333335, which EXPECT_FLOAT_EQ would accept as equal.
    EXPECT_EQ(q.x, 10.0f / 3.0f);
    v /= 3.0f;
    EXPECT_EQ(v.x, 10.0f * (1.0f / 3.0f));
}

struct NormalizeCase {
    Vec2 in, out;
};
class Vec2Normalize : public ::testing::TestWithParam<NormalizeCase> {};
TEST_P(Vec2Normalize, GivesUnitLengthOrStaysZero)
{
    Vec2 v = GetParam().in;
    Vec2& r = v.Normalize();
    // The address check proves that Normalize works in place and returns the vector itself, so
    // calls can be chained.
    EXPECT_EQ(&r, &v);
    EXPECT_FLOAT_EQ(v.x, GetParam().out.x);
    EXPECT_FLOAT_EQ(v.y, GetParam().out.y);
}
INSTANTIATE_TEST_SUITE_P(Cases, Vec2Normalize,
                         ::testing::Values(NormalizeCase{Vec2(0, 0), Vec2(0, 0)}, NormalizeCase{Vec2(3, 4), Vec2(0.6f, 0.8f)},
                                           NormalizeCase{Vec2(0, -2), Vec2(0, -1)}));

TEST(Vec2, ZeroVectorsNormaliseToZeroInEveryType)
{
    Vec3 v3;
    v3.Normalize();
    EXPECT_EQ(v3, Vec3());
    Vec4 v4;
    const Vec4 copy = v4.Normalize();
    EXPECT_EQ(copy, Vec4());
    // The length is 5 only if w counts; from x, y and z alone it would be 3 and z would become 1.
    Vec4 w(0, 0, 3, 4);
    const Vec4 wn = w.Normalize();
    EXPECT_FLOAT_EQ(w.z, 0.6f);
    EXPECT_EQ(wn, w);
}

TEST(Vec2, LerpClampsItsParameter)
{
    const Vec2 a(1, 1), b(3, 5);
    // Unclamped, -1 would give (-1, -3) and 2 would give (5, 9).
    EXPECT_EQ(math::Lerp(a, b, -1.0f), a);
    EXPECT_EQ(math::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(math::Lerp(a, b, 0.5f), Vec2(2, 3));
    EXPECT_EQ(math::Lerp(Vec3(0, 0, 0), Vec3(2, 2, 2), 0.25f), Vec3(0.5f, 0.5f, 0.5f));
}

TEST(Vec2, RotateUsesTheTruncatedDegreeFactor)
{
    Vec2 v(1, 0);
    v.Rotate(90.0f);
    // 90 * 0.01745 is 1.5705 radians, which leaves a cosine near 0.0003 but a sine within 1e-7 of
    // 1, hence the different tolerances.
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_NE(v.x, 0.0f);  // 90 * 0.01745 falls just short of a quarter turn
    EXPECT_FLOAT_EQ(v.x, std::cos(90.0f * 0.01745f));
}

struct AngleToCase {
    Vec2 a, b;
    float degrees;
};
class Vec2AngleTo : public ::testing::TestWithParam<AngleToCase> {};
TEST_P(Vec2AngleTo, IsUnsignedAndNeverNaN)
{
    const float d = GetParam().a.AngleTo(GetParam().b);
    // Rounding can push the cosine of parallel vectors just past 1 or -1, where acos returns NaN.
    EXPECT_FALSE(std::isnan(d));
    EXPECT_NEAR(d, GetParam().degrees, 0.05f);
}
// The zero vector has no direction and is expected to give 90, as a cosine of 0 would. The last
// pair turns clockwise yet still gives +90.
INSTANTIATE_TEST_SUITE_P(Cases, Vec2AngleTo,
                         ::testing::Values(AngleToCase{Vec2(1, 0), Vec2(2, 0), 0.0f},
                                           AngleToCase{Vec2(0.3f, 0.7f), Vec2(0.3f, 0.7f), 0.0f},
                                           AngleToCase{Vec2(1, 0), Vec2(-1, 0), 180.0f},
                                           AngleToCase{Vec2(0.1f, 0.7f), Vec2(-0.1f, -0.7f), 180.0f},
                                           AngleToCase{Vec2(0, 0), Vec2(1, 1), 90.0f},
                                           AngleToCase{Vec2(1, 0), Vec2(0, -1), 90.0f}));

TEST(Vec2, AxisAnglesClampReflectAndPerpendicular)
{
    EXPECT_NEAR(Vec2(0, 1).AngleToXAxis(), 90.0f, 0.01f);
    EXPECT_NEAR(Vec2(0, 1).AngleToYAxis(), 0.0f, 0.01f);

    Vec2 small(0.5f, 0.0f);
    small.ClampLength(1.0f);
    EXPECT_EQ(small, Vec2(0.5f, 0.0f));
    Vec2 big(3, 4);
    big.ClampLength(1.0f);
    EXPECT_FLOAT_EQ(big.x, 0.6f);
    EXPECT_FLOAT_EQ(big.y, 0.8f);

    Vec2 r(1, -1);
    // The dot product with the normal is -1, so v - 2 * dot * n gives (1, -1) + (0, 2) = (1, 1).
    r.Reflect(Vec2(0, 1));
    EXPECT_EQ(r, Vec2(1, 1));

    // The perpendicular is a clockwise quarter turn scaled to length 1; a zero vector stays zero.
    EXPECT_EQ(math::UnitPerpendicular(Vec2(0, 2)), Vec2(1, 0));
    EXPECT_EQ(math::UnitPerpendicular(Vec2(0, 0)), Vec2(0, 0));
}

TEST(Vec3, CrossDotMinMaxAndComponentwiseProduct)
{
    const Vec3 x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(math::Cross(x, y), Vec3(0, 0, 1));
    // Swapping the operands flips the sign of the cross product.
    EXPECT_EQ(y.Cross(x), Vec3(0, 0, -1));
    EXPECT_FLOAT_EQ(math::Dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Vec3(1, 5, 2).Min(Vec3(3, 4, 2)), Vec3(1, 4, 2));
    EXPECT_EQ(Vec3(1, 5, 2).Max(Vec3(3, 4, 2)), Vec3(3, 5, 2));
    Vec3 v(1, 2, 3);
    v *= Vec3(2, 3, 4);
    EXPECT_EQ(v, Vec3(2, 6, 12));
    EXPECT_EQ(v / 2.0f, Vec3(1, 3, 6));
    EXPECT_EQ(0.5f * v, Vec3(1, 3, 6));
    Vec4 c(1, 2, 3, 4);
    c *= Vec4(2, 2, 2, 0.5f);
    EXPECT_EQ(c, Vec4(2, 4, 6, 2));
    EXPECT_EQ(Vec4(1, 5, 2, 0).Min(Vec4(3, 4, 2, -1)), Vec4(1, 4, 2, -1));
}

TEST(Vec4, ColourChannelsTruncateToBytes)
{
    const Vec4 red(1.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(static_cast<uint8_t>(red.x * 255.0f), 255);
    EXPECT_EQ(static_cast<uint8_t>(red.y * 255.0f), 0);
    // 0.5 * 255 is 127.5, and the cast drops the fraction; rounding to nearest would give 128.
    EXPECT_EQ(static_cast<uint8_t>(red.w * 255.0f), 127);
}

TEST(Vec2, LayoutIsPlainContiguousFloats)
{
    // Padding or a virtual method would change these sizes and stop the build.
    static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(Vec4) == 16, "vectors embed as plain floats");
    const Vec3 v(1, 2, 3);
    EXPECT_EQ((&v.x)[2], 3.0f);
}

TEST(IntersectLine, MeetsTheInfiniteLineAndSurvivesParallelSegments)
{
    // The line x = 2 (n = (1, 0), d = -2).
    const Vec2 hit = math::IntersectLine(Vec2(1, 0), -2.0f, Vec2(0, 1), Vec2(1, 1));
    // The segment ends at x = 1, so the hit lies beyond it, at twice its length from the start.
    EXPECT_EQ(hit, Vec2(2, 1));
    const Vec2 parallel = math::IntersectLine(Vec2(1, 0), -2.0f, Vec2(0, 0), Vec2(0, 5));
    // The direction has no component along the normal, so a plain division would be by zero. Only
    // finiteness is required, not a particular point.
    EXPECT_TRUE(std::isfinite(parallel.x) && std::isfinite(parallel.y));

    const math::Plane ground;  // y = 0
    // The segment drops from y = 2 to y = 1 and must be extended by its own length to reach the
    // plane.
    EXPECT_EQ(math::IntersectLinePlane(ground, Vec3(1, 2, 3), Vec3(1, 1, 3)), Vec3(1, 0, 3));
    const Vec3 p = math::IntersectLinePlane(ground, Vec3(0, 1, 0), Vec3(5, 1, 0));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}
