// Drawing of soft bodies: the grid of points becomes a textured triangle
// mesh, a single row or column a ribbon, both built in the shared scratch
// arrays so drawing allocates nothing.
#include <utility>

#include "dd/dd_man.h"
#include "graphics/graphics_util.h"
#include "vfx/softbody.h"

namespace vfx {

namespace {

// Positions are fractions of the screen, and the offset is taken off before zooming. At 0.75 with
// offset 0.25, zoom 2 and a screen 800 wide, x becomes 0.5 * 2 * 800 = 800.
math::Vec2 ToPixels(const math::Vec2& pos, const math::Vec2& offset, float zoom)
{
    const math::Vec2 p = (pos - offset) * zoom;
    return math::Vec2(p.x * static_cast<float>(g_ScreenW), p.y * static_cast<float>(g_ScreenH));
}

}  // namespace

void SFXSoftbody::Render(const math::Vec2& offset, float zoom)
{
    if (!m_Created || !Graphics::Instance()) return;
    // A strip has no cells to split into triangles, and RenderGrid would divide by zero when
    // working out its texture steps for a width or height of 1.
    if (m_W == 1 || m_H == 1)
        RenderStrip(offset, zoom);
    else
        RenderGrid(offset, zoom);
}

// Uses the sign of the cross product of two successive edges. With y pointing down, (0,0), (1,1),
// (0,1) gives 1 * 0 - 1 * -1 = 1, which is unfolded; swapping the last two corners gives -1. A
// triangle without area gives 0 and is left alone.
bool SFXSoftbody::IsFolded(const math::Vec2& p1, const math::Vec2& p2, const math::Vec2& p3)
{
    const math::Vec2 a = p2 - p1, b = p3 - p2;
    return a.x * b.y - a.y * b.x < 0.0f;
}

void SFXSoftbody::RenderGrid(const math::Vec2& offset, float zoom)
{
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    uint16_t* indices = GraphicsUtil::GetTempIndices();
    const math::Vec2 uv1 = m_Sprite.GetUV1(), uv2 = m_Sprite.GetUV2();
    // Steps between neighbouring points, one fewer than there are points, so the outermost points
    // land exactly on the image's edges.
    const float du = (uv2.x - uv1.x) / static_cast<float>(m_W - 1);
    const float dv = (uv2.y - uv1.y) / static_cast<float>(m_H - 1);
    unsigned v = 0;
    for (int32_t r = 0; r < m_H; ++r) {
        for (int32_t c = 0; c < m_W; ++c) {
            // The vertices go in row by row, so the point at column c and row r is vertex r * w +
            // c. The triangles below rely on this order.
            const math::Vec2 p = ToPixels(GetPoint(c, r)->Pos, offset, zoom);
            vertices[v++].Set(p.x, p.y, m_Color, uv1.x + du * static_cast<float>(c), uv1.y + dv * static_cast<float>(r));
        }
    }
    unsigned i = 0;
    const unsigned w = static_cast<unsigned>(m_W);
    // Tests the corners in pixels, after zooming, and swaps only the last two, which reverses the
    // winding and keeps the same triangle. Without m_CanOverlap the corners stay in the order
    // given.
    auto add = [&](unsigned a, unsigned b, unsigned c) {
        // Folded parts turn their back to the viewer; their triangles are
        // turned around so they still show.
        if (m_CanOverlap && IsFolded(math::Vec2(vertices[a].x, vertices[a].y), math::Vec2(vertices[b].x, vertices[b].y),
                                     math::Vec2(vertices[c].x, vertices[c].y)))
            std::swap(b, c);
        indices[i++] = static_cast<uint16_t>(a);
        indices[i++] = static_cast<uint16_t>(b);
        indices[i++] = static_cast<uint16_t>(c);
    };
    // Starts at the lowest row of cells, so upper rows come later in the index list. The counter
    // is signed because the loop ends by going below zero.
    for (int32_t row = m_H - 2; row >= 0; --row) {
        const unsigned r = static_cast<unsigned>(row);
        for (unsigned c = 0; c + 1 < w; ++c) {
            // Each cell is cut along the diagonal from top left to bottom right, and both halves
            // wind the same way, as IsFolded expects. A body of 3 by 2 points has two cells and
            // gives 12 indices.
            add(r * w + c, (r + 1) * w + c + 1, (r + 1) * w + c);
            add(r * w + c, r * w + c + 1, (r + 1) * w + c + 1);
        }
    }
    Draw(v, i);
}

void SFXSoftbody::RenderStrip(const math::Vec2& offset, float zoom)
{
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    uint16_t* indices = GraphicsUtil::GetTempIndices();
    const math::Vec2 uv1 = m_Sprite.GetUV1(), uv2 = m_Sprite.GetUV2();
    const bool oneRow = m_H == 1;
    // Half the ribbon's breadth, taken from the image side that lies across it. The texture
    // coordinates below follow the same choice, so the two must change together.
    const float half = oneRow ? m_Size.x * 0.5f : m_Size.y * 0.5f;
    const int32_t n = oneRow ? m_W : m_H;
    unsigned v = 0;
    for (int32_t m = 0; m < n; ++m) {
        // With a single row or column, the position along the body is also the index into the
        // grid.
        const SFXSoftbodyPoint* p = m_Grid[static_cast<size_t>(m)];
        // The last point looks back to the first, as bodies have always been drawn.
        const SFXSoftbodyPoint* q = m_Grid[static_cast<size_t>((m + 1) % n)];
        // The direction to the next point turned by a quarter, so the ribbon's breadth stays
        // square to its course. A neighbour straight below, (0, 0.1), gives (1, 0) once
        // normalised, and the two edges lie left and right of the point.
        math::Vec2 s(q->Pos.y - p->Pos.y, -(q->Pos.x - p->Pos.x));
        s.Normalize();
        s *= half;
        const math::Vec2 a = ToPixels(p->Pos - s, offset, zoom), b = ToPixels(p->Pos + s, offset, zoom);
        const float t = static_cast<float>(m) / static_cast<float>(n);
        if (oneRow) {
            const float tv = uv1.y + (uv2.y - uv1.y) * t;
            vertices[v++].Set(a.x, a.y, m_Color, uv1.x, tv);
            vertices[v++].Set(b.x, b.y, m_Color, uv2.x, tv);
        } else {
            const float tu = uv1.x + (uv2.x - uv1.x) * t;
            vertices[v++].Set(a.x, a.y, m_Color, tu, uv1.y);
            vertices[v++].Set(b.x, b.y, m_Color, tu, uv2.y);
        }
    }
    unsigned i = 0;
    for (unsigned j = 0; j + 1 < static_cast<unsigned>(n); ++j) {
        // Point j owns vertices 2j and 2j + 1. Each pair of neighbours spans a quad, cut into two
        // triangles that share the edge from k to k + 3; four points make 8 vertices and 18
        // indices.
        const unsigned k = 2 * j;
        indices[i++] = static_cast<uint16_t>(k);
        indices[i++] = static_cast<uint16_t>(k + 1);
        indices[i++] = static_cast<uint16_t>(k + 3);
        indices[i++] = static_cast<uint16_t>(k);
        indices[i++] = static_cast<uint16_t>(k + 3);
        indices[i++] = static_cast<uint16_t>(k + 2);
    }
    Draw(v, i);
}

// Takes the vertices and indices from the shared scratch arrays again, so nothing may write to
// those between building the mesh and this call. Render has already checked that the graphics
// object exists.
void SFXSoftbody::Draw(unsigned vertexCount, unsigned indexCount)
{
    Graphics* graphics = Graphics::Instance();
    // A strip of one point has no triangles and ends here, before texture or blending are touched.
    if (indexCount == 0) return;
    m_Sprite.BindTexture();
    if (m_Additive) graphics->SetAdditiveBlend(true);
    graphics->DrawIndexed(GraphicsUtil::GetTempVertices(), vertexCount, GraphicsUtil::GetTempIndices(), indexCount,
                          Graphics::PRIM_TRIANGLELIST);
    // Blending is shared state, so it is switched back for whatever is drawn next.
    if (m_Additive) graphics->SetAdditiveBlend(false);
}

void SFXSoftbody::DebugDraw(const math::Vec2& offset, float zoom)
{
    if (!m_Created) return;
    dd::DDMan& dd = dd::DDMan::Instance();
    // Five pixels as a fraction of the screen, since these lines are given in screen fractions and
    // not through ToPixels. Each point becomes a short diagonal, 10 pixels wide and high at zoom 1
    // and growing with the zoom.
    const math::Vec2 f(5.0f * g_InvScreenW, 5.0f * g_InvScreenH);
    const uint32_t red = PackColorARGB(255, 0, 0, 255), green = PackColorARGB(0, 255, 0, 255);
    for (const auto& p : Parts) dd.AddLine2D((p->Pos - offset - f) * zoom, (p->Pos - offset + f) * zoom, red, false);
    for (const auto& s : m_Springs) dd.AddLine2D((s->pA->Pos - offset) * zoom, (s->pB->Pos - offset) * zoom, green, false);
}

}  // namespace vfx
