#pragma once
#include <cmath>

struct lua_State;

namespace math {

// Every angle of the math library goes through these two truncated factors,
// so headings computed in different places agree with each other bit for bit.
const float DEG_TO_RAD = 0.01745f;
const float RAD_TO_DEG = 57.2957f;

// A position, size, offset or velocity in normalised screen units.
class Vec2 {
public:
    float x, y;

    Vec2() : x(0.0f), y(0.0f) {}
    Vec2(float x_, float y_) : x(x_), y(y_) {}

    // The script class "Vec2" (math/vector_lua.cpp).
    static void RegisterLua(lua_State* L);

    float GetX() const { return x; }
    float GetY() const { return y; }
    void SetX(float v) { x = v; }
    void SetY(float v) { y = v; }

    void Zero() { y = 0.0f; x = 0.0f; }
    float MagSqr() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(MagSqr()); }
    float ManhattanLength() const { return std::fabs(x) + std::fabs(y); }
    float Dot(const Vec2& o) const { return x * o.x + y * o.y; }

    // A zero vector stays zero instead of turning into NaNs.
    Vec2& Normalize()
    {
        float len = Magnitude();
        if (len == 0.0f) len = 1.0f;
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        return *this;
    }

    void ClampLength(float max)
    {
        if (max * max < MagSqr()) {
            Normalize();
            x *= max;
            y *= max;
        }
    }

    Vec2& Rotate(float degrees)
    {
        const float r = degrees * DEG_TO_RAD;
        const float c = std::cos(r), s = std::sin(r);
        const float nx = x * c - y * s;
        const float ny = x * s + y * c;
        x = nx;
        y = ny;
        return *this;
    }

    // Unsigned angle in degrees, 0..180. The dot product is clamped so that
    // rounding on (anti)parallel directions cannot hand acos a value past 1.
    float AngleTo(const Vec2& other) const
    {
        Vec2 a(*this), b(other);
        a.Normalize();
        b.Normalize();
        float d = a.Dot(b);
        if (d > 1.0f) d = 1.0f;
        if (d < -1.0f) d = -1.0f;
        return std::acos(d) * RAD_TO_DEG;
    }
    float AngleToXAxis() const { return AngleTo(Vec2(1.0f, 0.0f)); }
    float AngleToYAxis() const { return AngleTo(Vec2(0.0f, 1.0f)); }

    // n is expected to be of unit length.
    void Reflect(const Vec2& n)
    {
        const float d = 2.0f * Dot(n);
        x -= d * n.x;
        y -= d * n.y;
    }

    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }
    Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    // A true division; /= multiplies by the rounded reciprocal instead.
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(float s)
    {
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        return *this;
    }
};

// A 3D point or direction, or an (amplitude, period, phase) triple.
class Vec3 {
public:
    float x, y, z;

    Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // The script class "Vec3" (math/vector_lua.cpp).
    static void RegisterLua(lua_State* L);

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }
    void SetX(float v) { x = v; }
    void SetY(float v) { y = v; }
    void SetZ(float v) { z = v; }

    void Zero() { z = 0.0f; y = 0.0f; x = 0.0f; }
    float MagSqr() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(MagSqr()); }
    float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }

    Vec3& Normalize()
    {
        float len = Magnitude();
        if (len == 0.0f) len = 1.0f;
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }

    Vec3 Cross(const Vec3& b) const
    {
        return Vec3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    // On equal components the receiver's value is kept.
    Vec3 Min(const Vec3& o) const
    {
        return Vec3(o.x < x ? o.x : x, o.y < y ? o.y : y, o.z < z ? o.z : z);
    }
    Vec3 Max(const Vec3& o) const
    {
        return Vec3(o.x > x ? o.x : x, o.y > y ? o.y : y, o.z > z ? o.z : z);
    }

    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }
    Vec3 operator+(const Vec3& o) const { return Vec3(x + o.x, y + o.y, z + o.z); }
    Vec3 operator-(const Vec3& o) const { return Vec3(x - o.x, y - o.y, z - o.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const
    {
        const float inv = 1.0f / s;
        return Vec3(x * inv, y * inv, z * inv);
    }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator*=(const Vec3& o) { x *= o.x; y *= o.y; z *= o.z; return *this; }
    Vec3& operator/=(float s)
    {
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }
};

// A colour (r, g, b, a in 0..1) or a pair of 2D points (x, y) -> (z, w).
class Vec4 {
public:
    float x, y, z, w;

    Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // The script class "Vec4" (math/vector_lua.cpp).
    static void RegisterLua(lua_State* L);

    void Zero() { w = 0.0f; z = 0.0f; y = 0.0f; x = 0.0f; }
    float MagSqr() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return std::sqrt(MagSqr()); }

    // Normalises in place and hands back a copy.
    Vec4 Normalize()
    {
        float len = Magnitude();
        if (len == 0.0f) len = 1.0f;
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }

    Vec4 Min(const Vec4& o) const
    {
        return Vec4(o.x < x ? o.x : x, o.y < y ? o.y : y, o.z < z ? o.z : z, o.w < w ? o.w : w);
    }
    Vec4 Max(const Vec4& o) const
    {
        return Vec4(o.x > x ? o.x : x, o.y > y ? o.y : y, o.z > z ? o.z : z, o.w > w ? o.w : w);
    }

    bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vec4& o) const { return !(*this == o); }
    Vec4 operator+(const Vec4& o) const { return Vec4(x + o.x, y + o.y, z + o.z, w + o.w); }
    Vec4 operator-(const Vec4& o) const { return Vec4(x - o.x, y - o.y, z - o.z, w - o.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    Vec4 operator/(float s) const
    {
        const float inv = 1.0f / s;
        return Vec4(x * inv, y * inv, z * inv, w * inv);
    }
    Vec4& operator+=(const Vec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vec4& operator-=(const Vec4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Vec4& operator*=(const Vec4& o) { x *= o.x; y *= o.y; z *= o.z; w *= o.w; return *this; }
    Vec4& operator/=(float s)
    {
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }
};

inline Vec2 operator*(float s, const Vec2& v) { return v * s; }
inline Vec3 operator*(float s, const Vec3& v) { return v * s; }
inline Vec4 operator*(float s, const Vec4& v) { return v * s; }

inline float Dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) { return a.Cross(b); }

template <class V>
inline V Lerp(const V& a, const V& b, float t)
{
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return a + (b - a) * t;
}

inline Vec2 UnitPerpendicular(const Vec2& v)
{
    Vec2 p(v.y, -v.x);
    p.Normalize();
    return p;
}

class Plane;

// Where the line through a and b meets the line Dot(n, p) + d = 0. A segment
// parallel to the line never meets it; a is returned then rather than a
// point at infinity.
Vec2 IntersectLine(const Vec2& n, float d, const Vec2& a, const Vec2& b);
Vec3 IntersectLinePlane(Plane plane, const Vec3& a, const Vec3& b);

}  // namespace math
