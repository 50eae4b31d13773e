#include "util/frame_timer.h"

#include "win32/windows.h"

namespace util {

namespace {
// Frames slower than this count as this long, so a stall (loading, a
// debugger break) does not throw every mover across the screen.
const float MAX_DELTA = 0.1f;

void PerformanceCounter(int64_t& counter, int64_t& frequency)
{
    LARGE_INTEGER c, f;
    c.QuadPart = 0;
    f.QuadPart = 0;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    counter = c.QuadPart;
    frequency = f.QuadPart;
}

FrameTimer::CounterSource g_CounterSource = PerformanceCounter;
}  // namespace

FrameTimer& FrameTimer::Instance()
{
    static FrameTimer timer;
    return timer;
}

FrameTimer::FrameTimer()
    : m_Delta(0.0f),
      m_RateTime(0.0f),
      m_RateFrames(0),
      m_FrameCount(0),
      m_TotalTime(0.0f),
      m_FPS(0.0f),
      m_LastTime(0.0f)
{
    m_LastTime = GetTime();
}

void FrameTimer::SetCounterSource(CounterSource source)
{
    g_CounterSource = source ? source : PerformanceCounter;
}

float FrameTimer::GetTime()
{
    int64_t counter = 0, frequency = 0;
    g_CounterSource(counter, frequency);
    const uint32_t ticks = static_cast<uint32_t>(static_cast<uint64_t>(counter) & 0xFFFFFFFFu);
    const uint32_t rate = static_cast<uint32_t>(static_cast<uint64_t>(frequency) & 0xFFFFFFFFu);
    // A frequency whose low half is 0 gives no time base at all.
    if (rate == 0) return 0.0f;
    return static_cast<float>(static_cast<long double>(ticks) / static_cast<long double>(rate));
}

void FrameTimer::Update()
{
    ++m_FrameCount;
    const float now = GetTime();
    float raw = now - m_LastTime;
    m_LastTime = now;
    // A negative step is the time base wrapping around: that frame counts as 0.
    if (raw < 0.0f) raw = 0.0f;
    if (raw > MAX_DELTA) raw = MAX_DELTA;

    m_Delta = m_Delta * 0.9f + raw * 0.1f;
    if (m_Delta < 0.0f) m_Delta = 0.0f;
    if (m_Delta > MAX_DELTA) m_Delta = MAX_DELTA;

    m_TotalTime += m_Delta;
    m_RateTime += m_Delta;
    ++m_RateFrames;
    if (m_RateTime >= 1.0f) {
        m_FPS = static_cast<float>(m_RateFrames) / m_RateTime;
        m_RateFrames = 0;
        m_RateTime -= 1.0f;
    }
}

}  // namespace util
