#pragma once

namespace math {

// The engine's countdown: set to a duration in seconds, ticked by the frame
// delta, ready once strictly more than the duration has been ticked into it.
class Counter {
public:
    explicit Counter(float duration = 0.0f) : m_Limit(duration) { Reset(); }
    virtual ~Counter() {}

    virtual void Tick(float dt) { m_Remaining -= dt; }
    // Tick, then hold the remaining time just below zero so a counter that
    // keeps being updated after it ran out does not drift away.
    virtual void Update(float dt);

    void Reset() { m_Remaining = m_Limit; }
    void SetLimit(float duration)
    {
        m_Limit = duration;
        Reset();
    }
    bool IsReady() const { return m_Remaining < 0.0f; }
    float GetProgress() const;

    float GetLimit() const { return m_Limit; }
    float GetRemaining() const { return m_Remaining; }
    void SetRemaining(float remaining) { m_Remaining = remaining; }

    float m_Limit;
    float m_Remaining;
};

}  // namespace math
