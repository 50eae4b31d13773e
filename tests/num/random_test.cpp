/*
 * Checks the random generator against known output words for one seed and then the ranges built on
 * them. Each derived draw is worked out from the next word of the sequence, so the order of calls
 * within a test matters: one extra or missing draw shifts all later expectations. Further tests
 * cover swapped, equal and extreme bounds.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "math/vector.h"
#include "num/random.h"

namespace {

// The first five words after seeding with 4357; the tests below derive their expected values from
// them.
const uint32_t SEED_4357[5] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};

}  // namespace

TEST(RandomGenerator, OwnSeedingGivesTheKnownFirstWords)
{
    // 4356 is made odd and so starts the same sequence as 4357.
    for (uint32_t seed : {4357u, 4356u}) {
        num::RandomGenerator rng(seed);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(rng.Next(), SEED_4357[i]) << "seed " << seed << " word " << i;
    }
}

TEST(RandomGenerator, RegeneratesEvery624Words)
{
    // The twist runs at word 0, 624 and 1248; a fault in the wrap of the
    // last word or in the next position shows up as a repeat or a shift.
    num::RandomGenerator a(4357u), b(4357u);
    uint32_t first[624];
    for (uint32_t& w : first) w = a.Next();
    int same = 0;
    for (int i = 0; i < 624; ++i) same += (a.Next() == first[i]);
    // A generator that repeated its first block would match 624 times; a couple of chance matches
    // are allowed.
    EXPECT_LT(same, 3);
    for (int i = 0; i < 624 * 3 + 17; ++i) b.Next();
    // a has already drawn 1248 words, so seeding must reset the position as well as the state for
    // both to agree after 1889 more.
    a.Seed(4357u);
    for (int i = 0; i < 624 * 3 + 17; ++i) a.Next();
    EXPECT_EQ(a.Next(), b.Next());
}

TEST(RandomGenerator, DerivedFormsFollowTheWords)
{
    // Hand-computed from the first words of seed 4357.
    num::RandomGenerator rng(4357u);
    EXPECT_EQ(rng.NextUInt(), 3510405877u);                 // below 0xFFFFFFFF: unchanged
    EXPECT_EQ(rng.RandomInt(0, 9), int32_t(4290933890u % 10u));  // 0
    // The range has 5 - (-5) + 1 = 11 values, and the remainder is added to the lower bound: 2
    // here, giving -3.
    EXPECT_EQ(rng.RandomInt(-5, 5), -5 + int32_t(2191955339u % 11u));
    EXPECT_FLOAT_EQ(rng.RandomFloat(), static_cast<float>(564929546.0 / 4294967296.0));
    EXPECT_DOUBLE_EQ(rng.RandomDouble(), 152112058.0 / 4294967296.0);

    num::RandomGenerator r2(4357u);
    const double u0 = 3510405877.0 / 4294967296.0;
    EXPECT_FLOAT_EQ(r2.RandomFloat(2.0f, 4.0f), static_cast<float>(2.0 + u0 * 2.0));
    // Bounds given the other way round are swapped first.
    const double u1 = 4290933890.0 / 4294967296.0;
    // u1 is about 0.99906, so the result is about 9.981, near the upper bound once the two are
    // swapped.
    EXPECT_FLOAT_EQ(r2.RandomFloat(10.0f, -10.0f), static_cast<float>(-10.0 + u1 * 20.0));
    const double u2 = 2191955339.0 / 4294967296.0;
    EXPECT_DOUBLE_EQ(r2.RandomDouble(1.0, 3.0), 1.0 + u2 * 2.0);
}

TEST(RandomGenerator, VectorsDrawOneWordPerComponentInOrder)
{
    num::RandomGenerator rng(4357u);
    const math::Vec2 v = rng.RandomVec2(math::Vec2(0.0f, 10.0f), math::Vec2(1.0f, 20.0f));
    EXPECT_FLOAT_EQ(v.x, static_cast<float>(3510405877.0 / 4294967296.0));
    // y has its own bounds, 10 to 20, and takes the second word: about 19.99.
    EXPECT_FLOAT_EQ(v.y, static_cast<float>(10.0 + 4290933890.0 / 4294967296.0 * 10.0));
    const math::Vec3 w = rng.RandomVec3();
    EXPECT_FLOAT_EQ(w.x, static_cast<float>(2191955339.0 / 4294967296.0));
    EXPECT_FLOAT_EQ(w.y, static_cast<float>(564929546.0 / 4294967296.0));
    EXPECT_FLOAT_EQ(w.z, static_cast<float>(152112058.0 / 4294967296.0));
}

TEST(RandomGenerator, EqualBoundsReturnTheBoundWithoutDrawing)
{
    num::RandomGenerator rng(4357u);
    EXPECT_EQ(rng.RandomInt(5, 5), 5);
    EXPECT_EQ(rng.RandomFloat(1.0f, 1.0f), 1.0f);
    EXPECT_EQ(rng.RandomDouble(-2.0, -2.0), -2.0);
    // Still the first word, so none of the calls above used one up.
    EXPECT_EQ(rng.Next(), SEED_4357[0]);
}

struct RangeCase {
    int32_t a, b;
};
class RandomIntRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RandomIntRange, StaysWithinBothBoundsAndReachesThem)
{
    const RangeCase c = GetParam();
    const int32_t lo = c.a < c.b ? c.a : c.b, hi = c.a < c.b ? c.b : c.a;
    num::RandomGenerator rng(77u);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 5000; ++i) {
        const int32_t v = rng.RandomInt(c.a, c.b);
        ASSERT_GE(v, lo);
        ASSERT_LE(v, hi);
        sawLo |= (v == lo);
        sawHi |= (v == hi);
    }
    // 5000 draws are enough to expect both ends of a short range only. The width is taken in 64
    // bits because INT32_MIN to INT32_MAX overflows 32.
    if (int64_t(hi) - lo < 100) {
        EXPECT_TRUE(sawLo);
        EXPECT_TRUE(sawHi);
    }
}

// The last range holds 2^32 values, a count that wraps to 0 in 32 bits; the one before it holds
// 2^32 - 1, the largest that fits.
INSTANTIATE_TEST_SUITE_P(Bounds, RandomIntRange,
                         ::testing::Values(RangeCase{9, 3}, RangeCase{3, 9}, RangeCase{-4, 4}, RangeCase{0, 1},
                                           RangeCase{INT32_MIN, INT32_MAX - 1}, RangeCase{INT32_MIN, INT32_MAX}));

TEST(RandomGenerator, FloatRangesIncludeBothBounds)
{
    num::RandomGenerator rng(99u);
    for (int i = 0; i < 5000; ++i) {
        const float f = rng.RandomFloat(2.0f, 1.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        const double d = rng.RandomDouble();
        ASSERT_GE(d, 0.0);
        // A 32-bit word divided by 2^32 is exact in a double and stays below 1. Rounding to float
        // can reach the upper bound, so the float checks allow it.
        ASSERT_LT(d, 1.0);
        const math::Vec2 v = rng.RandomVec2(-1.0f, 1.0f);
        ASSERT_TRUE(v.x >= -1.0f && v.x <= 1.0f && v.y >= -1.0f && v.y <= 1.0f);
    }
}

TEST(RandomGenerator, InstanceIsOneGenerator)
{
    EXPECT_EQ(&num::RandomGenerator::Instance(), &num::RandomGenerator::Instance());
}
