/*
 * Checks cloth-like bodies of points and springs against expected numbers: how they are built, how
 * a time step moves them, and how pins, floor, neighbour spacing, tilt, wind and waves act on
 * them. Tests build a body with Create or from a Lua text, change a setting or move a point, then
 * advance it with Tick and read the points back. Time runs in fixed steps of 0.004 s, so many
 * ticks here are one step long and can be worked out by hand. Forces handed to AddForce belong to
 * the body, while a force driven alone can live on the stack. Several tests carry a control case
 * that must move or fold, so that a scene in which nothing happens cannot pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "softbody_fixture.h"
#include "vfx/softbody.h"
#include "vfx/softbody_force.h"

namespace {

using vfx::SFXSoftbody;
using vfxtest::SoftbodyTest;

// Counts the steps a body runs through the calls every force gets per step.
class StepCounter : public vfx::SFXSoftbodyForce {
public:
    explicit StepCounter(SFXSoftbody* body, int* steps) : SFXSoftbodyForce(body), m_pSteps(steps) {}
    void Start() override {}
    void Tick(float step) override
    {
        // Checked inside the force because a force sees the step length directly: a tick cut into
        // unequal parts could still give the right count.
        EXPECT_FLOAT_EQ(step, 0.004f);
        ++*m_pSteps;
    }
    bool Load(const LuaPlus::LuaObject&) override { return true; }
    void Save(script::WriteLua&) override {}
    // Points at the test's own counter, which must outlive the body; the test sets it to zero
    // between ticks.
    int* m_pSteps;
};

// Puts the two ends in address order so that a spring from tr to bl and one from bl to tr give the
// same key. The order has no other meaning.
std::pair<const vfx::SFXSoftbodyPoint*, const vfx::SFXSoftbodyPoint*> Ends(const vfx::SFXSoftbodySpring& s)
{
    return s.pA < s.pB ? std::make_pair(s.pA, s.pB) : std::make_pair(s.pB, s.pA);
}

TEST_F(SoftbodyTest, RigidTwoByTwoHasStructuralShearAndFrameSprings)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 2, 2, SFXSoftbody::TYPE_RIGID, 1.0f, 3.0f));
    const auto& springs = body.GetSprings();
    // Six grid springs (four structural, two shear) and six frame springs; two points a side leave
    // no room for a bend spring, which spans two cells.
    ASSERT_EQ(springs.size(), 12u);
    auto* tl = body.GetPoint(0, 0);
    auto* tr = body.GetPoint(1, 0);
    auto* bl = body.GetPoint(0, 1);
    auto* br = body.GetPoint(1, 1);
    // Column by column, row by row: structural and shear springs to each point.
    const std::pair<vfx::SFXSoftbodyPoint*, vfx::SFXSoftbodyPoint*> expected[12] = {
        {tl, bl}, {tr, bl}, {tl, tr}, {bl, br}, {tr, br}, {tl, br},  // to (0, 1), (1, 0), (1, 1)
        {tl, bl}, {tl, br}, {bl, br}, {tr, br}, {tl, tr}, {bl, tr}};  // frame
    // Grid springs take the strength given to Create, 3. Frame springs along the sides take twice
    // that, 6, and the two diagonals six times, 18.
    const float strength[12] = {3, 3, 3, 3, 3, 3, 6, 6, 6, 6, 18, 18};
    // Filled by the first six springs and looked up by the last six, so the loop must run in
    // order. The last frame spring {bl, tr}, for example, is found through the shear spring {tr,
    // bl}.
    std::set<std::pair<const vfx::SFXSoftbodyPoint*, const vfx::SFXSoftbodyPoint*>> gridPairs;
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(springs[i]->pA, expected[i].first);
        EXPECT_EQ(springs[i]->pB, expected[i].second);
        EXPECT_FLOAT_EQ(springs[i]->Strength, strength[i]);
        // Nothing has ticked yet, so the distance between the ends is still the one the spring was
        // made with.
        EXPECT_FLOAT_EQ(springs[i]->RestLength, (springs[i]->pA->Pos - springs[i]->pB->Pos).Magnitude());
        if (i < 6)
            gridPairs.insert(Ends(*springs[i]));
        else
            EXPECT_TRUE(gridPairs.count(Ends(*springs[i]))) << "a frame spring joins a pair joined already";
    }
}

struct KindCase {
    const char* name;
    uint32_t kinds;
    int w, h;
    // Expected total over the kinds whose bits are set. Cloth is structural and shear, 12 + 8 =
    // 20; paper adds 7 bend springs for 27; rigid adds 6 frame springs for 33. The 1 × 5 ribbon
    // has 4 neighbouring pairs and 3 pairs two rows apart, and no shear for want of a second
    // column.
    size_t springs;
};
class SoftbodyKinds : public SoftbodyTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SoftbodyKinds, MakeTheSpringsOfTheirBits)
{
    const KindCase& c = GetParam();
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", c.w, c.h, c.kinds, 1.0f, 3.0f));
    EXPECT_EQ(body.GetParts().size(), static_cast<size_t>(c.w * c.h));
    EXPECT_EQ(body.GetSprings().size(), c.springs);
    // Only a frame spring of a ribbon can join a corner to itself.
    for (const auto& s : body.GetSprings()) EXPECT_TRUE(s->RestLength > 0.0f || s->pA == s->pB);
}

// 3 × 3: 12 structural, 8 shear, 7 bend (3 across, 3 down, 1 diagonal), 6 frame.
INSTANTIATE_TEST_SUITE_P(Bodies, SoftbodyKinds,
                         ::testing::Values(KindCase{"cloth", SFXSoftbody::TYPE_CLOTH, 3, 3, 20},
                                           KindCase{"paper", SFXSoftbody::TYPE_PAPER, 3, 3, 27},
                                           KindCase{"rigid", SFXSoftbody::TYPE_RIGID, 3, 3, 33},
                                           KindCase{"bendOnly", SFXSoftbody::SPRING_BEND, 3, 3, 7},
                                           KindCase{"ribbon", SFXSoftbody::TYPE_RIGID, 1, 5, 4 + 3 + 6},
                                           KindCase{"single", SFXSoftbody::TYPE_CLOTH, 1, 1, 0}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(SoftbodyTest, TicksRunWholeFixedSteps)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 3, 3, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
    int steps = 0;
    // The body keeps its forces in smart pointers, so the counter is handed over and not deleted
    // here.
    body.AddForce(new StepCounter(&body, &steps));
    // A part of a step costs a whole one: 0.001 s runs one full step of 0.004 s. Zero and negative
    // times run none, and 0.1 s runs 25.
    const std::pair<float, int> cases[] = {{0.0f, 0}, {0.001f, 1}, {0.004f, 1}, {0.016f, 4}, {0.1f, 25}, {-1.0f, 0}};
    for (const auto& c : cases) {
        steps = 0;
        body.Tick(c.first);
        EXPECT_EQ(steps, c.second) << "dt " << c.first;
    }
    // A body that is not created does not move.
    SFXSoftbody empty;
    empty.Tick(1.0f);
    EXPECT_TRUE(empty.GetParts().empty());
}

TEST_F(SoftbodyTest, OneStepMatchesHandComputedSpringGravityAndDamping)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 2, 1, SFXSoftbody::SPRING_STRUCTURAL, 2.0f, 3.0f));
    // With a single row, the bottom row's rest height, where the floor lies, is where both points
    // start; a floor would stop the fall measured below.
    body.SetHasFloor(false);
    ASSERT_EQ(body.GetSprings().size(), 1u);
    auto* a = body.GetPoint(0, 0);
    auto* b = body.GetPoint(1, 0);
    const float rest = b->Pos.x - a->Pos.x;
    ASSERT_FLOAT_EQ(rest, 0.5f);  // 32 of 64 pixels
    // Moved after Create, so the spring keeps its rest length of 0.5 while its ends are 0.6 apart.
    b->Pos.x += 0.1f;             // stretched by 0.1
    const math::Vec2 a0 = a->Pos, b0 = b->Pos;

    body.Tick(0.004f);

    // Force (0.6 - 0.5) × 3 × 0.5 = 0.15 along the spring, over mass 2: 0.075.
    const float h = 0.004f, damping = std::exp(-h / 0.2f);
    // The spring's 0.075 enters the velocity whole, while gravity is multiplied by the step: 0.004
    // × 1 = 0.004. Gravity is not divided by the mass of 2.
    const float va = 0.075f, vb = -0.075f, vy = h * 1.0f;
    // Positions move by the velocity before damping, 0.075 × 0.004 = 0.0003; the stored velocity
    // is damped afterwards, 0.075 × exp(-0.02) ≈ 0.0735. Swapping the two steps would break these
    // expectations.
    EXPECT_NEAR(a->Pos.x, a0.x + va * h, 1e-6f);
    EXPECT_NEAR(b->Pos.x, b0.x + vb * h, 1e-6f);
    EXPECT_NEAR(a->Pos.y, a0.y + vy * h, 1e-7f);
    EXPECT_NEAR(a->Vel.x, va * damping, 1e-6f);
    EXPECT_NEAR(b->Vel.x, vb * damping, 1e-6f);
    EXPECT_NEAR(b->Vel.y, vy * damping, 1e-7f);
}

TEST_F(SoftbodyTest, TensionRulePullsOverstretchedSpringsHarderAndPushesLess)
{
    struct Case {
        float stretch;
        float factor;  // of the plain force
    } cases[] = {{0.6f / 0.5f, 0.6f / 0.5f / 1.1f * 3.0f}, {0.52f / 0.5f, 1.0f}, {0.4f / 0.5f, 0.4f / 0.5f / 0.9f * 0.33f}};
    // The tension pair bounds length ÷ rest length. At 1.2, above 1.1, the force is multiplied by
    // 1.2 ÷ 1.1 × 3 ≈ 3.27; at 0.8, below 0.9, by 0.8 ÷ 0.9 × 0.33 ≈ 0.29; at 1.04, between them,
    // it stays plain.
    for (const Case& c : cases) {
        SFXSoftbody body;
        ASSERT_TRUE(body.Create("cloth.tga", 2, 1, SFXSoftbody::SPRING_STRUCTURAL, 1.0f, 3.0f));
        body.SetHasFloor(false);
        body.SetGravity(0.0f);
        body.SetSpringTension(math::Vec2(0.9f, 1.1f));
        auto* b = body.GetPoint(1, 0);
        b->Pos.x = body.GetPoint(0, 0)->Pos.x + 0.5f * c.stretch;
        body.Tick(0.004f);
        const float plain = (0.5f * c.stretch - 0.5f) * 3.0f * 0.5f;
        // The minus sign pulls b back towards a when stretched. Squeezed to 0.4, plain is -0.15
        // and b is pushed outwards at about 0.043.
        EXPECT_NEAR(b->Vel.x, -plain * c.factor * std::exp(-0.02f), 1e-5f) << "stretch " << c.stretch;
    }
}

TEST_F(SoftbodyTest, BannerCornersNeverMoveUnderWind)
{
    SFXSoftbody body;
    ASSERT_TRUE(LoadText(body, "Softbody = { Image = 'cloth.tga', Type = 'cloth', Clamping = 'Banner', Width = 6, "
                               "Height = 4, Forces = { { Type = 'wind', Duration = { 0.2, 0.5 }, Delay = { 0, 0.1 }, "
                               "Acceleration = { 5, 8 } } } }"));
    // Four bits, one for each corner the banner holds.
    ASSERT_EQ(body.GetClamping(), 15u);
    const math::Vec2 corners[4] = {body.GetPoint(0, 0)->Pos, body.GetPoint(5, 0)->Pos, body.GetPoint(0, 3)->Pos,
                                   body.GetPoint(5, 3)->Pos};
    const math::Vec2 middle = body.GetPoint(2, 1)->Pos;
    for (int i = 0; i < 100; ++i) body.Tick(0.016f);
    // Compared exactly, since a pinned point must not drift even by a rounding error over the 400
    // steps.
    EXPECT_EQ(body.GetPoint(0, 0)->Pos, corners[0]);
    EXPECT_EQ(body.GetPoint(5, 0)->Pos, corners[1]);
    EXPECT_EQ(body.GetPoint(0, 3)->Pos, corners[2]);
    EXPECT_EQ(body.GetPoint(5, 3)->Pos, corners[3]);
    EXPECT_GT(std::fabs(body.GetPoint(2, 1)->Pos.x - middle.x), 0.01f) << "the wind moves the free points";
}

TEST_F(SoftbodyTest, SetClampingPinsItsPointsAndIgnoresTheSameBits)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 4, 4, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pinned;
    } cases[] = {
        {"flag_left", {{0, 0}, {0, 3}}},
        {"flag_right", {{3, 0}, {3, 3}}},
        {"flag_top", {{0, 0}, {3, 0}}},
        {"left", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"right", {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
        {"top", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"BANNER", {{0, 0}, {3, 0}, {0, 3}, {3, 3}}},
    };
    // One body goes through all the cases, so the count also shows that a new set of bits releases
    // the pins of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        body.SetClamping(SFXSoftbody::ClampingFromName(c.name));
        int count = 0;
        for (const auto& p : body.GetParts()) count += p->Pinned;
        // The count rules out pins beyond the list, and the loop after it finds the listed ones;
        // neither check is enough alone.
        EXPECT_EQ(count, static_cast<int>(c.pinned.size()));
        for (const auto& cell : c.pinned) EXPECT_TRUE(body.GetPoint(cell.first, cell.second)->Pinned);
    }
    // The same bits again change nothing, even after a pin was changed by hand.
    body.GetPoint(1, 1)->Pinned = true;
    // The last case was "BANNER", so this gives the bits already set, whatever the case of the
    // letters. SetClamping then leaves the pins alone, and the one set by hand survives.
    body.SetClamping(SFXSoftbody::ClampingFromName("banner"));
    EXPECT_TRUE(body.GetPoint(1, 1)->Pinned);
    // A name that is not known gives no bits, hence no pins.
    EXPECT_EQ(SFXSoftbody::ClampingFromName("bottom"), 0u);
}

TEST_F(SoftbodyTest, FloorHoldsEveryFreePointAtTheBottomRowsRestHeight)
{
    SFXSoftbody body;
    ASSERT_TRUE(LoadText(body, "Softbody = { Image = 'cloth.tga', Type = 'cloth', Clamping = 'top', Width = 5, "
                               "Height = 4, Gravity = 20, HasFloor = true, Forces = { { Type = 'wave', "
                               "Amplitude = 0.2, HorzScale = 1, TimeScale = 3 } } }"));
    const float floor = body.GetRestPosition(0, 3).y;
    ASSERT_GT(floor, 0.0f);
    bool touched = false;
    for (int i = 0; i < 300; ++i) {
        // One step per tick, so that the floor is checked after each step and not just where a
        // longer tick ends.
        body.Tick(0.004f);
        for (const auto& p : body.GetParts()) {
            if (p->Pinned) continue;
            ASSERT_LE(p->Pos.y, floor) << "step " << i;
            // Exact equality works because a point that would pass the floor is put at the floor's
            // own height. Without a touch, the limit above would prove nothing.
            touched |= p->Pos.y == floor;
        }
    }
    EXPECT_TRUE(touched);
}

TEST_F(SoftbodyTest, WithoutOverlapPointsKeepTwoPixelsFromLeftAndUpperNeighbours)
{
    for (bool overlap : {false, true}) {
        SFXSoftbody body;
        ASSERT_TRUE(body.Create("cloth.tga", 5, 5, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
        body.SetCanOverlap(overlap);
        body.SetGravity(40.0f);
        body.SetClamping(SFXSoftbody::ClampingFromName("left"));
        // A strong leftward wind folds the cloth onto its pinned edge.
        auto* wind = new vfx::SFXSoftbodyForceWind(&body);
        // Longer than the 250 × 0.004 = 1 s simulated, so the gust lasts through the whole run.
        wind->m_Duration = math::Vec2(10, 10);
        wind->m_Acceleration = math::Vec2(-60, -60);
        // Called after the ranges are set, because the first gust takes its length and
        // acceleration from them.
        wind->Start();
        body.AddForce(wind);
        // Two pixels as a share of the screen's width; the same distance is used for the vertical
        // gaps.
        const float b = 2.0f / static_cast<float>(g_ScreenW);
        float worst = 1.0f;
        for (int i = 0; i < 250; ++i) {
            body.Tick(0.004f);
            for (int c = 0; c < 5; ++c)
                for (int r = 0; r < 5; ++r) {
                    const auto* p = body.GetPoint(c, r);
                    // Room left beyond the two pixels: negative once a point comes nearer to its
                    // left neighbour than that, or crosses it.
                    if (c > 0) worst = std::min(worst, p->Pos.x - body.GetPoint(c - 1, r)->Pos.x - b);
                    if (r > 0) worst = std::min(worst, p->Pos.y - body.GetPoint(c, r - 1)->Pos.y - b);
                }
        }
        if (overlap)
            EXPECT_LT(worst, -1e-3f) << "the folding scene must fold when overlap is allowed";
        else
            EXPECT_GE(worst, -1e-6f);
    }
}

TEST_F(SoftbodyTest, TiltBelowFiveThousandthsKeepsTheLayoutAndEitherSignTurnsAlike)
{
    auto layout = [&](float tilt) {
        SFXSoftbody body;
        // Set before Create, which lays the points out with the tilt, so no rebuild is asked for.
        body.SetTilt(tilt, false);
        EXPECT_TRUE(body.Create("cloth.tga", 3, 2, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
        return vfxtest::Layout(body);
    };
    const auto flat = layout(0.0f);
    EXPECT_EQ(layout(0.004f), flat);
    EXPECT_EQ(layout(-0.004f), flat);
    EXPECT_NE(layout(0.006f), flat);
    const auto plus = layout(0.3f), minus = layout(-0.3f);
    EXPECT_EQ(plus, minus);

    // The top-right corner of the 0.5 × 0.5 body: about its centre, turned by
    // the sine and cosine of 0.3 × 0.01745, its x scaled by height ÷ width.
    const float th = 0.3f * 0.01745f;
    // Turns the corner (0.25, -0.25), measured from the centre with y pointing down.
    const float x = 0.25f * std::cos(th) + 0.25f * std::sin(th);
    const float y = 0.25f * std::sin(th) - 0.25f * std::cos(th);
    ASSERT_EQ(plus.size(), 6u);
    // Points run column by column with two rows, so (2, 0) is at 2 × 2 + 0 = 4. Its x is about
    // 0.2513 × 0.75 + 0.25 = 0.4385, and its y about -0.2487 + 0.25 = 0.0013.
    EXPECT_NEAR(plus[4].x, x * 0.75f + 0.25f, 1e-6f);  // point (2, 0): third column, first row
    EXPECT_NEAR(plus[4].y, y + 0.25f, 1e-6f);
}

TEST_F(SoftbodyTest, RebuildThroughSetTiltDropsForcesAndPins)
{
    SFXSoftbody body;
    ASSERT_TRUE(LoadText(body, "Softbody = { Image = 'cloth.tga', Clamping = 'banner', Width = 3, Height = 3, "
                               "Force = { Type = 'wind' } }"));
    ASSERT_EQ(body.GetForces().size(), 1u);
    // The true asks for a rebuild at once, which makes new points and empties the list of forces.
    // A caller has to add forces and clamping again.
    body.SetTilt(10.0f, true);
    EXPECT_TRUE(body.IsCreated());
    EXPECT_TRUE(body.GetForces().empty());
    for (const auto& p : body.GetParts()) EXPECT_FALSE(p->Pinned);
    // Clamping alike again pins again.
    body.SetClamping(SFXSoftbody::ClampingFromName("banner"));
    // The rebuild must also forget the clamping bits; otherwise SetClamping would take "banner"
    // for no change and leave the corners free.
    EXPECT_TRUE(body.GetPoint(0, 0)->Pinned);
}

TEST_F(SoftbodyTest, WorldBodiesArePlacedAroundTheirPosition)
{
    SFXSoftbody body(false);
    body.SetPosition(math::Vec2(0.5f, 0.5f));
    ASSERT_TRUE(body.Create("cloth.tga", 2, 2, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
    // The two corners checked are (0.25, 0.15) and (0.5, 0.4): 0.25 apart each way, half the
    // spacing of a default body from this image, and shifted by 0.25 to the left and 0.35 up from
    // the position.
    EXPECT_NEAR(body.GetPoint(0, 0)->Pos.x, 0.5f - 0.25f, 1e-6f);
    EXPECT_NEAR(body.GetPoint(0, 0)->Pos.y, 0.5f - 0.7f * 0.5f, 1e-6f);
    EXPECT_NEAR(body.GetPoint(1, 1)->Pos.x, 0.5f + 0.5f * 0.5f - 0.25f, 1e-6f);
    EXPECT_NEAR(body.GetPoint(1, 1)->Pos.y, 0.5f + 0.25f - 0.35f, 1e-6f);
}

TEST_F(SoftbodyTest, WindWithSmootheningAboveHalfRampsAsHalf)
{
    SFXSoftbody body;
    ASSERT_TRUE(LoadText(body, "Softbody = { Image = 'cloth.tga', Width = 3, Height = 3, Forces = { "
                               "{ Type = 'WIND', Smoothening = 0.8 }, { Type = 'wind', Smoothening = 0.5 }, "
                               "{ Type = 'wind' } } }"));
    ASSERT_EQ(body.GetForces().size(), 3u);
    // Forces keep the order of the Lua list, which is what makes these indexes and casts right.
    auto* steep = static_cast<vfx::SFXSoftbodyForceWind*>(body.GetForces()[0].get());
    auto* half = static_cast<vfx::SFXSoftbodyForceWind*>(body.GetForces()[1].get());
    auto* square = static_cast<vfx::SFXSoftbodyForceWind*>(body.GetForces()[2].get());
    // The limit is applied to the stored value itself, so code reading the field sees 0.5 and not
    // 0.8.
    EXPECT_FLOAT_EQ(steep->m_Smoothening, 0.5f);
    for (float c : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}) {
        EXPECT_FLOAT_EQ(steep->Envelope(c), half->Envelope(c)) << c;
        EXPECT_FLOAT_EQ(square->Envelope(c), 1.0f);
    }
    // With a ramp of half the gust, a quarter of the way in is half way up, 0.25 ÷ 0.5, and three
    // quarters is half way down again.
    EXPECT_FLOAT_EQ(half->Envelope(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(half->Envelope(0.75f), 0.5f);
    // Defaults: a first gust running at once within the default ranges.
    EXPECT_TRUE(square->m_Active);
    EXPECT_GE(square->m_CurrentAcceleration, 0.01f);
    EXPECT_LE(square->m_CurrentAcceleration, 0.1f);
    EXPECT_GE(square->m_Timer.GetLimit(), 0.1f);
    EXPECT_LE(square->m_Timer.GetLimit(), 1.0f);
}

TEST_F(SoftbodyTest, WindAlternatesGustAndPause)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 2, 2, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
    // Not added to the body, so Tick is called directly and the state can be read after each step.
    vfx::SFXSoftbodyForceWind wind(&body);
    wind.m_Duration = math::Vec2(0.018f, 0.018f);
    wind.m_Delay = math::Vec2(0.01f, 0.01f);
    wind.m_Acceleration = math::Vec2(2, 2);
    wind.Start();
    std::string pattern;
    for (int i = 0; i < 15; ++i) {
        wind.Tick(0.004f);
        // Read after the tick, so the step that ends a gust already shows '.'. The first gust
        // shows four g; the second shows five, since step 8, which ends the pause, counts with it.
        pattern += wind.m_Active ? 'g' : '.';
    }
    // A gust of 0.018 s runs out in the fifth step of 0.004 s, a pause of
    // 0.01 s in the third; the step that ends one begins the other.
    EXPECT_EQ(pattern, "gggg...ggggg...");
}

TEST_F(SoftbodyTest, WaveOfAmplitudeZeroMovesNothing)
{
    for (float amplitude : {0.0f, 0.05f}) {
        SFXSoftbody body;
        ASSERT_TRUE(body.Create("cloth.tga", 4, 3, SFXSoftbody::TYPE_RIGID, 1.0f, 3.0f));
        body.SetGravity(0.0f);
        body.SetHasFloor(false);
        auto* wave = new vfx::SFXSoftbodyForceWave(&body);
        wave->m_Amplitude = amplitude;
        wave->m_HorzScale = 1.0f;
        wave->m_TimeScale = 2.0f;
        body.AddForce(wave);
        const auto before = vfxtest::Layout(body);
        // Long enough for 125 steps. Springs at rest with no gravity or floor add nothing, so the
        // layout can be compared exactly; the second amplitude shows that the wave does act.
        body.Tick(0.5f);
        if (amplitude == 0.0f)
            EXPECT_EQ(vfxtest::Layout(body), before);
        else
            EXPECT_NE(vfxtest::Layout(body), before);
    }
}

TEST_F(SoftbodyTest, WaveMovesPointsByTheChangeOfItsOffset)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 2, 1, 0, 1.0f, 3.0f));  // no springs
    body.SetGravity(0.0f);
    body.SetHasFloor(false);
    auto* wave = new vfx::SFXSoftbodyForceWave(&body);
    wave->m_Amplitude = 0.1f;
    wave->m_HorzScale = 0.5f;
    wave->m_TimeScale = 1.0f;
    body.AddForce(wave);
    const float y0 = body.GetPoint(1, 0)->Pos.y;
    // The wave adds the difference between its new and its last offset at each step. The
    // differences sum to the last offset, starting from none, so three steps give the same as one
    // formula at phase 0.012.
    body.Tick(0.012f);  // three steps: phase 0.012
    const float x = body.GetRestPosition(1, 0).x;
    // For a rest x of 0.5 the sine is taken at (0.25 + 0.012) × 6.28318 ≈ 1.646, which moves the
    // point by about 0.0997.
    EXPECT_NEAR(body.GetPoint(1, 0)->Pos.y, y0 + std::sin((x * 0.5f + 0.012f) * 6.28318f) * 0.1f, 1e-6f);
    // The wave shifts the position directly and leaves no velocity behind for later steps to carry
    // on.
    EXPECT_FLOAT_EQ(body.GetPoint(1, 0)->Vel.y, 0.0f);
}

TEST_F(SoftbodyTest, DebugDrawQueuesAMarkPerPointAndALinePerSpring)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 3, 2, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
    body.DebugDraw(math::Vec2(0, 0), 1.0f);
    // Marks and springs share one queue of lines: 6 points and 7 structural + 4 shear springs make
    // 17.
    EXPECT_EQ(dd::DDMan::Instance().GetUsed(dd::DDMan::Line2D),
              static_cast<int32_t>(body.GetParts().size() + body.GetSprings().size()));
    // Empties the queue, so that the zero below speaks for the empty body alone.
    dd::DDMan::Instance().Reset();
    SFXSoftbody empty;
    empty.DebugDraw(math::Vec2(0, 0), 1.0f);
    EXPECT_EQ(dd::DDMan::Instance().GetUsed(dd::DDMan::Line2D), 0);
}

}  // namespace
