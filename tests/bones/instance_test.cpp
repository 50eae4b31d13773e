// Biped instances without a device: playback, blending, binding bones to
// parts, sorting, riders, skins and the bone hit test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/biped_fixture.h"
#include "support/fault_recorder.h"
#include "bones/biped_instance.h"
#include "graphics/graphics_util.h"
#include "support/scratch.h"
#include "support/files.h"

using bipedtest::AddAnimation;
using bipedtest::BoneSpec;
using bipedtest::Key;
using bipedtest::Still;
using bones::BipedInstance;

namespace {

using testfiles::WriteText;

// The counts start at zero in each test that declares one. pLast borrows the animation passed in
// the latest call and is never freed here.
struct Calls {
    int loops = 0;
    int changes = 0;
    bones::BipedAnimation* pLast = nullptr;
};
// The user pointer arrives untyped, so a test must register the address of a Calls object for this
// cast to hold.
void CountLoop(BipedInstance*, bones::BipedAnimation* pAnimation, void* pUser)
{
    static_cast<Calls*>(pUser)->loops++;
    static_cast<Calls*>(pUser)->pLast = pAnimation;
}
void CountChange(BipedInstance*, bones::BipedAnimation* pAnimation, void* pUser)
{
    static_cast<Calls*>(pUser)->changes++;
    static_cast<Calls*>(pUser)->pLast = pAnimation;
}

// Fixes the screen at 800 by 600. The expected values below turn pixels into screen units by
// dividing x by 800 and y by 600, and the extra factor 0.75 on joints is 600 / 800, so another
// size would break the numbers.
class BipedTest : public scratch::Test {
protected:
    void SetUp() override
    {
        scratch::Test::SetUp();
        SetScreenSize(800, 600);
    }
    void TearDown() override
    {
        // The size does not belong to the fixture object, so it is put back here in case a test
        // changed it.
        SetScreenSize(800, 600);
        scratch::Test::TearDown();
    }
};

// One row of the tick table. frame is the index after wrapping, so time may exceed the animation's
// length while frame does not.
struct TickCase {
    const char* label;
    float fps;
    float start;     // frames
    float seconds;
    float time;      // frames after the tick
    int frame;
    int loops;       // loop callbacks
    bool result;
};

class BipedTick : public BipedTest, public ::testing::WithParamInterface<TickCase> {};

// Twelve frames at the given speed.
TEST_P(BipedTick, AdvancesTimeFrameAndLoop)
{
    const TickCase& c = GetParam();
    AddAnimation("bi_tick12", {Still("body", "", 0, 0, 0, 12)});
    BipedInstance biped;
    ASSERT_TRUE(biped.SetAnimation("bi_tick12", false));
    Calls calls;
    biped.m_LoopCallback.m_pFunction = CountLoop;
    biped.m_LoopCallback.m_pUserData = &calls;
    biped.m_FramesPerSecond = c.fps;
    // The time is set in frames but the tick is given in seconds, so the expected time is start +
    // seconds * fps: 10 + 0.2 * 30 = 16. It is not wrapped; the frame is, as 16 mod 12 = 4.
    biped.SetTime(c.start);
    EXPECT_EQ(biped.Tick(c.seconds), c.result);
    EXPECT_FLOAT_EQ(biped.GetTime(), c.time);
    EXPECT_EQ(biped.GetFrame(), c.frame);
    EXPECT_EQ(calls.loops, c.loops);
}

// The result is false where the wrapped frame ends below the one it started from: 10 to 4, and 11
// to 0, since landing exactly on 12 already counts as a loop. In the two-loop case 1 + 30 = 31
// gives frame 31 - 24 = 7, which is above 1, so the tick reports true although the callback ran.
INSTANTIATE_TEST_SUITE_P(
    Cases, BipedTick,
    ::testing::Values(TickCase{"past_the_end", 30.0f, 10.0f, 0.2f, 16.0f, 4, 1, false},
                      TickCase{"within_the_loop", 30.0f, 0.0f, 0.1f, 3.0f, 3, 0, true},
                      TickCase{"exactly_onto_the_end", 15.0f, 11.0f, 1.0f / 15.0f, 12.0f, 0, 1, false},
                      TickCase{"standing_still", 30.0f, 2.0f, 0.0f, 2.0f, 2, 0, true},
                      // Two loops in one tick call back once; the frame is higher again.
                      TickCase{"two_loops_at_once", 30.0f, 1.0f, 1.0f, 31.0f, 7, 1, true}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.label); });

TEST_F(BipedTest, BlendTakesOverOnTheSecondTenthOfASecond)
{
    AddAnimation("bi_walk", {Still("body", "", 0, 0, 0, 12), Still("arm", "", 0, 0, 0, 12)});
    AddAnimation("bi_run", {Still("body", "", 16, 0, 0, 20), Still("arm", "", 0, 0, 0, 20)});
    BipedInstance biped;
    ASSERT_TRUE(biped.SetAnimation("bi_walk", false));
    Calls calls;
    biped.m_ChangeCallback.m_pFunction = CountChange;
    biped.m_ChangeCallback.m_pUserData = &calls;
    // Blending queues the name and leaves the current animation playing. The swap happens later,
    // inside Tick, so the change callback is registered before the ticks.
    biped.BlendToAnimation("bi_run", false);
    EXPECT_EQ(biped.GetQueuedName(), "bi_run");

    biped.Tick(0.1f);
    EXPECT_EQ(biped.GetAnimation()->m_Name, "bi_walk");
    EXPECT_FLOAT_EQ(biped.GetBlendTime(), 3.0f);
    // The pose lies 3/5 of the way to the queued one.
    math::Vec2 joint, direction;
    biped.PartTransform(biped.FindPart("body"), joint, direction);
    // 0.6 of 16 pixels is 9.6, which over 800 is 0.012 and times 0.75 gives 0.009. The 3 frames of
    // blend time come from 0.1 seconds at 30 frames per second.
    EXPECT_NEAR(joint.x, 0.6f * 16.0f / 800.0f * 0.75f, 1e-6f);
    EXPECT_EQ(calls.changes, 0);

    // This tick brings the blend to 6 frames, past its length of 5, so the queued animation takes
    // over. The playing time runs on through the swap, and the blend time goes back to zero.
    biped.Tick(0.1f);
    ASSERT_NE(biped.GetAnimation(), nullptr);
    EXPECT_EQ(biped.GetAnimation()->m_Name, "bi_run");
    EXPECT_EQ(biped.GetAnimationName(), "bi_run");
    EXPECT_EQ(biped.GetQueuedName(), "");
    EXPECT_EQ(biped.GetQueuedAnimation(), nullptr);
    EXPECT_FLOAT_EQ(biped.GetTime(), 6.0f);
    EXPECT_FLOAT_EQ(biped.GetBlendTime(), 0.0f);
    EXPECT_EQ(calls.changes, 1);
    EXPECT_EQ(calls.pLast, biped.GetAnimation());
    EXPECT_EQ(biped.GetPartCount(), 2);
    // A part holds a plain pointer to a bone of one animation, so the swap must bind the parts
    // again or they would still point into bi_walk.
    EXPECT_EQ(biped.FindPart("body")->m_pBone, biped.GetAnimation()->FindBone("body"));
}

TEST_F(BipedTest, BlendToTheSameOrAnUnknownNameKeepsTheCurrentAnimation)
{
    AddAnimation("bi_idle", {Still("body", "", 0, 0, 0, 12)});
    BipedInstance biped;
    // Without a current animation blending just sets it.
    biped.BlendToAnimation("bi_idle", false);
    ASSERT_NE(biped.GetAnimation(), nullptr);
    EXPECT_EQ(biped.GetQueuedName(), "");

    biped.BlendToAnimation("BI_IDLE", false);
    EXPECT_EQ(biped.GetQueuedName(), "");
    // An unknown name is kept as the queued name while the queued animation stays null, so the
    // name alone does not tell whether there is anything to blend to.
    biped.BlendToAnimation("bi_nothing", false);
    EXPECT_EQ(biped.GetQueuedName(), "bi_nothing");
    EXPECT_EQ(biped.GetQueuedAnimation(), nullptr);
    // Ten ticks of 0.1 seconds are 30 frames, six times the blend length of 5, so a swap to the
    // null animation would have shown by now.
    for (int i = 0; i < 10; ++i) biped.Tick(0.1f);
    EXPECT_EQ(biped.GetAnimation()->m_Name, "bi_idle");
}

struct NameCase {
    const char* label;
    const char* name;
    bool force;
    bool result;
    float timeAfter;
    const char* kept;  // the animation name afterwards
};

class BipedSetAnimation : public BipedTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(BipedSetAnimation, ComparesNamesWithoutCaseAndPlaysFileTitles)
{
    const NameCase& c = GetParam();
    AddAnimation("bi_jump", {Still("body", "", 0, 0, 0, 12), Still("leg", "", 0, 0, 0, 12)});
    BipedInstance biped;
    ASSERT_TRUE(biped.SetAnimation("bi_jump", false));
    // Frame 7 marks the playback: a refused call leaves it at 7, while one that really sets the
    // animation starts again at 0.
    biped.SetTime(7.0f);
    EXPECT_EQ(biped.SetAnimation(c.name, c.force), c.result);
    EXPECT_FLOAT_EQ(biped.GetTime(), c.timeAfter);
    EXPECT_EQ(biped.GetAnimationName(), c.kept);
    if (c.result) {
        ASSERT_NE(biped.GetAnimation(), nullptr);
        EXPECT_EQ(biped.GetAnimation()->m_Name, "bi_jump");
        EXPECT_EQ(biped.GetPartCount(), 2);
    }
}

// The path is not the same name as bi_jump, so it takes effect without force; the lookup then uses
// the title alone, without folder, extension or letter case. Repeating the current name needs
// force to restart it. An accepted name is reported back as it was passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BipedSetAnimation,
    ::testing::Values(NameCase{"other_case_unforced", "BI_Jump", false, false, 7.0f, "bi_jump"},
                      NameCase{"other_case_forced", "BI_Jump", true, true, 0.0f, "BI_Jump"},
                      NameCase{"path_plays_its_title", "anim/Sub/BI_JUMP.sbp", false, true, 0.0f,
                               "anim/Sub/BI_JUMP.sbp"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(BipedTest, UnknownNameDeletesEveryPartAndStopsPlayback)
{
    AddAnimation("bi_wave", {Still("body", "", 0, 0, 0, 12), Still("arm", "", 0, 0, 0, 12)});
    BipedInstance biped;
    ASSERT_TRUE(biped.SetAnimation("bi_wave", false));
    ASSERT_EQ(biped.GetPartCount(), 2);
    // A failed lookup differs from an animation with fewer bones: it empties the part table, so
    // part pointers kept from before must not be used after this call.
    EXPECT_FALSE(biped.SetAnimation("bi_no_such", false));
    EXPECT_EQ(biped.GetPartCount(), 0);
    EXPECT_EQ(biped.GetAnimation(), nullptr);
    EXPECT_EQ(biped.FindPart("body"), nullptr);
    EXPECT_TRUE(biped.Tick(0.5f));
    EXPECT_FLOAT_EQ(biped.GetTime(), 0.0f);
    biped.Render(math::Vec2(0, 0));  // draws nothing, needs no device
}

TEST_F(BipedTest, TheTableGrowsToTheLargestBoneCountAndNeverShrinks)
{
    AddAnimation("bi_three", {Still("a", "", 0, 0, 0, 2), Still("b", "", 0, 0, 0, 2), Still("c", "", 0, 0, 0, 2)});
    AddAnimation("bi_two", {Still("A", "", 0, 0, 0, 2), Still("d", "", 0, 0, 0, 2)});
    AddAnimation("bi_four", {Still("a", "", 0, 0, 0, 2), Still("b", "", 0, 0, 0, 2), Still("c", "", 0, 0, 0, 2),
                             Still("e", "", 0, 0, 0, 2)});
    BipedInstance biped;
    biped.SetAnimation("bi_three", false);
    bones::BodyPartInstance* pA = biped.FindPart("a");
    ASSERT_NE(pA, nullptr);
    pA->m_Suffix = "_kept";

    // The table was sized for three bones and its three slots are held by a, b and c. Bone A takes
    // over the slot of a and brings its own spelling of the name.
    biped.SetAnimation("bi_two", false);
    EXPECT_EQ(biped.GetPartCount(), 3);
    // The part is found again by its bone name and keeps its settings.
    EXPECT_EQ(biped.FindPart("a"), pA);
    EXPECT_EQ(pA->m_Suffix, "_kept");
    EXPECT_EQ(pA->m_Name, "A");
    EXPECT_EQ(pA->m_pBone, biped.GetAnimation()->FindBone("a"));
    // Parts of bones the animation lacks stay, without a bone; a new bone
    // finds no free slot.
    ASSERT_NE(biped.FindPart("b"), nullptr);
    EXPECT_EQ(biped.FindPart("b")->m_pBone, nullptr);
    EXPECT_EQ(biped.FindPart("d"), nullptr);

    biped.SetAnimation("bi_four", false);
    EXPECT_EQ(biped.GetPartCount(), 4);
    ASSERT_NE(biped.FindPart("e"), nullptr);
    EXPECT_NE(biped.FindPart("e")->m_pBone, nullptr);
    // The part has the same address after the table has grown, so a pointer to it survives the
    // switch to a larger animation.
    EXPECT_EQ(biped.FindPart("a"), pA);
    EXPECT_EQ(biped.GetPart(4), nullptr);
    EXPECT_EQ(biped.GetPart(-1), nullptr);
}

TEST_F(BipedTest, AnAnimationWithoutKeysNeitherAdvancesNorShowsItsBones)
{
    AddAnimation("bi_empty", {Still("body", "", 0, 0, 0, 0)});
    AddAnimation("bi_partly", {Still("body", "", 0, 0, 0, 0), Still("arm", "", 0, 0, 0, 3)});
    BipedInstance biped;
    Calls calls;
    biped.m_LoopCallback.m_pFunction = CountLoop;
    biped.m_LoopCallback.m_pUserData = &calls;
    ASSERT_TRUE(biped.SetAnimation("bi_empty", false));
    ASSERT_EQ(biped.GetAnimation()->m_FrameCount, 0);
    // The time is set away from zero so that a reset would show as well as an advance. With a
    // frame count of 0 there is no length to wrap by, and 0.5 seconds change neither the time nor
    // the loop count.
    biped.SetTime(2.0f);
    EXPECT_TRUE(biped.Tick(0.5f));
    EXPECT_FLOAT_EQ(biped.GetTime(), 2.0f);
    EXPECT_EQ(calls.loops, 0);
    EXPECT_FALSE(biped.IsPartShownInFrame(biped.FindPart("body")));

    // arm gives the animation a length of 3 frames, but body still has no key of its own. Being
    // shown depends on the bone's keys, not on the animation's length.
    ASSERT_TRUE(biped.SetAnimation("bi_partly", false));
    biped.Tick(0.1f);
    EXPECT_FALSE(biped.IsPartShownInFrame(biped.FindPart("body")));
    EXPECT_TRUE(biped.IsPartShownInFrame(biped.FindPart("arm")));
}

TEST_F(BipedTest, ShownInFrameReadsTheVisibleBitOfTheBonesOwnKey)
{
    // The eye has three keys and body stretches the animation to seven frames, so from frame 3 on
    // the eye's keys repeat: frame 4 reads key 4 mod 3 = 1, the hidden one.
    bipedtest::BoneSpec blink{"eye", "", 5, 0, 0, {Key(0, 0, 0, true), Key(0, 0, 0, false), Key(0, 0, 0, true)}};
    AddAnimation("bi_blink", {blink, Still("body", "", 0, 0, 0, 7)});
    BipedInstance biped;
    biped.SetAnimation("bi_blink", false);
    biped.m_Loop = false;  // the bone's own keys wrap whatever the setting
    const bool expected[] = {true, false, true, true, false, true, true};
    for (int frame = 0; frame < 7; ++frame) {
        // The half frame shows that the time is cut down to a frame, not rounded: 1.5 reads key 1,
        // hidden, where rounding up would read key 2, visible.
        biped.SetTime(static_cast<float>(frame) + 0.5f);
        EXPECT_EQ(biped.IsPartShownInFrame(biped.FindPart("eye")), expected[frame]) << frame;
    }
    EXPECT_FALSE(biped.IsPartShownInFrame(nullptr));
}

TEST_F(BipedTest, MirroringNegatesXAndSortsByTheMirroredKeys)
{
    // The last two arguments are the left and right sort keys: 1 and 3 for a, 2 and 2 for b, 3 and
    // 1 for c. Ascending by the left gives abc, by the right cba.
    AddAnimation("bi_sort", {Still("a", "", 10, -20, 30, 4, 1, 3), Still("b", "", 0, 0, 0, 4, 2, 2),
                             Still("c", "", 0, 0, 0, 4, 3, 1)});
    BipedInstance biped;
    biped.SetAnimation("bi_sort", false);
    // Sorting reads the part's own keys, so the test copies the bone's over, left for the normal
    // facing and right for the mirrored one.
    for (int i = 0; i < 3; ++i) {
        bones::BodyPartInstance* pPart = biped.GetPart(i);
        pPart->m_SortKey = pPart->m_pBone->m_SortLeft;
        pPart->m_SortKeyMirrored = pPart->m_pBone->m_SortRight;
    }
    auto order = [&]() {
        std::string names;
        for (int i = 0; i < biped.GetPartCount(); ++i) names += biped.GetPart(i)->m_Name;
        return names;
    };
    biped.Resort();
    EXPECT_EQ(order(), "abc");
    math::Vec2 joint, direction;
    biped.PartTransform(biped.FindPart("a"), joint, direction);
    EXPECT_NEAR(joint.x, 10.0f / 800.0f * 0.75f, 1e-6f);
    // A bone without rotation points up, and 30 degrees turn it left, so x is -sin(30) = -0.5.
    // Mirroring makes it 0.5.
    EXPECT_NEAR(direction.x, -0.5f, 1e-3f);

    // Flipping sorts the parts by the mirrored keys itself; no call to Resort follows.
    biped.SetFlipped(true);
    EXPECT_TRUE(biped.IsFlipped());
    EXPECT_EQ(order(), "cba");
    biped.PartTransform(biped.FindPart("a"), joint, direction);
    EXPECT_NEAR(joint.x, -10.0f / 800.0f * 0.75f, 1e-6f);
    EXPECT_NEAR(joint.y, -20.0f / 600.0f, 1e-6f);
    EXPECT_NEAR(direction.x, 0.5f, 1e-3f);

    // The scale moves the joint from -20 to -40 pixels, but the direction must keep length 1.
    biped.m_Scale = 2.0f;
    biped.PartTransform(biped.FindPart("a"), joint, direction);
    EXPECT_NEAR(joint.y, -40.0f / 600.0f, 1e-6f);
    EXPECT_NEAR(direction.Magnitude(), 1.0f, 1e-5f);
}

TEST_F(BipedTest, ResortMovesEmptySlotsBehindTheParts)
{
    AddAnimation("bi_gaps", {Still("a", "", 0, 0, 0, 2, 5), Still("b", "", 0, 0, 0, 2, 1), Still("c", "", 0, 0, 0, 2, 3)});
    AddAnimation("bi_gaps2", {Still("x", "", 0, 0, 0, 2, 0)});
    BipedInstance biped;
    biped.SetAnimation("bi_gaps", false);
    for (int i = 0; i < 3; ++i) biped.GetPart(i)->m_SortKey = biped.GetPart(i)->m_pBone->m_SortLeft;
    biped.Resort();
    EXPECT_EQ(biped.GetPart(0)->m_Name, "b");
    EXPECT_EQ(biped.GetPart(1)->m_Name, "c");
    EXPECT_EQ(biped.GetPart(2)->m_Name, "a");
}

TEST_F(BipedTest, BoundsComeFromTheAnimationAndStayEmptyWithoutOne)
{
    AddAnimation("bi_box", {BoneSpec{"a", "", 5, 0, 0, {Key(-40, -120, 0), Key(80, 30, 0)}}});
    BipedInstance biped;
    math::Vec2 min(0, 0), max(0, 0);
    biped.GetBounds(min, max);
    EXPECT_EQ(min, math::Vec2(0, 0));
    EXPECT_EQ(max, math::Vec2(0, 0));
    EXPECT_FALSE(biped.ComputeBounds(min, max));
    EXPECT_EQ(min, math::Vec2(0, 0));
    EXPECT_EQ(max, math::Vec2(0, 0));

    biped.SetAnimation("bi_box", false);
    // Neither scale nor facing enters GetBounds: the left edge stays at -40 / 800, where scaling
    // would give -120 and mirroring -80. A caller that needs the box as drawn must apply both.
    biped.m_Scale = 3.0f;
    biped.SetFlipped(true);
    biped.GetBounds(min, max);
    EXPECT_FLOAT_EQ(min.x, -40.0f / 800.0f);
    EXPECT_FLOAT_EQ(min.y, -120.0f / 600.0f);
    EXPECT_FLOAT_EQ(max.x, 80.0f / 800.0f);
    EXPECT_FLOAT_EQ(max.y, 30.0f / 600.0f);
    // No part has a sprite: the animation's box.
    math::Vec2 cmin, cmax;
    // false means that no sprite contributed, not that the outputs are empty; with an animation
    // set they are filled.
    EXPECT_FALSE(biped.ComputeBounds(cmin, cmax));
    EXPECT_EQ(cmin, min);
    EXPECT_EQ(cmax, max);
}

TEST_F(BipedTest, AttachingMovesARiderAndRefusesLoops)
{
    AddAnimation("bi_carrier", {Still("arm", "", 0, 0, 0, 2), Still("leg", "", 0, 0, 0, 2)});
    AddAnimation("bi_rider", {Still("seat", "", 0, 0, 0, 2)});
    AddAnimation("bi_third", {Still("hand", "", 0, 0, 0, 2)});
    BipedInstance a, b, c;
    a.SetAnimation("bi_carrier", false);
    b.SetAnimation("bi_rider", false);
    c.SetAnimation("bi_third", false);

    a.AttachInstance(&b, "arm", math::Vec2(0.1f, 0.2f));
    EXPECT_EQ(a.FindPart("arm")->m_pAttached, &b);
    EXPECT_EQ(a.FindPart("arm")->m_AttachOffset, math::Vec2(0.1f, 0.2f));
    // A rider sits on one part of its carrier at a time, so attaching it again takes it off the
    // arm before it goes on the leg.
    a.AttachInstance(&b, "LEG", math::Vec2(0, 0));
    EXPECT_EQ(a.FindPart("arm")->m_pAttached, nullptr);
    EXPECT_EQ(a.FindPart("leg")->m_pAttached, &b);

    a.AttachInstance(&a, "arm", math::Vec2(0, 0));
    EXPECT_EQ(a.FindPart("arm")->m_pAttached, nullptr);

    // a carries b; b carrying a, or c carrying a while b carries c, would loop.
    b.AttachInstance(&a, "seat", math::Vec2(0, 0));
    EXPECT_EQ(b.FindPart("seat")->m_pAttached, nullptr);
    EXPECT_TRUE(LogHas("Unable to attach bi_carrier: it already carries this instance"));
    b.AttachInstance(&c, "seat", math::Vec2(0, 0));
    EXPECT_EQ(b.FindPart("seat")->m_pAttached, &c);
    // The second refusal logs the very same text, so the log is emptied first; otherwise the later
    // check would find the earlier message.
    scratch::Captured().clear();
    // This loop runs over two steps, as a carries b and b carries c. The check must follow the
    // riders down from a, not just look at a's own parts.
    c.AttachInstance(&a, "hand", math::Vec2(0, 0));
    EXPECT_EQ(c.FindPart("hand")->m_pAttached, nullptr);
    EXPECT_TRUE(LogHas("Unable to attach bi_carrier: it already carries this instance"));

    a.DetachInstance(&b);
    EXPECT_EQ(a.FindPart("leg")->m_pAttached, nullptr);
    // An unknown part only detaches.
    a.AttachInstance(&b, "tail", math::Vec2(0, 0));
    EXPECT_EQ(a.FindPart("arm")->m_pAttached, nullptr);
}

TEST_F(BipedTest, PartSettersFindPartsByNameWithoutCase)
{
    AddAnimation("bi_setters", {Still("Arm", "", 0, 0, 0, 2)});
    BipedInstance biped;
    EXPECT_EQ(biped.ReleasePartSprite("arm"), -1);  // no table yet
    biped.SetAnimation("bi_setters", false);
    EXPECT_EQ(biped.ReleasePartSprite("leg"), -1);
    EXPECT_EQ(biped.ReleasePartSprite("ARM"), 0);
    EXPECT_EQ(biped.SetPartVisible("leg", false), nullptr);
    // The setters return the part they changed, or null when the name finds none, so the result
    // must be tested before use.
    bones::BodyPartInstance* pArm = biped.SetPartVisible("arm", false);
    ASSERT_NE(pArm, nullptr);
    EXPECT_FALSE(pArm->m_Visible);
    EXPECT_EQ(biped.SetPartAdditive("aRM", true), pArm);
    EXPECT_TRUE(pArm->m_Additive);
    biped.SetPartSuffix("arm", "_x");
    EXPECT_EQ(pArm->m_Suffix, "_x");

    bones::BodyPartInstance copy;
    copy.CopyFrom(*pArm);
    EXPECT_EQ(copy.m_Name, "Arm");
    EXPECT_EQ(copy.m_NameHash, pArm->m_NameHash);
    EXPECT_EQ(copy.m_pBone, pArm->m_pBone);
    EXPECT_FALSE(copy.m_Visible);
    EXPECT_TRUE(copy.m_Additive);
}

// The bone hit test works in screen units: the joint's x is widened back
// from the bone evaluation's units and the bone's height counts in pixels.
TEST_F(BipedTest, HitTestBonesChecksTheBoxThenTheBones)
{
    // A bone from (0, 0) up to (0, -100 px), and one from (200, -100 px)
    // 20 px to the left, which makes the box wide.
    AddAnimation("bi_hit", {BoneSpec{"spine", "", 100, 0, 0, {Key(0, 0, 0), Key(0, 0, 0)}},
                            BoneSpec{"reach", "", 20, 0, 0, {Key(200, -100, 90), Key(200, -100, 90)}}});
    BipedInstance biped;
    biped.SetPosition(math::Vec2(0.5f, 0.5f));
    EXPECT_FALSE(biped.HitTestBones(math::Vec2(0.5f, 0.5f)));  // no animation
    biped.SetAnimation("bi_hit", false);

    struct Probe {
        float px, py;  // pixels from the origin
        bool hit;
    };
    // The keys' box spans x 0 to 200 and y -100 to 0, so (0, 10) and (-30, -50) fall outside it.
    // (25, -50) and (120, -50) lie inside but too far from a bone, while 15 pixels beside the
    // spine still hits. The reach runs from x 200 to 180 at y -100, which puts (190, -95) five
    // pixels from it.
    const Probe probes[] = {{0, -50, true},    {15, -50, true},  {25, -50, false}, {0, -98, true},
                            {0, 10, false},    {198, -99, true}, {190, -95, true}, {120, -50, false},
                            {-30, -50, false}};
    for (const Probe& probe : probes) {
        const math::Vec2 point(0.5f + probe.px / 800.0f, 0.5f + probe.py / 600.0f);
        EXPECT_EQ(biped.HitTestBones(point), probe.hit) << probe.px << ", " << probe.py;
    }
    // Mirrored, the box and the bones face the other way.
    biped.SetFlipped(true);
    EXPECT_TRUE(biped.HitTestBones(math::Vec2(0.5f - 198.0f / 800.0f, 0.5f - 99.0f / 600.0f)));
    EXPECT_FALSE(biped.HitTestBones(math::Vec2(0.5f + 198.0f / 800.0f, 0.5f - 99.0f / 600.0f)));
}

TEST_F(BipedTest, IsInViewComparesTheBoxInScreenUnits)
{
    AddAnimation("bi_view", {BoneSpec{"a", "", 5, 0, 0, {Key(-80, -300, 0), Key(80, 0, 0)}}});
    BipedInstance biped;
    EXPECT_FALSE(biped.IsInView(math::Vec2(0, 0)));
    biped.SetAnimation("bi_view", false);
    // The box reaches 0.1 to either side and 0.5 up.
    struct Probe {
        float x, y;  // the biped's position; the view is (0, 0) .. (1, 1)
        bool seen;
    };
    // The box decides, not the position: at x 1.05 its left edge is 0.95, inside the view, and at
    // 1.15 it is 1.05, outside. The box does not reach below the position, so y 1.4 is seen from
    // 0.9 on, while at y -0.05 the whole box lies above the view.
    const Probe probes[] = {{0.5f, 0.5f, true},   {1.05f, 0.5f, true},  {1.15f, 0.5f, false},
                            {-0.05f, 0.5f, true}, {-0.15f, 0.5f, false}, {0.5f, 1.4f, true},
                            {0.5f, 1.6f, false},  {0.5f, -0.05f, false}};
    for (const Probe& probe : probes) {
        biped.SetPosition(math::Vec2(probe.x, probe.y));
        EXPECT_EQ(biped.IsInView(math::Vec2(0, 0)), probe.seen) << probe.x << ", " << probe.y;
    }
}

TEST_F(BipedTest, JointAndPoseQueries)
{
    AddAnimation("bi_pose", {BoneSpec{"arm", "", 60, 0, 0, {Key(40, -30, -90), Key(40, -30, -90)}}});
    BipedInstance biped;
    biped.SetAnimation("bi_pose", false);
    math::Vec2 joint, tip;
    EXPECT_FALSE(biped.GetPartJoint("leg", &joint, &tip));
    EXPECT_FALSE(biped.GetPartJoint("arm", nullptr, &tip));
    ASSERT_TRUE(biped.GetPartJoint("arm", &joint, &tip));
    EXPECT_NEAR(joint.x, 40.0f / 800.0f * 0.75f, 1e-6f);
    EXPECT_NEAR(joint.y, -30.0f / 600.0f, 1e-6f);
    // A rotation of -90 turns the bone from up to the right, so the tip lies 60 pixels along x at
    // the joint's height. The length is divided by 600 here too, not by 800.
    EXPECT_NEAR(tip.x - joint.x, 60.0f / 600.0f, 1e-6f);
    EXPECT_NEAR(tip.y, joint.y, 1e-4f);

    biped.m_Scale = 2.0f;
    biped.SetFlipped(true);
    math::Vec2 direction;
    float rotation = 0;
    ASSERT_TRUE(biped.GetPartPose(biped.FindPart("arm"), joint, tip, direction, rotation));
    // The bone's own pose: no scale, but the facing.
    EXPECT_NEAR(joint.x, -40.0f / 800.0f * 0.75f, 1e-6f);
    // The angle is handed back as the key has it, even when mirrored. The facing shows in the
    // joint and the direction, whose x turns from 1 to -1, so a caller that draws by the angle
    // must mirror it itself.
    EXPECT_FLOAT_EQ(rotation, -90.0f);
    EXPECT_NEAR(direction.x, -1.0f, 1e-6f);
    EXPECT_EQ(tip, joint);  // no sprite: a frame height of 0
    EXPECT_FALSE(biped.GetPartPose(nullptr, joint, tip, direction, rotation));
}

TEST_F(BipedTest, SkinFileSetsSortKeysAndIgnoresUnknownParts)
{
    AddAnimation("bi_skin", {Still("head", "", 0, 0, 0, 2), Still("body", "", 0, 0, 0, 2),
                             Still("arm", "", 0, 0, 0, 2)});
    BipedInstance biped;
    biped.SetAnimation("bi_skin", false);
    // The rows cover both keys given, SortFlipped left out so that it takes the value of Sort, an
    // entry that is no table, a part the biped lacks, and a fractional key. An unusable row is
    // skipped and the rows after it still count, as arm shows.
    WriteText(Path("skin.lua"), "Character = {\n"
                                "  { BodyPart = 'head', Sort = 5, SortFlipped = -1 },\n"
                                "  { BodyPart = 'BODY', Sort = 2 },\n"
                                "  'not a table',\n"
                                "  { BodyPart = 'tail', Sort = 9 },\n"
                                "  { BodyPart = 'arm', Sort = 3.5, SortFlipped = 7 },\n"
                                "}\n");
    // No entry names a sprite, so none loads.
    EXPECT_FALSE(biped.LoadSkin(Path("skin.lua")));
    // The false result speaks of sprites alone; the sort keys have been applied all the same.
    EXPECT_FLOAT_EQ(biped.FindPart("head")->m_SortKey, 5);
    EXPECT_FLOAT_EQ(biped.FindPart("head")->m_SortKeyMirrored, -1);
    EXPECT_FLOAT_EQ(biped.FindPart("body")->m_SortKey, 2);
    EXPECT_FLOAT_EQ(biped.FindPart("body")->m_SortKeyMirrored, 2);
    EXPECT_FLOAT_EQ(biped.FindPart("arm")->m_SortKeyMirrored, 7);
    EXPECT_EQ(biped.FindPart("tail"), nullptr);
    // Sorted by the skin's keys.
    EXPECT_EQ(biped.GetPart(0)->m_Name, "body");
    EXPECT_EQ(biped.GetPart(1)->m_Name, "arm");
    EXPECT_EQ(biped.GetPart(2)->m_Name, "head");
    // The mirrored keys -1, 2 and 7 order the parts head, body, arm, where 2, 3.5 and 5 gave body,
    // arm, head.
    biped.SetFlipped(true);
    EXPECT_EQ(biped.GetPart(0)->m_Name, "head");
    EXPECT_EQ(biped.GetPart(2)->m_Name, "arm");
}

// A skin that stands at its name but does not load is said to the game's
// fault handler too, once; a missing one is the log's alone.
TEST_F(BipedTest, SkinFileThatCannotBeReadLogsItsPathAndSaysOneThatStands)
{
    // The recorder stands before the first load, so its list covers all three loads and the final
    // check can demand exactly two messages in order.
    faults::FaultRecorder faults;
    AddAnimation("bi_skin2", {Still("head", "", 0, 0, 0, 2)});
    BipedInstance biped;
    biped.SetAnimation("bi_skin2", false);
    EXPECT_FALSE(biped.LoadSkin(Path("missing.lua")));
    EXPECT_TRUE(LogHas("Unable to load " + Path("missing.lua") + "!"));
    scratch::Captured().clear();
    WriteText(Path("broken.lua"), "Character = {{ BodyPart = 'head', Sort = \n");
    EXPECT_FALSE(biped.LoadSkin(Path("broken.lua")));
    EXPECT_TRUE(LogHas("Unable to load " + Path("broken.lua") + "!"));
    scratch::Captured().clear();
    WriteText(Path("none.lua"), "Skin = {}\n");
    EXPECT_FALSE(biped.LoadSkin(Path("none.lua")));
    EXPECT_TRUE(LogHas("Unable to load " + Path("none.lua") + "!"));
    // Lua shortens a long chunk name in its message.
    EXPECT_THAT(faults.Said(),
                ::testing::ElementsAre(
                    ::testing::AllOf(::testing::StartsWith(Path("broken.lua") + " did not load: "),
                                     ::testing::EndsWith("broken.lua:2: unexpected symbol near <eof>; the character "
                                                         "shows without it")),
                    Path("none.lua") + " did not load: it holds no table Character; the character shows without it"));
}

}  // namespace
