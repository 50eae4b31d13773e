/*
 * Loads soft bodies from small Lua tables written to ".sbd" files, then checks what the body, the
 * log and a saved copy show afterwards. A table of cases covers files that must be refused or that
 * sit at the size limits, and further tests cover settings, forces, start time and saving. The
 * fixture's LoadText links them: it writes the text under a file name and calls Load, so that name
 * turns up in the expected log lines. The device log is shared state, so tests that read it clear
 * it just before the load they are about.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "softbody_fixture.h"
#include "vfx/softbody.h"
#include "vfx/softbody_force.h"

namespace {

using vfx::SFXSoftbody;
using vfxtest::SoftbodyTest;

// A 4 x 3 grid, so 12 points. No case in the table below gives a body of that size, which lets the
// width and point count tell whether a refused load left this one in place.
const char* const GOOD = "Softbody = { Image = 'cloth.tga', Width = 4, Height = 3 }";

// The name does more than label the case: gtest uses it as the test's suffix, so it must be unique
// and alphanumeric, and the prefix "Refused" switches on the check that the body kept its earlier
// state.
struct FileCase {
    const char* name;
    const char* text;
    bool loads;
    // With null, a failing load may log nothing except lines that begin "LUA Script loaded from";
    // for a load that succeeds, null means the log is not looked at.
    const char* logLine;  // a line the load must log, or null
};

class SoftbodyFiles : public SoftbodyTest, public ::testing::WithParamInterface<FileCase> {};

// Two loads go into one body: a good one first, so that there is a state to lose, then the case
// itself.
TEST_P(SoftbodyFiles, LoadOrRefuseLeavingTheBodyAsItWas)
{
    const FileCase& c = GetParam();
    SFXSoftbody body;
    ASSERT_TRUE(LoadText(body, GOOD, "good.sbd"));
    ASSERT_EQ(body.GetWidth(), 4);
    // Drops what the good load logged, so the checks below see the lines of the second load alone.
    devicetest::LogLines().clear();

    EXPECT_EQ(LoadText(body, c.text, "case.sbd"), c.loads);
    if (c.logLine) {
        EXPECT_TRUE(devicetest::Logged(c.logLine)) << "missing log line: " << c.logLine;
    } else if (!c.loads) {
        // Position 0 means the line must start with this text; finding it further along fails as
        // well.
        for (const std::string& line : devicetest::LogLines())
            EXPECT_EQ(line.find("LUA Script loaded from"), 0u) << "unexpected log line: " << line;
    }
    // A failing case without the prefix, such as an oversized grid or an image that cannot be set,
    // promises just the false result and its log line, not the body's state afterwards.
    if (!c.loads && std::string(c.name).find("Refused") == 0) {
        // Refused before anything was touched.
        EXPECT_TRUE(body.IsCreated());
        EXPECT_EQ(body.GetWidth(), 4);
        EXPECT_EQ(body.GetParts().size(), 12u);
    }
}

// The sizes sit close to the limits. A grid takes one vertex a point: 200 x 101 is 20200, over
// 20000, though its 199 * 100 * 6 = 119400 indices would fit. A ribbon takes two a point: 10001
// points need 20002 vertices and fail, 10000 need exactly 20000 and load. 65536 x 65536 is 2^32,
// which becomes 0 in 32-bit arithmetic and would pass a check made on the wrapped product. In Lua
// 0/0 is NaN, for which a plain "<= 0" test is false, so it needs its own case.
INSTANTIATE_TEST_SUITE_P(
    Files, SoftbodyFiles,
    ::testing::Values(
        FileCase{"RefusedScriptThatDoesNotRun", "Softbody = { Image = ", false,
                 "\t Error loading Softbody object case.sbd"},
        FileCase{"RefusedNoTable", "Something = { Image = 'cloth.tga', Width = 2, Height = 2 }", false, nullptr},
        FileCase{"RefusedTableNotATable", "Softbody = 'cloth.tga'", false, nullptr},
        FileCase{"RefusedEmptyImage", "Softbody = { Image = '', Width = 2, Height = 2 }", false, nullptr},
        FileCase{"RefusedEmptyType", "Softbody = { Image = 'cloth.tga', Type = '', Width = 2, Height = 2 }", false,
                 nullptr},
        FileCase{"RefusedWidthZero", "Softbody = { Image = 'cloth.tga', Width = 0, Height = 2 }", false, nullptr},
        FileCase{"RefusedHeightMissing", "Softbody = { Image = 'cloth.tga', Width = 2 }", false, nullptr},
        FileCase{"RefusedMassZero", "Softbody = { Image = 'cloth.tga', Width = 2, Height = 2, Mass = 0 }", false,
                 nullptr},
        FileCase{"RefusedStrengthNegative",
                 "Softbody = { Image = 'cloth.tga', Width = 2, Height = 2, SpringStrength = -1 }", false, nullptr},
        FileCase{"RefusedFrictionZero", "Softbody = { Image = 'cloth.tga', Width = 2, Height = 2, Friction = 0 }",
                 false, nullptr},
        FileCase{"RefusedFrictionNaN", "Softbody = { Image = 'cloth.tga', Width = 2, Height = 2, Friction = 0/0 }",
                 false, nullptr},
        FileCase{"TooLargeForTheArrays", "Softbody = { Image = 'cloth.tga', Width = 200, Height = 101 }", false,
                 "Softbody cloth.tga of 200 x 101 points does not fit the drawing arrays (at most 20000 vertices "
                 "and 120000 indices)"},
        FileCase{"HugeSizeDoesNotWrap", "Softbody = { Image = 'cloth.tga', Width = 65536, Height = 65536 }", false,
                 "Softbody cloth.tga of 65536 x 65536 points does not fit the drawing arrays (at most 20000 "
                 "vertices and 120000 indices)"},
        FileCase{"LongRibbonTooLarge", "Softbody = { Image = 'cloth.tga', Width = 1, Height = 10001 }", false,
                 "Softbody cloth.tga of 1 x 10001 points does not fit the drawing arrays (at most 20000 vertices "
                 "and 120000 indices)"},
        FileCase{"LongestRibbonFits", "Softbody = { Image = 'cloth.tga', Width = 10000, Height = 1 }", true, nullptr},
        FileCase{"ImageThatCannotBeSet", "Softbody = { Image = 'missing.tga', Width = 2, Height = 2 }", false,
                 "\t Softbody case.sbd: unable to set the image missing.tga"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(SoftbodyTest, LoadReadsSettingsWithDefaultsAndClamps)
{
    // The expected values are bit masks: cloth gives 3, paper 7, rigid 15, and an unknown type
    // falls back to 15. Names match in any letter case, and 'bottom' is no clamping name, so it
    // reads as 0. The tension ends are limited separately: { 2, 5 } comes down to (1, 2), and {
    // -3, 0 } comes up to (0.0001, 1).
    struct Case {
        // Spliced in after "Height = 3, ". The empty string leaves a trailing comma, which Lua
        // allows in a table.
        const char* keys;
        uint32_t kinds;
        uint32_t clamping;
        math::Vec2 tension;
    } cases[] = {
        {"", 15, 0, math::Vec2(0.0001f, 1.0f)},
        {"Type = 'CLOTH', SpringTension = { 2, 5 }", 3, 0, math::Vec2(1.0f, 2.0f)},
        {"Type = 'Paper', SpringTension = { 0.5, 1.5 }, Clamping = 'Banner'", 7, 15, math::Vec2(0.5f, 1.5f)},
        {"Type = 'jelly', Clamping = 'bottom'", 15, 0, math::Vec2(0.0001f, 1.0f)},
        {"Type = 'rigid', Clamping = 'FLAG_top', SpringTension = { -3, 0 }", 15, 3, math::Vec2(0.0001f, 1.0f)},
        {"Type = 7, Clamping = 5", 15, 0, math::Vec2(0.0001f, 1.0f)},  // wrong types read as defaults
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SFXSoftbody body;
        ASSERT_TRUE(LoadText(body, std::string("Softbody = { Image = 'cloth.tga', Width = 3, Height = 3, ") + c.keys +
                                       " }"));
        EXPECT_EQ(body.GetSpringKinds(), c.kinds);
        EXPECT_EQ(body.GetClamping(), c.clamping);
        EXPECT_FLOAT_EQ(body.GetSpringTension().x, c.tension.x);
        EXPECT_FLOAT_EQ(body.GetSpringTension().y, c.tension.y);
        // No case sets the keys behind these values, so the defaults must come out whatever else
        // the table holds.
        EXPECT_FALSE(body.HasFloor());
        EXPECT_TRUE(body.CanOverlap());
        EXPECT_FLOAT_EQ(body.GetMass(), 1.0f);
        EXPECT_FLOAT_EQ(body.GetSpringStrength(), 3.0f);
        EXPECT_FLOAT_EQ(body.GetGravity(), 1.0f);
        EXPECT_FLOAT_EQ(body.GetFriction(), 0.2f);
    }
}

// A Forces table wins over Force even when it is empty; a Forces of another type is passed over
// and Force is used. Within the list, entries that are not tables, have an unknown type or have
// none are skipped, and the rest keep their order, so five entries give "wv".
TEST_F(SoftbodyTest, LoadTakesForcesFromTheListOrTheSingleTable)
{
    struct Case {
        const char* keys;
        const char* kinds;  // w for wind, v for wave
    } cases[] = {
        {"Force = { Type = 'wave' }", "v"},
        {"Forces = { { Type = 'Wind' }, 'wind', { Type = 'WAVE' }, { Type = 'gravity' }, { } }", "wv"},
        {"Forces = { }, Force = { Type = 'wind' }", ""},
        {"Forces = 3, Force = { Type = 'wind' }", "w"},
        {"Force = 'wind'", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SFXSoftbody body;
        ASSERT_TRUE(LoadText(body, std::string("Softbody = { Image = 'cloth.tga', Width = 3, Height = 3, ") + c.keys +
                                       " }"));
        std::string kinds;
        for (const auto& f : body.GetForces()) {
            EXPECT_EQ(f->GetParent(), &body);
            // Whatever is not a wind counts as a wave here, so the letters are reliable while
            // these two kinds are the ones a file can produce.
            kinds += dynamic_cast<vfx::SFXSoftbodyForceWind*>(f.get()) ? 'w' : 'v';
        }
        EXPECT_EQ(kinds, c.kinds);
    }
    SFXSoftbody owner;
    EXPECT_EQ(SFXSoftbody::CreateForce("spring", &owner), nullptr);
    // CreateForce hands back a raw pointer that the caller must free. The owner is declared first
    // and so outlives the force that was given its address.
    std::unique_ptr<vfx::SFXSoftbodyForce> wave(SFXSoftbody::CreateForce("wAvE", &owner));
    EXPECT_NE(dynamic_cast<vfx::SFXSoftbodyForceWave*>(wave.get()), nullptr);
}

TEST_F(SoftbodyTest, StartTimeRunsTheBodyIntoItsMotion)
{
    const std::string base = "Softbody = { Image = 'cloth.tga', Width = 3, Height = 3, Clamping = 'top', ";
    SFXSoftbody still, moving;
    ASSERT_TRUE(LoadText(still, base + "StartTime = { 0, 0 } }"));
    // Taken before the second body loads, so the later comparison shows that simulating one body
    // does not move another.
    const auto rest = vfxtest::Layout(still);
    ASSERT_TRUE(LoadText(moving, base + "StartTime = { 1, 2 } }"));
    // Gravity has pulled the free points down within one to two seconds.
    const float fall = moving.GetPoint(1, 2)->Pos.y - still.GetPoint(1, 2)->Pos.y;
    // Screen y grows downwards, so a fall is a positive difference. The point is in the bottom
    // row, away from the clamped top edge.
    EXPECT_GT(fall, 0.0f);
    EXPECT_EQ(vfxtest::Layout(still), rest);
    EXPECT_FLOAT_EQ(moving.GetStartTime().y, 2.0f);
}

// The time a load simulated, read back from the phase of the wave of one
// cycle a second the file gives its body; -1 without one.
float SimulatedTime(const SFXSoftbody& body)
{
    // Looks at the first force alone, so a file whose time is to be read back must list its wave
    // first.
    const auto* wave =
        body.GetForces().empty() ? nullptr : dynamic_cast<vfx::SFXSoftbodyForceWave*>(body.GetForces()[0].get());
    return wave ? wave->m_Phase : -1.0f;
}

// A start time of twenty seconds on a 100 x 100 cloth: the load simulates
// only what ten million point and spring updates buy, under half a second of
// this body's motion, and says how much; the work it did, read back from the
// body, is within that bound. A body's usual start time of a second or two
// runs whole.
TEST_F(SoftbodyTest, StartTimeIsCutToABoundedAmountOfWork)
{
    // Left open after the comma so that each load can append its own size and start time. The wave
    // is there to be the clock that SimulatedTime reads.
    const std::string cloth = "Softbody = { Image = 'cloth.tga', Type = 'cloth', Forces = { { Type = 'wave' } }, ";
    SFXSoftbody big;
    devicetest::LogLines().clear();
    // Equal ends make the range a single value, so the random draw cannot change the outcome.
    ASSERT_TRUE(LoadText(big, cloth + "Width = 100, Height = 100, StartTime = { 20, 20 } }", "big.sbd"));
    const float simulated = SimulatedTime(big);
    EXPECT_GT(simulated, 0.1f);
    EXPECT_LT(simulated, 0.5f);
    // Every step moved each point and pulled each spring for itself and for
    // the wave.
    const double steps = std::round(simulated / SFXSoftbody::STEP);
    const double updates = static_cast<double>(big.GetParts().size()) + 2.0 * static_cast<double>(big.GetSprings().size());
    EXPECT_LE(steps * updates, SFXSoftbody::MAX_START_UPDATES);
    // Ends right before the number, so that stof can read the reported time from the rest of the
    // line and ignore the words after it.
    const std::string said = "Softbody big.sbd: a start time of 20.000000 s is cut to ";
    bool warned = false;
    for (const std::string& l : devicetest::LogLines())
        if (l.compare(0, said.size(), said) == 0) {
            warned = true;
            // One step of slack, since the reported time need not fall on a whole number of steps.
            EXPECT_NEAR(std::stof(l.substr(said.size())), simulated, SFXSoftbody::STEP) << l;
        }
    EXPECT_TRUE(warned);

    SFXSoftbody usual;
    devicetest::LogLines().clear();
    ASSERT_TRUE(LoadText(usual, cloth + "Width = 32, Height = 24, StartTime = { 2, 2 } }"));
    EXPECT_NEAR(SimulatedTime(usual), 2.0f, SFXSoftbody::STEP);
    for (const std::string& l : devicetest::LogLines()) EXPECT_EQ(l.find("start time"), std::string::npos) << l;
}

// The body settings differ from the defaults checked above, so a key that Save drops or Load
// ignores shows up as a wrong value instead of passing by luck.
TEST_F(SoftbodyTest, SaveThenLoadGivesTheSameBody)
{
    SFXSoftbody body;
    ASSERT_TRUE(LoadText(body, "Softbody = { Image = 'cloth.tga', Type = 'paper', Clamping = 'flag_right', "
                               "Width = 5, Height = 4, Tilt = 12.5, Mass = 0.5, SpringStrength = 4.25, Gravity = 2, "
                               "Friction = 0.3, SpringTension = { 0.8, 1.2 }, CanOverlap = false, HasFloor = true, "
                               "Forces = { { Type = 'wind', Duration = { 0.25, 0.75 }, Delay = { 0.5, 1.5 }, "
                               "Acceleration = { 0.2, 0.4 }, Smoothening = 0.3 }, { Type = 'wave', Amplitude = 0.02, "
                               "HorzScale = 2.5, TimeScale = 0.75 } } }"));
    ASSERT_TRUE(body.Save("saved.sbd"));
    SFXSoftbody again;
    ASSERT_TRUE(again.Load("saved.sbd")) << vfxtest::ReadText("saved.sbd");
    EXPECT_EQ(again.GetSprite().GetName(), "cloth.tga");
    EXPECT_EQ(again.GetSpringKinds(), 7u);
    EXPECT_EQ(again.GetClamping(), 10u);
    EXPECT_EQ(again.GetWidth(), 5);
    EXPECT_EQ(again.GetHeight(), 4);
    EXPECT_FLOAT_EQ(again.GetTilt(), 12.5f);
    EXPECT_FLOAT_EQ(again.GetMass(), 0.5f);
    EXPECT_FLOAT_EQ(again.GetSpringStrength(), 4.25f);
    EXPECT_FLOAT_EQ(again.GetGravity(), 2.0f);
    EXPECT_FLOAT_EQ(again.GetFriction(), 0.3f);
    EXPECT_EQ(again.GetSpringTension(), math::Vec2(0.8f, 1.2f));
    EXPECT_FALSE(again.CanOverlap());
    EXPECT_TRUE(again.HasFloor());
    // An exact comparison of floats: both bodies are at rest, so the same size and tilt must give
    // identical positions.
    EXPECT_EQ(vfxtest::Layout(again), vfxtest::Layout(body));
    // Stops the test here if a force is missing, since the next lines index both entries; the
    // assertion on the two casts guards the member reads in the same way.
    ASSERT_EQ(again.GetForces().size(), 2u);
    auto* wind = dynamic_cast<vfx::SFXSoftbodyForceWind*>(again.GetForces()[0].get());
    auto* wave = dynamic_cast<vfx::SFXSoftbodyForceWave*>(again.GetForces()[1].get());
    ASSERT_TRUE(wind && wave);
    EXPECT_EQ(wind->m_Duration, math::Vec2(0.25f, 0.75f));
    EXPECT_EQ(wind->m_Delay, math::Vec2(0.5f, 1.5f));
    EXPECT_EQ(wind->m_Acceleration, math::Vec2(0.2f, 0.4f));
    EXPECT_FLOAT_EQ(wind->m_Smoothening, 0.3f);
    EXPECT_FLOAT_EQ(wave->m_Amplitude, 0.02f);
    EXPECT_FLOAT_EQ(wave->m_HorzScale, 2.5f);
    EXPECT_FLOAT_EQ(wave->m_TimeScale, 0.75f);

    // Saving the loaded copy writes the same text again.
    ASSERT_TRUE(again.Save("saved2.sbd"));
    // Equal text on the second pass means that numbers do not drift as they go through the file
    // again.
    EXPECT_EQ(vfxtest::ReadText("saved2.sbd"), vfxtest::ReadText("saved.sbd"));
}

TEST_F(SoftbodyTest, SaveLeavesOutWhatHasNoName)
{
    SFXSoftbody body;
    ASSERT_TRUE(body.Create("cloth.tga", 4, 4, SFXSoftbody::TYPE_CLOTH, 1.0f, 3.0f));
    // The bottom edge can be set in code, but the loader knows no name for it. Save therefore
    // leaves the key out, and the reloaded body comes back with no clamping.
    body.SetClamping(SFXSoftbody::CLAMP_BOTTOM_EDGE);
    ASSERT_TRUE(body.Save("bottom.sbd"));
    const std::string text = vfxtest::ReadText("bottom.sbd");
    EXPECT_EQ(text.find("Clamping"), std::string::npos) << text;
    EXPECT_EQ(text.find("SpringTension"), std::string::npos) << text;
    EXPECT_EQ(text.find("StartTime"), std::string::npos) << text;
    EXPECT_EQ(text.find("Forces"), std::string::npos) << text;
    EXPECT_NE(text.find("\"cloth\""), std::string::npos) << text;
    SFXSoftbody again;
    ASSERT_TRUE(again.Load("bottom.sbd"));
    EXPECT_EQ(again.GetClamping(), 0u);

    // A body that is not created writes nothing, and keeps a file that is there.
    SFXSoftbody empty;
    EXPECT_FALSE(empty.Save("bottom.sbd"));
    // The failed save must not have opened the file for writing, as that alone would have emptied
    // it.
    EXPECT_EQ(vfxtest::ReadText("bottom.sbd"), text);
}

}  // namespace
