#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "util/frame_timer.h"
#include "win32/time.h"

namespace {

// A stand-in performance counter the tests step by hand.
int64_t g_Ticks = 0;
int64_t g_Frequency = 1000000;
void FakeCounter(int64_t& counter, int64_t& frequency)
{
    counter = g_Ticks;
    frequency = g_Frequency;
}

class FrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Ticks = 5000000;
        g_Frequency = 1000000;
        util::FrameTimer::SetCounterSource(FakeCounter);
    }
    void TearDown() override { util::FrameTimer::SetCounterSource(nullptr); }

    void Advance(double seconds) { g_Ticks += static_cast<int64_t>(std::llround(seconds * double(g_Frequency))); }
};

}  // namespace

TEST_F(FrameTimerTest, TimeUsesOnlyTheLowHalvesOfCounterAndFrequency)
{
    EXPECT_FLOAT_EQ(util::FrameTimer::GetTime(), 5.0f);
    // High halves are dropped: this counter reads as 2 s at 1 MHz.
    g_Ticks = (int64_t(7) << 32) + 2000000;
    g_Frequency = (int64_t(3) << 32) + 1000000;
    EXPECT_FLOAT_EQ(util::FrameTimer::GetTime(), 2.0f);
    // A frequency whose low half is 0 would divide by zero.
    g_Frequency = int64_t(1) << 32;
    EXPECT_EQ(util::FrameTimer::GetTime(), 0.0f);
}

struct StepCase {
    const char* name;
    int64_t ticks;  // raw step at 10 MHz
    float delta;    // after one update from a fresh timer
};
class FrameTimerStep : public FrameTimerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FrameTimerStep, FirstDeltaIsATenthOfTheClampedRawStep)
{
    // From a time base at 0, so the float seconds keep their full precision.
    g_Ticks = 0;
    g_Frequency = 10000000;
    util::FrameTimer timer;
    g_Ticks += GetParam().ticks;
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetDelta(), GetParam().delta);
    EXPECT_FLOAT_EQ(timer.GetTotalTime(), GetParam().delta);
    EXPECT_EQ(timer.GetFrameCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameTimerStep,
                         ::testing::Values(StepCase{"TwoSeconds", 20000000, 0.1f * 0.1f},
                                           StepCase{"ExactlyLimit", 1000000, 0.1f * 0.1f},
                                           StepCase{"JustAboveLimit", 1000001, 0.1f * 0.1f},
                                           StepCase{"Frame60", 166667, 0.0166667f * 0.1f},
                                           StepCase{"NoTime", 0, 0.0f}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST_F(FrameTimerTest, SmoothedDeltaGrowsTowardsASteadyFrameTime)
{
    util::FrameTimer timer;
    for (int i = 0; i < 60; ++i) {
        Advance(1.0 / 60.0);
        timer.Update();
    }
    // r * (1 - 0.9^60)
    EXPECT_NEAR(timer.GetDelta(), 0.01664f, 0.00001f);
    // An update right after another sees no time and decays by a tenth.
    const float before = timer.GetDelta();
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetDelta(), before * 0.9f);
}

TEST_F(FrameTimerTest, CounterWrapDecaysTheDeltaAndTotalKeepsGrowing)
{
    util::FrameTimer timer;
    for (int i = 0; i < 10; ++i) {
        Advance(0.05);
        timer.Update();
    }
    const float delta = timer.GetDelta();
    const float total = timer.GetTotalTime();
    // The low 32 bits run past 2^32 and start again near 0.
    g_Ticks = (int64_t(1) << 32) + 1000;
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetDelta(), delta * 0.9f);
    EXPECT_GT(timer.GetTotalTime(), total);
}

TEST_F(FrameTimerTest, FramesPerSecondIsSetOnceASecondOfSmoothedTimeGathered)
{
    util::FrameTimer timer;
    // Saturate the delta at 0.1 s per frame first: raw steps of 0.1 s.
    int updates = 0;
    float lastFps = 0.0f;
    while (timer.GetFPS() == 0.0f && updates < 1000) {
        Advance(0.1);
        timer.Update();
        ++updates;
        lastFps = timer.GetFPS();
    }
    ASSERT_GT(lastFps, 0.0f);
    // The total time of that moment holds at least one full second.
    EXPECT_GE(timer.GetTotalTime(), 1.0f);
    float sum = 0.0f, d = 0.0f;
    for (int i = 0; i < updates; ++i) {
        d = d * 0.9f + 0.1f * 0.1f;
        sum += d;
    }
    EXPECT_NEAR(lastFps, static_cast<float>(updates) / sum, 0.001f);
    // The excess over a second is carried: the next figure comes after
    // fewer than ten more frames of 0.1 s.
    const float first = timer.GetFPS();
    int more = 0;
    while (timer.GetFPS() == first && more < 100) {
        Advance(0.1);
        timer.Update();
        ++more;
    }
    EXPECT_LE(more, 11);
}

TEST_F(FrameTimerTest, InstanceIsOneTimer)
{
    EXPECT_EQ(&util::FrameTimer::Instance(), &util::FrameTimer::Instance());
}

namespace {
// 5 * 2^32 + 2.5 s at 10 MHz: only the low half counts.
LONGLONG WrappedTicks() { return (LONGLONG(5) << 32) + 25000000; }
}  // namespace

TEST(FrameTimerCounter, ReadsThePlatformPerformanceCounterByDefault)
{
    util::FrameTimer::SetCounterSource(nullptr);
    const win32::CounterHook old = win32::SetCounterHook(WrappedTicks);
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    const float expected = static_cast<float>(25000000.0L / static_cast<long double>(uint32_t(frequency.QuadPart)));
    EXPECT_FLOAT_EQ(util::FrameTimer::GetTime(), expected);
    win32::SetCounterHook(old);
}
