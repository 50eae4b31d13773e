// The background scene's view: clamping, scrolling at the screen edges, and
// loading its level file.
#include <gtest/gtest.h>

#include <fstream>

#include "background/bg_scene.h"
#include "support/log_capture.h"
#include "support/scratch.h"

namespace {

// Checks how the background scene places its view and what a load does to it. Each table row gives
// a scene extent, a requested scroll and the view expected back, and one parameterised test passes
// them through SetMax, SetScroll and GetViewPos. Separate tests cover a wrapping scene, scrolling
// with the mouse at a screen edge, and loading, where a failed load must leave the view alone.
struct ScrollCase {
    const char* name;
    math::Vec2 max;
    math::Vec2 asked;
    math::Vec2 view;
};

class SceneScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(SceneScroll, KeepsTheViewInsideTheScene)
{
    const ScrollCase& c = GetParam();
    background::BGScene scene;
    scene.SetMax(c.max);
    scene.SetScroll(c.asked);
    EXPECT_FLOAT_EQ(scene.GetViewPos().x, c.view.x);
    EXPECT_FLOAT_EQ(scene.GetViewPos().y, c.view.y);
}

// The far bound is max minus one screen unit on each axis: with max (3, 2), a request of (2.5,
// 1.5) stops at (2, 1). A width of 0.5 gives 0.5 - 1 = -0.5, below the near bound of 0.
INSTANTIATE_TEST_SUITE_P(
    Views, SceneScroll,
    ::testing::Values(ScrollCase{"Inside", math::Vec2(3, 2), math::Vec2(1.5f, 0.5f), math::Vec2(1.5f, 0.5f)},
                      ScrollCase{"BelowMin", math::Vec2(3, 2), math::Vec2(-1, -0.25f), math::Vec2(0, 0)},
                      ScrollCase{"BeyondMax", math::Vec2(3, 2), math::Vec2(2.5f, 1.5f), math::Vec2(2, 1)},
                      // Narrower than the screen: the far edge wins.
                      ScrollCase{"Narrow", math::Vec2(0.5f, 1), math::Vec2(0, 0), math::Vec2(-0.5f, 0)}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST(SceneScroll, AWrappingSceneIsNotClamped)
{
    background::BGScene scene;
    // With wrapping on, no extent has to be set and even a negative view is kept as asked.
    scene.m_Wrap = true;
    scene.SetScroll(math::Vec2(-4, 7));
    EXPECT_FLOAT_EQ(scene.GetViewPos().x, -4);
    EXPECT_FLOAT_EQ(scene.GetViewPos().y, 7);
}

TEST(SceneScroll, TheMouseAtAnEdgeScrollsTowardsItUntilTheBound)
{
    background::BGScene scene;
    scene.SetMax(math::Vec2(3, 3));
    scene.SetScroll(math::Vec2(1, 1));
    // Top-left corner: both axes, 0.8 screen units a second.
    EXPECT_TRUE(scene.ScrollWithMouse(math::Vec2(0.01f, 0.01f), 0.5f));
    // 1 - 0.8 * 0.5 = 0.6 on both axes.
    EXPECT_FLOAT_EQ(scene.GetViewPos().x, 0.6f);
    EXPECT_FLOAT_EQ(scene.GetViewPos().y, 0.6f);
    scene.ScrollWithMouse(math::Vec2(0.01f, 0.01f), 1.0f);
    // A full second more would reach 0.6 - 0.8 = -0.2, so the view stops at 0.
    EXPECT_FLOAT_EQ(scene.GetViewPos().x, 0.0f);
    EXPECT_FLOAT_EQ(scene.GetViewPos().y, 0.0f);
    // Right edge only; the middle of the screen does not scroll.
    scene.ScrollWithMouse(math::Vec2(0.99f, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(scene.GetViewPos().x, 0.2f);
    EXPECT_FLOAT_EQ(scene.GetViewPos().y, 0.0f);
    scene.ScrollWithMouse(math::Vec2(0.5f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(scene.GetViewPos().x, 0.2f);
    scene.ScrollWithMouse(math::Vec2(0.5f, 0.985f), 10.0f);
    // Ten seconds would move 8 units; the far bound is 3 - 1 = 2.
    EXPECT_FLOAT_EQ(scene.GetViewPos().y, 2.0f);
}

class SceneLoad : public scratch::Test {};

TEST_F(SceneLoad, AFileThatCannotBeLoadedIsNamedAndTheSceneKeepsItsView)
{
    background::BGScene scene;
    scene.SetMax(math::Vec2(2, 2));
    scene.SetScroll(math::Vec2(0.5f, 0.5f));
    for (const std::string& name : {Path("missing.lua"), Path("broken.lua")}) {
        // The first name stays absent from disk. The temporary stream closes at the end of its
        // statement, so the text is complete before Load reads it.
        if (name == Path("broken.lua")) std::ofstream(name) << "BGScene = {";
        EXPECT_FALSE(scene.Load(name));
        EXPECT_TRUE(LogHas("Unable to load Background " + name + "!  [MSG_ERROR]")) << name;
        // The scene takes the name even when the load fails.
        EXPECT_EQ(scene.GetFileName(), name);
        EXPECT_FLOAT_EQ(scene.GetViewPos().x, 0.5f);
    }
    std::ofstream(Path("level.lua")) << "BGScene = { Info = { Width = 4 } }\n";
    EXPECT_TRUE(scene.Load(Path("level.lua")));
    EXPECT_EQ(scene.GetFileName(), Path("level.lua"));
}

}  // namespace
