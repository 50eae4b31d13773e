/*
 * Pins down a countdown's sign rule: a new counter holds its limit, elapsed time is subtracted
 * from it, and it is ready once the remainder drops below zero, not at zero. The parameterised
 * cases take one Tick or Update step from a new counter and compare remainder, readiness and
 * progress together. The other tests cover long runs, restarting and virtual dispatch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/counter.h"

TEST(Counter, RunsOutOnlyAfterStrictlyMoreThanItsDuration)
{
    math::Counter c(2.0f);
    EXPECT_EQ(c.GetProgress(), 0.0f);
    // 2.0 and 0.5 are exact in binary, so four steps land on exactly 0 and the boundary itself is
    // tested.
    for (int i = 0; i < 4; ++i) c.Tick(0.5f);
    EXPECT_EQ(c.m_Remaining, 0.0f);
    EXPECT_FALSE(c.IsReady());
    EXPECT_EQ(c.GetProgress(), 1.0f);
    c.Tick(0.01f);
    EXPECT_TRUE(c.IsReady());
}

struct CounterCase {
    const char* name;
    float limit;
    bool useUpdate;
    float dt;
    float remaining;
    bool ready;
    float progress;
};
class CounterStep : public ::testing::TestWithParam<CounterCase> {};
TEST_P(CounterStep, OneStep)
{
    const CounterCase& k = GetParam();
    math::Counter c(k.limit);
    if (k.useUpdate) c.Update(k.dt);
    else c.Tick(k.dt);
    EXPECT_FLOAT_EQ(c.m_Remaining, k.remaining);
    EXPECT_EQ(c.IsReady(), k.ready);
    EXPECT_FLOAT_EQ(c.GetProgress(), k.progress);
}
// Tick lets the remainder fall to 1 - 3 = -2, while Update stops it at -0.00001, still negative
// and so still ready. Progress stays within 0..1: winding back to 2 of 1 gives 0, not -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CounterStep,
    ::testing::Values(CounterCase{"TickUnclamped", 1.0f, false, 3.0f, -2.0f, true, 1.0f},
                      CounterCase{"UpdateClamps", 1.0f, true, 3.0f, -0.00001f, true, 1.0f},
                      CounterCase{"Halfway", 4.0f, true, 2.0f, 2.0f, false, 0.5f},
                      CounterCase{"ZeroDurationRunsOut", 0.0f, true, 0.016f, -0.00001f, true, 1.0f},
                      CounterCase{"ZeroDurationNoTime", 0.0f, true, 0.0f, 0.0f, false, 0.0f},
                      CounterCase{"NegativeDeltaWindsBack", 1.0f, false, -1.0f, 2.0f, false, 0.0f}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return info.param.name; });

TEST(Counter, UpdateHoldsJustBelowZeroAndResetRestarts)
{
    math::Counter c(1.0f);
    for (int i = 0; i < 1000; ++i) c.Update(0.5f);
    EXPECT_EQ(c.m_Remaining, -0.00001f);
    EXPECT_TRUE(c.IsReady());
    c.Reset();
    EXPECT_EQ(c.m_Remaining, 1.0f);
    EXPECT_FALSE(c.IsReady());
    c.SetLimit(3.0f);
    EXPECT_EQ(c.m_Limit, 3.0f);
    EXPECT_EQ(c.m_Remaining, 3.0f);
}

namespace {
// Update must reach Tick through the virtual table.
class DoubleSpeed : public math::Counter {
public:
    using math::Counter::Counter;
    // The qualified call avoids recursion. Update(0.25) arrives here, 0.5 is passed on, and 1 -
    // 0.5 leaves 0.5.
    void Tick(float dt) override { math::Counter::Tick(2.0f * dt); }
};
}  // namespace

TEST(Counter, UpdateTicksThroughTheOverride)
{
    DoubleSpeed c(1.0f);
    math::Counter& base = c;
    base.Update(0.25f);
    EXPECT_FLOAT_EQ(c.m_Remaining, 0.5f);
    // With a limit of 0, a plain elapsed / limit would be 0 / 0.
    EXPECT_FALSE(std::isnan(math::Counter(0.0f).GetProgress()));
}
