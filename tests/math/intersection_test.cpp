/*
 * Checks 2D and 3D geometry queries against small shapes whose answers can be worked out by hand,
 * mostly the unit square, the unit box and segments on the axes. Most tests are tables: a case
 * struct holds the inputs and the expected result, one TEST_P body makes the call, and the lambda
 * at the end names the case after its first field. Much of the value lies in the boundary cases,
 * because touching counts as a hit in some queries and as a miss in others. Output points are
 * compared after a hit, since a miss has no point to compare.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/intersection.h"

using math::Vec2;
using math::Vec3;

namespace {
// Corners in order around the unit square. The polygon test takes them as a ring, so the edge from
// the last corner back to the first belongs to the outline.
const Vec2 SQUARE[4] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
}

struct PolygonCase {
    Vec2 p;
    bool inside;
};
// The points keep clear of the edges themselves, so no case fixes what happens exactly on the
// outline.
class PointInPolygon : public ::testing::TestWithParam<PolygonCase> {};
TEST_P(PointInPolygon, EvenOddCrossing)
{
    EXPECT_EQ(math::PointInPolygon(GetParam().p, SQUARE, 4), GetParam().inside);
}
INSTANTIATE_TEST_SUITE_P(Square, PointInPolygon,
                         ::testing::Values(PolygonCase{Vec2(0.5f, 0.5f), true}, PolygonCase{Vec2(1.5f, 0.5f), false},
                                           PolygonCase{Vec2(0.5f, -0.1f), false}, PolygonCase{Vec2(0.99f, 0.01f), true},
                                           PolygonCase{Vec2(-0.01f, 0.5f), false}));

TEST(PointInPolygon, FewerThanThreePointsIsRefused)
{
    // Two points enclose no area, and a null array is refused even though the count of 4 would be
    // acceptable.
    EXPECT_FALSE(math::PointInPolygon(Vec2(0.5f, 0.5f), SQUARE, 2));
    EXPECT_FALSE(math::PointInPolygon(Vec2(0.5f, 0.5f), nullptr, 4));
}

// heading is in degrees. The rectangle is the same for all cases: anchor (0.5, 0.5), size 0.2 by
// 0.1. With centred set the anchor is the middle, giving x 0.4..0.6 and y 0.45..0.55; otherwise it
// is the corner with the largest x and y.
struct RectCase {
    Vec2 p;
    float heading;
    bool centred;
    bool inside;
};
class PointInRotatedRect : public ::testing::TestWithParam<RectCase> {};
TEST_P(PointInRotatedRect, CornersFollowTheHeading)
{
    const RectCase& c = GetParam();
    EXPECT_EQ(math::PointInRotatedRect(c.p, Vec2(0.5f, 0.5f), Vec2(0.2f, 0.1f), c.heading, c.centred), c.inside);
}
// At 90 degrees the centred extents become x 0.45..0.55 and y 0.4..0.6, so (0.5, 0.58) is inside
// and (0.58, 0.5) is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointInRotatedRect,
    ::testing::Values(RectCase{Vec2(0.55f, 0.52f), 0, true, true}, RectCase{Vec2(0.5f, 0.6f), 0, true, false},
                      RectCase{Vec2(0.61f, 0.5f), 0, true, false},
                      // Not centred: x 0.3..0.5, y 0.4..0.5.
                      RectCase{Vec2(0.35f, 0.45f), 0, false, true}, RectCase{Vec2(0.55f, 0.45f), 0, false, false},
                      RectCase{Vec2(0.35f, 0.55f), 0, false, false},
                      // A quarter turn swaps the extents about the centre.
                      RectCase{Vec2(0.5f, 0.58f), 90, true, true}, RectCase{Vec2(0.58f, 0.5f), 90, true, false}));

struct SegSegCase {
    const char* name;
    Vec2 a, b, c, d;
    bool hit;
    Vec2 point;
};
class SegmentIntersect2D : public ::testing::TestWithParam<SegSegCase> {};
TEST_P(SegmentIntersect2D, HitMissAndTouch)
{
    const SegSegCase& k = GetParam();
    // No expected point is near (-9, -9), so a hit that forgets to write its point fails the
    // comparisons below.
    Vec2 out(-9, -9);
    EXPECT_EQ(math::SegmentIntersect2D(k.a, k.b, k.c, k.d, out), k.hit);
    if (k.hit) {
        EXPECT_NEAR(out.x, k.point.x, 1e-6f);
        EXPECT_NEAR(out.y, k.point.y, 1e-6f);
    }
}
// Meeting at an end point counts as a hit. Collinear segments are reported as a miss even where
// they overlap, here along x 0.5..1, because there is no single crossing point. In
// ShortOfEachOther the lines cross at (0.5, 0.5), but the first segment stops at (0.4, 0.4).
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentIntersect2D,
    ::testing::Values(SegSegCase{"Cross", Vec2(0, 0), Vec2(1, 1), Vec2(0, 1), Vec2(1, 0), true, Vec2(0.5f, 0.5f)},
                      SegSegCase{"Parallel", Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1), false, Vec2()},
                      SegSegCase{"TouchAtEnd", Vec2(0, 0), Vec2(1, 0), Vec2(1, 0), Vec2(1, 1), true, Vec2(1, 0)},
                      SegSegCase{"ShortOfEachOther", Vec2(0, 0), Vec2(0.4f, 0.4f), Vec2(0, 1), Vec2(1, 0), false, Vec2()},
                      SegSegCase{"Collinear", Vec2(0, 0), Vec2(1, 0), Vec2(0.5f, 0), Vec2(2, 0), false, Vec2()}),
    [](const ::testing::TestParamInfo<SegSegCase>& info) { return info.param.name; });

// c1 is the closest point on p1-q1 and c2 the closest on p2-q2; distance is the length between
// them.
struct SegDistCase {
    const char* name;
    Vec3 p1, q1, p2, q2;
    float distance;
    Vec3 c1, c2;
};
class SegmentSegmentDistance : public ::testing::TestWithParam<SegDistCase> {};
TEST_P(SegmentSegmentDistance, ClosestPoints)
{
    const SegDistCase& k = GetParam();
    Vec3 c1, c2;
    EXPECT_NEAR(math::SegmentSegmentDistance(k.p1, k.q1, k.p2, k.q2, c1, c2), k.distance, 1e-5f);
    EXPECT_NEAR((c1 - k.c1).Magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR((c2 - k.c2).Magnitude(), 0.0f, 1e-5f);
}
// Parallel segments have many closest pairs, and the case fixes the choice to the start points.
// EndToEnd needs both parameters clamped to the segments. PointSegments has two segments of zero
// length, where dividing by the squared length would be 0 / 0; the answer is the plain distance
// between the points, 3 - 1 = 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentSegmentDistance,
    ::testing::Values(
        SegDistCase{"Parallel", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0), 1, Vec3(0, 0, 0), Vec3(0, 1, 0)},
        SegDistCase{"Skew", Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(1, -1, 1), Vec3(1, 1, 1), 1, Vec3(1, 0, 0), Vec3(1, 0, 1)},
        SegDistCase{"Crossing", Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0, 1, 0), 0, Vec3(), Vec3()},
        SegDistCase{"EndToEnd", Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(2, 5, 0), 1, Vec3(1, 0, 0), Vec3(2, 0, 0)},
        SegDistCase{"PointSegments", Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 3), Vec3(1, 1, 3), 2, Vec3(1, 1, 1),
                    Vec3(1, 1, 3)}),
    [](const ::testing::TestParamInfo<SegDistCase>& info) { return info.param.name; });

TEST(Capsules, OverlapStrictlyCloserThanTheRadii)
{
    const Vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    // The axes are 1 apart, so radii summing to 1.2 overlap while sums of 1.0 and 0.4 do not.
    EXPECT_TRUE(math::CapsulesOverlap(a, b, c, d, 0.6f, 0.6f));
    EXPECT_FALSE(math::CapsulesOverlap(a, b, c, d, 0.5f, 0.5f));  // touching
    EXPECT_FALSE(math::CapsulesOverlap(a, b, c, d, 0.2f, 0.2f));
}

TEST(ClosestPoint, LineSegmentAndProjection)
{
    const Vec2 a(0, 0), b(2, 0);
    // The last argument chooses between the endless line and the segment. (3, 1) drops to x = 3 on
    // the line, and the segment stops it at x = 2.
    EXPECT_EQ(math::ClosestPointOnLine(a, b, Vec2(3, 1), false), Vec2(3, 0));
    EXPECT_EQ(math::ClosestPointOnLine(a, b, Vec2(3, 1), true), Vec2(2, 0));
    EXPECT_EQ(math::ClosestPointOnLine(a, a, Vec2(3, 1), true), a);  // a point, not NaN
    EXPECT_FLOAT_EQ(math::DistancePointSegment(a, b, Vec2(1, 2)), 2.0f);
    // The point projects before the start, so the distance is measured to a: the square root of 9
    // + 16 is 5.
    EXPECT_FLOAT_EQ(math::DistancePointSegment(a, b, Vec2(-3, 4)), 5.0f);

    Vec2 out(-9, -9);
    EXPECT_TRUE(math::ProjectOnSegment(Vec2(1, 5), a, b, out));
    EXPECT_EQ(out, Vec2(1, 0));
    EXPECT_TRUE(math::ProjectOnSegment(Vec2(2, 5), a, b, out));  // at the end: touching counts
    EXPECT_EQ(out, Vec2(2, 0));
    // Unlike ClosestPointOnLine with its clamp, a projection past the end is refused here instead
    // of being moved to the end.
    EXPECT_FALSE(math::ProjectOnSegment(Vec2(2.1f, 5), a, b, out));
    // Both ends are (0, 0): a segment without length has no direction to project on, and the call
    // reports failure.
    EXPECT_FALSE(math::ProjectOnSegment(Vec2(1, 1), a, Vec2(), out));
}

struct RoundCase {
    const char* name;
    Vec2 a, b, centre;
    float radius;
    bool hit;
};
class SegmentCircle : public ::testing::TestWithParam<RoundCase> {};
TEST_P(SegmentCircle, HitMissAndTouchIn2DAnd3D)
{
    const RoundCase& k = GetParam();
    Vec2 out;
    EXPECT_EQ(math::SegmentCircleIntersect(k.a, k.b, k.centre, k.radius, out), k.hit);
    Vec3 out3;
    // The same case is laid into the xz plane with y = 0, so the sphere query has to agree with
    // the circle query. The hit points are not compared.
    EXPECT_EQ(math::SegmentSphereIntersect(Vec3(k.a.x, 0, k.a.y), Vec3(k.b.x, 0, k.b.y), Vec3(k.centre.x, 0, k.centre.y),
                                           k.radius, out3),
              k.hit);
}
// The centre must be strictly closer than the radius, so a distance of 1 with radius 1 misses.
// BeyondTheEnd shows that the centre must also project onto the segment: it is just 0.5 from the
// end point, yet the result is a miss. A segment shrunk to a point is still tested by its
// distance.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentCircle,
    ::testing::Values(RoundCase{"Hit", Vec2(0, 0), Vec2(2, 0), Vec2(1, 0.5f), 1.0f, true},
                      RoundCase{"Miss", Vec2(0, 0), Vec2(2, 0), Vec2(1, 2), 1.0f, false},
                      RoundCase{"TouchIsAMiss", Vec2(0, 0), Vec2(2, 0), Vec2(1, 1), 1.0f, false},
                      RoundCase{"BeyondTheEnd", Vec2(0, 0), Vec2(2, 0), Vec2(2.5f, 0), 1.0f, false},
                      RoundCase{"PointSegmentInside", Vec2(1, 0), Vec2(1, 0), Vec2(1, 0.5f), 1.0f, true}),
    [](const ::testing::TestParamInfo<RoundCase>& info) { return info.param.name; });

TEST(CircleSegmentHit, DepthAndNormal)
{
    float depth = -1.0f;
    Vec2 normal;
    // The depth is the circle's radius plus the segment's own reach minus the distance: 0.05 +
    // 0.06 - 0.1 = 0.01. The normal points from the segment towards the centre.
    ASSERT_TRUE(math::CircleSegmentHit(Vec2(0.5f, 0.1f), 0.05f, Vec2(0, 0), Vec2(1, 0), 0.06f, depth, normal));
    EXPECT_NEAR(depth, 0.01f, 1e-6f);
    EXPECT_EQ(normal, Vec2(0, 1));
    // Touching counts as a hit with depth 0.
    ASSERT_TRUE(math::CircleSegmentHit(Vec2(0.5f, 0.5f), 0.25f, Vec2(0, 0), Vec2(1, 0), 0.25f, depth, normal));
    EXPECT_EQ(depth, 0.0f);
    // Past the end the end point is the closest point.
    ASSERT_TRUE(math::CircleSegmentHit(Vec2(1.1f, 0), 0.05f, Vec2(0, 0), Vec2(1, 0), 0.06f, depth, normal));
    EXPECT_EQ(normal, Vec2(1, 0));
    // Miss leaves the outs alone.
    depth = 7.0f;
    EXPECT_FALSE(math::CircleSegmentHit(Vec2(0.5f, 0.5f), 0.05f, Vec2(0, 0), Vec2(1, 0), 0.06f, depth, normal));
    EXPECT_EQ(depth, 7.0f);
    // A segment this short is refused as having no length, although the centre lies right on it.
    EXPECT_FALSE(math::CircleSegmentHit(Vec2(0, 0), 1.0f, Vec2(0, 0), Vec2(0.0000001f, 0), 1.0f, depth, normal));
    // A centre on the segment has no direction: the normal stays zero.
    ASSERT_TRUE(math::CircleSegmentHit(Vec2(0.5f, 0), 0.05f, Vec2(0, 0), Vec2(1, 0), 0.06f, depth, normal));
    EXPECT_EQ(normal, Vec2());
}

struct BoxesCase {
    const char* name;
    Vec2 minA, maxA, minB, maxB;
    bool overlap;
};
class BoxesOverlap : public ::testing::TestWithParam<BoxesCase> {};
TEST_P(BoxesOverlap, StrictOnBothAxesInEitherOrder)
{
    const BoxesCase& k = GetParam();
    EXPECT_EQ(math::BoxesOverlap2D(k.minA, k.maxA, k.minB, k.maxB), k.overlap);
    // The arguments are swapped to show that the answer does not depend on which box comes first.
    EXPECT_EQ(math::BoxesOverlap2D(k.minB, k.maxB, k.minA, k.maxA), k.overlap);
}
// A shared edge is not an overlap. ApartOnYOnly has identical x ranges, so it fails if the y axis
// is not tested.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxesOverlap,
    ::testing::Values(BoxesCase{"Apart", Vec2(0, 0), Vec2(1, 1), Vec2(2, 0), Vec2(3, 1), false},
                      BoxesCase{"Overlap", Vec2(0, 0), Vec2(1, 1), Vec2(0.5f, 0.5f), Vec2(2, 2), true},
                      BoxesCase{"TouchEdge", Vec2(0, 0), Vec2(1, 1), Vec2(1, 0), Vec2(2, 1), false},
                      BoxesCase{"Contained", Vec2(0, 0), Vec2(4, 4), Vec2(1, 1), Vec2(2, 2), true},
                      BoxesCase{"ApartOnYOnly", Vec2(0, 0), Vec2(1, 1), Vec2(0, 2), Vec2(1, 3), false}),
    [](const ::testing::TestParamInfo<BoxesCase>& info) { return info.param.name; });

struct SegBoxCase {
    const char* name;
    Vec3 a, b;
    bool hit;
    Vec3 point;
};
class SegmentBox : public ::testing::TestWithParam<SegBoxCase> {};
TEST_P(SegmentBox, AgainstTheUnitBox)
{
    const SegBoxCase& k = GetParam();
    Vec3 out;
    EXPECT_EQ(math::SegmentBoxIntersect(Vec3(0, 0, 0), Vec3(1, 1, 1), k.a, k.b, out), k.hit);
    if (k.hit) {
        EXPECT_NEAR(out.x, k.point.x, 1e-6f);
        EXPECT_NEAR(out.y, k.point.y, 1e-6f);
        EXPECT_NEAR(out.z, k.point.z, 1e-6f);
    }
}
// A segment that starts inside returns its start. One that merely ends inside returns its end,
// (0.5, 0.5, 0.5), and not the entry point at x = 1. Otherwise the result is the first face met,
// such as y = 1 when coming from above. Running along the border at y = 1 counts as a hit, in
// contrast to BoxesOverlap2D.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentBox,
    ::testing::Values(
        SegBoxCase{"ThroughX", Vec3(-1, 0.5f, 0.5f), Vec3(2, 0.5f, 0.5f), true, Vec3(0, 0.5f, 0.5f)},
        SegBoxCase{"StartInside", Vec3(0.5f, 0.5f, 0.5f), Vec3(2, 2, 2), true, Vec3(0.5f, 0.5f, 0.5f)},
        SegBoxCase{"EndInside", Vec3(3, 0.5f, 0.5f), Vec3(0.5f, 0.5f, 0.5f), true, Vec3(0.5f, 0.5f, 0.5f)},
        SegBoxCase{"ThroughYFromAbove", Vec3(0.5f, 3, 0.5f), Vec3(0.5f, -3, 0.5f), true, Vec3(0.5f, 1, 0.5f)},
        SegBoxCase{"ThroughZ", Vec3(0.25f, 0.5f, -2), Vec3(0.25f, 0.5f, 2), true, Vec3(0.25f, 0.5f, 0)},
        SegBoxCase{"BothBeyondOneFace", Vec3(2, 0, 0), Vec3(3, 1, 1), false, Vec3()},
        SegBoxCase{"Misses", Vec3(-1, 2, 0.5f), Vec3(2, 1.5f, 0.5f), false, Vec3()},
        SegBoxCase{"TouchesAnEdge", Vec3(-1, 1, 0.5f), Vec3(2, 1, 0.5f), true, Vec3(0, 1, 0.5f)}),
    [](const ::testing::TestParamInfo<SegBoxCase>& info) { return info.param.name; });

TEST(SegmentBox2D, UsesTheFlatSlabAtZeroDepth)
{
    Vec2 out;
    ASSERT_TRUE(math::SegmentBoxIntersect2D(Vec2(0, 0), Vec2(1, 1), Vec2(-1, 0.5f), Vec2(2, 0.5f), out));
    EXPECT_EQ(out, Vec2(0, 0.5f));
    EXPECT_FALSE(math::SegmentBoxIntersect2D(Vec2(0, 0), Vec2(1, 1), Vec2(-1, 2), Vec2(2, 2), out));
}

// t counts multiples of direction, which need not have unit length.
struct RayTriCase {
    const char* name;
    Vec3 origin, direction;
    bool hit;
    float t;
};
class RayTriangle : public ::testing::TestWithParam<RayTriCase> {};
TEST_P(RayTriangle, MollerTrumbore)
{
    const RayTriCase& k = GetParam();
    float t = -1.0f;
    EXPECT_EQ(math::RayTriangleIntersect(k.origin, k.direction, Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), &t), k.hit);
    if (k.hit) {
        EXPECT_FLOAT_EQ(t, k.t);
    }
    // t is optional: passing null must give the same yes or no.
    EXPECT_EQ(math::RayTriangleIntersect(k.origin, k.direction, Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), nullptr),
              k.hit);
}
// The triangle covers x >= 0, y >= 0, x + y <= 1 at z = 0, borders included. (0.8, 0.8) sums to
// 1.6 and misses, while (0.5, 0.5) lies on the slanted edge and hits. AtCorner starts 1 away with
// a direction of length 2, so t is 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayTriangle,
    ::testing::Values(RayTriCase{"Hit", Vec3(0.2f, 0.2f, -1), Vec3(0, 0, 1), true, 1.0f},
                      RayTriCase{"Behind", Vec3(0.2f, 0.2f, -1), Vec3(0, 0, -1), false, 0},
                      RayTriCase{"Outside", Vec3(0.8f, 0.8f, -1), Vec3(0, 0, 1), false, 0},
                      RayTriCase{"Parallel", Vec3(0.2f, 0.2f, -1), Vec3(1, 0, 0), false, 0},
                      RayTriCase{"OnEdge", Vec3(0.5f, 0.5f, -2), Vec3(0, 0, 1), true, 2.0f},
                      RayTriCase{"AtCorner", Vec3(0, 0, -1), Vec3(0, 0, 2), true, 0.5f}),
    [](const ::testing::TestParamInfo<RayTriCase>& info) { return info.param.name; });
