/*
 * Exercises an editable 2D spline and a cache that samples it at even spacing. The spline tests
 * cover evaluation by segment, distance and fraction, then editing, picking, snapping and the
 * visit hooks. The cache tests cover spacing, reading between samples and the table's lifetime: it
 * is built on the first read and kept until ClearCache, even if points change. Repeated points get
 * a suite of their own, because segments of zero length invite division by zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/spline.h"

using math::Spline2D;
using math::SplineCache2D;
using math::Vec2;

namespace {

bool Finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void AddPoints(Spline2D& s, const std::vector<Vec2>& points)
{
    for (const Vec2& p : points) s.AddPoint(p);
}

// Counts what the visit hooks see.
class RecordingSpline : public Spline2D {
public:
    int lines = 0, points = 0;
    Vec2 lastTo;

protected:
    void VisitLine(const Vec2&, const Vec2& to) override
    {
        ++lines;
        lastTo = to;
    }
    void VisitPoint(const Vec2&) override { ++points; }
};

}  // namespace

TEST(Spline2D, OnePointHasNoCurve)
{
    // One point has no segment, so positions come back as (0, 0) and not as the point itself, and
    // the searches report nothing found even right on top of it.
    SplineCache2D s(0.001f);
    s.AddPoint(Vec2(0.3f, 0.4f));
    EXPECT_EQ(s.GetLength(), 0.0f);
    EXPECT_EQ(s.GetPos(0, 0.5f), Vec2());
    EXPECT_EQ(s.GetPosition(0.5f, Spline2D::POS_DISTANCE), Vec2());
    int seg = -1;
    EXPECT_FALSE(s.FindSegment(Vec2(0.3f, 0.4f), &seg, nullptr, 0.1f));
    EXPECT_EQ(s.GetSampleC(), 0);
    EXPECT_EQ(s.GetSample(0), Vec2());
    EXPECT_EQ(s.FindNearestSample(Vec2(), 0, 0), -1);
}

TEST(Spline2D, TwoPointsMapDistanceLinearlyToTheCurveParameter)
{
    Spline2D s;
    AddPoints(s, {Vec2(0, 0), Vec2(1, 0)});
    EXPECT_NEAR(s.GetLength(), 1.0f, 1e-5f);
    // x(t) = -t^3 + 1.5t^2 + 0.5t with both end points repeated.
    EXPECT_NEAR(s.GetPosition(0.5f, Spline2D::POS_DISTANCE).x, 0.5f, 1e-5f);
    // Distance 0.25 of length 1 becomes t = 0.25, and x(0.25) = -0.015625 + 0.09375 + 0.125 =
    // 0.203125. The point is thus not 0.25 along the curve: distance is converted linearly to t
    // within a segment, while the curve moves more slowly near its ends.
    EXPECT_NEAR(s.GetPosition(0.25f, Spline2D::POS_DISTANCE).x, 0.203125f, 1e-5f);
    EXPECT_NEAR(s.GetPosition(0.5f, Spline2D::POS_FRACTION).x, 0.5f, 1e-5f);
    // Values outside the curve stop at its ends. The same holds for GetPos, both for a segment
    // index of -1 or 1 and for t outside 0..1.
    EXPECT_EQ(s.GetPosition(5.0f, Spline2D::POS_DISTANCE), Vec2(1, 0));
    EXPECT_EQ(s.GetPosition(-1.0f, Spline2D::POS_DISTANCE), Vec2(0, 0));
    EXPECT_EQ(s.GetPosition(0.0f, Spline2D::POS_FRACTION), Vec2(0, 0));
    EXPECT_EQ(s.GetPos(-1, 0.5f), Vec2(0, 0));
    EXPECT_EQ(s.GetPos(1, 0.5f), Vec2(1, 0));
    EXPECT_EQ(s.GetPos(0, -0.5f), Vec2(0, 0));
    EXPECT_EQ(s.GetPos(0, 1.5f), Vec2(1, 0));
}

TEST(Spline2D, SegmentModeDividesTheFractionByTheSegmentLength)
{
    Spline2D s;
    AddPoints(s, {Vec2(0, 0), Vec2(0.5f, 0), Vec2(0.5f, 0.5f)});
    const float length0 = s.GetSegmentLength(0);
    // The whole part picks the segment, and the rest is taken as a distance within it, not as t.
    // With a first segment about 0.5 long, 0.25 comes out near t = 0.5.
    const Vec2 p = s.GetPosition(0.25f, Spline2D::POS_SEGMENT);
    const Vec2 q = s.GetPos(0, 0.25f / length0);
    EXPECT_EQ(p, q);
    // From the last segment index on it is a fraction of the whole length.
    EXPECT_EQ(s.GetPosition(2.0f, Spline2D::POS_SEGMENT), Vec2(0.5f, 0.5f));
}

TEST(Spline2D, CatmullRomPassesThroughEveryControlPoint)
{
    Spline2D s;
    const std::vector<Vec2> points = {Vec2(0.1f, 0.1f), Vec2(0.4f, 0.3f), Vec2(0.5f, 0.8f), Vec2(0.9f, 0.2f)};
    AddPoints(s, points);
    // There is one segment fewer than there are points, and segment i runs from point i to point i
    // + 1.
    for (int i = 0; i + 1 < s.GetNodeC(); ++i) {
        const Vec2 a = s.GetPos(i, 0.0f), b = s.GetPos(i, 1.0f);
        EXPECT_NEAR(a.x, points[i].x, 1e-6f);
        EXPECT_NEAR(a.y, points[i].y, 1e-6f);
        EXPECT_NEAR(b.x, points[i + 1].x, 1e-6f);
        EXPECT_NEAR(b.y, points[i + 1].y, 1e-6f);
    }
    // The linear kind draws the control polygon.
    s.SetType(Spline2D::CURVE_LINEAR);
    // The curve runs between the two middle arguments, and the linear kind ignores the outer ones:
    // halfway from (0.4, 0.3) to (0.5, 0.8) is (0.45, 0.55).
    EXPECT_EQ(s.Interpolate(points[0], points[1], points[2], points[3], 0.5f), Vec2(0.45f, 0.55f));
    // The Hermite kind also runs through the points.
    s.SetType(Spline2D::CURVE_HERMITE);
    const Vec2 h = s.Interpolate(points[0], points[1], points[2], points[3], 1.0f);
    EXPECT_NEAR(h.x, points[2].x, 1e-6f);
    EXPECT_NEAR(h.y, points[2].y, 1e-6f);
}

TEST(Spline2D, PointEditingKeepsLengthsCurrent)
{
    Spline2D s;
    // The spline holds at most 50 points, so the 51st call does not raise the count.
    for (int i = 0; i < 51; ++i) s.AddPoint(Vec2(float(i) * 0.01f, 0));
    EXPECT_EQ(s.GetNodeC(), 50);
    s.Clear();
    EXPECT_EQ(s.GetNodeC(), 0);

    AddPoints(s, {Vec2(0, 0), Vec2(1, 0)});
    EXPECT_NEAR(s.GetLength(), 1.0f, 1e-5f);
    s.SetPoint(1, Vec2(2, 0));
    EXPECT_NEAR(s.GetLength(), 2.0f, 1e-5f);
    s.InsertPoint(1, Vec2(1, 1));
    EXPECT_EQ(*s.GetPoint(1), Vec2(1, 1));
    const float bent = s.GetLength();
    // The two chords through (1, 1) are each about 1.414 long, so a curve through all three points
    // measures about 2.83 or more.
    EXPECT_GT(bent, 2.8f);
    s.RemovePoint(1);
    EXPECT_NEAR(s.GetLength(), 2.0f, 1e-5f);
    // Edits with an index out of range do nothing: the count stays 2, and the reads below answer
    // with null, false or 0.
    s.RemovePoint(-1);
    s.RemovePoint(9);
    s.SetPoint(9, Vec2(5, 5));
    EXPECT_EQ(s.GetNodeC(), 2);
    EXPECT_EQ(s.GetPoint(2), nullptr);
    Vec2 out(7, 7);
    EXPECT_FALSE(s.GetPointPos(2, out));
    EXPECT_EQ(out, Vec2(7, 7));
    EXPECT_TRUE(s.GetPointPos(1, out));
    EXPECT_EQ(out, Vec2(2, 0));

    s.SetPointData(1, 42);
    EXPECT_EQ(s.GetPointData(1), 42);
    EXPECT_EQ(s.GetPointData(0), 0);
    EXPECT_EQ(s.GetPointData(5), 0);
}

TEST(Spline2D, InsertPointAtDistanceSplitsTheRightSegment)
{
    Spline2D s;
    AddPoints(s, {Vec2(0, 0), Vec2(1, 0), Vec2(2, 0)});
    int index = -1;
    // Taken before the insertion, because the new control point reshapes the curve around it.
    const Vec2 at = s.GetPosition(1.5f, Spline2D::POS_DISTANCE);
    s.InsertPointAtDistance(1.5f, &index);
    // Both segments are 1 long, so 1.5 falls in the second, between points 1 and 2. The new point
    // takes index 2 and the old one moves to 3.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(s.GetNodeC(), 4);
    EXPECT_EQ(*s.GetPoint(2), at);
    s.InsertPointAtDistance(100.0f, &index);  // clamped to the end: a copy of the last point
    EXPECT_EQ(index, 4);
    EXPECT_EQ(*s.GetPoint(4), Vec2(2, 0));
}

TEST(Spline2D, FindPointUsesThePickRadiusAndTheLowestIndex)
{
    Spline2D s;
    AddPoints(s, {Vec2(0.5f, 0.5f), Vec2(0.51f, 0.5f), Vec2(0.9f, 0.9f)});
    int index = -1;
    // A radius of 0 selects a default instead of an exact match: 0.019 away is found and 0.021 is
    // not. An explicit 0.03 then widens the search.
    EXPECT_TRUE(s.FindPoint(Vec2(0.5f, 0.519f), &index, 0.0f));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(s.FindPoint(Vec2(0.9f, 0.921f), &index, 0.0f));
    EXPECT_TRUE(s.FindPoint(Vec2(0.9f, 0.921f), &index, 0.03f));
    EXPECT_EQ(index, 2);
}

TEST(Spline2D, FindSegmentOnlyBetweenTheEnds)
{
    Spline2D s;
    AddPoints(s, {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)});
    int seg = -1;
    Vec2 q;
    // The search runs against the straight lines between control points, not the curve, and q
    // receives the point projected onto that line.
    EXPECT_TRUE(s.FindSegment(Vec2(0.5f, 0.01f), &seg, &q, 0.0f));
    EXPECT_EQ(seg, 0);
    EXPECT_EQ(q, Vec2(0.5f, 0.0f));
    EXPECT_TRUE(s.FindSegment(Vec2(0.99f, 0.5f), &seg, &q, 0.0f));
    EXPECT_EQ(seg, 1);
    // Near a control point but beyond a segment's end.
    EXPECT_FALSE(s.FindSegment(Vec2(-0.01f, 0.0f), &seg, &q, 0.05f));
    EXPECT_FALSE(s.FindSegment(Vec2(0.5f, 0.1f), &seg, &q, 0.05f));
}

TEST(Spline2D, SnapFindsTheNearestCurvePoint)
{
    Spline2D s;
    AddPoints(s, {Vec2(0, 0.5f), Vec2(0.5f, 0.5f), Vec2(1, 0.5f)});
    float distance = -1.0f;
    // The result is a distance along the curve, which GetPosition turns back into a point.
    ASSERT_TRUE(s.FindCurveDistance(Vec2(0.25f, 0.51f), &distance, 0.02f));
    const Vec2 at = s.GetPosition(distance, Spline2D::POS_DISTANCE);
    EXPECT_NEAR(at.x, 0.25f, 0.01f);
    // All control points share y = 0.5, so the curve is flat and y can be held to a much tighter
    // tolerance than x.
    EXPECT_NEAR(at.y, 0.5f, 1e-4f);
    Vec2 snapped;
    ASSERT_TRUE(s.SnapToSpline(Vec2(0.75f, 0.49f), &snapped, 0.0f));
    EXPECT_NEAR(snapped.x, 0.75f, 0.01f);
    EXPECT_NEAR(snapped.y, 0.5f, 1e-4f);
    EXPECT_FALSE(s.SnapToSpline(Vec2(0.75f, 0.6f), &snapped, 0.0f));
}

TEST(Spline2D, VisitHooksSeeThePolygonAndTheCurvePieces)
{
    RecordingSpline s;
    AddPoints(s, {Vec2(0, 0), Vec2(0.5f, 0.2f), Vec2(1, 0)});
    s.VisitControlPolygon();
    EXPECT_EQ(s.lines, 2);
    EXPECT_EQ(s.points, 3);
    // VisitCurve adds to the same counter, so the polygon's two lines must be removed first.
    s.lines = 0;
    s.VisitCurve();
    // Each of the two segments is drawn as GetDrawPieces() lines, and the last line has to end on
    // the last control point.
    EXPECT_EQ(s.lines, 2 * s.GetDrawPieces());
    EXPECT_NEAR(s.lastTo.x, 1.0f, 1e-6f);
}

// Splines with repeated points: the curve, the lengths, the searches and the
// sample cache must stay finite.
class DegenerateSpline : public ::testing::TestWithParam<std::vector<Vec2>> {};

TEST_P(DegenerateSpline, NeverYieldsNaNOrInfinity)
{
    SplineCache2D s(0.01f);
    AddPoints(s, GetParam());
    const float length = s.GetLength();
    ASSERT_TRUE(std::isfinite(length));
    for (int mode = 0; mode < 3; ++mode) {
        // The values include both ends, points inside the curve and 10, which lies far beyond all
        // of these splines.
        for (float v : {0.0f, 0.001f, 0.3f, 0.5f, 1.0f, 1.5f, 2.5f, 10.0f}) {
            ASSERT_TRUE(Finite(s.GetPosition(v, mode))) << "mode " << mode << " value " << v;
        }
    }
    for (int i = 0; i + 1 < s.GetNodeC(); ++i)
        for (float t : {0.0f, 0.5f, 1.0f}) ASSERT_TRUE(Finite(s.GetPos(i, t)));
    float distance = 0.0f;
    Vec2 snapped;
    int seg = 0;
    Vec2 q;
    s.FindSegment(Vec2(0.5f, 0.5f), &seg, &q, 0.5f);
    // Whether anything lies within 0.5 depends on the case, so a miss is accepted and the output
    // is checked after a hit.
    if (s.FindCurveDistance(Vec2(0.5f, 0.5f), &distance, 0.5f)) {
        EXPECT_TRUE(std::isfinite(distance));
    }
    if (s.SnapToSpline(Vec2(0.5f, 0.5f), &snapped, 0.5f)) {
        EXPECT_TRUE(Finite(snapped));
    }
    const int n = s.GetSampleC();
    // Even a curve of length 0 yields one sample.
    EXPECT_GE(n, 1);
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(Finite(s.GetSample(i)));
        ASSERT_TRUE(std::isfinite(s.GetSampleDistance(i)));
    }
    int index = -1;
    s.InsertPointAtDistance(length * 0.5f, &index);
    EXPECT_TRUE(Finite(*s.GetPoint(index)));
}

// In order: two points in one place, a doubled point in the middle, a doubled start, and three
// points in one place. The first and last have a total length of 0, so any division by length or
// by a step would fail there.
INSTANTIATE_TEST_SUITE_P(Cases, DegenerateSpline,
                         ::testing::Values(std::vector<Vec2>{Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f)},
                                           std::vector<Vec2>{Vec2(0, 0), Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), Vec2(1, 0)},
                                           std::vector<Vec2>{Vec2(0, 0), Vec2(0, 0), Vec2(1, 1)},
                                           std::vector<Vec2>{Vec2(0.2f, 0.2f), Vec2(0.2f, 0.2f), Vec2(0.2f, 0.2f)}));

TEST(SplineCache2D, TwoPointSplineSamplesEveryThousandth)
{
    SplineCache2D s(0.001f);
    AddPoints(s, {Vec2(0, 0), Vec2(1, 0)});
    const int n = s.GetSampleC();
    // Length 1 at a spacing of 0.001 gives about 1000 samples; the exact count depends on where
    // the probes fall, hence the range.
    EXPECT_GE(n, 995);
    EXPECT_LE(n, 1000);
    EXPECT_EQ(s.GetSample(0), Vec2(0, 0));
    EXPECT_EQ(s.GetSampleDistance(0), 0.0f);
    // Indices outside 0..n-1 are answered with zeros. That is also a possible sample, so callers
    // must check against GetSampleC.
    EXPECT_EQ(s.GetSample(-1), Vec2());
    EXPECT_EQ(s.GetSample(n), Vec2());
    EXPECT_EQ(s.GetSampleDistance(n), 0.0f);
    for (int i = 1; i < n; ++i) {
        const float gap = (s.GetSample(i) - s.GetSample(i - 1)).Magnitude();
        ASSERT_NEAR(gap, 0.001f, 0.0003f) << i;
        ASSERT_GT(s.GetSampleDistance(i), s.GetSampleDistance(i - 1));
    }
    // A fractional index blends its two neighbours, so 2.5 is the mean of samples 2 and 3, while a
    // whole index returns the sample itself.
    EXPECT_FLOAT_EQ(s.GetSampleDistanceAt(2.5f), 0.5f * (s.GetSampleDistance(2) + s.GetSampleDistance(3)));
    EXPECT_EQ(s.GetSampleAt(3.0f), s.GetSample(3));
    const Vec2 mid = s.GetSampleAt(3.5f);
    EXPECT_FLOAT_EQ(mid.x, 0.5f * (s.GetSample(3).x + s.GetSample(4).x));
}

TEST(SplineCache2D, CurvedPathSamplesAreEvenlySpacedAlongTheCurve)
{
    const float spacing = 0.01f;
    SplineCache2D s(spacing);
    AddPoints(s, {Vec2(0.1f, 0.5f), Vec2(0.3f, 0.2f), Vec2(0.6f, 0.8f), Vec2(0.9f, 0.4f)});
    const int n = s.GetSampleC();
    // The mean below divides by n - 1, so this must stop the test if the table is nearly empty.
    ASSERT_GT(n, 50);
    float sum = 0.0f;
    for (int i = 1; i < n; ++i) {
        const float gap = (s.GetSample(i) - s.GetSample(i - 1)).Magnitude();
        // Probes are a quarter spacing of curve distance apart, and distance
        // maps linearly to the curve parameter, so a single gap can be off by
        // about one probe where the curve runs faster or slower.
        ASSERT_GE(gap, spacing * 0.6f) << i;
        ASSERT_LE(gap, spacing * 1.4f) << i;
        sum += gap;
    }
    // Single gaps may vary by 40 percent, but the errors have to cancel out: the mean may be off
    // by 5 percent at most.
    EXPECT_NEAR(sum / float(n - 1), spacing, spacing * 0.05f);
    // The table covers the curve: the last sample lies within one spacing of
    // the whole length.
    EXPECT_NEAR(s.GetSampleDistance(n - 1), s.GetLength(), spacing * 1.5f);
}

TEST(SplineCache2D, TableIsKeptUntilClearedAndHoldsItsEnd)
{
    SplineCache2D s(0.1f);
    AddPoints(s, {Vec2(0, 0), Vec2(1, 0)});
    const int n = s.GetSampleC();
    s.AddPoint(Vec2(2, 0));
    EXPECT_EQ(s.GetSampleC(), n);  // not rebuilt by a change of points
    // Code that changes points after sampling must call this itself, or it keeps reading samples
    // of the old curve.
    s.ClearCache();
    EXPECT_GT(s.GetSampleC(), n);

    const int last = s.GetSampleC() - 1;
    // Past the last sample the blend holds the end rather than sliding to (0, 0).
    EXPECT_EQ(s.GetSampleLerp(last, 0.5f), s.GetSample(last));
    EXPECT_EQ(s.GetSampleAt(float(last) + 0.5f), s.GetSample(last));
    EXPECT_EQ(s.GetSampleDistanceAt(float(last) + 0.5f), s.GetSampleDistance(last));
    // Holding the end covers the stretch just after the last sample. A negative, NaN or far too
    // large index gives zeros, and has to be caught before it is converted to an int.
    EXPECT_EQ(s.GetSampleAt(-3.0f), Vec2());
    EXPECT_EQ(s.GetSampleAt(NAN), Vec2());
    EXPECT_EQ(s.GetSampleDistanceAt(1e30f), 0.0f);

    // Samples are about 0.1 apart, so x = 0.52 is closest to sample 5. The range 0, 0 means the
    // whole table; read literally it could not yield 5.
    EXPECT_EQ(s.FindNearestSample(Vec2(0.52f, 0.1f), 0, 0), 5);
    EXPECT_EQ(s.FindNearestSample(Vec2(0.52f, 0.1f), 7, 9), 7);
    // A negative start is raised to 0, and the end is exclusive: sample 2 at about 0.2 would be
    // closer, yet the answer is 1.
    EXPECT_EQ(s.FindNearestSample(Vec2(0.52f, 0.1f), -4, 2), 1);
}

TEST(SplineCache2D, ZeroSpacingBuildsNoTable)
{
    // No number of samples could cover a curve in steps of 0, so the table stays empty and reads
    // give (0, 0).
    SplineCache2D s(0.0f);
    AddPoints(s, {Vec2(0, 0), Vec2(1, 0)});
    EXPECT_EQ(s.GetSampleC(), 0);
    EXPECT_EQ(s.GetSample(0), Vec2());
}
