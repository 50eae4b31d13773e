/*
 * Routes and waypoints of a scene, with their hit tests and debug drawing. A path copies its
 * points into a cached spline, which then answers whether a point is near, where the route starts
 * and whether its ends meet. A waypoint's hit test and marker share one half extent, so the box
 * drawn at zoom 1 is the area that can be hit.
 */
#include "background/bg_path.h"

#include <cmath>

#include "background/bg_scene.h"
#include "dd/dd_man.h"
#include "font/font_manager.h"
#include "graphics/graphics_util.h"

namespace background {

namespace {
const float PATH_STEP = 0.001f;
const float CLOSED_PIXELS = 15.0f;
const float WAYPOINT_PIXELS = 3.0f;

// Three pixels of the screen the first hit test or marker saw.
const math::Vec2& WaypointHalfExtent()
{
    static const math::Vec2 half(WAYPOINT_PIXELS * g_InvScreenW, WAYPOINT_PIXELS * g_InvScreenH);
    return half;
}
}  // namespace

BGPath::BGPath(int id, BGScene* scene) : m_pScene(scene), m_Spline(PATH_STEP), m_ID(id) {}

BGPath::~BGPath() {}

int BGPath::SetNodes(const math::Spline2D& spline)
{
    // The old points go first, so the new ones replace the curve instead of extending it.
    m_Spline.Clear();
    const int count = spline.GetNodeC();
    for (int i = 0; i < count; ++i) {
        math::Vec2 point;
        if (spline.GetPointPos(i, point)) m_Spline.AddPoint(point);
    }
    return count;
}

bool BGPath::IsNear(const math::Vec2& point, float distance)
{
    math::Vec2 snapped;
    return m_Spline.SnapToSpline(point, &snapped, distance);
}

bool BGPath::IsClosed() const
{
    const int count = m_Spline.GetNodeC();
    // Without two points there are no two ends to compare.
    if (count < 2) return false;
    math::Vec2 first, last;
    m_Spline.GetPointPos(0, first);
    m_Spline.GetPointPos(count - 1, last);
    const math::Vec2 d = last - first;
    // The limit is a fraction of the screen's width: at 1000 pixels it is 0.015, and a gap of
    // exactly that is not closed.
    return std::sqrt(d.x * d.x + d.y * d.y) < CLOSED_PIXELS * g_InvScreenW;
}

math::Vec2 BGPath::GetStart() { return m_Spline.GetPos(0, 0.01f); }

void BGPath::DebugDraw(const math::Vec2&, float zoom)
{
    const math::Vec2 view = m_pScene ? m_pScene->GetViewPos() : math::Vec2(0.0f, 0.0f);
    dd::DDMan::Instance().AddSpline2(m_Spline, 0.01f, PackColorARGB(255, 255, 255, 100), false, view * zoom);
    math::Vec2 first;
    if (m_Spline.GetNodeC() > 0 && m_Spline.GetPointPos(0, first))
        FontManager::Instance().Printf(first - view, "PATH_%i", m_ID);
}

BGWaypoint::BGWaypoint(int id) : util::LiveObject("waypoint"), m_ID(id) {}

bool BGWaypoint::HitTest(const math::Vec2& point) const
{
    const math::Vec2& half = WaypointHalfExtent();
    return std::fabs(point.x - m_Pos.x) <= half.x && std::fabs(point.y - m_Pos.y) <= half.y;
}

void BGWaypoint::DebugDraw(const math::Vec2& viewOffset, float zoom)
{
    // Only the position is scaled; the marker keeps its pixel size at any zoom.
    DrawWaypointMarker((m_Pos - viewOffset) * zoom, m_ID);
}

void DrawWaypointMarker(const math::Vec2& p, int id)
{
    const math::Vec2& half = WaypointHalfExtent();
    dd::DDMan::Instance().AddBox2D(p - half, p + half, PackColorARGB(255, 0, 0, 255), false);
    if (id >= 0) FontManager::Instance().Printf(p, "WP_%i", id);
}

}  // namespace background
