/*
 * Multiplies and inverts row-vector transforms and tests shapes against planes taken from them.
 * Frustum::Build combines view and projection, reads six planes off the columns of the product,
 * and the point, sphere and box tests then compare signed distances with those planes. These tests
 * treat the negative side as inside, so they need planes built with flip, and TestSphere needs
 * unit normals as well.
 */
#include "math/matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace math {

Matrix::Matrix(float m11, float m12, float m13, float m14,
               float m21, float m22, float m23, float m24,
               float m31, float m32, float m33, float m34,
               float m41, float m42, float m43, float m44)
{
    const float v[16] = {m11, m12, m13, m14, m21, m22, m23, m24,
                         m31, m32, m33, m34, m41, m42, m43, m44};
    std::memcpy(m, v, sizeof(m));
}

Matrix::Matrix(const float* values)
{
    std::memcpy(m, values, sizeof(m));
}

void Matrix::Identity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = (r == c) ? 1.0f : 0.0f;
}

// Exact, with no tolerance: results that differ by rounding are unequal, and a matrix holding a
// NaN does not equal itself.
bool Matrix::operator==(const Matrix& o) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c]) return false;
    return true;
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

bool Matrix::Inverse(Matrix& out) const
{
    // Gauss-Jordan elimination with partial pivoting, in double precision so
    // that projection matrices with large depth ranges keep their accuracy.
    double a[4][8];
    // The right half starts as the identity; the row steps that reduce the left half to the
    // identity turn the right half into the inverse.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[r][c];
            a[r][c + 4] = (r == c) ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // A column starting 0, 3 would divide by 0 without the swap, though the matrix may well be
        // invertible.
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    // Written only after success and from the working copy, so out may be this same matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(a[r][c + 4]);
    return true;
}

Matrix Matrix::Inverse() const
{
    Matrix out;
    if (!Inverse(out)) out.Identity();
    return out;
}

Vec3 Matrix::TransformCoord(const Vec3& p) const
{
    const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    // A last column of 0, 0, 0, 1 gives w = 1 and needs no division; at w = 0 the undivided sums
    // are returned.
    if (w == 0.0f || w == 1.0f) return Vec3(x, y, z);
    const float inv = 1.0f / w;
    return Vec3(x * inv, y * inv, z * inv);
}

Vec3 Matrix::TransformNormal(const Vec3& d) const
{
    return Vec3(d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
                d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]);
}

void Plane::SetFromPointNormal(const Vec3& point, const Vec3& normal)
{
    m_Normal = normal;
    m_Normal.Normalize();
    // Taken with the unit normal: point (0, 5, 0) and normal (0, 2, 0) give normal (0, 1, 0) and
    // distance -5.
    m_Distance = -Dot(point, m_Normal);
}

void Plane::SetFromPoints(const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 ab = b - a, ac = c - a;
    ab.Normalize();
    ac.Normalize();
    // The order of the points picks the side: swapping b and c flips the normal.
    m_Normal = Cross(ab, ac);
    m_Normal.Normalize();
    m_Distance = -Dot(m_Normal, a);
}

// Solves for t along the ray. With normal (0, 1, 0), distance -5, origin (0, 8, 0) and direction
// (0, -1, 0), k is -1, t is 3 and the hit is (0, 5, 0). A parallel ray misses even when it lies in
// the plane.
bool Plane::RayIntersect(const Vec3& origin, const Vec3& direction, Vec3& out) const
{
    const float k = Dot(m_Normal, direction);
    if (k == 0.0f) return false;
    const float t = -(Dot(m_Normal, origin) + m_Distance) / k;
    if (t < 0.0f) return false;
    out = origin + direction * t;
    return true;
}

static Vec3 PerpendicularFrom(const Vec3& normal, Vec3 a)
{
    // An axis almost parallel to the normal leaves a cross product near zero, with no reliable
    // direction, so Y replaces it.
    if (std::fabs(Dot(normal, a)) > 0.99f) a = Vec3(0.0f, 1.0f, 0.0f);
    Vec3 p = Cross(a, normal);
    p.Normalize();
    return p;
}

Vec3 Plane::PerpendicularFromZ() const { return PerpendicularFrom(m_Normal, Vec3(0.0f, 0.0f, 1.0f)); }
Vec3 Plane::PerpendicularFromX() const { return PerpendicularFrom(m_Normal, Vec3(1.0f, 0.0f, 0.0f)); }

// The line is endless, as t is not held to 0..1: n = (1, 0), d = -2, a = (0, 0), b = (1, 0) give t
// = 2, past b. A parallel line returns a.
Vec2 IntersectLine(const Vec2& n, float d, const Vec2& a, const Vec2& b)
{
    const Vec2 ab = b - a;
    const float den = Dot(n, ab);
    if (den == 0.0f) return a;
    const float t = -(Dot(n, a) + d) / den;
    return a + ab * t;
}

Vec3 IntersectLinePlane(Plane plane, const Vec3& a, const Vec3& b)
{
    const Vec3 ab = b - a;
    const float den = Dot(plane.m_Normal, ab);
    if (den == 0.0f) return a;
    const float t = -(Dot(plane.m_Normal, a) + plane.m_Distance) / den;
    return a + ab * t;
}

// Every signed distance to a zero plane is 0, so before Build TestPoint reports OUTSIDE and
// TestBox INTERSECTING.
Frustum::Frustum()
{
    for (Plane& p : m_Planes) p = Plane(0.0f, 0.0f, 0.0f, 0.0f);
}

bool Frustum::Build(const Matrix& view, const Matrix& projection, bool normalise, bool flip)
{
    const Matrix mx = MatrixMultiply(view, projection);
    auto col = [&mx](int j, int r) { return mx.m[r][j]; };
    // Column j of the combined matrix as (normal, distance) pieces.
    for (int r = 0; r < 4; ++r) {
        const float c1 = col(0, r), c2 = col(1, r), c3 = col(2, r), c4 = col(3, r);
        // Each clip coordinate is the point times one column, so -w <= x becomes column 4 + column
        // 1 >= 0, and 0 <= z becomes column 3 alone. The order must match the PLANE_ enum.
        const float v[PLANE_COUNT] = {c4 + c1, c4 - c1, c4 - c2, c4 + c2, c3, c4 - c3};
        for (int p = 0; p < PLANE_COUNT; ++p) {
            Plane& pl = m_Planes[p];
            if (r == 0) pl.m_Normal.x = v[p];
            else if (r == 1) pl.m_Normal.y = v[p];
            else if (r == 2) pl.m_Normal.z = v[p];
            else pl.m_Distance = v[p];
        }
    }
    for (Plane& pl : m_Planes) {
        if (normalise) {
            // A degenerate plane (zero normal) is left as it is.
            const float len = pl.m_Normal.Magnitude();
            if (len > 0.0f) {
                const float k = 1.0f / len;
                pl.m_Normal *= k;
                pl.m_Distance *= k;
            }
        }
        if (flip) {
            pl.m_Normal = -pl.m_Normal;
            pl.m_Distance = -pl.m_Distance;
        }
    }
    return true;
}

int Frustum::TestPoint(const Vec3& p) const
{
    for (const Plane& pl : m_Planes)
        if (pl.SignedDistance(p) >= 0.0f) return OUTSIDE;
    return INSIDE;
}

int Frustum::TestSphere(const Vec3& centre, float radius) const
{
    int inner = 0;
    for (const Plane& pl : m_Planes) {
        const float d = pl.SignedDistance(centre);
        // With radius 2, a distance of 2 is outside, -1 crosses and -3 is fully behind this plane.
        if (d >= radius) return OUTSIDE;
        if (d < -radius) ++inner;
    }
    return inner == PLANE_COUNT ? INSIDE : INTERSECTING;
}

int Frustum::TestBox(const Vec3& min, const Vec3& max) const
{
    bool crossing = false;
    for (const Plane& pl : m_Planes) {
        const Vec3& n = pl.m_Normal;
        // The corners farthest against and along the normal decide for all eight. With normal (1,
        // 0, 0), distance -4 and x from 2 to 5 they give -2 and 1, so the box crosses.
        const Vec3 inner(n.x >= 0.0f ? min.x : max.x, n.y >= 0.0f ? min.y : max.y, n.z >= 0.0f ? min.z : max.z);
        const Vec3 outer(n.x >= 0.0f ? max.x : min.x, n.y >= 0.0f ? max.y : min.y, n.z >= 0.0f ? max.z : min.z);
        if (pl.SignedDistance(inner) > 0.0f) return OUTSIDE;
        if (pl.SignedDistance(outer) >= 0.0f) crossing = true;
    }
    return crossing ? INTERSECTING : INSIDE;
}

}  // namespace math
