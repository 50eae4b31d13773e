/*
 * Geometric tests between points, segments, polygons, circles, capsules, boxes and triangles, in
 * 2D and 3D. Most of them express a point on a segment as start plus a fraction of its span, and
 * compare that fraction with 0 and 1 to tell whether the point lies between the ends. Several
 * functions are thin layers over a shared one: the capsule test over the segment distance, the
 * circle and sphere tests over one template, the 2D box test over the 3D one. Nothing is kept
 * between calls; hit points and depths go back through reference or pointer arguments.
 */
#include "math/intersection.h"

#include <cmath>

#include "math/angle.h"
#include "util/log.h"

namespace math {

bool PointInPolygon(const Vec2& p, const Vec2* v, int PointC)
{
    if (!v || PointC < 3) {
        LOG_MSG(util::MSG_ERROR) << "Poly must be at least triangle or more!!!";
        return false;
    }
    // Counts the edges crossed by a ray from p toward larger x; an odd count means inside,
    // whatever the winding. A corner exactly at p.y counts as not above, so a ray through a corner
    // shared by a rising and a falling side is not counted twice there. j starts at the last
    // corner to include the closing edge.
    bool inside = false;
    for (int i = 0, j = PointC - 1; i < PointC; j = i++) {
        // The crossing test divides only when the edge spans P.y, so Vi.y and
        // Vj.y differ there.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            v[i].x + (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) > p.x)
            inside = !inside;
    }
    return inside;
}

bool PointInRotatedRect(const Vec2& point, const Vec2& pos, const Vec2& size, float heading, bool centred)
{
    // m runs along the height and g across the width. At heading 0 m is about (0, -1) and g about
    // (1, 0), so c0 is the lower right corner on the screen and the others follow by way of the
    // upper right one. Without centred, pos is that corner c0.
    const Vec2 m = AngleToVector(heading);
    const Vec2 g(-m.y, m.x);
    const float w = size.x, h = size.y;
    const Vec2 c0 = centred ? pos + g * (w / 2.0f) - m * (h / 2.0f) : pos;
    const Vec2 c1 = c0 + m * h;
    const Vec2 c2 = c1 - g * w;
    const Vec2 c3 = c2 - m * h;
    const Vec2 corners[4] = {c0, c1, c2, c3};
    return PointInPolygon(point, corners, 4);
}

bool SegmentIntersect2D(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Vec2& out)
{
    // The denominator is near 0 for parallel segments, so two that lie on one line and overlap
    // also answer false. For (0, 0)-(2, 0) and (1, -1)-(1, 1) it is 4, ua and ub are both 0.5, and
    // out is (1, 0). Touching at an end counts; out is written only on a hit.
    const float den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
    if (den > -0.000001f && den < 0.000001f) return false;
    const float inv = 1.0f / den;
    const float ua = ((d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x)) * inv;
    if (ua < 0.0f || ua > 1.0f) return false;
    const float ub = ((b.x - a.x) * (a.y - c.y) - (b.y - a.y) * (a.x - c.x)) * inv;
    if (ub < 0.0f || ub > 1.0f) return false;
    out = a + (b - a) * ua;
    return true;
}

// Finds the closest points of the two infinite lines first, as fractions sN / sD along the first
// segment and tN / tD along the second, then pulls them back into 0..1. Numerators and
// denominators stay apart until the end, so the range checks need no division.
float SegmentSegmentDistance(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2)
{
    const float SMALL = 0.00000001f;
    const Vec3 u = q1 - p1, v = q2 - p2, w = p1 - p2;
    const float A = Dot(u, u), B = Dot(u, v), C = Dot(v, v), D = Dot(u, w), E = Dot(v, w);
    const float den = A * C - B * B;
    float sN, sD = den, tN, tD = den;
    // The lines are parallel or a segment has no length, so no single closest pair exists: start
    // from p1 and project it on the second segment.
    if (den < SMALL) {
        sN = 0.0f;
        sD = 1.0f;
        tN = E;
        tD = C;
    } else {
        sN = B * E - C * D;
        tN = A * E - B * D;
        // Once s is fixed at an end, t has to be worked out again for that end: E / C for p1, (E +
        // B) / C for q1.
        if (sN < 0.0f) {
            sN = 0.0f;
            tN = E;
            tD = C;
        } else if (sN > sD) {
            sN = sD;
            tN = E + B;
            tD = C;
        }
    }
    // Fixing t at an end moves the best s in turn. For (0, 0, 0)-(2, 0, 0) and (3, 1, 0)-(3, 3,
    // 0), s is first cut from 24 / 16 to 1 and t becomes -2 / 4, so t is set to 0; -D is 6, above
    // A = 4, so s stays 1. The closest points are (2, 0, 0) and (3, 1, 0).
    if (tN < 0.0f) {
        tN = 0.0f;
        if (-D < 0.0f) {
            sN = 0.0f;
        } else if (-D > A) {
            sN = sD;
        } else {
            sN = -D;
            sD = A;
        }
    } else if (tN > tD) {
        tN = tD;
        const float k = -D + B;
        if (k < 0.0f) {
            sN = 0.0f;
        } else if (k > A) {
            sN = sD;
        } else {
            sN = k;
            sD = A;
        }
    }
    // A segment of no length gives a zero denominator with a zero numerator;
    // the small-number test keeps the parameter at 0 then.
    const float sc = (std::fabs(sN) < SMALL || sD == 0.0f) ? 0.0f : sN / sD;
    const float tc = (std::fabs(tN) < SMALL || tD == 0.0f) ? 0.0f : tN / tD;
    c1 = p1 + u * sc;
    c2 = p2 + v * tc;
    return (c1 - c2).Magnitude();
}

// Capsules that only touch do not overlap, as the comparison is strict.
bool CapsulesOverlap(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, float r1, float r2)
{
    Vec3 c1, c2;
    return SegmentSegmentDistance(p1, q1, p2, q2, c1, c2) < r1 + r2;
}

// Without clamp the result may lie beyond a or b on the endless line.
Vec2 ClosestPointOnLine(const Vec2& a, const Vec2& b, const Vec2& p, bool clamp)
{
    const Vec2 s = b - a;
    const float ss = Dot(s, s);
    // A degenerate line is the point a.
    if (ss == 0.0f) return a;
    float t = Dot(s, p - a) / ss;
    if (clamp) {
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
    }
    return a + s * t;
}

float DistancePointSegment(const Vec2& a, const Vec2& b, const Vec2& p)
{
    return (ClosestPointOnLine(a, b, p, true) - p).Magnitude();
}

// direction is the whole span from start to the end, not a unit vector. With start (0, 0),
// direction (4, 0) and p (1, 3), t is 4 / 16 and out is (1, 0). A foot beyond either end is
// refused instead of clamped, and out is then left alone.
bool ProjectOnSegment(const Vec2& p, const Vec2& start, const Vec2& direction, Vec2& out)
{
    const float dd = Dot(direction, direction);
    if (dd == 0.0f) return false;
    const float t = Dot(direction, p - start) / dd;
    if (t < 0.0f || t > 1.0f) return false;
    out = start + direction * t;
    return true;
}

// out is the point nearest the centre, not where the segment enters the round shape. It is already
// written when the distance test answers false, so callers should read it only after true.
template <class V>
static bool SegmentRoundIntersect(const V& a, const V& b, const V& centre, float radius, V& out)
{
    const V ab = b - a;
    const float len2 = ab.MagSqr();
    // A segment of no length is the point a.
    const float t = (len2 == 0.0f) ? 0.0f : Dot(centre - a, ab) / len2;
    if (t < 0.0f || t > 1.0f) return false;
    out = a + ab * t;
    return (out - centre).MagSqr() < radius * radius;
}

bool SegmentCircleIntersect(const Vec2& a, const Vec2& b, const Vec2& centre, float radius, Vec2& out)
{
    return SegmentRoundIntersect(a, b, centre, radius, out);
}

bool SegmentSphereIntersect(const Vec3& a, const Vec3& b, const Vec3& centre, float radius, Vec3& out)
{
    return SegmentRoundIntersect(a, b, centre, radius, out);
}

// Treats the segment as thickened by radius2. Radii 2 and 1 at a distance of 2.5 give a depth of
// 0.5; mere touching is a hit of depth 0. The normal points from the segment toward the circle's
// centre.
bool CircleSegmentHit(const Vec2& centre, float radius, const Vec2& start, const Vec2& end, float radius2,
                      float& depth, Vec2& normal)
{
    const Vec2 r = end - start;
    if (r.Magnitude() < 0.000001f) return false;
    const float t = Dot(centre - start, r) / r.MagSqr();
    const Vec2 closest = (t < 0.0f) ? start : (t > 1.0f) ? end : start + r * t;
    Vec2 q = centre - closest;
    const float e = q.Magnitude();
    if (e > radius + radius2) return false;
    depth = radius + radius2 - e;
    normal = q.Normalize();
    return true;
}

// Boxes overlap when their centres are closer on both axes than the half sizes added up; sharing
// just an edge is not enough.
bool BoxesOverlap2D(const Vec2& minA, const Vec2& maxA, const Vec2& minB, const Vec2& maxB)
{
    const Vec2 cA = (minA + maxA) * 0.5f, cB = (minB + maxB) * 0.5f;
    const Vec2 hA = (maxA - minA) * 0.5f, hB = (maxB - minB) * 0.5f;
    return std::fabs(cB.x - cA.x) < hA.x + hB.x && std::fabs(cB.y - cA.y) < hA.y + hB.y;
}

namespace {
enum {
    OUT_X_MAX = 1,
    OUT_X_MIN = 2,
    OUT_Y_MAX = 4,
    OUT_Y_MIN = 8,
    OUT_Z_MIN = 16,
    OUT_Z_MAX = 32
};

// Code 0 means inside or on a face. Each axis sets at most one bit, so a bit common to two codes
// puts both points beyond the same face.
int OutCode(const Vec3& min, const Vec3& max, const Vec3& p)
{
    int code = 0;
    if (p.x > max.x) code |= OUT_X_MAX;
    else if (p.x < min.x) code |= OUT_X_MIN;
    if (p.y > max.y) code |= OUT_Y_MAX;
    else if (p.y < min.y) code |= OUT_Y_MIN;
    if (p.z > max.z) code |= OUT_Z_MAX;
    else if (p.z < min.z) code |= OUT_Z_MIN;
    return code;
}

bool Within(float v, float lo, float hi) { return lo <= v && v <= hi; }
}  // namespace

// An end inside the box is itself the answer, with a tried before b, so out need not lie on a
// face. out may be changed even when the result is false.
bool SegmentBoxIntersect(const Vec3& min, const Vec3& max, const Vec3& a, const Vec3& b, Vec3& out)
{
    const int codeA = OutCode(min, max, a);
    if (codeA == 0) {
        out = a;
        return true;
    }
    const int codeB = OutCode(min, max, b);
    if (codeB == 0) {
        out = b;
        return true;
    }
    if (codeA & codeB) return false;
    // a is beyond a face here, so b lies on its other side and the axis
    // difference used as divisor below is never 0.
    const Vec3 d = b - a;
    if (codeA & (OUT_X_MAX | OUT_X_MIN)) {
        out.x = (codeA & OUT_X_MAX) ? max.x : min.x;
        const float k = (out.x - a.x) / d.x;
        out.y = a.y + d.y * k;
        out.z = a.z + d.z * k;
        if (Within(out.y, min.y, max.y) && Within(out.z, min.z, max.z)) return true;
    } else if (codeA & (OUT_Y_MAX | OUT_Y_MIN)) {
        out.y = (codeA & OUT_Y_MAX) ? max.y : min.y;
        const float k = (out.y - a.y) / d.y;
        out.x = a.x + d.x * k;
        out.z = a.z + d.z * k;
        if (Within(out.x, min.x, max.x) && Within(out.z, min.z, max.z)) return true;
    } else if (codeA & (OUT_Z_MAX | OUT_Z_MIN)) {
        out.z = (codeA & OUT_Z_MAX) ? max.z : min.z;
        const float k = (out.z - a.z) / d.z;
        out.x = a.x + d.x * k;
        out.y = a.y + d.y * k;
        return Within(out.x, min.x, max.x) && Within(out.y, min.y, max.y);
    }
    return false;
}

// The flat segment runs at z = 0 inside a box from -1 to 1, so z never sets an outside bit and
// never fails a range test.
bool SegmentBoxIntersect2D(const Vec2& min, const Vec2& max, const Vec2& a, const Vec2& b, Vec2& out)
{
    Vec3 hit;
    if (!SegmentBoxIntersect(Vec3(min.x, min.y, -1.0f), Vec3(max.x, max.y, 1.0f), Vec3(a.x, a.y, 0.0f),
                             Vec3(b.x, b.y, 0.0f), hit))
        return false;
    out = Vec2(hit.x, hit.y);
    return true;
}

// u and v are the weights of B and C at the hit point. The sign of det is not tested, so both
// sides of the triangle can be hit. The distance counts in lengths of direction: from (0.25, 0.25,
// 1) along (0, 0, -2) onto (0, 0, 0), (1, 0, 0), (0, 1, 0), u and v are 0.25 and t is 0.5.
bool RayTriangleIntersect(const Vec3& origin, const Vec3& direction, const Vec3& A, const Vec3& B, const Vec3& C,
                          float* t)
{
    const Vec3 e1 = B - A, e2 = C - A;
    const Vec3 pv = Cross(direction, e2);
    const float det = Dot(e1, pv);
    // No usable inverse exists when the ray runs parallel to the triangle's plane or the triangle
    // has no area.
    if (std::fabs(det) <= 1.1754944e-38f) return false;
    const float inv = 1.0f / det;
    const Vec3 s = origin - A;
    const float u = Dot(s, pv) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const Vec3 qv = Cross(s, e1);
    const float v = Dot(direction, qv) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float hit = Dot(e2, qv) * inv;
    if (hit < 0.0f) return false;
    if (t) *t = hit;
    return true;
}

}  // namespace math
