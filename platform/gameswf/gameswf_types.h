#pragma once
// The player's value types: colours, points, rectangles, 2 x 3 matrices and
// colour transforms. Shape coordinates are twips (1/20 pixel).
#include <cstdint>

namespace gameswf {

typedef uint8_t Uint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;

struct rgba {
    Uint8 m_r = 255, m_g = 255, m_b = 255, m_a = 255;

    rgba() = default;
    rgba(Uint8 r, Uint8 g, Uint8 b, Uint8 a) : m_r(r), m_g(g), m_b(b), m_a(a) {}
    void set(Uint8 r, Uint8 g, Uint8 b, Uint8 a)
    {
        m_r = r;
        m_g = g;
        m_b = b;
        m_a = a;
    }
    bool operator==(const rgba& o) const { return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_a == o.m_a; }
    bool operator!=(const rgba& o) const { return !(*this == o); }
};

struct point {
    float m_x = 0, m_y = 0;

    point() = default;
    point(float x, float y) : m_x(x), m_y(y) {}
};

struct rect {
    float m_x_min = 0, m_x_max = 0, m_y_min = 0, m_y_max = 0;

    rect() = default;
    rect(float x_min, float x_max, float y_min, float y_max)
        : m_x_min(x_min), m_x_max(x_max), m_y_min(y_min), m_y_max(y_max) {}
    float width() const { return m_x_max - m_x_min; }
    float height() const { return m_y_max - m_y_min; }
};

// x' = m_[0][0] x + m_[0][1] y + m_[0][2];  y' = m_[1][0] x + m_[1][1] y + m_[1][2]
struct matrix {
    float m_[2][3];

    matrix() { set_identity(); }
    void set_identity();
    bool is_identity() const;
    // this := this * m, so m applies first.
    void concatenate(const matrix& m);
    void transform(point* result, const point& p) const;
    point transform(const point& p) const
    {
        point r;
        transform(&r, p);
        return r;
    }
    // this := the inverse of m (a singular matrix gives its translation undone only).
    void set_inverse(const matrix& m);
    float get_x_scale() const;
    float get_y_scale() const;

    static const matrix identity;
};

// Per channel (red, green, blue, alpha): c' = c * m_[i][0] + m_[i][1].
struct cxform {
    float m_[4][2];

    cxform() { set_identity(); }
    void set_identity();
    bool is_identity() const;
    // this := this * c, so c applies first.
    void concatenate(const cxform& c);
    rgba transform(const rgba& in) const;

    static const cxform identity;
};

}  // namespace gameswf
