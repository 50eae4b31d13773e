#pragma once
#include "math/vector.h"

namespace math {

// A 4x4 transform in the Direct3D layout: 16 floats row after row, vectors
// are rows multiplied from the left, so the translation sits in row 4. The
// graphics device hands the floats to the device unchanged.
class Matrix {
public:
    float m[4][4];

    Matrix() { Identity(); }
    Matrix(float m11, float m12, float m13, float m14,
           float m21, float m22, float m23, float m24,
           float m31, float m32, float m33, float m34,
           float m41, float m42, float m43, float m44);
    explicit Matrix(const float* values);

    void Identity();

    // Row and column counted from 0.
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
    const float* Data() const { return &m[0][0]; }

    Vec3 GetAxisX() const { return Vec3(m[0][0], m[1][0], m[2][0]); }
    Vec3 GetAxisY() const { return Vec3(m[0][1], m[1][1], m[2][1]); }
    Vec3 GetAxisZ() const { return Vec3(m[0][2], m[1][2], m[2][2]); }
    Vec3 GetTranslation() const { return Vec3(m[3][0], m[3][1], m[3][2]); }
    void SetTranslation(float x, float y, float z)
    {
        m[3][0] = x;
        m[3][1] = y;
        m[3][2] = z;
    }

    // The inverse, or the identity when the matrix is singular.
    Matrix Inverse() const;
    // False, leaving out untouched, when the matrix is singular.
    bool Inverse(Matrix& out) const;

    // The point (x, y, z, 1) times the matrix, divided by the resulting w
    // (when it is not 0).
    Vec3 TransformCoord(const Vec3& p) const;
    // The direction (x, y, z, 0) times the upper 3x3 part.
    Vec3 TransformNormal(const Vec3& d) const;

    bool operator==(const Matrix& o) const;
};

// a x b: first a, then b, in the row-vector convention.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);

// The points p with Dot(normal, p) + distance = 0; positive on the side the
// normal points to.
class Plane {
public:
    Vec3 m_Normal;
    float m_Distance;

    Plane() : m_Normal(0.0f, 1.0f, 0.0f), m_Distance(0.0f) {}
    Plane(float nx, float ny, float nz, float d) : m_Normal(nx, ny, nz), m_Distance(d) {}

    Vec3& GetNormal() { return m_Normal; }
    const Vec3& GetNormal() const { return m_Normal; }
    float GetDistance() const { return m_Distance; }
    float SignedDistance(const Vec3& p) const { return Dot(m_Normal, p) + m_Distance; }

    void SetFromPointNormal(const Vec3& point, const Vec3& normal);
    void SetFromPoints(const Vec3& a, const Vec3& b, const Vec3& c);
    bool IsInFront(const Vec3& p) const { return SignedDistance(p) >= 0.0f; }
    bool RayIntersect(const Vec3& origin, const Vec3& direction, Vec3& out) const;
    Vec3 PerpendicularFromZ() const;
    Vec3 PerpendicularFromX() const;
};

// Six planes: left, right, top, bottom, near, far.
class Frustum {
public:
    enum { PLANE_LEFT, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM, PLANE_NEAR, PLANE_FAR, PLANE_COUNT };
    enum TestResult { INSIDE = 0, INTERSECTING = 1, OUTSIDE = 2 };

    Plane m_Planes[PLANE_COUNT];

    Frustum();

    // Extracts the planes of view x projection (clip depth 0..1). With flip
    // the normals point out of the frustum, so inside is the negative side of
    // every plane.
    bool Build(const Matrix& view, const Matrix& projection, bool normalise, bool flip);
    const Plane& GetPlane(int i) const { return m_Planes[i]; }

    int TestPoint(const Vec3& p) const;
    int TestSphere(const Vec3& centre, float radius) const;
    int TestBox(const Vec3& min, const Vec3& max) const;
};

}  // namespace math
