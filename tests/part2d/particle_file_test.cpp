// The ".p2d" file: reading every key with its default, writing them back in
// order, and bad files.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "part2d/particle_force.h"
#include "part2d/part_die.h"
#include "particle_fixture.h"
#include "script/scripthelper.h"
#include "support/fault_recorder.h"
#include "support/files.h"
#include "support/permissions.h"

namespace {

using part2d::P2DForce;
using part2d::Part2D;
using part2d::PartDie;
using part2d::PartGroup;
using part2dtest::Part2DTest;

// Of the four entries only the two tables make groups, and they close up: MaxC = 10 becomes group
// 0 and the empty table group 1, with the number between them leaving no gap. The other global,
// Other, does not disturb the load.
TEST_F(Part2DTest, LoadSkipsEntriesThatAreNoTablesAndUsesTheFileDefaults)
{
    Part2D system;
    ASSERT_TRUE(LoadText(system, "Part2D = { { MaxC = 10 }, 5, {}, 'x' }\nOther = 3\n"));
    ASSERT_EQ(system.GroupC(), 2);
    EXPECT_EQ(system.GetFileName(), "test.p2d");
    EXPECT_EQ(system.GetGroup(0)->GetMaxC(), 10);
    // This group comes from the empty table, so each value read from it is the loader's default
    // for a missing key.
    const PartGroup* fromFile = system.GetGroup(1);
    EXPECT_EQ(fromFile->GetMaxC(), 100);
    EXPECT_EQ(system.GetGroup(2), nullptr);

    // The file's defaults differ from a group made by CreateGroup.
    PartGroup* made = system.CreateGroup();
    EXPECT_FALSE(fromFile->GetLockRect());
    EXPECT_TRUE(made->GetLockRect());
    EXPECT_EQ(fromFile->GetMaxSpeed(), math::Vec2(0.1f, 0.01f));
    EXPECT_EQ(made->GetMaxSpeed(), math::Vec2(0.0f, 0.0f));
    EXPECT_EQ(made->GetMaxC(), 100);
    // These are the defaults on which both ways of making a group agree. The cast gives the braced
    // list a single element type; with a const and a non-const pointer the loop would not compile.
    for (const PartGroup* g : {fromFile, static_cast<const PartGroup*>(made)}) {
        EXPECT_EQ(g->GetSizeToMin(), math::Vec2(0.1f, 0.01f));
        EXPECT_EQ(g->GetLifespan(), math::Vec2(0.4f, 1.0f));
        EXPECT_FLOAT_EQ(g->GetMinSpeedMag(), -1.0f);
        EXPECT_FLOAT_EQ(g->GetGenRate(), 0.016666668f);
        EXPECT_EQ(g->GetTriggerIndex(), -1);
        EXPECT_EQ(g->GetColorEntry(0), 0xFFFFFFFFu);
    }

    // A second file appends its groups; a file without the table adds none.
    ASSERT_TRUE(LoadText(system, "Part2D = { { MaxC = 7 } }", "more.p2d"));
    // Two groups from the first file, one made by CreateGroup and one from this file make 4, so
    // the new group stands at index 3.
    EXPECT_EQ(system.GroupC(), 4);
    EXPECT_EQ(system.GetGroup(3)->GetMaxC(), 7);
    ASSERT_TRUE(LoadText(system, "Something = {}", "none.p2d"));
    EXPECT_EQ(system.GroupC(), 4);
    // A load that succeeds without adding a group still changes the system's file name.
    EXPECT_EQ(system.GetFileName(), "none.p2d");
}

TEST_F(Part2DTest, WrongTypesTakeDefaultsAndNumbersAreBooleans)
{
    Part2D system;
    // Values of the wrong kind do not fail the load; each bad key falls back on its own and its
    // neighbours are still read.
    ASSERT_TRUE(LoadText(system, "Part2D = { { MaxC = 'many', Additive = 1, LockRect = 0, LockSize = true, "
                                 "FuzzyBirth = { 1 }, Lifespan = 'long', GenRate = {}, IsSecondary = 2, "
                                 "Color = { { 1, 0, 0, 1 }, 'red', { 0.5, 0.5 } } } }"));
    const PartGroup* g = system.GetGroup(0);
    EXPECT_EQ(g->GetMaxC(), 100);
    // Any number but 0 counts as true, as the 1 here and the 2 of IsSecondary show. LockRect = 0
    // must come out false, although Lua's own truth test takes 0 as true.
    EXPECT_TRUE(g->GetAdditive());
    EXPECT_FALSE(g->GetLockRect());
    EXPECT_TRUE(g->GetLockSize());
    EXPECT_TRUE(g->IsSecondary());
    // One number is not enough for a pair: the whole value falls back to (0, 0), and the 1 is not
    // kept as its first half.
    EXPECT_EQ(g->GetFuzzyBirth(), math::Vec2(0, 0));
    EXPECT_EQ(g->GetLifespan(), math::Vec2(0.4f, 1.0f));
    EXPECT_FLOAT_EQ(g->GetGenRate(), 0.016666668f);
    // Keys that are no four numbers count as opaque white.
    ASSERT_EQ(g->GetColorKeys().size(), 3u);
    EXPECT_EQ(g->GetColorKeys()[1], math::Vec4(1, 1, 1, 1));
    EXPECT_EQ(g->GetColorKeys()[2], math::Vec4(1, 1, 1, 1));
    // Colour entries are packed with alpha in the top byte, then red, green and blue, so the key {
    // 1, 0, 0, 1 } gives 0xFFFF0000.
    EXPECT_EQ(g->GetColorEntry(0), 0xFFFF0000u);
}

// The forces stand in the order of P2DForce::KIND, one of each kind, because the save test
// compares a force's index with its kind. Their types are written in mixed case on purpose.
// RenderDebug is true so that tests can see it lost in saving and cloning.
const char* const FULL_FILE = R"(Part2D = {
  { Image = "spark.tga", MaxC = 40, Additive = true, LockRect = false, LockSize = 1, RenderDebug = true,
    FuzzyBirth = { 0.01, 0.02 }, SizeFromMin = { 0.1, 0.2 }, SizeFromMax = { 0.3, 0.4 },
    SizeToMin = { 0.05, 0.06 }, SizeToMax = { 0.07, 0.08 }, Lifespan = { 0.5, 1.5 },
    MinSpeed = { -0.1, -0.2 }, MaxSpeed = { 0.1, 0.2 }, Offset = { 0.25, -0.125 },
    MinSpeedMag = 0.05, StretchSpeed = 0.3, GenRate = 0.05, IsSecondary = false, TriggerIndex = 1,
    Color = { { 1, 0.5, 0.25, 1 }, { 0, 0, 1, 0 } },
    PartDie = { Type = "PART_DIRECTION", Group = 1, Probability = 0.35 },
    Forces = {
      { Type = "Linear", Force = { 0.5, 0.25 } },
      { Type = "attractor", Offset = { 0.1, 0.2 }, Magnitude = 2, AttractorType = "InvSqr" },
      { Type = "Path", Speed = 3, Amplitude = 0.5, ClosePath = 1, MinSpeed = 0.2 },
      { Type = "KillPlane", Height = 0.9 },
      { Type = "SphereEx", Offset = { -0.1, 0 }, Magnitude = 0.2, BounceForce = 0.5, Action = "Bounce" },
      { Type = "steer", SteeringForce = 4, MaxSpeed = 0.75, Destination = { 0.5, 0.5 } },
    } },
  { MaxC = 5, IsSecondary = 1, PartDie = { Group = 0, Probability = 0 } },
})";

// Comparing the two saved texts covers all the written keys at once: a value that changed between
// writing and reading would show up in the second text.
TEST_F(Part2DTest, SaveLoadSaveGivesTheSameText)
{
    Part2D first;
    ASSERT_TRUE(LoadText(first, FULL_FILE));
    const PartGroup* g = first.GetGroup(0);
    EXPECT_TRUE(g->GetRenderDebug());
    EXPECT_EQ(g->GetOffset(), math::Vec2(0.25f, -0.125f));
    ASSERT_NE(g->GetPartDie(), nullptr);
    EXPECT_STREQ(g->GetPartDie()->GetTypeName(), "part_direction");
    // The file gives a fraction, but the action keeps whole percent: 0.35 becomes 35.
    EXPECT_EQ(g->GetPartDie()->GetProbability(), 35);
    // The action points back to the system that holds its group, so a clone needs this pointer set
    // to itself.
    EXPECT_EQ(g->GetPartDie()->GetSystem(), &first);
    ASSERT_EQ(g->GetForceCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g->GetForce(i)->GetKind(), static_cast<P2DForce::KIND>(i));
    EXPECT_EQ(static_cast<part2d::P2DForceAttractor*>(g->GetForce(1))->m_Law, part2d::P2DForceAttractor::LAW_INVSQR);
    EXPECT_EQ(static_cast<part2d::P2DForceSphereEx*>(g->GetForce(4))->m_Action, part2d::P2DForceSphereEx::ACTION_BOUNCE);
    // The sphere's magnitude is kept squared: 0.2 * 0.2 = 0.04.
    EXPECT_FLOAT_EQ(static_cast<part2d::P2DForceSphereEx*>(g->GetForce(4))->m_MagnitudeSqr, 0.04f);
    // A probability of 0 that the file states has to stay 0 and not turn into the default of 100.
    EXPECT_EQ(first.GetGroup(1)->GetPartDie()->GetProbability(), 0);

    ASSERT_TRUE(first.Save("a.p2d"));
    EXPECT_EQ(first.GetFileName(), "a.p2d");
    const std::string a = part2dtest::ReadText("a.p2d");
    Part2D second;
    // RenderDebug starts out true in the first system, so the second one shows what is left after
    // a trip through the file.
    ASSERT_TRUE(second.Load("a.p2d"));
    ASSERT_TRUE(second.Save("b.p2d"));
    EXPECT_EQ(part2dtest::ReadText("b.p2d"), a);

    // The keys in the written order, RenderDebug left out; 35 % as 0.35.
    const char* const order[] = {"Image", "MaxC", "Additive", "LockRect", "LockSize", "FuzzyBirth",
                                 "SizeFromMin", "SizeFromMax", "SizeToMin", "SizeToMax", "Lifespan",
                                 "MinSpeed", "MaxSpeed", "Offset", "StretchSpeed", "MinSpeedMag", "GenRate",
                                 "IsSecondary", "TriggerIndex", "Color", "PartDie", "Forces"};
    size_t at = 0;
    for (const char* key : order) {
        // Each search begins at the previous hit, so a key written too early is not found at its
        // earlier place. The " =" after the name keeps MinSpeed from matching MinSpeedMag.
        const size_t found = a.find(std::string(key) + " =", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    EXPECT_EQ(a.find("RenderDebug"), std::string::npos);
    EXPECT_NE(a.find("Probability = 0.350000"), std::string::npos);
    // Numbers are written with six decimals. These four are exact in binary, so the text does not
    // depend on rounding.
    EXPECT_NE(a.find("{ 1.000000, 0.500000, 0.250000, 1.000000 }, "), std::string::npos);
    EXPECT_NE(a.find("AttractorType = \"InvSqr\""), std::string::npos);
    EXPECT_NE(a.find("Action = \"bounce\""), std::string::npos);
    EXPECT_FALSE(second.GetGroup(0)->GetRenderDebug());
    EXPECT_EQ(static_cast<part2d::P2DForceAttractor*>(second.GetGroup(0)->GetForce(1))->m_Law,
              part2d::P2DForceAttractor::LAW_INVSQR);
    // A group without colour keys writes no Color table and stays white.
    EXPECT_EQ(second.GetGroup(1)->GetColorKeys().size(), 0u);
    EXPECT_EQ(second.GetGroup(1)->GetColorEntry(255), 0xFFFFFFFFu);
}

// Percentages pass through decimal text and binary fractions, where many hundredths are not exact.
// All 101 values are tried because an error of one would appear at some of them only.
TEST_F(Part2DTest, EveryWholePercentSurvivesLoadAndSave)
{
    std::string text = "Part2D = {\n";
    // The division is left to the script, so the loader receives the nearest binary value to each
    // hundredth. One group per percentage makes the group's index the expected result.
    for (int k = 0; k <= 100; ++k)
        text += "{ PartDie = { Probability = " + std::to_string(k) + " / 100 } },\n";
    text += "}\n";
    Part2D system;
    ASSERT_TRUE(LoadText(system, text));
    ASSERT_TRUE(system.Save("percent.p2d"));
    Part2D again;
    ASSERT_TRUE(again.Load("percent.p2d"));
    ASSERT_EQ(again.GroupC(), 101);
    for (int k = 0; k <= 100; ++k) {
        // The first check is for the load alone, the second for the load after a save, so a
        // failure tells which direction lost the value.
        EXPECT_EQ(system.GetGroup(static_cast<unsigned>(k))->GetPartDie()->GetProbability(), k) << k;
        EXPECT_EQ(again.GetGroup(static_cast<unsigned>(k))->GetPartDie()->GetProbability(), k) << k;
        // Both the float and the double form have to give k, since their rounding errors fall on
        // different percentages.
        EXPECT_EQ(PartDie::PercentFromProbability(static_cast<float>(k) / 100.0f), k) << k;
        EXPECT_EQ(PartDie::PercentFromProbability(k / 100.0), k) << k;
    }
    // Neither plain rounding nor plain truncation meets these cases. Rounding would turn 99.9 into
    // 100, which would make a nearly certain action certain. Truncation would lose a percent where
    // the product falls just short: in double, 0.29 * 100 is 28.999999999999996.
    EXPECT_EQ(PartDie::PercentFromProbability(0.999f), 99);
    EXPECT_EQ(PartDie::PercentFromProbability(0.29f), 29);
    EXPECT_EQ(PartDie::PercentFromProbability(0.5), 50);
    // The conversion does not clamp, so values above 1 give more than 100 percent.
    EXPECT_EQ(PartDie::PercentFromProbability(1.5), 150);
}

TEST_F(Part2DTest, DeathActionRecords)
{
    struct DieCase {
        // Lua source for the value of PartDie; the loop pastes it into a file with one group.
        const char* record;
        const char* type;  // null: no action
        int group;
        int percent;
    };
    // An empty record is still an action, made of defaults: rebirth in group 0 at 100 percent. An
    // unknown type or a value that is no table gives no action at all, while the load itself
    // succeeds. Type names match in any case and are reported in lower case.
    const DieCase cases[] = {
        {"{}", "part_rebirth", 0, 100},
        {"{ Type = 'Part_Rebirth', Group = 2, Probability = 0.5 }", "part_rebirth", 2, 50},
        {"{ Type = 'part_direction', Probability = 0.999 }", "part_direction", 0, 99},
        {"{ Type = 'explode' }", nullptr, 0, 0},
        {"'part_rebirth'", nullptr, 0, 0},
    };
    for (const DieCase& c : cases) {
        Part2D system;
        ASSERT_TRUE(LoadText(system, std::string("Part2D = { { PartDie = ") + c.record + " } }"));
        const PartDie* action = system.GetGroup(0)->GetPartDie();
        if (!c.type) {
            EXPECT_EQ(action, nullptr) << c.record;
            // Without an action there is nothing to read, and the checks below would go through a
            // null pointer.
            continue;
        }
        ASSERT_NE(action, nullptr) << c.record;
        EXPECT_STREQ(action->GetTypeName(), c.type);
        EXPECT_EQ(action->GetGroup(), c.group);
        EXPECT_EQ(action->GetProbability(), c.percent);
    }
}

TEST_F(Part2DTest, ForceTypesAreMatchedInAnyCaseAndUnknownOnesDropped)
{
    Part2D system;
    ASSERT_TRUE(LoadText(system, "Part2D = { { Forces = { { Type = 'vortex' }, { Type = 'SphereEx' }, 7, {}, "
                                 "{ Type = 'KILLPLANE' }, { Type = 'attractor', AttractorType = 'sideways' } } } }"));
    const PartGroup* g = system.GetGroup(0);
    // Six entries leave four forces: the unknown 'vortex' and the number 7 are dropped, and the
    // rest close up in order as SphereEx, the empty table, KILLPLANE and attractor.
    ASSERT_EQ(g->GetForceCount(), 4);
    EXPECT_EQ(g->GetForce(0)->GetKind(), P2DForce::KIND_SPHEREEX);
    // Without a type a force is linear, pulling up by 0.98 a second.
    EXPECT_EQ(g->GetForce(1)->GetKind(), P2DForce::KIND_LINEAR);
    EXPECT_EQ(static_cast<part2d::P2DForceLinear*>(g->GetForce(1))->m_Force, math::Vec2(0.0f, -0.98f));
    EXPECT_EQ(g->GetForce(2)->GetKind(), P2DForce::KIND_KILLPLANE);
    // An unknown attractor law does not drop the force as an unknown type does; it becomes the
    // constant law.
    EXPECT_EQ(static_cast<part2d::P2DForceAttractor*>(g->GetForce(3))->m_Law, part2d::P2DForceAttractor::LAW_CONSTANT);
    // An unknown type yields null here as well, so callers of CreateForce have to test the result.
    EXPECT_EQ(system.CreateGroup()->CreateForce("gravity"), nullptr);
}

TEST_F(Part2DTest, ABrokenFileLogsItsLineAndLeavesTheSystemUnchanged)
{
    Part2D system;
    ASSERT_TRUE(LoadText(system, "Part2D = { { MaxC = 3 } }", "good.p2d"));
    // The doubled comma on the third line is a syntax error, so no part of the script runs and the
    // valid group before it is not added.
    EXPECT_FALSE(LoadText(system, "Part2D = {\n  { MaxC = 5 }\n  ,, }\n", "broken.p2d"));
    EXPECT_TRUE(devicetest::Logged("\t Error loading Particle system object broken.p2d"));
    // The message names the file and the line of the error, which is what a script's author needs
    // to find it.
    EXPECT_TRUE(LogContains("broken.p2d:3:"));
    EXPECT_EQ(system.GroupC(), 1);
    EXPECT_EQ(system.GetFileName(), "good.p2d");
    EXPECT_FALSE(system.Load("missing.p2d"));
    EXPECT_EQ(system.GroupC(), 1);
    // A script error while running counts as a failed load too.
    EXPECT_FALSE(LoadText(system, "Part2D = {}\nerror('no')\n", "raises.p2d"));
    EXPECT_EQ(system.GroupC(), 1);
}

// What stands at a particle file's name, and how the file is named.
struct ParticleFault {
    // Used as the name of the test instance, so it has to be unique among the cases and made of
    // characters that GoogleTest accepts in a test name.
    const char* name;
    const char* text;  // the file's text, when `standing` is null
    const testfiles::NotAFile* standing;
    const char* asked;  // the name the system loads; the file stands at "effects/sparks.p2d"
    const char* said;   // what the fault handler is handed after the name
    // The name it is said under: the file's own on the disk, whose folder
    // "effects" is there.
    const char* saidAs = "effects/sparks.p2d";
};

// GoogleTest finds this overload by argument lookup, so it has to stay in the struct's namespace.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const ParticleFault& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from GoogleTest's Test class, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class ParticleFileFaults : public Part2DTest, public ::testing::WithParamInterface<ParticleFault> {};

// A particle file that gives no particles is handed to the game's fault
// handler, once, with the reason, also one that is not there at all (a
// misspelt Partsys), under the name it has on the disk however the name is
// written (with "\\" or in another case, which the engine's open finds too).
TEST_P(ParticleFileFaults, AreSaidToTheFaultHandlerOnce)
{
    const ParticleFault& c = GetParam();
    // A case sets up one of three states: something that is no ordinary file, a file with the
    // given text, or just the folder. The folder is made even for a missing file because the
    // expected name takes the folder's spelling from the disk.
    if (c.standing) {
        ASSERT_TRUE(testfiles::PlaceAt("effects/sparks.p2d", *c.standing));
    } else if (c.text) {
        ASSERT_TRUE(testfiles::WriteText("effects/sparks.p2d", c.text));
    } else {
        std::filesystem::create_directories("effects");
    }
    // A process with root's rights opens files whatever their permission bits, and the unreadable
    // case would then load. It is made only after the files are in place and lasts to the end of
    // the test.
    scratch::NoPermissionOverride asPlayer;
    ASSERT_TRUE(asPlayer.Dropped());
    // It has to exist before the first load so that it receives what both loads report.
    faults::FaultRecorder faults;
    // The second system names the file the other way, in capitals.
    std::string other = c.asked;
    // Swaps the two kinds of slash and raises the letters, so "effects/sparks.p2d" is asked for
    // again as "EFFECTS\SPARKS.P2D".
    for (char& ch : other) ch = ch == '/' ? '\\' : ch == '\\' ? '/' : static_cast<char>(std::toupper(ch));
    Part2D system, again;
    // The results are ignored because they differ between cases: a syntax error fails the load,
    // while an entry of the wrong kind is replaced by a default and the load succeeds.
    system.Load(c.asked);
    again.Load(other);
    // The whole list is compared, so a second report from either system fails the test. For a
    // missing file only the folder takes its spelling from the disk: "EFFECTS/Spark.p2d" is
    // reported as "effects/Spark.p2d", and asking again in the other spelling adds nothing.
    EXPECT_EQ(faults.Said(), std::vector<std::string>{std::string(c.saidAs) + " " + c.said});
}

// The cases hold pointers to these, with null meaning an ordinary or missing file, so each kind
// needs a named object that outlives the parameters.
const testfiles::NotAFile FOLDER = testfiles::NotAFile::FOLDER;
const testfiles::NotAFile FIFO = testfiles::NotAFile::FIFO;
const testfiles::NotAFile LINK_TO_NOTHING = testfiles::NotAFile::LINK_TO_NOTHING;
const testfiles::NotAFile DEVICE = testfiles::NotAFile::DEVICE;
const testfiles::NotAFile UNREADABLE = testfiles::NotAFile::UNREADABLE;
// Here the name is a path, the place where a case's file stands and the spelling asked for unless
// a case tests another one.
const char* const SPARKS = "effects/sparks.p2d";
// These endings are macros because adjacent string literals join at compile time, which a const
// char* variable could not do.
#define NO_PARTICLES "; the game shows no particles of it"
#define WRONG_KIND "; the game uses the default in its place"

INSTANTIATE_TEST_SUITE_P(
    Files, ParticleFileFaults,
    ::testing::Values(
        ParticleFault{"Missing", nullptr, nullptr, SPARKS, "did not load: it is not there" NO_PARTICLES},
        ParticleFault{"MissingBackslashed", nullptr, nullptr, "effects\\spark.p2d",
                      "did not load: it is not there" NO_PARTICLES, "effects/spark.p2d"},
        ParticleFault{"MissingInAnotherCase", nullptr, nullptr, "EFFECTS/Spark.p2d",
                      "did not load: it is not there" NO_PARTICLES, "effects/Spark.p2d"},
        ParticleFault{"DoesNotCompile", "Part2D = {\n", nullptr, SPARKS,
                      "did not load: effects/sparks.p2d:2: unexpected symbol near <eof>" NO_PARTICLES},
        ParticleFault{"Raises", "Part2D = {}\nerror('no')\n", nullptr, SPARKS,
                      "did not load: effects/sparks.p2d:2: no" NO_PARTICLES},
        ParticleFault{"Empty", "", nullptr, SPARKS, "did not load: it holds no table Part2D" NO_PARTICLES},
        ParticleFault{"WithoutItsTable", "x = 1\n", nullptr, SPARKS,
                      "did not load: it holds no table Part2D" NO_PARTICLES},
        ParticleFault{"TableANumber", "Part2D = 5\n", nullptr, SPARKS,
                      "did not load: it holds no table Part2D" NO_PARTICLES},
        ParticleFault{"GroupNotATable", "Part2D = { 5 }\n", nullptr, SPARKS,
                      "is not used whole: an entry of its Part2D is a number, not a table" WRONG_KIND},
        ParticleFault{"ForceNotATable", "Part2D = { { Forces = { 'down' } } }\n", nullptr, SPARKS,
                      "is not used whole: an entry of its Forces is a string, not a table" WRONG_KIND},
        ParticleFault{"DeathNotATable", "Part2D = { { PartDie = 'rebirth' } }\n", nullptr, SPARKS,
                      "is not used whole: its PartDie is a string, not a table" WRONG_KIND},
        // Read once for the group and once for the particle budget, it is
        // one value of the wrong kind.
        ParticleFault{"PoolNotANumber", "Part2D = { { MaxC = 'many' } }\n", nullptr, SPARKS,
                      "is not used whole: its MaxC is a string, not a number" WRONG_KIND},
        ParticleFault{"LifespanNotTwoNumbers", "Part2D = { { Lifespan = 'long' } }\n", nullptr, SPARKS,
                      "is not used whole: its Lifespan is a string, not 2 numbers" WRONG_KIND},
        ParticleFault{
            "PastTheReadBudget", "Part2D = { { Image = string.rep('a', 4500000) } }\n", nullptr, SPARKS,
            "did not load: reading it ran out of its read budget of 4,194,304 elements and string bytes" NO_PARTICLES},
        ParticleFault{"AFolder", nullptr, &FOLDER, SPARKS, "did not load: it is a folder, not a file" NO_PARTICLES},
        ParticleFault{"AFifo", nullptr, &FIFO, SPARKS, "did not load: it is a FIFO, not a file" NO_PARTICLES},
        ParticleFault{"ALinkToNothing", nullptr, &LINK_TO_NOTHING, SPARKS,
                      "did not load: it is a link to nothing" NO_PARTICLES},
        ParticleFault{"ADevice", nullptr, &DEVICE, SPARKS, "did not load: it is not a file" NO_PARTICLES},
        ParticleFault{"Unreadable", nullptr, &UNREADABLE, SPARKS,
                      "did not load: it cannot be read: Permission denied" NO_PARTICLES},
        ParticleFault{"BackslashedBroken", "Part2D = {\n", nullptr, "effects\\sparks.p2d",
                      "did not load: effects\\sparks.p2d:2: unexpected symbol near <eof>" NO_PARTICLES},
        ParticleFault{"BackslashedFolder", nullptr, &FOLDER, "effects\\sparks.p2d",
                      "did not load: it is a folder, not a file" NO_PARTICLES},
        ParticleFault{"OtherCaseFifo", nullptr, &FIFO, "Effects/Sparks.P2D",
                      "did not load: it is a FIFO, not a file" NO_PARTICLES},
        ParticleFault{"OtherCaseLinkToNothing", nullptr, &LINK_TO_NOTHING, "Effects/Sparks.P2D",
                      "did not load: it is a link to nothing" NO_PARTICLES},
        ParticleFault{"OtherCaseEmpty", "", nullptr, "Effects/Sparks.P2D",
                      "did not load: it holds no table Part2D" NO_PARTICLES}),
    [](const ::testing::TestParamInfo<ParticleFault>& info) { return std::string(info.param.name); });

TEST_F(Part2DTest, PoolSizesAreCutToOneHundredThousand)
{
    struct PoolCase {
        const char* maxC;
        int pool;
        bool warned;
    };
    // The limit itself is accepted in silence; only a larger number is cut with a warning. A
    // negative size becomes an empty pool without a warning.
    for (const PoolCase& c : {PoolCase{"1000000000", 100000, true}, PoolCase{"100000", 100000, false},
                              PoolCase{"0", 0, false}, PoolCase{"-5", 0, false}}) {
        // The log gathers lines across the loop, so the first case's warning would otherwise be
        // found again in the cases that expect none.
        devicetest::LogLines().clear();
        Part2D system;
        ASSERT_TRUE(LoadText(system, std::string("Part2D = { { MaxC = ") + c.maxC + " } }"));
        PartGroup* g = system.GetGroup(0);
        EXPECT_EQ(g->GetMaxC(), c.pool) << c.maxC;
        EXPECT_EQ(LogContains("cut to 100000"), c.warned) << c.maxC;
        if (c.pool == 0) {
            // An empty pool has no particle to hand out, so spawning returns null and callers must
            // allow for it.
            EXPECT_EQ(g->SpawnParticle(math::Vec2(0, 0)), nullptr);
        }
    }
}

// A system's pools share a budget of 200 000 particles: past it a file's
// pools are cut, with one line naming the file; real effects stay as they are.
TEST_F(Part2DTest, PoolsOfALoadedSystemShareABudget)
{
    struct BudgetCase {
        const char* name;
        std::string text;
        std::vector<int> pools;  // the first pools, then every later one
        int groups;
        bool warned;
    };
    // In edge.p2d the first two pools take 190000, so the third gets the remaining 10000 of its
    // 20000. In bomb.p2d two pools use up the budget and the other 998 groups stay, with empty
    // pools. In big.p2d the last pool is cut by the limit for a single pool, and the sum of 110200
    // stays within the budget, so the budget line is not logged.
    const BudgetCase cases[] = {
        // 65 bytes asking for a hundred million particles.
        {"bomb.p2d", "Part2D = {} for i = 1, 1000 do Part2D[i] = { MaxC = 100000 } end\n", {100000, 100000, 0}, 1000,
         true},
        {"edge.p2d", "Part2D = { { MaxC = 100000 }, { MaxC = 90000 }, { MaxC = 20000 }, { MaxC = 0 } }",
         {100000, 90000, 10000, 0}, 4, true},
        {"big.p2d", "Part2D = { { MaxC = 3400 }, { MaxC = 3400 }, { MaxC = 3400 }, { MaxC = 150000 } }",
         {3400, 3400, 3400, 100000}, 4, false},
    };
    for (const BudgetCase& c : cases) {
        devicetest::LogLines().clear();
        Part2D system;
        ASSERT_TRUE(LoadText(system, c.text, c.name)) << c.name;
        ASSERT_EQ(system.GroupC(), c.groups) << c.name;
        // Past the end of the list its last value is expected, so group 500 of bomb.p2d is
        // compared with the third entry, 0.
        for (int i = 0; i < c.groups; ++i)
            EXPECT_EQ(system.GetGroup(static_cast<unsigned>(i))->GetMaxC(),
                      c.pools[std::min<size_t>(static_cast<size_t>(i), c.pools.size() - 1)])
                << c.name << " group " << i;
        // The line is logged once for the file, however many of its pools were cut.
        EXPECT_EQ(LogCount(std::string("Particle system ") + c.name + " asks for more than 200000 particles"),
                  c.warned ? 1 : 0)
            << c.name;
    }

    // Groups already in the system count, and so does the sample game's effect.
    Part2D system;
    // These two pools hold 199990 particles and leave 10, so the sample effect, which asks for 60,
    // gets a pool of 10 below.
    ASSERT_TRUE(LoadText(system, "Part2D = { { MaxC = 100000 }, { MaxC = 99990 } }", "first.p2d"));
    ASSERT_TRUE(system.Load(TARVIK_SOURCE_DIR "/examples/samplegame/data/effects/sparks.p2d"));
    ASSERT_EQ(system.GroupC(), 3);
    EXPECT_EQ(system.GetGroup(2)->GetMaxC(), 10);
    EXPECT_TRUE(LogContains("effects/sparks.p2d asks for more than 200000"));
    Part2D sample;
    // The warning from the load before would otherwise be found by the last check. Loaded into an
    // empty system, the same file gets its full pool of 60.
    devicetest::LogLines().clear();
    ASSERT_TRUE(sample.Load(TARVIK_SOURCE_DIR "/examples/samplegame/data/effects/sparks.p2d"));
    EXPECT_EQ(sample.GetGroup(0)->GetMaxC(), 60);
    EXPECT_FALSE(LogContains("asks for more than"));
}

// A file's group list, and each group's colour keys and forces, are read up
// to a cap (1024 groups, 256 keys, 32 forces), with a warning naming the file
// for each list cut. One long list named by many groups is copied by each:
// cut, it stays within the file's read budget and loads, where read whole it
// would copy billions of entries (the loaders fuzzer's find) and fail.
TEST_F(Part2DTest, ListsOfAFileAreCutToTheirCaps)
{
    struct ListCase {
        const char* name;
        std::string text;
        int groups;
        size_t colorKeys;  // of every group
        int forces;        // of every group
        std::string warning;
        // How many log lines hold the warning text. Where it is 0, the text is a fragment that
        // must not turn up at all.
        int warnings;
    };
    // The shared lists show why the cut comes before copying: 300 groups with 4096 keys of four
    // numbers would be 4,915,200 numbers, against 307,200 with 256 keys each. Lists exactly at a
    // cap are kept whole without a warning. In all_groups.p2d the indices 3 to 1026 make exactly
    // 1024 groups, and the three entries around them do not count.
    const ListCase cases[] = {
        // The 256th key (red) is the last kept.
        {"colours.p2d",
         "local c = {} for i = 1, 300 do c[i] = { 0, 0, 1, 1 } end c[256] = { 1, 0, 0, 1 } "
         "Part2D = { { Color = c } }",
         1, 256, 0, "Particle system colours.p2d: a group's 300 colour keys are cut to 256", 1},
        {"all_colours.p2d",
         "local c = {} for i = 1, 256 do c[i] = { 0, 0, 1, 1 } end c[256] = { 1, 0, 0, 1 } "
         "Part2D = { { Color = c } }",
         1, 256, 0, "colour keys are cut", 0},
        {"shared_colours.p2d",
         "local c = {} for i = 1, 4096 do c[i] = { 0, 0, 1, 1 } end c[256] = { 1, 0, 0, 1 } "
         "Part2D = {} for g = 1, 300 do Part2D[g] = { MaxC = 1, Color = c } end",
         300, 256, 0, "Particle system shared_colours.p2d: a group's 4096 colour keys are cut to 256", 300},
        {"forces.p2d",
         "local f = {} for i = 1, 40 do f[i] = { Type = 'Linear' } end Part2D = { { Forces = f } }", 1, 0, 32,
         "Particle system forces.p2d: a group's 40 forces are cut to 32", 1},
        {"shared_forces.p2d",
         "local f = {} for i = 1, 100 do f[i] = { Type = 'Linear' } end "
         "Part2D = {} for g = 1, 200 do Part2D[g] = { MaxC = 1, Forces = f } end",
         200, 0, 32, "Particle system shared_forces.p2d: a group's 100 forces are cut to 32", 200},
        {"groups.p2d", "Part2D = {} for g = 1, 2000 do Part2D[g] = { MaxC = 1 } end", 1024, 0, 0,
         "Particle system groups.p2d has more than 1024 groups: the rest are dropped", 1},
        // Entries that are no tables make no group and count for nothing.
        {"all_groups.p2d", "Part2D = { 5, 'x' } for g = 3, 1026 do Part2D[g] = { MaxC = 1 } end Part2D[1027] = 7",
         1024, 0, 0, "groups: the rest are dropped", 0},
    };
    for (const ListCase& c : cases) {
        devicetest::LogLines().clear();
        Part2D system;
        ASSERT_TRUE(LoadText(system, c.text, c.name)) << c.name;
        ASSERT_EQ(system.GroupC(), c.groups) << c.name;
        for (int i = 0; i < c.groups; ++i) {
            const PartGroup* g = system.GetGroup(static_cast<unsigned>(i));
            // An assertion, so that a wrong count stops the test at the first group instead of
            // failing for up to 1024 of them, and so that back() below is not called on an empty
            // list.
            ASSERT_EQ(g->GetColorKeys().size(), c.colorKeys) << c.name << " group " << i;
            if (c.colorKeys > 0) {
                // The red key stands at index 256, so finding it last shows that the front of the
                // list was kept and only the tail was cut.
                EXPECT_EQ(g->GetColorKeys().back(), math::Vec4(1, 0, 0, 1)) << c.name;
            }
            ASSERT_EQ(g->GetForceCount(), c.forces) << c.name << " group " << i;
        }
        // Colour keys and forces warn once for each group whose list was cut, hence 300 and 200
        // lines for the shared lists; the group list warns once for the file.
        EXPECT_EQ(LogCount(c.warning), c.warnings) << c.name;
    }
}

TEST_F(Part2DTest, SaveToAnUnwritablePathFailsButTakesTheName)
{
    Part2D system;
    system.CreateGroup();
    // Save does not create the missing folder. Unlike a failed Load, which leaves the old name, a
    // failed Save has already changed it.
    EXPECT_FALSE(system.Save("no_such_folder/out.p2d"));
    EXPECT_EQ(system.GetFileName(), "no_such_folder/out.p2d");
}

TEST_F(Part2DTest, CloneCopiesSettingsButNoParticles)
{
    Part2D source;
    ASSERT_TRUE(LoadText(source, FULL_FILE));
    // Position, a live particle and the inactive flag are set on the source so that each differs
    // from a fresh system and would be noticed if the clone took it over.
    source.SetPosition(math::Vec2(0.3f, 0.3f));
    source.GetGroup(0)->SpawnParticle(math::Vec2(0.5f, 0.5f));
    source.GetGroup(0)->SetActive(false);

    // With no target given, Clone makes a new system that the caller owns, hence the unique_ptr.
    std::unique_ptr<Part2D> copy(source.Clone(nullptr));
    EXPECT_EQ(copy->GetFileName(), "test.p2d");
    EXPECT_EQ(copy->GetPosition(), math::Vec2(0, 0));
    ASSERT_EQ(copy->GroupC(), 2);
    const PartGroup* g = copy->GetGroup(0);
    EXPECT_EQ(g->GetAliveCount(), 0);
    EXPECT_EQ(g->GetMaxC(), 40);
    EXPECT_TRUE(g->IsActive());
    EXPECT_FALSE(g->GetRenderDebug());
    EXPECT_EQ(g->GetForceCount(), 6);
    // The death action has to point to the copy; left on the source, it would act on the wrong
    // system and dangle once the source is gone.
    EXPECT_EQ(g->GetPartDie()->GetSystem(), copy.get());
    EXPECT_EQ(g->GetColorEntry(0), source.GetGroup(0)->GetColorEntry(0));
    ASSERT_TRUE(copy->Save("copy.p2d"));
    ASSERT_TRUE(source.Save("source.p2d"));
    // RenderDebug is never written, so both texts agree.
    EXPECT_EQ(part2dtest::ReadText("copy.p2d"), part2dtest::ReadText("source.p2d"));

    Part2D target;
    target.SetPosition(math::Vec2(0.7f, 0.1f));
    target.CreateGroup();
    target.CreateGroup();
    target.CreateGroup();
    // Cloning into an existing system returns that same system, so there is nothing new to own.
    // Its three groups are replaced by the source's two, while its own position stays.
    EXPECT_EQ(source.Clone(&target), &target);
    EXPECT_EQ(target.GroupC(), 2);
    EXPECT_EQ(target.GetPosition(), math::Vec2(0.7f, 0.1f));
}

TEST_F(Part2DTest, MoreThanFiveGroupsWarnOnEveryCall)
{
    Part2D system;
    // The sixth and the seventh call each go past five groups, which gives the two warnings
    // counted below.
    for (int i = 0; i < 7; ++i) system.CreateGroup();
    EXPECT_EQ(system.GroupC(), 7);
    EXPECT_EQ(LogCount("You're creating a VERY VERY big particle system. Are you sure you know what you're doing?"),
              2);
    PartGroup* third = system.GetGroup(2);
    // Deleting by index moves the later groups down, so the group from index 2 is now found at
    // index 1. Indices kept by a caller are out of date after this.
    system.DeleteGroup(1u);
    EXPECT_EQ(system.GetGroup(1), third);
    system.DeleteGroup(third);
    // An index past the end is ignored, so of seven groups only the two real deletions count and 5
    // remain.
    system.DeleteGroup(40u);
    EXPECT_EQ(system.GroupC(), 5);
}

}  // namespace
