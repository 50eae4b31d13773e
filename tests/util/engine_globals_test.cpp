#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "util/engine_globals.h"

namespace {

TEST(EngineGlobals, StartValues)
{
    EXPECT_EQ(util::g_LocaleName, "english");
    EXPECT_EQ(util::g_MissingKeyText, "INVALID_LOC_STRING");
    EXPECT_FLOAT_EQ(util::g_AnimPositionFactor, 0.05f);
    EXPECT_FLOAT_EQ(util::g_AnimRotationFactor, 0.5f);
    EXPECT_FLOAT_EQ(util::g_DiscCos[0], 1.0f);
    EXPECT_FLOAT_EQ(util::g_DiscSin[4], 1.0f);
    EXPECT_EQ(util::g_DiscCos[16], std::cos(16.0f * 3.14159f / 8.0f));
    EXPECT_LT(util::g_DiscSin[16], 0.0f);  // 6.28318 falls just short of a full turn
    EXPECT_EQ(util::g_MaskedInt.Get(), 0);
}

TEST(EngineGlobals, OneRandomValueIsDrawnBeforeMain)
{
    // In a fresh run of this program, so no other test has drawn yet: the
    // first value after main is the second of the unseeded sequence.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int afterMain = std::rand();
            std::srand(1);
            std::rand();
            std::exit(afterMain == std::rand() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EngineGlobals, ExtraDecalSetsAreUniqueWithoutRegardToCase)
{
    // The list lives as long as the process: a repeated run
    // (--gtest_repeat) finds the first run's sets in it.
    util::g_ExtraDecalSets.clear();
    EXPECT_TRUE(util::AddExtraDecalSet("decals/more.lua"));
    EXPECT_FALSE(util::AddExtraDecalSet("DECALS/More.lua"));
    EXPECT_TRUE(util::AddExtraDecalSet("decals/other.lua"));
    EXPECT_EQ(util::g_ExtraDecalSets.size(), 2u);
}

}  // namespace
