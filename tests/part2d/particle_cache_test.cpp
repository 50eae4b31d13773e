// The particle cache: one load per file, copies lent oldest first and given
// back clean.
#include <filesystem>

#include "part2d/particle_system_cache.h"
#include "particle_fixture.h"

namespace {

using part2d::Part2D;
using part2d::Part2DCache;
using part2dtest::Part2DTest;

// The two groups let a test tell whether group 0 kept its own values (20 particles, one every 0.1)
// while group 1 falls back on defaults for all but MaxC.
const char* const SPARKS = "Part2D = { { Image = 'spark.tga', MaxC = 20, GenRate = 0.1 }, { MaxC = 4 } }";

TEST_F(Part2DTest, CacheLoadsOnceAndLendsCopiesOldestFirst)
{
    Part2DCache cache;
    part2dtest::WriteText("sparks.p2d", SPARKS);
    Part2D* a = cache.GetSystem("sparks.p2d", 0, false);
    // Asking in capitals must reach the same entry: the load message is counted once below
    // although two copies are out.
    Part2D* b = cache.GetSystem("SPARKS.P2D", 0, false);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(LogCount("LUA Script loaded from sparks.p2d"), 1);
    EXPECT_EQ(a->GroupC(), 2);
    EXPECT_EQ(a->GetFileName(), "sparks.p2d");
    EXPECT_EQ(a->GetGroup(0)->GetMaxC(), 20);

    // The order of release fixes the order of lending: a goes back first, so the next two requests
    // give a, then b.
    cache.ReleaseSystem(a);
    cache.ReleaseSystem(b);
    EXPECT_EQ(cache.GetEntry("sparks.p2d")->Cache.size(), 2u);
    EXPECT_EQ(cache.GetSystem("sparks.p2d", 0, false), a);
    EXPECT_EQ(cache.GetSystem("sparks.p2d", 0, false), b);
    cache.ReleaseSystem(a);
    cache.ReleaseSystem(b);
    cache.ReleaseSystem(nullptr);
}

TEST_F(Part2DTest, CacheWarnsOnceAboutAnInvalidFile)
{
    Part2DCache cache;
    // The failed load is remembered in the entry, so the second and third requests return null
    // without another warning.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.GetSystem("absent.p2d", 0, false), nullptr);
    EXPECT_EQ(LogCount("Attempt to cache invalid part2d file absent.p2d !"), 1);
    // A system that belongs to no valid entry is deleted, not kept.
    Part2D* stray = new Part2D();
    stray->CreateGroup();
    // ReleaseSystem takes ownership, so the stray must not be touched after this call.
    cache.ReleaseSystem(stray);
    EXPECT_FALSE(cache.GetEntry("absent.p2d")->IsValid);
}

TEST_F(Part2DTest, PreloadFillsThePoolAndReturnsNothing)
{
    Part2DCache cache;
    part2dtest::WriteText("sparks.p2d", SPARKS);
    // Preloading lends nothing, so all 3 copies stay in the pool and the caller has nothing to
    // give back.
    EXPECT_EQ(cache.GetSystem("sparks.p2d", 3, true), nullptr);
    Part2DCache::PART_CACHE* entry = cache.GetEntry("sparks.p2d");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->Cache.size(), 3u);
    const Part2D* first = entry->Cache[0].get();
    Part2D* taken[3];
    for (Part2D*& t : taken) t = cache.GetSystem("sparks.p2d", 0, false);
    EXPECT_EQ(taken[0], first);
    EXPECT_TRUE(entry->Cache.empty());
    // An empty pool is topped up to its pool size for the next taker.
    Part2D* fourth = cache.GetSystem("sparks.p2d", 0, false);
    ASSERT_NE(fourth, nullptr);
    // Topped up to 3, less the one just lent.
    EXPECT_EQ(entry->Cache.size(), 2u);
    for (Part2D* t : taken) cache.ReleaseSystem(t);
    cache.ReleaseSystem(fourth);
    // Releasing does not trim the pool to its size: 2 waiting, 3 taken and the fourth make 6.
    EXPECT_EQ(entry->Cache.size(), 6u);
}

TEST_F(Part2DTest, AGivenBackCopyComesBackClean)
{
    Part2DCache cache;
    part2dtest::WriteText("sparks.p2d", SPARKS);
    Part2D* system = cache.GetSystem("sparks.p2d", 1, false);
    ASSERT_NE(system, nullptr);
    system->SetPosition(math::Vec2(0.4f, 0.4f));
    system->SpawnBurst(5, math::Vec2(0.5f, 0.5f));
    // Both steps stay below the group's GenRate: 0.05 under 0.1 here, 0.01 under the default
    // 0.016666668 for group 1.
    system->GetGroup(0)->UpdateGenTimer(0.05f);
    system->GetGroup(1)->UpdateGenTimer(0.01f);
    cache.ReleaseSystem(system);
    Part2D* again = cache.GetSystem("sparks.p2d", 0, false);
    ASSERT_EQ(again, system);
    for (int g = 0; g < again->GroupC(); ++g) {
        EXPECT_EQ(again->GetGroup(static_cast<unsigned>(g))->GetAliveCount(), 0);
        EXPECT_EQ(again->GetGroup(static_cast<unsigned>(g))->GetGenTimer(), 0.0f);
    }
    // What its taker set stays with it.
    EXPECT_EQ(again->GetPosition(), math::Vec2(0.4f, 0.4f));
    // Saved under another name, a copy no longer finds its entry and is deleted.
    again->Save("elsewhere.p2d");
    // Counted after the rename and before the release, so an equal count afterwards shows that the
    // copy was not put back.
    const size_t kept = cache.GetEntry("sparks.p2d")->Cache.size();
    cache.ReleaseSystem(again);
    EXPECT_EQ(cache.GetEntry("sparks.p2d")->Cache.size(), kept);
}

TEST_F(Part2DTest, PreloadFolderTakesTheFolderOnDisk)
{
    Part2DCache cache;
    std::filesystem::create_directories("effects");
    part2dtest::WriteText("effects/one.p2d", SPARKS);
    part2dtest::WriteText("effects/two.p2d", "Part2D = { { MaxC = 2 } }");
    part2dtest::WriteText("effects/three.txt", "Part2D = {}");
    cache.PreloadFolder("effects", 2);
    for (const char* name : {"effects/one.p2d", "effects/two.p2d"}) {
        ASSERT_NE(cache.GetEntry(name), nullptr) << name;
        EXPECT_EQ(cache.GetEntry(name)->Cache.size(), 2u) << name;
    }
    // The ending decides: the text file holds a Part2D table too, yet gets no entry.
    EXPECT_EQ(cache.GetEntry("effects/three.txt"), nullptr);
}

}  // namespace
