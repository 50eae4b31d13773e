// The random generator's vectors. The generator sits in num, below math; it
// hands out math's vectors, so those of its members are built here, above
// both, and num never needs a math header.
#include "math/vector.h"
#include "num/random.h"

namespace num {

math::Vec2 RandomGenerator::RandomVec2()
{
    const float x = RandomFloat();
    const float y = RandomFloat();
    return math::Vec2(x, y);
}

math::Vec2 RandomGenerator::RandomVec2(float lo, float hi)
{
    const float x = RandomFloat(lo, hi);
    const float y = RandomFloat(lo, hi);
    return math::Vec2(x, y);
}

math::Vec2 RandomGenerator::RandomVec2(const math::Vec2& a, const math::Vec2& b)
{
    const float x = RandomFloat(a.x, b.x);
    const float y = RandomFloat(a.y, b.y);
    return math::Vec2(x, y);
}

math::Vec3 RandomGenerator::RandomVec3()
{
    const float x = RandomFloat();
    const float y = RandomFloat();
    const float z = RandomFloat();
    return math::Vec3(x, y, z);
}

math::Vec3 RandomGenerator::RandomVec3(float lo, float hi)
{
    const float x = RandomFloat(lo, hi);
    const float y = RandomFloat(lo, hi);
    const float z = RandomFloat(lo, hi);
    return math::Vec3(x, y, z);
}

math::Vec3 RandomGenerator::RandomVec3(const math::Vec3& a, const math::Vec3& b)
{
    const float x = RandomFloat(a.x, b.x);
    const float y = RandomFloat(a.y, b.y);
    const float z = RandomFloat(a.z, b.z);
    return math::Vec3(x, y, z);
}

}  // namespace num
