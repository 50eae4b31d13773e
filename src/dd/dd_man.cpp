/*
 * Queues debug shapes during a frame and draws them in batches through the graphics device. The
 * Add methods of DDMan fill elements of fixed-size pools, and m_UsedA holds how many of each are
 * taken. Render3D and Render2D walk the pools, and the shapes append coloured vertices to a shared
 * buffer, which is drawn when it fills up, around filled shapes and at the end. Render2D empties
 * the 3D pools too, so Render3D has to come first in a frame. 2D points are fractions of the
 * screen and become pixels only as they enter the buffer.
 */
#include "dd/dd_man.h"

#include <cmath>
#include <cstring>

#include "util/log.h"

namespace dd {

// ---- buffers ---------------------------------------------------------------

void PrimitiveBase::AddVertex(PrimitiveBuffer* buffer, const math::Vec3& point, uint32_t color)
{
    // An overflow here draws the pending vertices as lines. Filled shapes therefore start from an
    // empty buffer and must fit in it whole, or part of their triangles would come out as a line
    // list.
    if (buffer->VertC + 2 >= buffer->MaxVertC) FlushLines(buffer);
    Vertex3D& vertex = buffer->pVertices[buffer->VertC++];
    vertex.x = point.x;
    vertex.y = point.y;
    vertex.z = point.z;
    vertex.color = color;
    vertex.u = vertex.v = 0.0f;
}

// Flushing before the pair keeps both ends in one batch, given an even capacity and an even count.
// With a capacity of 10, a line added at 6 vertices brings the count to 8, and the next one
// flushes first because 8 + 2 reaches 10.
void PrimitiveBase::AddLine(PrimitiveBuffer* buffer, const math::Vec3& from, const math::Vec3& to, uint32_t color)
{
    if (buffer->VertC + 2 >= buffer->MaxVertC) FlushLines(buffer);
    AddVertex(buffer, from, color);
    AddVertex(buffer, to, color);
}

void PrimitiveBase::FlushLines(PrimitiveBuffer* buffer)
{
    if (buffer->VertC <= 0) return;
    buffer->pDevice->DrawArray3D(buffer->pVertices, static_cast<unsigned>(buffer->VertC), Graphics::PRIM_LINELIST);
    buffer->VertC = 0;
}

// The buffer does not record which kind of vertices it holds; the flush that is called decides.
// Lines and triangles must therefore never wait in it together.
void PrimitiveBase::FlushTriangles(PrimitiveBuffer* buffer)
{
    if (buffer->VertC <= 0) return;
    buffer->pDevice->DrawArray3D(buffer->pVertices, static_cast<unsigned>(buffer->VertC),
                                 Graphics::PRIM_TRIANGLELIST);
    std::memset(static_cast<void*>(buffer->pVertices), 0, sizeof(Vertex3D) * buffer->MaxVertC);
    buffer->VertC = 0;
}

void PrimitiveBase2D::AddVertex(PrimitiveBuffer2D* buffer, const math::Vec2& point, uint32_t color)
{
    if (buffer->VertC + 2 >= buffer->MaxVertC) FlushLines(buffer);
    // With W = 800 and H = 600 the point (0.5, 0.5) becomes pixel (400, 300).
    buffer->pVertices[buffer->VertC++].Set(point.x * buffer->W, point.y * buffer->H, color, 0.0f, 0.0f);
}

void PrimitiveBase2D::AddLine(PrimitiveBuffer2D* buffer, const math::Vec2& from, const math::Vec2& to,
                              uint32_t color)
{
    if (buffer->VertC + 2 >= buffer->MaxVertC) FlushLines(buffer);
    AddVertex(buffer, from, color);
    AddVertex(buffer, to, color);
}

void PrimitiveBase2D::FlushLines(PrimitiveBuffer2D* buffer)
{
    if (buffer->VertC <= 0) return;
    buffer->pDevice->DrawArray(buffer->pVertices, static_cast<unsigned>(buffer->VertC), Graphics::PRIM_LINELIST);
    buffer->VertC = 0;
}

void PrimitiveBase2D::FlushTriangles(PrimitiveBuffer2D* buffer)
{
    if (buffer->VertC <= 0) return;
    buffer->pDevice->DrawArray(buffer->pVertices, static_cast<unsigned>(buffer->VertC),
                               Graphics::PRIM_TRIANGLELIST);
    std::memset(static_cast<void*>(buffer->pVertices), 0, sizeof(ScreenVertex) * buffer->MaxVertC);
    buffer->VertC = 0;
}

// ---- 2D primitives -----------------------------------------------------------

void Line2D::Set(const math::Vec2& from, const math::Vec2& to, uint32_t color, bool arrow)
{
    m_From = from;
    m_To = to;
    m_Color = color;
    m_Arrow = arrow;
    // Render reads the barbs only while m_Arrow is set, so values left by an earlier use of this
    // element are not drawn.
    if (!arrow) return;
    const math::Vec2 d = to - from;
    // p is d turned by a quarter and just as long, so the head grows with the line: 20% back from
    // the tip and 10% to either side. From (0, 0) to (1, 0) the barbs land on (0.8, -0.1) and
    // (0.8, 0.1).
    const math::Vec2 p(d.y, -d.x);
    m_Barb[0] = to - d * 0.2f + p * 0.1f;
    m_Barb[1] = to - d * 0.2f - p * 0.1f;
}

void Line2D::Render(PrimitiveBuffer2D* buffer)
{
    AddLine(buffer, m_From, m_To, m_Color);
    if (!m_Arrow) return;
    AddLine(buffer, m_To, m_Barb[0], m_Color);
    AddLine(buffer, m_To, m_Barb[1], m_Color);
}

void Box2D::Render(PrimitiveBuffer2D* buffer)
{
    const float ex = m_Opposite.x - m_Corner.x;
    const float ey = m_Opposite.y - m_Corner.y;
    if (m_Filled) {
        // Lines still waiting are drawn now; left in the buffer, they would be read as triangle
        // corners.
        FlushLines(buffer);
        math::Vec2 c = m_Corner;
        float fx = ex, fy = ey;
        // Moves c to the smallest x and y, so the winding is the same whichever two corners were
        // given. Corner (0.6, 0.2) with opposite (0.2, 0.5) gives c = (0.2, 0.2), fx = 0.4 and fy
        // = 0.3.
        if (fx < 0.0f) {
            c.x = m_Opposite.x;
            fx = -fx;
        }
        if (fy < 0.0f) {
            c.y = m_Opposite.y;
            fy = -fy;
        }
        AddVertex(buffer, c, AREA_FILL_COLOR);
        AddVertex(buffer, c + math::Vec2(fx, 0.0f), AREA_FILL_COLOR);
        AddVertex(buffer, c + math::Vec2(fx, fy), AREA_FILL_COLOR);
        AddVertex(buffer, c, AREA_FILL_COLOR);
        AddVertex(buffer, c + math::Vec2(fx, fy), AREA_FILL_COLOR);
        AddVertex(buffer, c + math::Vec2(0.0f, fy), AREA_FILL_COLOR);
        FlushTriangles(buffer);
    }
    // The outline can use the signed ex and ey, as lines have no winding: two edges from each
    // given corner close the box in any orientation.
    AddLine(buffer, m_Corner, m_Corner + math::Vec2(ex, 0.0f), m_Color);
    AddLine(buffer, m_Corner, m_Corner + math::Vec2(0.0f, ey), m_Color);
    AddLine(buffer, m_Opposite, m_Opposite - math::Vec2(ex, 0.0f), m_Color);
    AddLine(buffer, m_Opposite, m_Opposite - math::Vec2(0.0f, ey), m_Color);
}

void Circle2D::Render(PrimitiveBuffer2D* buffer)
{
    // Sixteen of these steps make a full turn, so rim(16) meets rim(0) and closes the ring.
    const float step = 0.39269876f;
    // Narrows the x radius so that the circle is round in pixels. At 800 by 600 a radius of 0.1
    // gives 0.1 * 0.75 * 800 = 60 pixels across and 0.1 * 600 = 60 down.
    const float aspect = buffer->H / buffer->W;
    auto rim = [&](int k) {
        const float angle = static_cast<float>(k) * step;
        return m_Center + math::Vec2(std::cos(angle) * m_Radius * aspect, std::sin(angle) * m_Radius);
    };
    if (m_Filled) {
        FlushLines(buffer);
        // The fan of 16 triangles takes 48 vertices, which the buffer has to hold without a flush
        // in AddVertex.
        for (int k = 0; k < 16; ++k) {
            AddVertex(buffer, m_Center, CIRCLE_FILL_COLOR);
            AddVertex(buffer, rim(k), CIRCLE_FILL_COLOR);
            AddVertex(buffer, rim(k + 1), CIRCLE_FILL_COLOR);
        }
        FlushTriangles(buffer);
    }
    for (int k = 0; k < 16; ++k) AddLine(buffer, rim(k), rim(k + 1), m_Color);
}

// Copies the node positions and the curve type, so Render does not go back to the spline, which
// may change or be gone by then. Nodes whose position cannot be read are left out.
void Spline2::Set(const math::Spline2D& spline, float width, uint32_t color, bool showPoints,
                  const math::Vec2& origin)
{
    m_Color = color;
    m_Width = width;
    m_ShowPoints = showPoints;
    m_Origin = origin;
    m_Pieces = spline.GetDrawPieces();
    m_Curve.SetType(spline.GetType());
    // The vector keeps its capacity between frames, so a pool element stops
    // allocating once it has seen its largest spline.
    m_Points.clear();
    for (int i = 0; i < spline.GetNodeC(); ++i) {
        math::Vec2 point;
        if (spline.GetPointPos(i, point)) m_Points.push_back(point);
    }
}

void Spline2::Render(PrimitiveBuffer2D* buffer)
{
    const int n = static_cast<int>(m_Points.size());
    // One point makes no span, and its marker is not drawn either.
    if (n < 2) return;
    const int pieces = m_Pieces > 0 ? m_Pieces : 1;
    for (int j = 0; j <= n - 2; ++j) {
        // The first and last spans lack an outer neighbour, so their own end point is used twice.
        // With three points, span 0 takes points 0, 0, 1, 2 and span 1 takes 0, 1, 2, 2.
        const math::Vec2& p0 = m_Points[j > 0 ? j - 1 : 0];
        const math::Vec2& p1 = m_Points[j];
        const math::Vec2& p2 = m_Points[j + 1];
        const math::Vec2& p3 = j + 2 < n ? m_Points[j + 2] : p2;
        math::Vec2 previous = p1;
        for (int k = 0; k < pieces; ++k) {
            // t never takes the value 0 because previous already starts at p1: four pieces give
            // 0.25, 0.5, 0.75 and 1.
            const float t = static_cast<float>(k + 1) / static_cast<float>(pieces);
            const math::Vec2 q = m_Curve.Interpolate(p0, p1, p2, p3, t);
            AddLine(buffer, previous - m_Origin, q - m_Origin, m_Color);
            previous = q;
        }
    }
    if (!m_ShowPoints) return;
    // Half the width and height of a marker: about 5 pixels each at 800 by 600, which makes a
    // square of 10 pixels there.
    const math::Vec2 u(0.00625f, 0.0f), t(0.0f, 0.0083333f);
    for (const math::Vec2& c : m_Points) {
        const math::Vec2 v = c - m_Origin;
        AddLine(buffer, v - u - t, v + u - t, m_Color);
        AddLine(buffer, v + u - t, v + u + t, m_Color);
        AddLine(buffer, v + u + t, v - u + t, m_Color);
        AddLine(buffer, v - u + t, v - u - t, m_Color);
    }
}

// ---- 3D primitives -----------------------------------------------------------

void Line::Set(const math::Vec3& from, const math::Vec3& to, uint32_t color, bool arrow)
{
    m_From = from;
    m_To = to;
    m_Color = color;
    m_Arrow = arrow;
    if (!arrow) return;
    const math::Vec3 span = to - from;
    const float length = std::sqrt(span.Dot(span));
    // A line of zero length has no direction, so the z axis stands in and the division by zero is
    // avoided.
    const math::Vec3 d = length > 0.0f ? span / length : math::Vec3(0.0f, 0.0f, 1.0f);
    math::Vec3 side(0.0f, 1.0f, 0.0f);
    if (d.Dot(side) > 0.99f) side = math::Vec3(1.0f, 0.0f, 0.0f);
    const math::Vec3 base = to - span * 0.2f;
    math::Vec3 s = d.Cross(side);
    // Each cross product with d turns s a quarter round the line. From (0, 0, 0) to (10, 0, 0),
    // base is (8, 0, 0) and the barbs are (8, 0, 1), (8, -1, 0), (8, 0, -1) and (8, 1, 0). The
    // head's length follows the span, its width does not.
    for (int i = 0; i < 4; ++i) {
        m_Barb[i] = base + s;
        s = d.Cross(s);
    }
}

void Line::Render(PrimitiveBuffer* buffer)
{
    AddLine(buffer, m_From, m_To, m_Color);
    if (!m_Arrow) return;
    for (const math::Vec3& barb : m_Barb) AddLine(buffer, m_To, barb, m_Color);
}

namespace {

// The twelve edges of the box with corners low and high spanned by the
// three edge vectors a, b and c from low.
void AddBoxEdges(PrimitiveBuffer* buffer, const math::Vec3& low, const math::Vec3& high, const math::Vec3& a,
                 const math::Vec3& b, const math::Vec3& c, uint32_t color)
{
    // Needs high to equal low + a + b + c. Three edges leave low, three leave high, and the other
    // six join their far ends.
    PrimitiveBase::AddLine(buffer, low, low + a, color);
    PrimitiveBase::AddLine(buffer, low, low + b, color);
    PrimitiveBase::AddLine(buffer, low, low + c, color);
    PrimitiveBase::AddLine(buffer, high, high - a, color);
    PrimitiveBase::AddLine(buffer, high, high - b, color);
    PrimitiveBase::AddLine(buffer, high, high - c, color);
    PrimitiveBase::AddLine(buffer, low + a, low + a + b, color);
    PrimitiveBase::AddLine(buffer, low + a, low + a + c, color);
    PrimitiveBase::AddLine(buffer, low + b, low + b + a, color);
    PrimitiveBase::AddLine(buffer, low + b, low + b + c, color);
    PrimitiveBase::AddLine(buffer, low + c, low + c + a, color);
    PrimitiveBase::AddLine(buffer, low + c, low + c + b, color);
}

}  // namespace

void Box::Render(PrimitiveBuffer* buffer)
{
    const math::Vec3 span = m_Max - m_Min;
    AddBoxEdges(buffer, m_Min, m_Max, math::Vec3(span.x, 0.0f, 0.0f), math::Vec3(0.0f, span.y, 0.0f),
                math::Vec3(0.0f, 0.0f, span.z), m_Color);
}

void Plane::Render(PrimitiveBuffer* buffer)
{
    const math::Vec3 a = m_Plane.PerpendicularFromZ() * m_Size.x;
    const math::Vec3 b = m_Plane.PerpendicularFromX() * m_Size.z;
    // Going back half of each side from the centre puts k on a corner. The y of m_Size plays no
    // part.
    const math::Vec3 k = m_Center - a * 0.5f - b * 0.5f;
    if (m_Filled) {
        FlushLines(buffer);
        const math::Vec3 quad[6] = {k, k + a, k + a + b, k, k + a + b, k + b};
        for (const math::Vec3& p : quad) AddVertex(buffer, p, AREA_FILL_COLOR);
        // The same vertices in reverse order have the opposite winding, so the fill shows from
        // both sides even when back faces are culled.
        for (int i = 5; i >= 0; --i) AddVertex(buffer, quad[i], AREA_FILL_COLOR);
        // The state has to surround the flush, since that is when the triangles are drawn. The
        // fill is still tested against depth but leaves no depth of its own, so it cannot hide
        // later shapes behind it. The 1 put back matches SetStates(true).
        buffer->pDevice->SetRenderState(Graphics::RS_Z_WRITE, 0);
        FlushTriangles(buffer);
        buffer->pDevice->SetRenderState(Graphics::RS_Z_WRITE, 1);
    }
    AddLine(buffer, k, k + a, m_Color);
    AddLine(buffer, k + a, k + a + b, m_Color);
    AddLine(buffer, k + a + b, k + b, m_Color);
    AddLine(buffer, k + b, k, m_Color);
}

void OBB::Render(PrimitiveBuffer* buffer)
{
    const math::Vec3 x = m_Placement.GetAxisX() * m_Size.x;
    const math::Vec3 y = m_Placement.GetAxisY() * m_Size.y;
    const math::Vec3 z = m_Placement.GetAxisZ() * m_Size.z;
    // m_Size holds full edge lengths and the translation is the centre. Size (2, 4, 6), unrotated
    // at the origin, spans (-1, -2, -3) to (1, 2, 3).
    const math::Vec3 e = (x + y + z) * 0.5f;
    const math::Vec3 p = m_Placement.GetTranslation();
    AddBoxEdges(buffer, p - e, p + e, x, y, z, m_Color);
}

// ---- manager -----------------------------------------------------------------

DDMan& DDMan::Instance()
{
    static DDMan manager;
    return manager;
}

// The pools are made once at full capacity, so adding a shape only fills an element. Inside the
// class, names such as Line and Box are pool indices, which is why the shape types are written
// dd::Line and dd::Box.
DDMan::DDMan()
    : m_Lines(new dd::Line[LINE_COUNT]),
      m_Boxes(new dd::Box[BOX_COUNT]),
      m_Spheres(new dd::Sphere[SPHERE_COUNT]),
      m_Planes(new dd::Plane[PLANE_COUNT]),
      m_OBBs(new dd::OBB[OBB_COUNT]),
      m_Lines2D(new dd::Line2D[LINE_2D_COUNT]),
      m_Boxes2D(new dd::Box2D[BOX_2D_COUNT]),
      m_Circles2D(new dd::Circle2D[CIRCLE_2D_COUNT]),
      m_Splines2(new dd::Spline2[SPLINE2_COUNT])
{
    Reset();
}

// The vertex arrays are made by the first render that finds a device; delete[] accepts the null
// pointer of a buffer that was never used.
DDMan::~DDMan()
{
    delete[] m_Buffer3D.pVertices;
    delete[] m_Buffer2D.pVertices;
}

// Only the counts go back to zero. Elements keep their old contents, so an Add method has to set
// every field that its shape's Render reads.
void DDMan::Reset()
{
    for (int32_t& used : m_UsedA) used = 0;
}

// Only tests for a free element; the caller raises the count when it takes one. Both tables are
// indexed by kind, so their order must match the pool indices, and a new kind needs an entry in
// each.
bool DDMan::HasRoom(int kind)
{
    static const int32_t CAPACITY[KIND_COUNT] = {SPHERE_COUNT, LINE_COUNT,     BOX_COUNT,       PLANE_COUNT,  OBB_COUNT,
                                                 LINE_2D_COUNT, BOX_2D_COUNT, CIRCLE_2D_COUNT, SPLINE2_COUNT};
    static const char* const ASSERTION[KIND_COUNT] = {
        "m_UsedA[Sphere] < SPHERE_COUNT",     "m_UsedA[Line] < LINE_COUNT",      "m_UsedA[Box] < BOX_COUNT",
        "m_UsedA[Plane] < PLANE_COUNT",       "m_UsedA[OBB] < OBB_COUNT",        "m_UsedA[Line2D] < LINE_2D_COUNT",
        "m_UsedA[Box2D] < BOX_2D_COUNT",      "m_UsedA[Circle2D] < CIRCLE_2D_COUNT",
        "m_UsedA[Spline2] < SPLINE2_COUNT"};
    if (m_UsedA[kind] < CAPACITY[kind]) return true;
    // A full pool drops the primitive: debug drawing must not stop the game.
    LOG_MSG(util::MSG_ERROR) << ASSERTION[kind];
    return false;
}

namespace {

// True only when both points lie beyond the same screen edge, so nothing visible is dropped. A
// line from (-0.6, 0.4) to (0.4, -0.6) misses the screen but is kept, which costs one element.
bool OffScreen(const math::Vec2& p, const math::Vec2& q)
{
    return (p.x < 0.0f && q.x < 0.0f) || (p.x > 1.0f && q.x > 1.0f) || (p.y < 0.0f && q.y < 0.0f) ||
           (p.y > 1.0f && q.y > 1.0f);
}

}  // namespace

void DDMan::AddLine2D(const math::Vec2& from, const math::Vec2& to, uint32_t color, bool arrow)
{
    if (!HasRoom(Line2D) || OffScreen(from, to)) return;
    m_Lines2D[m_UsedA[Line2D]++].Set(from, to, color, arrow);
}

void DDMan::AddBox2D(const math::Vec2& corner, const math::Vec2& opposite, uint32_t color, bool filled)
{
    if (!HasRoom(Box2D) || OffScreen(corner, opposite)) return;
    dd::Box2D& box = m_Boxes2D[m_UsedA[Box2D]++];
    box.m_Corner = corner;
    box.m_Opposite = opposite;
    box.m_Color = color;
    box.m_Filled = filled;
}

void DDMan::AddCircle2D(const math::Vec2& center, float radius, uint32_t color, bool filled)
{
    if (!HasRoom(Circle2D)) return;
    // The full radius is used on x as well, although Render narrows it by H / W; on a screen wider
    // than high the test errs towards keeping the circle.
    if (center.x + radius < 0.0f || center.y + radius < 0.0f || center.x - radius > 1.0f ||
        center.y - radius > 1.0f)
        return;
    dd::Circle2D& circle = m_Circles2D[m_UsedA[Circle2D]++];
    circle.m_Center = center;
    circle.m_Radius = radius;
    circle.m_Color = color;
    circle.m_Filled = filled;
}

void DDMan::AddCapsule2D(const math::Vec2& from, const math::Vec2& to, float radius, uint32_t color)
{
    AddCircle2D(from, radius, color, false);
    AddCircle2D(to, radius, color, false);
    // n is perpendicular to the axis and gives the offset of the two sides. For a vertical capsule
    // with radius 0.1 and g_AspectHW at 0.75 it is 0.075 wide, the same as the drawn circles at
    // 800 by 600.
    math::Vec2 n(to.y - from.y, -(to.x - from.x));
    n.Normalize();
    n *= radius;
    n.x *= g_AspectHW;
    AddLine2D(from + n, to + n, color, false);
    AddLine2D(from - n, to - n, color, false);
}

void DDMan::AddSpline2(const math::Spline2D& spline, float width, uint32_t color, bool showPoints,
                       const math::Vec2& origin)
{
    if (!HasRoom(Spline2)) return;
    m_Splines2[m_UsedA[Spline2]++].Set(spline, width, color, showPoints, origin);
}

void DDMan::AddLine(const math::Vec3& from, const math::Vec3& to, uint32_t color, bool arrow)
{
    if (!HasRoom(Line)) return;
    m_Lines[m_UsedA[Line]++].Set(from, to, color, arrow);
}

void DDMan::AddBox(const math::Vec3& minimum, const math::Vec3& maximum, uint32_t color)
{
    if (!HasRoom(Box)) return;
    dd::Box& box = m_Boxes[m_UsedA[Box]++];
    box.m_Min = minimum;
    box.m_Max = maximum;
    box.m_Color = color;
}

void DDMan::AddSphere(const math::Vec3& center, float radius, bool flipCulling, uint32_t color)
{
    if (!HasRoom(Sphere)) return;
    dd::Sphere& sphere = m_Spheres[m_UsedA[Sphere]++];
    sphere.m_Center = center;
    sphere.m_Radius = radius;
    sphere.m_FlipCulling = flipCulling;
    sphere.m_Color = color;
}

void DDMan::AddPlane(const math::Vec3& center, const math::Vec3& size, const math::Plane& plane, uint32_t color,
                     bool filled)
{
    if (!HasRoom(Plane)) return;
    dd::Plane& element = m_Planes[m_UsedA[Plane]++];
    element.m_Center = center;
    element.m_Size = size;
    element.m_Plane = plane;
    element.m_Color = color;
    element.m_Filled = filled;
}

void DDMan::AddOBB(const math::Vec3& size, const math::Matrix& placement, uint32_t color)
{
    if (!HasRoom(OBB)) return;
    dd::OBB& box = m_OBBs[m_UsedA[OBB]++];
    box.m_Size = size;
    box.m_Placement = placement;
    box.m_Color = color;
}

// Expects a device, which both render methods check first. The world transform is the identity
// because vertices are already in their final space. The previous states are not put back, so
// later drawing finds these.
void DDMan::SetStates(bool depth)
{
    Graphics* device = Graphics::Instance();
    math::Matrix identity;
    identity.Identity();
    device->SetTransform(Graphics::TRANSFORM_WORLD, identity);
    device->SetTexture(0, nullptr);
    device->SetRenderState(Graphics::RS_Z_ENABLE, depth ? 1 : 0);
    device->SetRenderState(Graphics::RS_Z_WRITE, depth ? 1 : 0);
    device->SetRenderState(Graphics::RS_LIGHTING, 0);
    device->SetRenderState(Graphics::RS_ALPHA_BLEND, 1);
    device->SetRenderState(Graphics::RS_SRC_BLEND, Graphics::BLEND_SRCALPHA);
    device->SetRenderState(Graphics::RS_DEST_BLEND, Graphics::BLEND_INVSRCALPHA);
    // Selecting the first argument makes the vertex colour and its alpha the whole result; the
    // texture argument is not used. Disabling stage 1 ends the chain there.
    device->SetTextureStageState(0, Graphics::ST_COLOR_OP, Graphics::SV_SELECT_ARG1);
    device->SetTextureStageState(0, Graphics::ST_COLOR_ARG1, Graphics::SV_DIFFUSE);
    device->SetTextureStageState(0, Graphics::ST_COLOR_ARG2, Graphics::SV_TEXTURE);
    device->SetTextureStageState(0, Graphics::ST_ALPHA_OP, Graphics::SV_SELECT_ARG1);
    device->SetTextureStageState(0, Graphics::ST_ALPHA_ARG1, Graphics::SV_DIFFUSE);
    device->SetTextureStageState(0, Graphics::ST_ALPHA_ARG2, Graphics::SV_TEXTURE);
    device->SetTextureStageState(1, Graphics::ST_COLOR_OP, Graphics::SV_DISABLE);
}

bool DDMan::Render2D()
{
    Graphics* device = Graphics::Instance();
    if (!device) {
        // Without a device nothing can be drawn; the frame's primitives go.
        Reset();
        return true;
    }
    // Device and size are taken anew at each call, so a changed resolution is followed, while the
    // vertex array is allocated once and kept.
    PrimitiveBuffer2D& buffer = m_Buffer2D;
    buffer.VertC = 0;
    buffer.MaxVertC = VERTEX_COUNT;
    buffer.pDevice = device;
    buffer.W = static_cast<float>(device->GetWidth());
    buffer.H = static_cast<float>(device->GetHeight());
    if (!buffer.pVertices) buffer.pVertices = new ScreenVertex[VERTEX_COUNT]();
    SetStates(false);
    // With depth testing off, the drawing order decides what lies on top: circles cover boxes, and
    // boxes cover splines and lines.
    for (int i = 0; i < m_UsedA[Line2D]; ++i) m_Lines2D[i].Render(&buffer);
    for (int i = 0; i < m_UsedA[Spline2]; ++i) m_Splines2[i].Render(&buffer);
    for (int i = 0; i < m_UsedA[Box2D]; ++i) m_Boxes2D[i].Render(&buffer);
    for (int i = 0; i < m_UsedA[Circle2D]; ++i) m_Circles2D[i].Render(&buffer);
    // Draws the last, partly filled batch, which no overflow has sent out.
    PrimitiveBase2D::FlushLines(&buffer);
    Reset();
    return true;
}

// Leaves the pools filled, with or without a device; the counts are cleared by Render2D. Without
// that call the same shapes would be drawn again and the pools would fill up.
bool DDMan::Render3D()
{
    Graphics* device = Graphics::Instance();
    if (!device) return true;
    PrimitiveBuffer& buffer = m_Buffer3D;
    buffer.VertC = 0;
    buffer.MaxVertC = VERTEX_COUNT;
    buffer.pDevice = device;
    if (!buffer.pVertices) buffer.pVertices = new Vertex3D[VERTEX_COUNT]();
    SetStates(true);
    for (int i = 0; i < m_UsedA[Line]; ++i) m_Lines[i].Render(&buffer);
    for (int i = 0; i < m_UsedA[Box]; ++i) m_Boxes[i].Render(&buffer);
    for (int i = 0; i < m_UsedA[Sphere]; ++i) m_Spheres[i].Render(&buffer);
    for (int i = 0; i < m_UsedA[OBB]; ++i) m_OBBs[i].Render(&buffer);
    // Planes come last so that their fill blends over the shapes already drawn.
    for (int i = 0; i < m_UsedA[Plane]; ++i) m_Planes[i].Render(&buffer);
    PrimitiveBase::FlushLines(&buffer);
    return true;
}

}  // namespace dd
