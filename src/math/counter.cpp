#include "math/counter.h"

namespace math {

static const float READY_CLAMP = -0.00001f;

void Counter::Update(float dt)
{
    Tick(dt);
    if (m_Remaining < READY_CLAMP) m_Remaining = READY_CLAMP;
}

float Counter::GetProgress() const
{
    // A zero duration has no fraction: it is at the start until it has run out.
    if (m_Limit == 0.0f) return IsReady() ? 1.0f : 0.0f;
    const float p = 1.0f - m_Remaining / m_Limit;
    if (p < 0.0f) return 0.0f;
    if (p > 1.0f) return 1.0f;
    return p;
}

}  // namespace math
