// Paths and waypoints: their IDs, their lists and how the editor finds them.
#include "background/bg_path.h"
#include "bg_fixture.h"
#include "math/spline.h"

namespace {

using background::BGPath;
using background::BGScene;
using background::BGWaypoint;
using bgtest::SceneTest;

// Checks how scenes number, sort, find, hit and convert their paths and waypoints. Each test
// builds its own objects, fills them through LoadText, SetNodes or the Add calls and reads the
// result back through getters. PathIDs copies the IDs in the order GetPaths gives them, so one
// comparison with a literal list checks both the numbering and the sorting.
std::vector<int> PathIDs(const BGScene& scene)
{
    std::vector<int> ids;
    for (const BGPath* path : scene.GetPaths()) ids.push_back(path->GetID());
    return ids;
}

TEST_F(SceneTest, LoadedPathIDsAreSortedAndLaterOnesCountOnFromTheHighest)
{
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, R"(BGScene = { Paths = {
        { ID = 5, Nodes = { { 0.1, 0.1 }, { 0.2, 0.2 } } },
        { ID = -1, Nodes = { { 0.3, 0.3 }, { 0.4, 0.4 } } },
        { ID = 2, Nodes = { { 0.5, 0.5 }, { 0.6, 0.6 } } } } })"));
    // The path stored with ID -1 becomes 1, not 6, although 5 stands before it in the file:
    // counting on from the highest starts only after the load.
    EXPECT_EQ(PathIDs(scene), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(scene.GetLastPathID(), 5);
    math::Spline2D spline;
    spline.AddPoint(math::Vec2(0.7f, 0.7f));
    EXPECT_TRUE(scene.AddPath(spline, -1));
    EXPECT_EQ(PathIDs(scene), (std::vector<int>{1, 2, 5, 6}));
    // The caller keeps its spline; the path has its own points.
    EXPECT_EQ(spline.GetNodeC(), 1);
    EXPECT_EQ(scene.FindPathByID(6)->GetSpline().GetNodeC(), 1);
    EXPECT_EQ(scene.FindPathByID(4), nullptr);
    // An ID given leaves the count alone.
    scene.AddPath(spline, 40);
    // The path given 40 did not raise the last ID, so this one gets 6 + 1 = 7, not 41.
    scene.AddPath(spline, -1);
    EXPECT_EQ(PathIDs(scene), (std::vector<int>{1, 2, 5, 6, 7, 40}));
}

TEST_F(SceneTest, PathsAreFoundAndRemovedNearTheirCurve)
{
    BGScene scene;
    math::Spline2D spline;
    spline.AddPoint(math::Vec2(0.1f, 0.5f));
    spline.AddPoint(math::Vec2(0.9f, 0.5f));
    scene.AddPath(spline, 3);
    // The point is 0.4 from either node but 0.01 from the line between them, so the hit comes from
    // the curve and not from its nodes. At 0.1 away nothing is found.
    EXPECT_EQ(scene.FindPathNear(math::Vec2(0.5f, 0.51f)), scene.FindPathByID(3));
    EXPECT_EQ(scene.FindPathNear(math::Vec2(0.5f, 0.6f)), nullptr);
    EXPECT_FALSE(scene.RemovePathNear(math::Vec2(0.5f, 0.6f)));
    EXPECT_TRUE(scene.RemovePathNear(math::Vec2(0.5f, 0.49f)));
    EXPECT_TRUE(scene.GetPaths().empty());
}

TEST_F(SceneTest, APathIsClosedWhenItsEndsAreUnderFifteenPixelsApart)
{
    for (const auto& screen : {std::make_pair(1024u, 768u), std::make_pair(800u, 600u)}) {
        Screen(screen.first, screen.second);
        // Positions are fractions of the screen, so a gap in pixels depends on its width: 10
        // pixels are about 0.0098 at 1024 and 0.0125 at 800.
        const float pixel = 1.0f / screen.first;
        BGPath path(1, nullptr);
        EXPECT_FALSE(path.IsClosed());
        math::Spline2D spline;
        spline.AddPoint(math::Vec2(0.1f, 0.1f));
        path.SetNodes(spline);
        // A lone node is both start and end, with no gap at all, yet the path counts as open.
        EXPECT_FALSE(path.IsClosed());
        spline.AddPoint(math::Vec2(0.1f + 10 * pixel, 0.1f));
        // SetNodes returns the node count and replaces what was there: adding to the first call's
        // node would give 3.
        EXPECT_EQ(path.SetNodes(spline), 2);
        EXPECT_TRUE(path.IsClosed());
        spline.SetPoint(1, math::Vec2(0.1f + 20 * pixel, 0.1f));
        path.SetNodes(spline);
        EXPECT_FALSE(path.IsClosed());
    }
}

TEST_F(SceneTest, WaypointsTakeTheSmallestFreeIDAndKeepTheirOrder)
{
    BGScene scene;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scene.AddWaypoint(math::Vec2(0.1f * i, 0.5f), -1)->GetID(), i + 1);
    BGWaypoint* second = scene.PickWaypoint(math::Vec2(0.1f, 0.5f), true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetID(), 2);
    // The waypoint picked with true is the caller's to free. Its ID 2 is then a gap that the next
    // -1 fills, ahead of 4.
    delete second;
    EXPECT_EQ(scene.GetWaypoints().size(), 2u);
    EXPECT_EQ(scene.AddWaypoint(math::Vec2(0.9f, 0.9f), -1)->GetID(), 2);
    // Unlike -1, 0 is an ID like any other and is taken as given. Added last, it still comes first
    // in the list, which is kept by ID.
    EXPECT_EQ(scene.AddWaypoint(math::Vec2(0.9f, 0.9f), 0)->GetID(), 0);
    std::vector<int> ids;
    for (const BGWaypoint* w : scene.GetWaypoints()) ids.push_back(w->GetID());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3}));

    // All of 1 to 254 taken: 254 again.
    BGScene full;
    for (int id = 1; id <= 254; ++id) full.AddWaypoint(math::Vec2(0, 0), id);
    // IDs are therefore not unique once the range is full: two waypoints now carry 254.
    EXPECT_EQ(full.AddWaypoint(math::Vec2(0, 0), -1)->GetID(), 254);
}

TEST_F(SceneTest, AWaypointIsHitWithinThreePixelsWhateverTheView)
{
    BGScene scene;
    scene.SetMax(math::Vec2(3, 3));
    // Waypoint picks do not take the scroll off the point, as PickElement does: 0.5 still hits the
    // waypoint at 0.5.
    scene.SetScroll(math::Vec2(1.0f, 1.0f));
    scene.AddWaypoint(math::Vec2(0.5f, 0.5f), 9);
    const float px = 1.0f / 1024.0f, py = 1.0f / 768.0f;
    EXPECT_NE(scene.PickWaypoint(math::Vec2(0.5f + 2 * px, 0.5f), false), nullptr);
    // The limit holds for each axis by itself. This corner is about 4.1 pixels away in a straight
    // line, yet 2.9 on x and 2.9 on y both pass.
    EXPECT_NE(scene.PickWaypoint(math::Vec2(0.5f - 2.9f * px, 0.5f + 2.9f * py), false), nullptr);
    EXPECT_EQ(scene.PickWaypoint(math::Vec2(0.5f + 4 * px, 0.5f), false), nullptr);
    EXPECT_EQ(scene.PickWaypoint(math::Vec2(0.5f, 0.5f - 4 * py), false), nullptr);
    EXPECT_EQ(scene.GetWaypoints().size(), 1u);
}

TEST_F(SceneTest, PathsAndWaypointsReadFromAFileAreConverted)
{
    Screen(800, 600);
    BGScene scene;
    ASSERT_TRUE(LoadText(scene, R"(BGScene = {
        Paths = { { ID = 1, Nodes = { { 0.5, 0.5 }, "bad", { 1, 2, 3 }, { 0.25, 0.75 } } } },
        Waypoints = { { Pos = { 0.5, 0.25 } }, 7, { ID = 8 } } })"));
    const math::SplineCache2D& spline = scene.FindPathByID(1)->GetSpline();
    // The string and the three-number entry keep their places as nodes, with zero in the
    // coordinates checked below, so later nodes do not move up.
    ASSERT_EQ(spline.GetNodeC(), 4);
    math::Vec2 p;
    spline.GetPointPos(0, p);
    // Stored positions are scaled from 1024 x 768 to the screen: 0.5 * 1024 / 800 = 0.64, and for
    // the waypoint's y, 0.25 * 768 / 600 = 0.32.
    EXPECT_NEAR(p.x, 0.64f, 1e-6);
    spline.GetPointPos(1, p);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    spline.GetPointPos(2, p);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // A waypoint entry that is not a table is dropped, unlike a bad node; the first, without an
    // ID, gets 1.
    ASSERT_EQ(scene.GetWaypoints().size(), 2u);
    EXPECT_EQ(scene.GetWaypoints()[0]->GetID(), 1);
    EXPECT_NEAR(scene.GetWaypoints()[0]->GetPos().y, 0.32f, 1e-6);
    EXPECT_EQ(scene.GetWaypoints()[1]->GetID(), 8);
}

}  // namespace
