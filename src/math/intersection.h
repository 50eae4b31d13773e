#pragma once
#include "math/vector.h"

namespace math {

// Free geometric tests for picking and contact. They keep no state; a test
// that reports a point writes it through an out argument and may leave it
// unwritten on a miss. Comparisons are inclusive unless noted.

// Even-odd crossing test; a point exactly on an edge may fall either way.
bool PointInPolygon(const Vec2& point, const Vec2* points, int PointC);
// The rectangle extends h along the heading and w against its side
// direction, from pos as a corner, or centred on pos.
bool PointInRotatedRect(const Vec2& point, const Vec2& pos, const Vec2& size, float heading, bool centred);
bool SegmentIntersect2D(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Vec2& out);
// Closest points c1 on p1-q1 and c2 on p2-q2; returns their distance.
float SegmentSegmentDistance(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2);
// Strictly closer than r1 + r2.
bool CapsulesOverlap(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, float r1, float r2);
Vec2 ClosestPointOnLine(const Vec2& a, const Vec2& b, const Vec2& p, bool clamp);
float DistancePointSegment(const Vec2& a, const Vec2& b, const Vec2& p);
bool ProjectOnSegment(const Vec2& p, const Vec2& start, const Vec2& direction, Vec2& out);
bool SegmentCircleIntersect(const Vec2& a, const Vec2& b, const Vec2& centre, float radius, Vec2& out);
bool SegmentSphereIntersect(const Vec3& a, const Vec3& b, const Vec3& centre, float radius, Vec3& out);
// A circle against a segment of thickness radius2; on a hit gives the depth
// and the unit normal from the segment toward the circle.
bool CircleSegmentHit(const Vec2& centre, float radius, const Vec2& start, const Vec2& end, float radius2,
                      float& depth, Vec2& normal);
// Strict: boxes that only touch do not overlap.
bool BoxesOverlap2D(const Vec2& minA, const Vec2& maxA, const Vec2& minB, const Vec2& maxB);
// When an end lies in the box that end is reported, not the entry point.
bool SegmentBoxIntersect(const Vec3& min, const Vec3& max, const Vec3& a, const Vec3& b, Vec3& out);
bool SegmentBoxIntersect2D(const Vec2& min, const Vec2& max, const Vec2& a, const Vec2& b, Vec2& out);
// Moller-Trumbore; t is stored when the pointer is given.
bool RayTriangleIntersect(const Vec3& origin, const Vec3& direction, const Vec3& A, const Vec3& B, const Vec3& C,
                          float* t);

}  // namespace math
