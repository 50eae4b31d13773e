/*
 * Does the arithmetic for placing and colouring characters: 2 x 3 matrices for position and
 * per-channel multiply-and-add for colour. Both kinds combine with concatenate, parent first and
 * child as the argument, and are then applied with transform.
 */
#include "gameswf/gameswf_types.h"

#include <algorithm>
#include <cmath>

namespace gameswf {

const matrix matrix::identity;
const cxform cxform::identity;

void matrix::set_identity()
{
    m_[0][0] = 1;
    m_[0][1] = 0;
    m_[0][2] = 0;
    m_[1][0] = 0;
    m_[1][1] = 1;
    m_[1][2] = 0;
}

bool matrix::is_identity() const
{
    return m_[0][0] == 1 && m_[0][1] == 0 && m_[0][2] == 0 && m_[1][0] == 0 && m_[1][1] == 1 && m_[1][2] == 0;
}

void matrix::concatenate(const matrix& m)
{
    // Built apart because each sum reads old entries of this matrix. Scale 2 with offset 10,
    // joined with an offset of 3, gives the offset 2 * 3 + 10 = 16.
    matrix t;
    t.m_[0][0] = m_[0][0] * m.m_[0][0] + m_[0][1] * m.m_[1][0];
    t.m_[1][0] = m_[1][0] * m.m_[0][0] + m_[1][1] * m.m_[1][0];
    t.m_[0][1] = m_[0][0] * m.m_[0][1] + m_[0][1] * m.m_[1][1];
    t.m_[1][1] = m_[1][0] * m.m_[0][1] + m_[1][1] * m.m_[1][1];
    t.m_[0][2] = m_[0][0] * m.m_[0][2] + m_[0][1] * m.m_[1][2] + m_[0][2];
    t.m_[1][2] = m_[1][0] * m.m_[0][2] + m_[1][1] * m.m_[1][2] + m_[1][2];
    *this = t;
}

void matrix::transform(point* result, const point& p) const
{
    // Both sums are taken before either is stored, so result may point at p itself.
    const float x = m_[0][0] * p.m_x + m_[0][1] * p.m_y + m_[0][2];
    const float y = m_[1][0] * p.m_x + m_[1][1] * p.m_y + m_[1][2];
    result->m_x = x;
    result->m_y = y;
}

void matrix::set_inverse(const matrix& m)
{
    const float det = m.m_[0][0] * m.m_[1][1] - m.m_[0][1] * m.m_[1][0];
    matrix t;
    if (det == 0 || !std::isfinite(det)) {
        t.m_[0][2] = -m.m_[0][2];
        t.m_[1][2] = -m.m_[1][2];
    } else {
        const float inv = 1.0f / det;
        t.m_[0][0] = m.m_[1][1] * inv;
        t.m_[1][1] = m.m_[0][0] * inv;
        t.m_[0][1] = -m.m_[0][1] * inv;
        t.m_[1][0] = -m.m_[1][0] * inv;
        // Uses the 2 x 2 part already inverted above. Scale 2 with offset 10 inverts to scale 0.5
        // and offset -5, so 16 goes back to 3.
        t.m_[0][2] = -(t.m_[0][0] * m.m_[0][2] + t.m_[0][1] * m.m_[1][2]);
        t.m_[1][2] = -(t.m_[1][0] * m.m_[0][2] + t.m_[1][1] * m.m_[1][2]);
    }
    *this = t;
}

// The length of the first column, so a rotation does not change it and a mirrored matrix still
// gives a positive scale.
float matrix::get_x_scale() const { return std::sqrt(m_[0][0] * m_[0][0] + m_[1][0] * m_[1][0]); }

float matrix::get_y_scale() const { return std::sqrt(m_[0][1] * m_[0][1] + m_[1][1] * m_[1][1]); }

void cxform::set_identity()
{
    for (auto& c : m_) {
        c[0] = 1;
        c[1] = 0;
    }
}

bool cxform::is_identity() const
{
    for (const auto& c : m_)
        if (c[0] != 1 || c[1] != 0) return false;
    return true;
}

void cxform::concatenate(const cxform& c)
{
    for (int i = 0; i < 4; ++i) {
        // The offset goes first because it needs the old multiplier: (2, 10) joined with (0.5, 4)
        // gives the offset 2 * 4 + 10 = 18 and then the multiplier 1.
        m_[i][1] += m_[i][0] * c.m_[i][1];
        m_[i][0] *= c.m_[i][0];
    }
}

rgba cxform::transform(const rgba& in) const
{
    auto channel = [](float v, const float* t) {
        // Clamped before the cast, since a float outside the range of Uint8 has no defined
        // conversion. 200 * 1.5 = 300 becomes 255; fractions are dropped.
        return static_cast<Uint8>(std::clamp(v * t[0] + t[1], 0.0f, 255.0f));
    };
    return rgba(channel(in.m_r, m_[0]), channel(in.m_g, m_[1]), channel(in.m_b, m_[2]), channel(in.m_a, m_[3]));
}

}  // namespace gameswf
