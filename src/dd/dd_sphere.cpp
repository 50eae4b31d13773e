/*
 * Builds one unit sphere on first use and draws debug spheres from it, scaling each point by the
 * radius and moving it to the centre. GetPoints, GetIndices and Render all read that same constant
 * mesh, so a change to its point order must be matched in the index loops.
 */
#include <cmath>

#include "dd/dd_man.h"
#include "util/log.h"

namespace dd {

namespace {

// The unit sphere: a pole, seven rings of sixteen points 22.5 degrees apart
// in latitude, and the other pole; and its 224 triangles.
struct SphereMesh {
    float points[Sphere::POINT_COUNT * 3];
    uint16_t indices[Sphere::INDEX_COUNT];

    SphereMesh()
    {
        const double step = 22.5 * 3.14159265358979323846 / 180.0;
        auto set = [this](int i, double x, double y, double z) {
            points[i * 3 + 0] = static_cast<float>(x);
            points[i * 3 + 1] = static_cast<float>(y);
            points[i * 3 + 2] = static_cast<float>(z);
        };
        set(0, 0.0, 0.0, 1.0);
        for (int r = 0; r < 7; ++r)
            for (int j = 0; j < 16; ++j) {
                // Ring 0 lies 22.5 degrees from the first pole and ring 6 at 157.5, so no ring
                // collapses onto a pole.
                const double theta = step * (r + 1);
                const double phi = 4.0 * step + step * j;
                set(1 + 16 * r + j, std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                    std::cos(theta));
            }
        set(113, 0.0, 0.0, -1.0);
        // The modulo closes each ring: p(0, 16) is p(0, 0), point 1.
        auto p = [](int r, int j) { return static_cast<uint16_t>(1 + 16 * r + (j % 16)); };
        int n = 0;
        for (int j = 0; j < 16; ++j) {
            indices[n++] = 0;
            indices[n++] = p(0, j);
            indices[n++] = p(0, j + 1);
        }
        // Each cell between two neighbouring rings is split into two triangles along the diagonal
        // from p(r, j) to p(r + 1, j + 1).
        for (int r = 0; r < 6; ++r)
            for (int j = 0; j < 16; ++j) {
                indices[n++] = p(r, j);
                indices[n++] = p(r + 1, j);
                indices[n++] = p(r + 1, j + 1);
                indices[n++] = p(r, j);
                indices[n++] = p(r + 1, j + 1);
                indices[n++] = p(r, j + 1);
            }
        // j + 1 comes before j here, the reverse of the first pole, so that both caps face outward
        // with the same winding.
        for (int j = 0; j < 16; ++j) {
            indices[n++] = 113;
            indices[n++] = p(6, j + 1);
            indices[n++] = p(6, j);
        }
    }
};

const SphereMesh& Mesh()
{
    static const SphereMesh mesh;
    return mesh;
}

}  // namespace

const float* Sphere::GetPoints() { return Mesh().points; }
const uint16_t* Sphere::GetIndices() { return Mesh().indices; }

void Sphere::Render(PrimitiveBuffer* buffer)
{
    // Pending lines must go out before triangle vertices enter the shared buffer.
    FlushLines(buffer);
    // The sphere adds 672 vertices, but the test asks for more than twice that: 1344 is refused,
    // 1345 passes.
    if (buffer->MaxVertC <= 224 * 6) {
        LOG_MSG(util::MSG_ERROR) << "_pBuffer->MaxVertC > 224 * 6";
        return;
    }
    const SphereMesh& mesh = Mesh();
    for (int i = 0; i < INDEX_COUNT; ++i) {
        const float* point = mesh.points + mesh.indices[i] * 3;
        AddVertex(buffer, m_Center + math::Vec3(point[0], point[1], point[2]) * m_Radius, m_Color);
    }
    // The cull mode must be in place before the flush, which is what draws the triangles.
    if (m_FlipCulling) buffer->pDevice->SetRenderState(Graphics::RS_CULL_MODE, Graphics::CULL_CW);
    FlushTriangles(buffer);
    if (m_FlipCulling) buffer->pDevice->SetRenderState(Graphics::RS_CULL_MODE, Graphics::CULL_CCW);
}

}  // namespace dd
