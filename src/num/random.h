#pragma once
#include <cstdint>

// Declared only: the vector members are defined with math, which sits above
// num (callers include "math/vector.h" to use them).
namespace math {
class Vec2;
class Vec3;
}  // namespace math

namespace num {

// The engine-wide Mersenne Twister for game effects. It keeps its own
// seeding (the state is filled by multiplying by 69069), so it is not
// interchangeable with std::mt19937; sequences are not meant to repeat
// between runs.
class RandomGenerator {
public:
    static const int STATE_SIZE = 624;

    // Seeded once from the clock on first use.
    static RandomGenerator& Instance();

    RandomGenerator();
    explicit RandomGenerator(uint32_t seed);

    void Seed(uint32_t seed);
    uint32_t Next();

    // The next word modulo 0xFFFFFFFF.
    uint32_t NextUInt();
    // Both bounds included, in either order.
    int32_t RandomInt(int32_t a, int32_t b);
    // 0..1 with 1 reachable.
    float RandomFloat();
    // Both bounds included, in either order.
    float RandomFloat(float a, float b);
    // 0..1 with 1 excluded.
    double RandomDouble();
    double RandomDouble(double a, double b);

    math::Vec2 RandomVec2();
    math::Vec2 RandomVec2(float lo, float hi);
    math::Vec2 RandomVec2(const math::Vec2& a, const math::Vec2& b);
    math::Vec3 RandomVec3();
    math::Vec3 RandomVec3(float lo, float hi);
    math::Vec3 RandomVec3(const math::Vec3& a, const math::Vec3& b);

private:
    void Regenerate();
    // next word * 2^-32, exact in double precision.
    double Unit() { return static_cast<double>(Next()) * (1.0 / 4294967296.0); }

    uint32_t m_State[STATE_SIZE];
    int m_Next;
    int32_t m_Left;
};

}  // namespace num
