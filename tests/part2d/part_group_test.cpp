// Births, ticks, deaths, colours, drawing batches and hit tests of a group.
#include <cmath>
#include <cstdlib>

#include "graphics/image.h"
#include "part2d/particle_force.h"
#include "part2d/part_die.h"
#include "particle_fixture.h"
#include "support/recording_graphics.h"

namespace {

using part2d::Part2D;
using part2d::PartGroup;
using part2d::Particle;
using part2dtest::Part2DTest;

// Checks a particle system by exact numbers: a test builds a system on the stack, adds groups,
// gives birth to particles with known values, ticks and reads their fields back. Groups are
// addressed by index in the order they were created, which the trigger and death action tests
// depend on. A birth returns a pointer into the group's pool, so the pointer shows the particle's
// state after later ticks until the slot is reused. Deaths lead on to births in other groups or to
// a callback, and drawing is read from a recording device. The step of 1/60 s is longer than the
// 0.01 s lifespans used below, so such particles die in their first tick.
const float DT = 1.0f / 60.0f;

TEST_F(Part2DTest, PositionsAfterFixedTicksWithAndWithoutALinearForce)
{
    // Several tick counts tell the stepwise sum from the smooth formula. For n = 30 the expected
    // drop is 0.6 * 465 / 3600 = 0.0775, while half the acceleration times t² gives 0.075, far
    // outside the tolerance of 1e-5.
    for (int n : {1, 6, 30}) {
        Part2D system;
        PartGroup* plain = PlainGroup(system, math::Vec2(0.3f, 0.0f));
        PartGroup* pushed = PlainGroup(system, math::Vec2(0.3f, 0.0f));
        // CreateForce takes the type by name and the cast is unchecked, so the name and the class
        // in the cast have to change together.
        static_cast<part2d::P2DForceLinear*>(pushed->CreateForce("Linear"))->m_Force = math::Vec2(0.0f, 0.6f);
        Particle* a = plain->SpawnParticle(math::Vec2(0.1f, 0.2f));
        Particle* b = pushed->SpawnParticle(math::Vec2(0.1f, 0.2f));
        ASSERT_TRUE(a && b);
        for (int i = 0; i < n; ++i) ASSERT_TRUE(system.Tick(DT));
        const double t = n / 60.0;
        EXPECT_NEAR(a->Pos.x, 0.1 + 0.3 * t, 1e-5) << n;
        EXPECT_NEAR(a->Pos.y, 0.2, 1e-6) << n;
        // The force acts before the move: after tick k the downward speed is
        // 0.6 k dt, so the drop is 0.6 dt² n (n + 1) / 2.
        EXPECT_NEAR(b->Pos.x, 0.1 + 0.3 * t, 1e-5) << n;
        EXPECT_NEAR(b->Pos.y, 0.2 + 0.6 * (1.0 / 3600.0) * n * (n + 1) / 2.0, 1e-5) << n;
        // Speed has to follow the force too: after 6 ticks the velocity is (0.3, 0.06), which
        // gives about 0.306.
        EXPECT_NEAR(b->Speed, std::sqrt(0.09 + std::pow(0.6 * t, 2)), 1e-5) << n;
    }
}

// One call of the timer: the time passed in, whether it fires, and what stays on the timer
// afterwards. The rows build on each other, so their order matters.
struct TimerStep {
    float dt;
    bool fires;
    float left;
};

TEST_F(Part2DTest, GenerationTimerFiresOncePerCallAndKeepsTheSurplus)
{
    Part2D system;
    PartGroup* g = system.CreateGroup();
    g->SetGenRate(0.1f);
    // With a rate of 0.1 the first call reaches 0.25, fires and takes off one interval, leaving
    // 0.15. That surplus lets the second call fire although no time passes; 0.05 is then too
    // little, and adding 0.04 gives 0.09, still short.
    const TimerStep steps[] = {{0.25f, true, 0.15f}, {0.0f, true, 0.05f}, {0.0f, false, 0.05f}, {0.04f, false, 0.09f}};
    for (const TimerStep& s : steps) {
        EXPECT_EQ(g->UpdateGenTimer(s.dt), s.fires) << s.dt;
        EXPECT_NEAR(g->GetGenTimer(), s.left, 1e-6);
    }
    // Exactly equal to the rate does not fire; a rate of 0 never does and
    // leaves the timer alone.
    g->SetGenTimer(0.0f);
    // 0.25 has an exact binary form, so the sum really equals the rate and the comparison is
    // tested at its boundary. With 0.1 rounding could decide the result.
    g->SetGenRate(0.25f);
    EXPECT_FALSE(g->UpdateGenTimer(0.25f));
    g->SetGenRate(0.0f);
    // The 5 seconds are not added either: the timer still holds the 0.25 from the call before.
    EXPECT_FALSE(g->UpdateGenTimer(5.0f));
    EXPECT_FLOAT_EQ(g->GetGenTimer(), 0.25f);
}

TEST_F(Part2DTest, AFullPoolRefusesBirthsButTheTimerStillFires)
{
    Part2D system;
    PartGroup* g = PlainGroup(system, math::Vec2(0.0f, 0.0f));
    g->SetMaxC(3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(g->SpawnParticle(math::Vec2(0.5f, 0.5f)), nullptr);
    EXPECT_EQ(g->SpawnParticle(math::Vec2(0.5f, 0.5f)), nullptr);
    g->SetGenRate(0.1f);
    // The return value tells that the timer fired (0.2 is above 0.1), not that a particle was
    // born. Callers have to look at the alive count for that.
    EXPECT_TRUE(g->Generate(0.2f, math::Vec2(0, 0), math::Vec2(1, 1)));
    EXPECT_EQ(g->GetAliveCount(), 3);
    EXPECT_EQ(g->GetFreeCount(), 0);
    // A freed slot is found again, wherever the search stopped.
    g->GetParticles()[0].Life.SetRemaining(0.0f);
    // A lifetime set to zero does not free the slot by itself; the tick notices it and marks the
    // particle dead.
    g->Tick(DT);
    EXPECT_EQ(g->GetAliveCount(), 2);
    EXPECT_EQ(g->SpawnParticle(math::Vec2(0.5f, 0.5f)), &g->GetParticles()[0]);
}

TEST_F(Part2DTest, LockRectMakesSquareParticles)
{
    Part2D system;
    PartGroup* g = system.CreateGroup();
    // Both birth sizes are equal and so are both end sizes, which leaves a single possible result:
    // from (0.2, 0.05) to (0.1, 0.35). SizeDelta is the end minus the start, so unlocked it is
    // (-0.1, 0.3).
    g->SetSize(math::Vec2(0.2f, 0.05f), math::Vec2(0.2f, 0.05f), math::Vec2(0.1f, 0.35f), math::Vec2(0.1f, 0.35f));
    g->SetLockRect(true);
    Particle* p = g->SpawnParticle(math::Vec2(0, 0));
    ASSERT_NE(p, nullptr);
    // With the lock, y takes over the x values for the birth size and for the change, so the
    // particle stays square while it shrinks.
    EXPECT_FLOAT_EQ(p->Size.x, 0.2f);
    EXPECT_FLOAT_EQ(p->Size.y, 0.2f);
    EXPECT_FLOAT_EQ(p->SizeDelta.x, -0.1f);
    EXPECT_FLOAT_EQ(p->SizeDelta.y, -0.1f);
    g->SetLockRect(false);
    p = g->SpawnParticle(math::Vec2(0, 0));
    EXPECT_FLOAT_EQ(p->Size.y, 0.05f);
    EXPECT_FLOAT_EQ(p->SizeDelta.y, 0.3f);
    // Locking the size clears the change on both axes, so a particle keeps the size it was born
    // with.
    g->SetLockSize(true);
    p = g->SpawnParticle(math::Vec2(0, 0));
    EXPECT_EQ(p->SizeDelta, math::Vec2(0, 0));
}

// A birth without any velocity, through one of three calls, with the direction and speed it should
// end up with. A negative minSpeedMag means no minimum.
struct ZeroVelocityCase {
    const char* name;
    float minSpeedMag;
    int call;  // 0 SpawnParticle, 1 WithVelocity (0, 0), 2 At (0, 0)
    math::Vec2 dir;
    float speed;
};

TEST_F(Part2DTest, ZeroBirthVelocities)
{
    const ZeroVelocityCase cases[] = {
        {"min speed 0.5", 0.5f, 0, math::Vec2(0.6f, 0.8f), 0.5f},
        {"no min speed", -1.0f, 0, math::Vec2(0.6f, 0.8f), 0.0f},
        {"with velocity", 0.5f, 1, math::Vec2(0.70710677f, 0.70710677f), 0.0f},
        {"placed", 0.5f, 2, math::Vec2(0.0f, 0.0f), 0.0f},
    };
    // A zero vector has no direction, so each call has its own substitute: (0.6, 0.8), the unit
    // diagonal, or (0, 0) for a placed particle. The minimum of 0.5 raises the speed just for
    // SpawnParticle; the other two calls keep 0 under the same setting.
    for (const ZeroVelocityCase& c : cases) {
        Part2D system;
        PartGroup* g = system.CreateGroup();
        g->SetInitialSpeed(math::Vec2(0, 0), math::Vec2(0, 0), c.minSpeedMag);
        g->SetOffset(math::Vec2(0.25f, 0.0f));
        Particle* p = c.call == 0   ? g->SpawnParticle(math::Vec2(0.1f, 0.1f))
                      : c.call == 1 ? g->SpawnParticleWithVelocity(math::Vec2(0.1f, 0.1f), math::Vec2(0, 0))
                                    : g->SpawnParticleAt(math::Vec2(0.1f, 0.1f), math::Vec2(0, 0));
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_NEAR(p->Dir.x, c.dir.x, 1e-6) << c.name;
        EXPECT_NEAR(p->Dir.y, c.dir.y, 1e-6) << c.name;
        EXPECT_FLOAT_EQ(p->Speed, c.speed) << c.name;
        // Only the placed birth ignores the group's offset.
        EXPECT_FLOAT_EQ(p->Pos.x, c.call == 2 ? 0.1f : 0.35f) << c.name;
    }
}

TEST_F(Part2DTest, ADeathTriggersABirthInTheTriggerGroup)
{
    Part2D system;
    PartGroup* sparks = PlainGroup(system, math::Vec2(0.0f, 0.6f));
    PartGroup* smoke = PlainGroup(system, math::Vec2(0.0f, 0.0f));
    // Index 1 is the smoke, the second group created.
    sparks->SetTriggerIndex(1);
    sparks->SetLifespan(math::Vec2(0.01f, 0.01f));
    smoke->SetOffset(math::Vec2(0.05f, 0.0f));
    smoke->SetIsSecondary(true);
    sparks->SpawnParticle(math::Vec2(0.5f, 0.5f));
    // Only the sparks tick, so the new particle stays where it was born.
    sparks->Tick(DT);
    EXPECT_EQ(sparks->GetAliveCount(), 0);
    ASSERT_EQ(smoke->GetAliveCount(), 1);
    const Particle& p = smoke->GetParticles()[0];
    // The dead spark moved once more in the tick it died.
    EXPECT_NEAR(p.Pos.x, 0.55f, 1e-6);
    EXPECT_NEAR(p.Pos.y, 0.5f + 0.6f * DT, 1e-6);
    EXPECT_NEAR(p.Dir.y, 1.0f, 1e-6);
    // The newborn takes the spark's direction at speed 1, not the spark's own speed of 0.6 and not
    // the smoke's initial velocity of zero.
    EXPECT_FLOAT_EQ(p.Speed, 1.0f);

    // A trigger naming its own group, or no group, gives nothing.
    for (int index : {0, 2, -1}) {
        // Index 0 is the sparks themselves, 2 lies just past the last group and -1 below the
        // first. The smoke is emptied first, so a particle from an earlier round cannot hide a
        // wrong birth.
        smoke->ClearParticles();
        sparks->SetTriggerIndex(index);
        sparks->SpawnParticle(math::Vec2(0.5f, 0.5f));
        system.Tick(DT);
        EXPECT_EQ(sparks->GetAliveCount() + smoke->GetAliveCount(), 0) << index;
    }
}

TEST_F(Part2DTest, DeathActionsGiveBirthByTheirChance)
{
    Part2D system;
    PartGroup* drops = PlainGroup(system, math::Vec2(2.0f, 0.0f));
    PartGroup* splash = PlainGroup(system, math::Vec2(0.0f, -1.0f));
    drops->SetLifespan(math::Vec2(0.01f, 0.01f));
    // Room for 1000 keeps the pools from limiting the 500 births per round below, so the counts
    // measure the chance alone.
    splash->SetMaxC(1000);
    drops->SetMaxC(1000);

    // part_direction: a dying particle along (1, 0) at speed 2 whose target
    // draws r = (0, -1) gives a particle moving at (2, 0).
    drops->SetPartDie(new part2d::PartDieDirection(&system, 1, 100));
    drops->SpawnParticle(math::Vec2(0.2f, 0.2f));
    drops->Tick(DT);
    ASSERT_EQ(splash->GetAliveCount(), 1);
    const Particle& s = splash->GetParticles()[0];
    // The birth takes place where the drop was after its last move, 0.2 + 2 / 60, or about 0.233.
    EXPECT_NEAR(s.Pos.x, 0.2f + 2.0f * DT, 1e-6);
    EXPECT_NEAR(s.Dir.x, 1.0f, 1e-6);
    EXPECT_NEAR(s.Dir.y, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(s.Speed, 2.0f);

    // Chance in percent and the bounds, both included, for the births out of 500 deaths. Values
    // below 0 act like 0 and values above 100 like 100.
    struct ChanceCase {
        int percent;
        int lo, hi;
    };
    // At 50 percent the mean is 250 and the standard deviation about 11.2, so 200 to 300 allows
    // more than four deviations each way and a chance failure is very rare.
    for (const ChanceCase& c : {ChanceCase{100, 500, 500}, ChanceCase{0, 0, 0}, ChanceCase{-20, 0, 0},
                                ChanceCase{50, 200, 300}, ChanceCase{150, 500, 500}}) {
        splash->ClearParticles();
        drops->SetPartDie(new part2d::PartDie(&system, 1, c.percent));
        for (int i = 0; i < 500; ++i) drops->SpawnParticle(math::Vec2(0.2f, 0.2f));
        system.Tick(DT);
        EXPECT_GE(splash->GetAliveCount(), c.lo) << c.percent;
        EXPECT_LE(splash->GetAliveCount(), c.hi) << c.percent;
    }

    // An action naming its own group feeds it while it has room; one naming
    // no group does nothing.
    splash->ClearParticles();
    drops->SetPartDie(new part2d::PartDie(&system, 0, 100));
    drops->SpawnParticle(math::Vec2(0.2f, 0.2f));
    system.Tick(DT);
    // The one left alive is the newborn: its parent's 0.01 s ended in this tick.
    EXPECT_EQ(drops->GetAliveCount(), 1);
    drops->SetPartDie(new part2d::PartDie(&system, 7, 100));
    // One second outlives the newborn as well. The action has to be replaced before this tick, as
    // the old one would answer that death with another birth.
    system.Tick(1.0f);
    EXPECT_EQ(drops->GetAliveCount() + splash->GetAliveCount(), 0);
}

TEST_F(Part2DTest, DeathCallbackSeesEveryDeath)
{
    Part2D system;
    PlainGroup(system, math::Vec2(0, 0))->SetLifespan(math::Vec2(0.01f, 0.01f));
    PlainGroup(system, math::Vec2(0, 0))->SetLifespan(math::Vec2(0.01f, 0.01f));
    int deaths = 0;
    // The callback runs after the particle has been marked dead. The lambda captures nothing, so
    // the counter travels through the user pointer.
    system.SetDeathCallback([](Particle* p, void* user) {
        EXPECT_FALSE(p->Alive);
        ++*static_cast<int*>(user);
    }, &deaths);
    system.SpawnBurst(3, math::Vec2(0.5f, 0.5f));
    system.Tick(DT);
    // The burst puts 3 particles into each of the two groups, and the callback set on the system
    // hears of both.
    EXPECT_EQ(deaths, 6);
}

// The colour keys to add and, for chosen table entries, the expected packed colour with alpha in
// the top byte, then red, green and blue.
struct ColorCase {
    const char* name;
    std::vector<math::Vec4> keys;
    std::vector<std::pair<int, uint32_t>> entries;
};

TEST_F(Part2DTest, ColourTablesBlendEachKeyTowardTheNext)
{
    const math::Vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1), green(0, 1, 0, 0.5f);
    // More keys than the 256 entries: the whole-number segment length 256 / 300 is 0, so no key
    // gets a segment and the entire table takes the last one, blue.
    std::vector<math::Vec4> many(300, red);
    many.back() = blue;
    const ColorCase cases[] = {
        {"none", {}, {{0, 0xFFFFFFFF}, {255, 0xFFFFFFFF}}},
        {"one", {green}, {{0, 0x7F00FF00}, {128, 0x7F00FF00}, {255, 0x7F00FF00}}},
        // Entry 127 lies at t = 127/128 from red to blue.
        {"two", {red, blue}, {{0, 0xFFFF0000}, {64, 0xFF7F007F}, {127, 0xFF0100FD}, {128, 0xFF0000FF}, {255, 0xFF0000FF}}},
        // Segments of 85 entries; the remainder takes the last key.
        {"three", {red, blue, green}, {{0, 0xFFFF0000}, {85, 0xFF0000FF}, {170, 0x7F00FF00},
                                       {254, 0x7F00FF00}, {255, 0x7F00FF00}}},
        {"three hundred", many, {{0, 0xFF0000FF}, {1, 0xFF0000FF}, {255, 0xFF0000FF}}},
    };
    for (const ColorCase& c : cases) {
        Part2D system;
        PartGroup* g = system.CreateGroup();
        // This grey has to be gone after ClearColors; otherwise it would show in the case without
        // keys, which expects opaque white.
        g->AddColor(0.5f, 0.5f, 0.5f, 0.5f);
        g->ClearColors();
        for (const math::Vec4& k : c.keys) g->AddColor(k.x, k.y, k.z, k.w);
        // Channels are cut off, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. For two keys, entry
        // 127 has red 255 / 128, which gives 1, and blue 255 * 127 / 128, which gives 253 or 0xFD.
        for (const auto& e : c.entries)
            EXPECT_EQ(g->GetColorEntry(e.first), e.second) << c.name << " entry " << e.first;
    }
}

// The recording device hands out empty images, so groups draw without a
// screen and every draw call is kept.
class ImageGraphics : public RecordingGraphics {
public:
    Image* LoadImage(const std::string&) override { return new Image(); }
};

// Uses a plain TEST because each case installs a recording device of its own.
TEST(PartGroupDraw, BatchesHoldThreeThousandThreeHundredThirtyThreeQuads)
{
    struct BatchCase {
        int particles;
        bool additive;
        std::vector<size_t> calls;
    };
    // A quad is two triangles, so 6 vertices. 4000 particles split into 3333 * 6 = 19998 and 667 *
    // 6 = 4002; exactly 3333 must not produce an empty second batch, and an empty group makes no
    // draw call and returns false.
    const BatchCase cases[] = {{4000, false, {19998, 4002}}, {3333, true, {19998}}, {1, false, {6}}, {0, false, {}}};
    for (const BatchCase& c : cases) {
        // Declared before the system, so it is destroyed after it and outlives the groups that
        // draw through it.
        ImageGraphics graphics;
        Part2D system;
        PartGroup* g = system.CreateGroup();
        g->SetImage("spark.tga");
        g->SetAdditive(c.additive);
        g->SetMaxC(c.particles);
        for (int i = 0; i < c.particles; ++i) g->SpawnParticle(math::Vec2(0.5f, 0.5f));
        EXPECT_EQ(g->Render(math::Vec2(0, 0), 1.0f), c.particles > 0);
        std::vector<size_t> calls;
        for (const RecordedDraw& d : graphics.draws) {
            EXPECT_EQ(d.kind, Graphics::PRIM_TRIANGLELIST);
            calls.push_back(d.vertices.size());
        }
        EXPECT_EQ(calls, c.calls) << c.particles;
        // Each batch binds the group's image before it is drawn.
        EXPECT_EQ(graphics.textures.size(), c.calls.size()) << c.particles;
        // Additive drawing is switched on for the group and off after it.
        const bool additiveSet = !graphics.states.empty() && graphics.states[2].second == Graphics::BLEND_ONE;
        EXPECT_EQ(additiveSet, c.additive);
        if (c.additive) {
            // The last state written has to bring back the normal destination blend, or whatever
            // is drawn next would inherit the additive one.
            EXPECT_EQ(graphics.states.back(), std::make_pair(Graphics::RS_DEST_BLEND, unsigned(Graphics::BLEND_INVSRCALPHA)));
        }
    }
}

TEST_F(Part2DTest, ObstaclesPushParticlesOutAlongTheirWay)
{
    Part2D system;
    PartGroup* g = PlainGroup(system, math::Vec2(0, 0));
    const math::Vec2 c(0.5f, 0.5f);
    system.AddObstacle(c, 0.1f);
    // Exactly at the centre, a particle leaves backwards along its direction.
    Particle* centre = g->SpawnParticleWithVelocity(c, math::Vec2(0, 0));
    Particle* inside = g->SpawnParticleAt(math::Vec2(0.53f, 0.54f), math::Vec2(0, 0));
    Particle* outside = g->SpawnParticleAt(math::Vec2(0.7f, 0.5f), math::Vec2(0, 0));
    system.Tick(DT);
    EXPECT_NEAR(centre->Pos.x, 0.5f - 0.070710677f, 1e-6);
    EXPECT_NEAR(centre->Pos.y, 0.5f - 0.070710677f, 1e-6);
    // Away from the centre the push is radial. The offset (0.03, 0.04) has length 0.05 and is
    // stretched to the radius 0.1, giving (0.06, 0.08) from the centre.
    EXPECT_NEAR(inside->Pos.x, 0.56f, 1e-6);
    EXPECT_NEAR(inside->Pos.y, 0.58f, 1e-6);
    EXPECT_FLOAT_EQ(outside->Pos.x, 0.7f);
    // Adds past the limit are dropped. The check holds only while MAX_OBSTACLES is no larger than
    // the number added here.
    for (int i = 0; i < 12; ++i) g->AddObstacle(c, 0.1f);
    EXPECT_EQ(g->GetObstacleCount(), PartGroup::MAX_OBSTACLES);
}

TEST_F(Part2DTest, HitTestUsesTheCurrentSizeBoundsIncluded)
{
    Part2D system;
    PartGroup* g = PlainGroup(system, math::Vec2(0, 0), math::Vec2(0.2f, 0.2f));
    g->SpawnParticleAt(math::Vec2(0.5f, 0.5f), math::Vec2(0, 0));
    // A size of 0.2 reaches 0.1 to each side, so this point is a corner of the box. It would miss
    // a circle of radius 0.1, being about 0.141 away.
    EXPECT_TRUE(system.HitTest(math::Vec2(0.6f, 0.4f)));
    EXPECT_FALSE(system.HitTest(math::Vec2(0.61f, 0.5f)));
    // An inactive group still answers; a cleared one does not.
    g->SetActive(false);
    EXPECT_TRUE(system.HitTest(math::Vec2(0.5f, 0.5f)));
    // IsAlive ignores the inactive group even though its particle still exists and can be hit.
    EXPECT_FALSE(system.IsAlive());
    g->ClearParticles();
    EXPECT_FALSE(system.HitTest(math::Vec2(0.5f, 0.5f)));
}

TEST_F(Part2DTest, GroupsWithoutImageOrInactiveNeitherMoveNorEmit)
{
    Part2D system;
    PartGroup* bare = system.CreateGroup();
    bare->SetInitialSpeed(math::Vec2(1, 0), math::Vec2(1, 0), -1.0f);
    // A direct birth works without an image; ticking and timed births are what need one.
    Particle* p = bare->SpawnParticle(math::Vec2(0.1f, 0.1f));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(bare->Tick(DT));
    EXPECT_FALSE(bare->Generate(1.0f, math::Vec2(0, 0), math::Vec2(1, 1)));
    EXPECT_FLOAT_EQ(p->Pos.x, 0.1f);
    bare->SetImage("spark.tga");
    bare->SetImage("");
    EXPECT_EQ(bare->GetImage(), "spark.tga");
    bare->SetActive(false);
    EXPECT_FALSE(bare->Tick(DT));
    bare->SetActive(true);
    // The same particle moves as soon as the group has an image and is active again, so the
    // refused ticks did not harm it.
    EXPECT_TRUE(bare->Tick(DT));
    EXPECT_GT(p->Pos.x, 0.1f);
}

TEST_F(Part2DTest, SystemBirthsSkipSecondaryGroupsExceptTheFirstGroupCalls)
{
    Part2D system;
    PartGroup* first = PlainGroup(system, math::Vec2(0, 0));
    PartGroup* second = PlainGroup(system, math::Vec2(0, 0));
    first->SetIsSecondary(true);
    system.SpawnOnLine(math::Vec2(0.1f, 0.1f), math::Vec2(0.9f, 0.1f));
    system.SpawnOnCircle(math::Vec2(0.5f, 0.5f), 0.2f, true);
    system.Generate(1.0f, math::Vec2(0, 0), math::Vec2(1, 1));
    EXPECT_EQ(first->GetAliveCount(), 0);
    // The line, the circle and the timed birth together give three particles, all in the second
    // group.
    EXPECT_EQ(second->GetAliveCount(), 3);
    // This call goes to the first group whether it is secondary or not.
    EXPECT_NE(system.SpawnParticle(math::Vec2(0.5f, 0.5f)), nullptr);
    EXPECT_EQ(first->GetAliveCount(), 1);
    for (int i = 0; i < second->GetMaxC(); ++i) {
        const Particle& p = second->GetParticles()[i];
        // Places are drawn at random, so just the bounds are checked, and free slots are skipped
        // because they hold no current particle.
        if (!p.Alive) continue;
        EXPECT_GE(p.Pos.x, 0.0f);
        EXPECT_LE(p.Pos.x, 1.0f);
    }
    Part2D empty;
    EXPECT_FALSE(empty.Tick(DT));
    // A system without groups reports false from Tick but true from Render.
    EXPECT_TRUE(empty.Render(math::Vec2(0, 0), 1.0f));
    EXPECT_EQ(empty.SpawnParticle(math::Vec2(0, 0)), nullptr);
}

TEST_F(Part2DTest, AreaEmitterEndsWithoutIntervalOrGroups)
{
    Part2D system;
    part2d::AreaEmitter emitter;
    emitter.m_pSystem = &system;
    emitter.m_Interval = 0.0f;
    emitter.Tick(1.0f);  // no groups, no interval: returns
    PartGroup* g = PlainGroup(system, math::Vec2(0, 0));
    g->SetMaxC(10);
    // Now a group exists, so the zero interval alone has to stop the emitter. A loop that
    // subtracts it from the timer would not end.
    emitter.Tick(1.0f);
    EXPECT_EQ(g->GetAliveCount(), 0);
    system.SetPosition(math::Vec2(0.5f, 0.5f));
    emitter.m_Min = math::Vec2(-0.1f, -0.1f);
    emitter.m_Max = math::Vec2(0.1f, 0.1f);
    emitter.m_Interval = 0.1f;
    emitter.m_Timer = 0.0f;
    // 0.35 s holds three whole intervals of 0.1, hence three births. m_Min and m_Max are offsets
    // from the system's position, so the particles lie within 0.1 of (0.5, 0.5).
    emitter.Tick(0.35f);
    EXPECT_EQ(g->GetAliveCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(g->GetParticles()[i].Pos.x, 0.5f, 0.1f + 1e-6);
        EXPECT_NEAR(g->GetParticles()[i].Pos.y, 0.5f, 0.1f + 1e-6);
    }
    emitter.m_Fill = 1;
    // With m_Fill set, a due timer fills the pool up to its 10 slots, where one birth per interval
    // would reach 5. The timer goes back to 0 and keeps no surplus.
    emitter.Tick(0.2f);
    EXPECT_EQ(g->GetAliveCount(), 10);
    EXPECT_FLOAT_EQ(emitter.m_Timer, 0.0f);
}

}  // namespace
