/*
 * Declares two parallel families of drawables, one writing Vertex3D into a PrimitiveBuffer and one
 * writing ScreenVertex into a PrimitiveBuffer2D, plus the manager that holds an array of each
 * concrete kind. Callers reach the manager through Instance(), hand shapes to the Add methods and
 * draw each family with its own call, Render3D or Render2D. The vertex buffers are passed from
 * primitive to primitive, so what one leaves pending is still there when the next renders.
 */
#pragma once
// Debug primitives collected during a frame and drawn together: 2D lines,
// boxes, circles and splines in screen units, 3D lines, boxes, spheres,
// planes and oriented boxes in world space. Every kind has a fixed pool, so
// adding never allocates.
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graphics_util.h"
#include "math/matrix.h"
#include "math/spline.h"
#include "math/vector.h"

namespace dd {

// Fill colours of filled circles and of filled boxes and planes.
const uint32_t CIRCLE_FILL_COLOR = 0x3AFF3A3A;
const uint32_t AREA_FILL_COLOR = 0x80FF3A3A;

// Vertices waiting to be drawn on one device. VertC has to stay within MaxVertC. The default of 0
// for both means a buffer without storage, which Sphere::Render refuses.
struct PrimitiveBuffer {
    Graphics* pDevice = nullptr;
    Vertex3D* pVertices = nullptr;
    int32_t MaxVertC = 0;
    int32_t VertC = 0;
};

struct PrimitiveBuffer2D {
    Graphics* pDevice = nullptr;
    ScreenVertex* pVertices = nullptr;
    int32_t MaxVertC = 0;
    int32_t VertC = 0;
    float W = 0.0f;
    float H = 0.0f;
};

class PrimitiveBase {
public:
    virtual ~PrimitiveBase() {}
    virtual void Render(PrimitiveBuffer* buffer) = 0;

    static void AddVertex(PrimitiveBuffer* buffer, const math::Vec3& point, uint32_t color);
    static void AddLine(PrimitiveBuffer* buffer, const math::Vec3& from, const math::Vec3& to, uint32_t color);
    // Lines and triangles go through the same buffer, and the buffer has no field saying which of
    // the two its vertices form. Code that changes from one to the other must therefore flush
    // first, as Sphere::Render does with pending lines.
    static void FlushLines(PrimitiveBuffer* buffer);
    static void FlushTriangles(PrimitiveBuffer* buffer);

    uint32_t m_Color = 0xFFFFFFFF;
};

class PrimitiveBase2D {
public:
    virtual ~PrimitiveBase2D() {}
    virtual void Render(PrimitiveBuffer2D* buffer) = 0;

    static void AddVertex(PrimitiveBuffer2D* buffer, const math::Vec2& point, uint32_t color);
    static void AddLine(PrimitiveBuffer2D* buffer, const math::Vec2& from, const math::Vec2& to, uint32_t color);
    // The 2D buffer has no such field either, so the same flush-before-switching rule holds here.
    static void FlushLines(PrimitiveBuffer2D* buffer);
    static void FlushTriangles(PrimitiveBuffer2D* buffer);

    uint32_t m_Color = 0xFFFFFFFF;
};

class Line2D : public PrimitiveBase2D {
public:
    void Set(const math::Vec2& from, const math::Vec2& to, uint32_t color, bool arrow);
    void Render(PrimitiveBuffer2D* buffer) override;
    math::Vec2 m_From, m_To;
    bool m_Arrow = false;
    math::Vec2 m_Barb[2];
};

class Box2D : public PrimitiveBase2D {
public:
    void Render(PrimitiveBuffer2D* buffer) override;
    math::Vec2 m_Corner, m_Opposite;
    bool m_Filled = false;
};

class Circle2D : public PrimitiveBase2D {
public:
    void Render(PrimitiveBuffer2D* buffer) override;
    math::Vec2 m_Center;
    float m_Radius = 0.0f;
    bool m_Filled = false;
};

// Keeps its own copy of the control points: the caller's spline may be
// changed or destroyed before the frame is drawn.
class Spline2 : public PrimitiveBase2D {
public:
    void Set(const math::Spline2D& spline, float width, uint32_t color, bool showPoints, const math::Vec2& origin);
    void Render(PrimitiveBuffer2D* buffer) override;
    math::Vec2 m_Origin;
    std::vector<math::Vec2> m_Points;
    int m_Pieces = 10;
    math::Spline2D m_Curve;  // only its curve type is used
    float m_Width = 0.0f;
    bool m_ShowPoints = false;
};

class Line : public PrimitiveBase {
public:
    void Set(const math::Vec3& from, const math::Vec3& to, uint32_t color, bool arrow);
    void Render(PrimitiveBuffer* buffer) override;
    math::Vec3 m_From, m_To;
    bool m_Arrow = false;
    math::Vec3 m_Barb[4];
};

class Box : public PrimitiveBase {
public:
    void Render(PrimitiveBuffer* buffer) override;
    math::Vec3 m_Min, m_Max;
};

class Sphere : public PrimitiveBase {
public:
    void Render(PrimitiveBuffer* buffer) override;
    math::Vec3 m_Center;
    float m_Radius = 0.0f;
    // Render then draws this sphere with CULL_CW and sets CULL_CCW afterwards.
    bool m_FlipCulling = false;

    // Two poles plus 7 rings of 16 points: 2 + 112 = 114.
    static const int POINT_COUNT = 114;
    // Three per triangle: 16 triangles at each pole and 6 bands of 32 between the rings make 224,
    // and 224 * 3 = 672.
    static const int INDEX_COUNT = 672;
    static const float* GetPoints();  // three floats per point
    // Each index counts points, not floats, so it is multiplied by 3 to reach a coordinate: point
    // 113 starts at float 339. Both tables are static and must not be freed by the caller.
    static const uint16_t* GetIndices();
};

class Plane : public PrimitiveBase {
public:
    void Render(PrimitiveBuffer* buffer) override;
    math::Vec3 m_Size;
    math::Vec3 m_Center;
    math::Plane m_Plane;
    bool m_Filled = false;
};

class OBB : public PrimitiveBase {
public:
    void Render(PrimitiveBuffer* buffer) override;
    math::Vec3 m_Size;
    math::Matrix m_Placement;
};

class DDMan {
public:
    // The values index m_UsedA and KIND_COUNT sizes it, so they must run from 0 without gaps. The
    // enumerators share their names with the primitive classes and hide them inside DDMan, which
    // is why the pool members below are written with dd::.
    enum KIND { Sphere = 0, Line = 1, Box = 2, Plane = 3, OBB = 4, Line2D = 5, Box2D = 6, Circle2D = 7, Spline2 = 8,
                KIND_COUNT = 9 };
    enum {
        SPHERE_COUNT = 200,
        LINE_COUNT = 5000,
        BOX_COUNT = 10000,
        PLANE_COUNT = 200,
        OBB_COUNT = 200,
        LINE_2D_COUNT = 5000,
        BOX_2D_COUNT = 4000,
        CIRCLE_2D_COUNT = 1000,
        SPLINE2_COUNT = 400
    };
    // Divisible by 2 and by 3, so a full buffer of this size ends on a whole line or triangle. A
    // buffer that spheres are drawn through needs more than 1344 vertices, or Sphere::Render logs
    // an error and draws nothing.
    static const int32_t VERTEX_COUNT = 3000;

    static DDMan& Instance();
    ~DDMan();

    void AddLine2D(const math::Vec2& from, const math::Vec2& to, uint32_t color, bool arrow);
    void AddBox2D(const math::Vec2& corner, const math::Vec2& opposite, uint32_t color, bool filled);
    void AddCircle2D(const math::Vec2& center, float radius, uint32_t color, bool filled);
    // Unlike the other shapes, a capsule has no KIND and no pool of its own.
    void AddCapsule2D(const math::Vec2& from, const math::Vec2& to, float radius, uint32_t color);
    void AddSpline2(const math::Spline2D& spline, float width, uint32_t color, bool showPoints,
                    const math::Vec2& origin);
    void AddLine(const math::Vec3& from, const math::Vec3& to, uint32_t color, bool arrow);
    void AddBox(const math::Vec3& minimum, const math::Vec3& maximum, uint32_t color);
    void AddSphere(const math::Vec3& center, float radius, bool flipCulling, uint32_t color);
    void AddPlane(const math::Vec3& center, const math::Vec3& size, const math::Plane& plane, uint32_t color,
                  bool filled);
    void AddOBB(const math::Vec3& size, const math::Matrix& placement, uint32_t color);
    bool Render2D();
    bool Render3D();
    void Reset();

    // A kind outside the enum reads as 0 instead of indexing past the array: GetUsed(-1) and
    // GetUsed(9) both give 0.
    int32_t GetUsed(int kind) const { return kind >= 0 && kind < KIND_COUNT ? m_UsedA[kind] : 0; }

private:
    DDMan();
    DDMan(const DDMan&) = delete;
    DDMan& operator=(const DDMan&) = delete;

    // False (with the kind's assertion text logged) when the pool is full.
    bool HasRoom(int kind);
    void SetStates(bool depth);

    int32_t m_UsedA[KIND_COUNT];
    PrimitiveBuffer m_Buffer3D;
    PrimitiveBuffer2D m_Buffer2D;
    // Each pool is an array of one concrete class, because elements of different sizes cannot
    // share an array of the base class. The arrays are freed with the manager.
    std::unique_ptr<dd::Line[]> m_Lines;
    std::unique_ptr<dd::Box[]> m_Boxes;
    std::unique_ptr<dd::Sphere[]> m_Spheres;
    std::unique_ptr<dd::Plane[]> m_Planes;
    std::unique_ptr<dd::OBB[]> m_OBBs;
    std::unique_ptr<dd::Line2D[]> m_Lines2D;
    std::unique_ptr<dd::Box2D[]> m_Boxes2D;
    std::unique_ptr<dd::Circle2D[]> m_Circles2D;
    std::unique_ptr<dd::Spline2[]> m_Splines2;
};

}  // namespace dd
