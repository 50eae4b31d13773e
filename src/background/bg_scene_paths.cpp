// The scene's paths and waypoints: lists kept in ascending ID order.
#include <algorithm>

#include "background/bg_path.h"
#include "background/bg_scene.h"

namespace background {

namespace {
// Used for both finding and removing, so both take the same path at a given point.
const float PATH_PICK_DISTANCE = 0.0125f;
const int MAX_WAYPOINT_ID = 254;
}  // namespace

bool BGScene::AddPath(const math::Spline2D& spline, int id)
{
    // Only -1 asks for a new ID. The counter is raised first: at 4 it gives 5.
    if (id == -1) id = ++m_LastPathID;
    BGPath* path = new BGPath(id, this);
    path->SetNodes(spline);
    m_Paths.push_back(path);
    // A stable sort keeps paths of equal ID in the order they were added, so FindPathByID finds
    // the older one.
    std::stable_sort(m_Paths.begin(), m_Paths.end(),
                     [](const BGPath* a, const BGPath* b) { return a->GetID() < b->GetID(); });
    return true;
}

BGPath* BGScene::FindPathByID(int id) const
{
    for (BGPath* path : m_Paths)
        if (path->GetID() == id) return path;
    return nullptr;
}

BGPath* BGScene::FindPathNear(const math::Vec2& point) const
{
    for (BGPath* path : m_Paths)
        if (path->IsNear(point, PATH_PICK_DISTANCE)) return path;
    return nullptr;
}

bool BGScene::RemovePathNear(const math::Vec2& point)
{
    for (size_t i = 0; i < m_Paths.size(); ++i) {
        if (!m_Paths[i]->IsNear(point, PATH_PICK_DISTANCE)) continue;
        // The scene owns its paths, so the object goes as well as the list entry. The loop ends
        // here, because erasing shifts the later indexes.
        delete m_Paths[i];
        m_Paths.erase(m_Paths.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

BGWaypoint* BGScene::AddWaypoint(const math::Vec2& position, int id)
{
    // Any negative ID asks for the lowest free one from 1 up: with 1, 2 and 4 taken it is 3. With
    // 1 to 254 all taken, 254 is used a second time.
    if (id < 0) {
        id = MAX_WAYPOINT_ID;
        for (int candidate = 1; candidate <= MAX_WAYPOINT_ID; ++candidate) {
            if (!FindWaypointByID(candidate)) {
                id = candidate;
                break;
            }
        }
    }
    BGWaypoint* waypoint = new BGWaypoint(id);
    waypoint->SetPos(position);
    m_Waypoints.push_back(waypoint);
    std::stable_sort(m_Waypoints.begin(), m_Waypoints.end(),
                     [](const BGWaypoint* a, const BGWaypoint* b) { return a->GetID() < b->GetID(); });
    return waypoint;
}

BGWaypoint* BGScene::FindWaypointByID(int id) const
{
    for (BGWaypoint* waypoint : m_Waypoints)
        if (waypoint->GetID() == id) return waypoint;
    return nullptr;
}

// With remove set, the waypoint only leaves the list; the caller then owns it and must delete it.
BGWaypoint* BGScene::PickWaypoint(const math::Vec2& point, bool remove)
{
    for (size_t i = 0; i < m_Waypoints.size(); ++i) {
        BGWaypoint* waypoint = m_Waypoints[i];
        if (!waypoint->HitTest(point)) continue;
        if (remove) m_Waypoints.erase(m_Waypoints.begin() + static_cast<std::ptrdiff_t>(i));
        return waypoint;
    }
    return nullptr;
}

}  // namespace background
