#pragma once
#include <cstdint>

namespace util {

// The engine's one clock. Turns the performance counter into seconds and,
// once per frame, produces the smoothed frame delta (0..0.1 s) that drives
// every timer, mover and animation, and sums it into the total time used for
// input and text time stamps.
class FrameTimer {
public:
    // Gives the raw performance counter and its frequency. The engine reads
    // the Windows performance counter; tests install their own source so
    // they can step time without sleeping.
    typedef void (*CounterSource)(int64_t& counter, int64_t& frequency);

    static FrameTimer& Instance();
    // A timer of its own, starting at the current time; the engine uses
    // Instance.
    FrameTimer();

    // Seconds of the time base: the low 32 bits of the counter over the low
    // 32 bits of the frequency. It wraps back to 0 every 2^32 ticks.
    static float GetTime();
    // Null restores the performance counter.
    static void SetCounterSource(CounterSource source);

    void Update();
    float GetDelta() const { return m_Delta; }
    float GetTotalTime() const { return m_TotalTime; }
    float GetFPS() const { return m_FPS; }
    int GetFrameCount() const { return m_FrameCount; }

private:
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    float m_Delta;
    float m_RateTime;
    int m_RateFrames;
    int m_FrameCount;
    float m_TotalTime;
    float m_FPS;
    float m_LastTime;
};

}  // namespace util
