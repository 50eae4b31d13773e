#pragma once
#include "math/spline.h"
#include "math/vector.h"
#include "util/live_object.h"

struct lua_State;

namespace background {

class BGScene;

// A spline of a scene with an ID: a route the game's actors follow. Paths
// show only in the level editor's debug view.
class BGPath {
public:
    BGPath(int id, BGScene* scene);
    ~BGPath();

    // The curve's points become the given spline's; the number of points.
    int SetNodes(const math::Spline2D& spline);
    int GetID() const { return m_ID; }
    math::SplineCache2D& GetSpline() { return m_Spline; }
    const math::SplineCache2D& GetSpline() const { return m_Spline; }
    bool IsNear(const math::Vec2& point, float distance);
    // The two ends closer than 15 pixels.
    bool IsClosed() const;
    math::Vec2 GetStart();
    void DebugDraw(const math::Vec2& viewOffset, float zoom);

private:
    BGPath(const BGPath&) = delete;
    BGPath& operator=(const BGPath&) = delete;

    BGScene* m_pScene;
    math::SplineCache2D m_Spline;
    int m_ID;
};

// A named point of a scene.
class BGWaypoint : public util::LiveObject {
public:
    explicit BGWaypoint(int id);

    void SetPos(const math::Vec2& pos) { m_Pos = pos; }
    const math::Vec2& GetPos() const { return m_Pos; }
    int GetID() const { return m_ID; }
    // Within 3 pixels on both axes, edges included.
    bool HitTest(const math::Vec2& point) const;
    void DebugDraw(const math::Vec2& viewOffset, float zoom);

    // The script class "BGWaypoint"; no start-up registers it, a game may.
    static void RegisterLua(lua_State* L);

private:
    math::Vec2 m_Pos{0.0f, 0.0f};
    int m_ID;
};

// The marker of a waypoint: a red 6-pixel box, labelled with IDs of 0 and more.
void DrawWaypointMarker(const math::Vec2& screenPos, int id);

}  // namespace background
