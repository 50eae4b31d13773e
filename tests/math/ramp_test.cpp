/*
 * Tests a ramp that turns a few value and position keys into a table of 256 floats, which lookups
 * then read without blending. Adding keys leaves the table alone until Recalc or Append fills it,
 * so the tests add keys, recalculate and then read. The rest covers unusual keys: none, one,
 * several on the same entry, or out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/ramp.h"

namespace {

struct Key {
    float value, position;
};

math::Ramp Build(const std::vector<Key>& keys)
{
    math::Ramp r;
    for (const Key& k : keys) r.AddValue(k.value, k.position);
    r.Recalc();
    return r;
}

}  // namespace

TEST(Ramp, LinearRampFillsTheTableBy255ths)
{
    math::Ramp r;
    r.AddValue(0.0f, 0.0f);
    r.AddValue(1.0f, 1.0f);
    r.Recalc();
    for (int i = 0; i < 256; ++i) EXPECT_FLOAT_EQ(r.GetTable()[i], float(i) / 255.0f) << i;
    EXPECT_EQ(r.GetValue(0.0f), 0.0f);
    // The entry is t * 256 rounded down and capped at 255, so 0.5 reads entry 128 and gives
    // 128/255, slightly more than a half.
    EXPECT_FLOAT_EQ(r.GetValue(0.5f), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(r.GetValue(1.0f), 1.0f);
}

struct LookupCase {
    float t;
    int entry;
};
class RampLookup : public ::testing::TestWithParam<LookupCase> {};
TEST_P(RampLookup, MapsTToAClampedEntry)
{
    math::Ramp r;
    r.AddValue(0.0f, 0.0f);
    // Values from 0 to 255 make entry i hold i, so the result shows which entry was read.
    r.AddValue(255.0f, 1.0f);
    r.Recalc();
    EXPECT_FLOAT_EQ(r.GetValue(GetParam().t), float(GetParam().entry));
}
// 0.003 * 256 is 0.768, entry 0; 0.004 * 256 is 1.024, entry 1. 1e30 does not fit an int and NaN
// has no order, so both need handling before the conversion.
INSTANTIATE_TEST_SUITE_P(Cases, RampLookup,
                         ::testing::Values(LookupCase{-0.5f, 0}, LookupCase{0.0f, 0}, LookupCase{0.003f, 0},
                                           LookupCase{0.004f, 1}, LookupCase{0.999f, 255}, LookupCase{2.0f, 255},
                                           LookupCase{1e30f, 255}, LookupCase{NAN, 0}));

TEST(Ramp, PeakInTheMiddleAndOrderOfKeysDoesNotMatter)
{
    const math::Ramp inOrder = Build({{0, 0}, {1, 0.5f}, {0, 1}});
    EXPECT_EQ(inOrder.GetTable()[128], 1.0f);
    EXPECT_EQ(inOrder.GetTable()[0], 0.0f);
    EXPECT_EQ(inOrder.GetTable()[255], 0.0f);
    const math::Ramp shuffled = Build({{0, 1}, {0, 0}, {1, 0.5f}});
    for (int i = 0; i < 256; ++i) EXPECT_EQ(inOrder.GetTable()[i], shuffled.GetTable()[i]) << i;
}

TEST(Ramp, KeysAreClampedAndReadBack)
{
    math::Ramp r;
    float v = -1, p = -1;
    r.GetKey(0, v, p);  // no keys: zeros rather than a read past the array
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(p, 0.0f);
    // Positions are limited to 0..1 when a key is added, values are not. GetKey limits the index
    // in the same way: 7 reads the last key and -3 the first.
    r.AddValue(5.0f, 1.5f);
    r.AddValue(6.0f, -1.0f);
    r.GetKey(0, v, p);
    EXPECT_EQ(v, 5.0f);
    EXPECT_EQ(p, 1.0f);
    r.GetKey(7, v, p);
    EXPECT_EQ(v, 6.0f);
    EXPECT_EQ(p, 0.0f);
    r.GetKey(-3, v, p);
    EXPECT_EQ(v, 5.0f);
    // Adding keys does not touch the table.
    EXPECT_EQ(r.GetValue(0.5f), 0.0f);
}

TEST(Ramp, RecalcWithoutKeysZeroesAndWithOneKeyKeepsTheTable)
{
    math::Ramp r = Build({{2, 0}, {4, 1}});
    // Clear also empties the table: the lookup gives 0 with no Recalc in between.
    r.Clear();
    EXPECT_EQ(r.GetKeyC(), 0);
    EXPECT_EQ(r.GetValue(0.7f), 0.0f);

    // A single key has no pair to fill from: the zeroed table stays.
    r.AddValue(9.0f, 0.5f);
    r.Recalc();
    EXPECT_EQ(r.GetValue(0.5f), 0.0f);
    // A second key fills every entry.
    r.AddValue(1.0f, 0.0f);
    r.Recalc();
    EXPECT_EQ(r.GetValue(0.0f), 1.0f);
    EXPECT_EQ(r.GetValue(1.0f), 9.0f);
}

TEST(Ramp, KeysOnOneEntryOrOnePositionNeverGiveNaN)
{
    // 0.999 and 1 both land on entry 255: the pair's step would divide by 0.
    const math::Ramp close = Build({{0, 0}, {1, 0.999f}, {7, 1}});
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(close.GetTable()[i])) << i;
    EXPECT_EQ(close.GetValue(1.0f), 7.0f);

    // Every key at one position: no spread to normalise by.
    const math::Ramp flat = Build({{3, 0.4f}, {5, 0.4f}});
    // The key added last supplies the value for the whole table.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(flat.GetTable()[i], 5.0f) << i;
}

TEST(Ramp, AppendAddsTheOtherKeysAndRecalculates)
{
    math::Ramp a;
    a.AddValue(0, 0);
    math::Ramp b = Build({{1, 1}});
    a.Append(&b);
    EXPECT_EQ(a.GetKeyC(), 2);
    EXPECT_FLOAT_EQ(a.GetValue(1.0f), 1.0f);
    a.Append(nullptr);
    EXPECT_EQ(a.GetKeyC(), 2);
    // Appending a ramp to itself doubles its keys from 2 to 4. A loop that read the growing count
    // again on each pass would not end.
    a.Append(&a);
    EXPECT_EQ(a.GetKeyC(), 4);
}
