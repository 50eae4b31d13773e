/*
 * Fixes the conventions that matrix, plane and frustum code share: row-major storage, row vectors
 * multiplied from the left, translation in the fourth row and Direct3D depth 0..1. The helpers
 * build matrices with known effects, which the tests then multiply, invert or hand to a frustum.
 * Frustum tests depend on the flip argument of Build, which decides whether plane normals point
 * into or out of the volume; the classification tests all use the flipped, outward form.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/matrix.h"

using math::Frustum;
using math::Matrix;
using math::Plane;
using math::Vec3;

namespace {

void ExpectMatrixNear(const Matrix& a, const Matrix& b, float tolerance)
{
    // Indices run from 0, but the message adds 1 so that a failure reads in the usual row, column
    // numbering.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r + 1 << "," << c + 1;
}

Matrix Translation(float x, float y, float z)
{
    Matrix m;
    m.SetTranslation(x, y, z);
    return m;
}

// Rotation about z by a quarter turn in the row-vector convention:
// (1, 0, 0) becomes (0, 1, 0).
Matrix RotationZ90()
{
    return Matrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// A Direct3D left-handed perspective with depth 0..1.
Matrix Perspective(float fovY, float aspect, float zn, float zf)
{
    const float ys = 1.0f / std::tan(fovY / 2.0f);
    const float xs = ys / aspect;
    const float q = zf / (zf - zn);
    // The 1 in the third row copies z into w, so the later division is by depth. The last two rows
    // map z = zn to 0 and z = zf to 1: with 1 and 100, q is 100/99, and (100q - q) / 100 = 1.
    return Matrix(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
}

}  // namespace

TEST(Matrix, LayoutIsRowMajorWithTranslationInRowFour)
{
    const Matrix id;
    EXPECT_EQ(id, Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_EQ(id.GetTranslation(), Vec3());

    float values[16];
    // Element i holds i + 1, so each value reveals the position it was read from.
    for (int i = 0; i < 16; ++i) values[i] = float(i + 1);
    const Matrix m(values);
    // Element (r, c) counted from 1 is float 4(r - 1) + (c - 1).
    EXPECT_EQ(m.Data()[4 * (2 - 1) + (3 - 1)], 7.0f);
    EXPECT_EQ(m(1, 2), 7.0f);
    // The axes are read down the columns: 1, 5, 9 are elements 0, 4 and 8. The translation is read
    // along a row instead, from elements 12 to 14.
    EXPECT_EQ(m.GetAxisX(), Vec3(1, 5, 9));
    EXPECT_EQ(m.GetAxisY(), Vec3(2, 6, 10));
    EXPECT_EQ(m.GetAxisZ(), Vec3(3, 7, 11));
    EXPECT_EQ(m.GetTranslation(), Vec3(13, 14, 15));

    Matrix t;
    t.SetTranslation(4, 5, 6);
    EXPECT_EQ(t.Data()[12], 4.0f);
    EXPECT_EQ(t.Data()[14], 6.0f);
    // A row vector times the matrix picks the translation up.
    EXPECT_EQ(t.TransformCoord(Vec3(1, 1, 1)), Vec3(5, 6, 7));
    // Directions leave the translation out, so the vector comes back unchanged.
    EXPECT_EQ(t.TransformNormal(Vec3(1, 1, 1)), Vec3(1, 1, 1));
}

TEST(Matrix, MultiplyAppliesTheLeftOperandFirst)
{
    const Matrix rotThenMove = math::MatrixMultiply(RotationZ90(), Translation(10, 0, 0));
    const Matrix moveThenRot = math::MatrixMultiply(Translation(10, 0, 0), RotationZ90());
    // (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 1, 0). In the other order it moves to
    // (11, 0, 0) first and turns to (0, 11, 0).
    EXPECT_EQ(rotThenMove.TransformCoord(Vec3(1, 0, 0)), Vec3(10, 1, 0));
    EXPECT_EQ(moveThenRot.TransformCoord(Vec3(1, 0, 0)), Vec3(0, 11, 0));
    EXPECT_EQ(moveThenRot.GetTranslation(), Vec3(0, 10, 0));
    EXPECT_EQ(math::MatrixMultiply(Matrix(), rotThenMove), rotThenMove);
}

class MatrixInverse : public ::testing::TestWithParam<Matrix> {};
TEST_P(MatrixInverse, TimesTheMatrixIsTheIdentity)
{
    const Matrix m = GetParam();
    Matrix inv;
    ASSERT_TRUE(m.Inverse(inv));
    ExpectMatrixNear(math::MatrixMultiply(m, inv), Matrix(), 1e-5f);
    ExpectMatrixNear(math::MatrixMultiply(inv, m), Matrix(), 1e-5f);
    // With a tolerance of 0, the overload that returns the inverse must match the other one
    // exactly.
    ExpectMatrixNear(m.Inverse(), inv, 0.0f);
}
// The perspective matrix matters here because its fourth column is not 0, 0, 0, 1; an inverse
// written just for rotation plus translation would fail on it.
INSTANTIATE_TEST_SUITE_P(Transforms, MatrixInverse,
                         ::testing::Values(Matrix(), Translation(3, -4, 5), RotationZ90(),
                                           math::MatrixMultiply(RotationZ90(), Translation(1, 2, 3)),
                                           Perspective(1.0f, 4.0f / 3.0f, 1.0f, 100.0f),
                                           Matrix(2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1)));

TEST(Matrix, SingularInverseFailsAndGivesTheIdentity)
{
    // The third row is all zero, so z is lost and the determinant is 0.
    const Matrix flat(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    Matrix out = Translation(7, 7, 7);
    // The two overloads fail differently: this one returns false and leaves out as it was, the
    // other has no way to report failure and returns the identity.
    EXPECT_FALSE(flat.Inverse(out));
    EXPECT_EQ(out, Translation(7, 7, 7));
    EXPECT_EQ(flat.Inverse(), Matrix());
}

struct PlaneRow {
    float nx, ny, nz, d;
};

TEST(Frustum, IdentityPlanesFollowTheDirect3DExtraction)
{
    // Unflipped normals point inwards, and a point is on the inner side where n.p + d is positive.
    // The rows stand for x > -1, x < 1, y < 1, y > -1, z > 0 and z < 1. Flipping negates normal
    // and distance together, so the plane stays in place and just its sides swap.
    const PlaneRow expected[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}};
    for (bool flip : {false, true}) {
        Frustum f;
        EXPECT_TRUE(f.Build(Matrix(), Matrix(), false, flip));
        const float s = flip ? -1.0f : 1.0f;
        for (int i = 0; i < 6; ++i) {
            const Plane& p = f.GetPlane(i);
            EXPECT_EQ(p.m_Normal, Vec3(s * expected[i].nx, s * expected[i].ny, s * expected[i].nz)) << i;
            EXPECT_EQ(p.m_Distance, s * expected[i].d) << i;
        }
    }
}

// The meaning of a and b depends on kind: a is the point, the sphere's centre or the box's minimum
// corner, and b is read for boxes as the maximum corner.
struct FrustumCase {
    const char* name;
    int kind;  // 0 point, 1 sphere, 2 box
    Vec3 a, b;
    float radius;
    int result;
};
class FrustumTest : public ::testing::TestWithParam<FrustumCase> {};

TEST_P(FrustumTest, ClassifiesAgainstTheFlippedIdentityFrustum)
{
    Frustum f;
    f.Build(Matrix(), Matrix(), false, true);
    const FrustumCase& c = GetParam();
    int result = -1;
    if (c.kind == 0) result = f.TestPoint(c.a);
    if (c.kind == 1) result = f.TestSphere(c.a, c.radius);
    if (c.kind == 2) result = f.TestBox(c.a, c.b);
    EXPECT_EQ(result, c.result);
}

// The volume is x and y in -1..1 and z in 0..1. A point exactly on a plane is outside. The
// crossing sphere reaches 0.6 from z = 0.5 and so passes both depth planes, while the outside one
// at x = 3 is 2 away from the plane x = 1 with a radius of 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrustumTest,
    ::testing::Values(FrustumCase{"PointInside", 0, Vec3(0, 0, 0.5f), Vec3(), 0, Frustum::INSIDE},
                      FrustumCase{"PointOnNearPlane", 0, Vec3(0, 0, 0), Vec3(), 0, Frustum::OUTSIDE},
                      FrustumCase{"PointBeyondFar", 0, Vec3(0, 0, 2), Vec3(), 0, Frustum::OUTSIDE},
                      FrustumCase{"SphereInside", 1, Vec3(0, 0, 0.5f), Vec3(), 0.1f, Frustum::INSIDE},
                      FrustumCase{"SphereCrossing", 1, Vec3(0, 0, 0.5f), Vec3(), 0.6f, Frustum::INTERSECTING},
                      FrustumCase{"SphereOutside", 1, Vec3(3, 0, 0.5f), Vec3(), 0.5f, Frustum::OUTSIDE},
                      FrustumCase{"BoxInside", 2, Vec3(-0.1f, -0.1f, 0.4f), Vec3(0.1f, 0.1f, 0.6f), 0, Frustum::INSIDE},
                      FrustumCase{"BoxCrossing", 2, Vec3(0.5f, 0.5f, 0.5f), Vec3(2, 2, 0.6f), 0, Frustum::INTERSECTING},
                      FrustumCase{"BoxOutside", 2, Vec3(2, 2, 0.5f), Vec3(3, 3, 0.6f), 0, Frustum::OUTSIDE}),
    [](const ::testing::TestParamInfo<FrustumCase>& info) { return info.param.name; });

TEST(Frustum, BuildsFromViewTimesProjection)
{
    // Camera at z = -10 looking down +z: the view moves the world by +10.
    const Matrix view = Translation(0, 0, 10);
    // The angle is a quarter turn, so the half angle's tangent is 1 and the side planes lie where
    // |x| equals the view depth.
    const Matrix proj = Perspective(1.5707963f, 1.0f, 1.0f, 100.0f);
    Frustum f;
    f.Build(view, proj, true, true);
    EXPECT_EQ(f.TestPoint(Vec3(0, 0, 0)), Frustum::INSIDE);
    EXPECT_EQ(f.TestPoint(Vec3(0, 0, -10.5f)), Frustum::OUTSIDE);  // behind the near plane
    EXPECT_EQ(f.TestPoint(Vec3(0, 0, 95)), Frustum::OUTSIDE);      // past the far plane
    EXPECT_EQ(f.TestPoint(Vec3(9, 0, 0)), Frustum::INSIDE);        // 90 degrees: |x| < distance
    EXPECT_EQ(f.TestPoint(Vec3(11, 0, 0)), Frustum::OUTSIDE);
    // The centre lies on the side plane at depth 10, so a sphere of any positive radius crosses
    // it.
    EXPECT_EQ(f.TestSphere(Vec3(10, 0, 0), 0.5f), Frustum::INTERSECTING);
    // Normalised planes give true distances.
    EXPECT_NEAR(f.GetPlane(Frustum::PLANE_NEAR).m_Normal.Magnitude(), 1.0f, 1e-5f);
    // The near plane is at world z = -9. The flipped normal points outwards, so inside points have
    // negative distances: -9 for the origin.
    EXPECT_NEAR(f.GetPlane(Frustum::PLANE_NEAR).SignedDistance(Vec3(0, 0, 0)), -9.0f, 1e-4f);
}

TEST(Frustum, NormalisingADegeneratePlaneLeavesItFinite)
{
    Frustum f;
    const Matrix zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // The product is all zeros, so each plane has a normal of length 0, and dividing by that
    // length would give NaN.
    f.Build(zero, Matrix(), true, false);
    for (int i = 0; i < Frustum::PLANE_COUNT; ++i) {
        EXPECT_EQ(f.GetPlane(i).m_Normal, Vec3()) << i;
        EXPECT_FALSE(std::isnan(f.GetPlane(i).m_Distance));
    }
}

struct RayCase {
    const char* name;
    Vec3 origin, direction;
    bool hit;
    Vec3 point;
};
class PlaneRay : public ::testing::TestWithParam<RayCase> {};
TEST_P(PlaneRay, HitsOnlyAheadAndNotWhenParallel)
{
    const Plane ground;
    Vec3 out(-9, -9, -9);
    const RayCase& c = GetParam();
    EXPECT_EQ(ground.RayIntersect(c.origin, c.direction, out), c.hit);
    if (c.hit) {
        EXPECT_EQ(out, c.point);
    }
}
// A ray that starts on the plane hits at its own origin. One pointing away is a miss, although the
// full line through it would cross the plane.
INSTANTIATE_TEST_SUITE_P(Cases, PlaneRay,
                         ::testing::Values(RayCase{"Down", Vec3(0, 5, 0), Vec3(0, -1, 0), true, Vec3(0, 0, 0)},
                                           RayCase{"Parallel", Vec3(0, 5, 0), Vec3(1, 0, 0), false, Vec3()},
                                           RayCase{"Behind", Vec3(0, 5, 0), Vec3(0, 1, 0), false, Vec3()},
                                           RayCase{"OnPlane", Vec3(2, 0, 3), Vec3(0, -1, 0), true, Vec3(2, 0, 3)}),
                         [](const ::testing::TestParamInfo<RayCase>& info) { return info.param.name; });

TEST(Plane, ConstructionSidesAndPerpendiculars)
{
    Plane p;
    EXPECT_EQ(p.m_Normal, Vec3(0, 1, 0));
    EXPECT_EQ(p.m_Distance, 0.0f);
    // A point exactly on the plane counts as being in front.
    EXPECT_TRUE(p.IsInFront(Vec3(0, 0, 0)));
    EXPECT_FALSE(p.IsInFront(Vec3(0, -0.1f, 0)));

    // The normal is scaled to unit length first, and the distance is then -(n.p) = -2, so that n.p
    // + d is 0 on the plane.
    p.SetFromPointNormal(Vec3(0, 0, 2), Vec3(0, 0, 5));
    EXPECT_EQ(p.m_Normal, Vec3(0, 0, 1));
    EXPECT_EQ(p.m_Distance, -2.0f);
    p.SetFromPointNormal(Vec3(1, 1, 1), Vec3());
    EXPECT_EQ(p.m_Normal, Vec3());

    // The normal follows the order of the points: (2, 0, 0) cross (0, 5, 0) points to +z. Swapping
    // two points would turn it round.
    p.SetFromPoints(Vec3(0, 0, 3), Vec3(2, 0, 3), Vec3(0, 5, 3));
    EXPECT_EQ(p.m_Normal, Vec3(0, 0, 1));
    EXPECT_EQ(p.m_Distance, -3.0f);

    // This normal is parallel to z, so a cross product with the z axis would vanish; (1, 0, 0) is
    // expected in its place.
    EXPECT_EQ(Plane(0, 0, 1, 0).PerpendicularFromZ(), Vec3(1, 0, 0));
    EXPECT_EQ(Plane().PerpendicularFromX(), Vec3(0, 0, 1));
    EXPECT_EQ(Plane().PerpendicularFromZ(), Vec3(-1, 0, 0));
}
