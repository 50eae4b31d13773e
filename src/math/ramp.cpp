#include "math/ramp.h"

#include <algorithm>

namespace math {

namespace {
int TableIndex(float s)
{
    // Compared as floats first: a NaN or a huge value must not reach the
    // integer conversion.
    const float f = s * 256.0f;
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return static_cast<int>(f);
}
}  // namespace

Ramp::Ramp()
{
    std::fill(m_Table, m_Table + TABLE_SIZE, 0.0f);
}

Ramp::~Ramp() = default;

void Ramp::AddValue(float value, float position)
{
    if (position < 0.0f) position = 0.0f;
    if (position > 1.0f) position = 1.0f;
    m_Keys.push_back(Key{value, position});
}

void Ramp::Clear()
{
    m_Keys.clear();
    std::fill(m_Table, m_Table + TABLE_SIZE, 0.0f);
}

void Ramp::Recalc()
{
    if (m_Keys.empty()) {
        Clear();
        return;
    }
    // Stable, so keys sharing a position keep the order they were added in
    // and the table does not depend on the sort's whims.
    std::stable_sort(m_Keys.begin(), m_Keys.end(),
                     [](const Key& a, const Key& b) { return a.position < b.position; });
    if (m_Keys.size() < 2) return;

    const float first = m_Keys.front().position;
    const float last = m_Keys.back().position;
    const float spread = last - first;
    if (spread <= 0.0f) {
        // Every key sits at one position: the curve is flat at the value of
        // the key added last there.
        std::fill(m_Table, m_Table + TABLE_SIZE, m_Keys.back().value);
        return;
    }
    for (size_t k = 0; k + 1 < m_Keys.size(); ++k) {
        const float e = m_Keys[k].value;
        const float f = m_Keys[k + 1].value;
        const float s0 = (m_Keys[k].position - first) / spread;
        const float s1 = (m_Keys[k + 1].position - first) / spread;
        const int u = TableIndex(s0);
        const int v = TableIndex(s1);
        if (u == v) {
            // Both keys fall on one entry; the later key wins, as it would
            // at the end of a wider pair.
            m_Table[u] = f;
            continue;
        }
        const float step = (f - e) / static_cast<float>(v - u);
        for (int i = u; i <= v; ++i) m_Table[i] = static_cast<float>(i - u) * step + e;
    }
}

float Ramp::GetValue(float t) const
{
    return m_Table[TableIndex(t)];
}

void Ramp::GetKey(int index, float& value, float& position) const
{
    if (m_Keys.empty()) {
        value = 0.0f;
        position = 0.0f;
        return;
    }
    if (index < 0) index = 0;
    if (index >= static_cast<int>(m_Keys.size())) index = static_cast<int>(m_Keys.size()) - 1;
    value = m_Keys[index].value;
    position = m_Keys[index].position;
}

void Ramp::Append(const Ramp* other)
{
    if (!other) return;
    // Copied first: appending a ramp to itself must not read a growing array.
    const std::vector<Key> keys = other->m_Keys;
    for (const Key& k : keys) AddValue(k.value, k.position);
    Recalc();
}

}  // namespace math
