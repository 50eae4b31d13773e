/*
 * Runs util::Profiler on a clock stepped by hand and checks what its groups, frames and scopes
 * record. The fixture makes FakeCounter the frame timer's source, so time moves only where a test
 * adds to g_Millis. Four tests build their own profiler; the scope test uses the shared singleton
 * and therefore measures a difference.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "util/frame_timer.h"
#include "util/profiler.h"

namespace {

// The profiler reads the frame timer's time base; the tests set it by hand
// (1 tick = 1 ms).
int64_t g_Millis = 0;
void FakeCounter(int64_t& counter, int64_t& frequency)
{
    counter = g_Millis;
    frequency = 1000;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 10 s on the clock a start time taken from it would be 10.0, so a startTime of 0.0f
        // shows that a group was not started.
        g_Millis = 10000;
        util::FrameTimer::SetCounterSource(FakeCounter);
    }
    void TearDown() override { util::FrameTimer::SetCounterSource(nullptr); }
};

const char* const STANDARD_GROUPS[] = {"Rendering", "Network", "Scripts", "UI"};

}  // namespace

TEST_F(ProfilerTest, NewProfilerHasTheFourStandardGroupsAndIsDisabled)
{
    util::Profiler profiler;
    EXPECT_FALSE(profiler.IsEnabled());
    EXPECT_EQ(profiler.GetGroupC(), 4);
    for (const char* name : STANDARD_GROUPS) {
        const util::ProfilingGroup* g = profiler.FindGroup(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(g->name, name);
        EXPECT_EQ(g->startTime, 0.0f);
        EXPECT_EQ(g->accumulatedTime, 0.0f);
        EXPECT_EQ(g->lastTime, 0.0f);
    }
    // Names are caseless.
    EXPECT_EQ(profiler.FindGroup("rendering"), profiler.FindGroup("Rendering"));
    EXPECT_EQ(profiler.FindGroup("Physics"), nullptr);
}

TEST_F(ProfilerTest, DisabledProfilerIgnoresFramesStartsAndStops)
{
    util::Profiler profiler;
    profiler.BeginFrame();
    profiler.StartGroup("Rendering");
    g_Millis += 250;
    profiler.StopGroup("Rendering");
    profiler.EndFrame();
    EXPECT_EQ(profiler.FindGroup("Rendering")->startTime, 0.0f);
    EXPECT_EQ(profiler.FindGroup("Rendering")->accumulatedTime, 0.0f);
    for (const char* name : STANDARD_GROUPS) EXPECT_EQ(profiler.GetGroupTime(name), 0.0f);
    EXPECT_EQ(profiler.GetFrameLength(), 0.0f);
    // The frame length is 0 here, and the share comes out as 0 instead of a division by zero.
    EXPECT_EQ(profiler.GetGroupPercent("Rendering"), 0.0f);
}

TEST_F(ProfilerTest, EnabledFrameMeasuresGroupsOnce)
{
    util::Profiler profiler;
    profiler.SetEnabled(true);
    profiler.BeginFrame();
    profiler.StartGroup("Rendering");
    g_Millis += 100;
    profiler.StartGroup("Rendering");  // already running: the first start counts
    g_Millis += 100;
    profiler.StopGroup("Rendering");
    g_Millis += 50;
    profiler.StopGroup("Rendering");  // not running: adds nothing
    profiler.StopGroup("Network");    // never started
    profiler.StartGroup("Nothing");   // unknown groups are not errors
    g_Millis += 250;
    profiler.EndFrame();

    // Only the span from the first start to the first stop counts: 100 + 100 ms = 0.2 s. The frame
    // lasts 100 + 100 + 50 + 250 = 500 ms, so the share is 0.2 / 0.5 = 40 percent.
    EXPECT_NEAR(profiler.GetGroupTime("Rendering"), 0.2f, 1e-4f);
    EXPECT_EQ(profiler.GetGroupTime("Network"), 0.0f);
    EXPECT_NEAR(profiler.GetFrameLength(), 0.5f, 1e-4f);
    EXPECT_NEAR(profiler.GetGroupPercent("Rendering"), 40.0f, 0.01f);
    EXPECT_EQ(profiler.GetGroupPercent("Nothing"), 0.0f);
    // After EndFrame the finished frame is read through GetGroupTime, while accumulatedTime is
    // back at 0 for the next one.
    EXPECT_EQ(profiler.FindGroup("Rendering")->accumulatedTime, 0.0f);
    EXPECT_EQ(profiler.FindGroup("Nothing"), nullptr);
}

TEST_F(ProfilerTest, AddGroupTimeCreatesTheGroupEvenWhenDisabled)
{
    util::Profiler profiler;
    // Both spellings land in one group: 0.25 + 0.5 = 0.75, and the count goes from 4 to 5, not 6.
    profiler.AddGroupTime("Physics", 0.25f);
    profiler.AddGroupTime("PHYSICS", 0.5f);
    ASSERT_NE(profiler.FindGroup("physics"), nullptr);
    EXPECT_FLOAT_EQ(profiler.FindGroup("physics")->accumulatedTime, 0.75f);
    EXPECT_EQ(profiler.GetGroupC(), 5);
    EXPECT_EQ(profiler.AddGroup("Physics"), profiler.FindGroup("Physics"));
}

TEST_F(ProfilerTest, ScopeAddsItsLifetimeToTheSingletonGroup)
{
    util::Profiler& profiler = util::Profiler::Instance();
    // The singleton outlives a test, so the group may be missing or may already hold time.
    const float before = profiler.FindGroup("GameLoop") ? profiler.FindGroup("GameLoop")->accumulatedTime : 0.0f;
    {
        // The inner braces end the scope's life after the clock has moved; its time is added at
        // that point.
        util::ProfileScope scope("GameLoop");
        g_Millis += 125;
    }
    ASSERT_NE(profiler.FindGroup("GameLoop"), nullptr);
    EXPECT_NEAR(profiler.FindGroup("GameLoop")->accumulatedTime - before, 0.125f, 1e-4f);
    // Disabled: frames do not reset what scopes gather.
    profiler.BeginFrame();
    profiler.EndFrame();
    EXPECT_NEAR(profiler.FindGroup("GameLoop")->accumulatedTime - before, 0.125f, 1e-4f);
}
