// The movie and flash widgets: clips and movies the tests write, played in
// panels of the UI manager on the headless device and read back in pixels,
// driven from Lua and carried through a device reset.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <luabind/detail/class_rep.hpp>
#include <luabind/luabind.hpp>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "console/console.h"
#include "d3d8/testing.h"
#include "flash/flash_movie.h"
#include "graphics/avi.h"
#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "script/scripthelper.h"
#include "support/avi_writer.h"
#include "support/log_capture.h"
#include "support/swf_writer.h"
#include "ui/ui_flashwidget.h"
#include "ui/ui_manager.h"
#include "ui/ui_moviewidget.h"
#include "support/files.h"
#include "support/ui_image_fixture.h"
#include "util/frame_timer.h"

namespace {

using ui::UIFlashWidget;
using ui::UIMovieWidget;
using ui::UIWidget;

const int W = 200, H = 100;
const uint32_t RED = 0xFF0000;

int64_t g_Counter = 0;
void TestCounter(int64_t& counter, int64_t& frequency)
{
    counter = g_Counter;
    frequency = 1000000;
}

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MediaWidgets : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        logcap::Start();
        StartDevice(W, H);
        ui::GetUIMan().ClearPanels();
        testfiles::WriteText("k2/media.txt", "");  // makes the folder the media writers need
        console::GetConsole().Init("no_console.lua");
        lua_State* L = console::GetConsole().GetState()->GetCState();
        math::Vec2::RegisterLua(L);
        ui::UIManager::RegisterLua(L);
        // Frames of 35 ms on a clock the test moves; the timer smooths its
        // delta, so it runs in first.
        util::FrameTimer::SetCounterSource(&TestCounter);
        g_Counter = 0;
        util::FrameTimer::Instance().Update();
        for (int i = 0; i < 400; ++i) MoveClock();
        ASSERT_NEAR(util::FrameTimer::Instance().GetDelta(), 0.035f, 1e-5);
    }
    void TearDown() override
    {
        ui::GetUIMan().ClearPanels();
        ui::GetUIMan().ShutdownFlash();
        util::FrameTimer::SetCounterSource(nullptr);
        console::GetConsole().Shutdown();
        logcap::Stop();
        UIImageTest::TearDown();
    }
    void MoveClock()
    {
        g_Counter += 35000;
        util::FrameTimer::Instance().Update();
    }
    // Clips step by the frame timer, SWF movies by the tick's seconds.
    void Frames(int n, float seconds = 0.035f)
    {
        for (int i = 0; i < n; ++i) {
            MoveClock();
            ui::GetUIMan().Tick(seconds);
        }
    }
    void DrawFrame()
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(uitest::CLEAR, 1.0f, 0, true, false, false);
        ui::GetUIMan().Render();
        EndAndRead();
    }
    UIWidget* Load(const std::string& name, const std::string& text)
    {
        testfiles::WriteText(name, text);
        return ui::GetUIMan().AddPanel(name);
    }
    void Lua(const std::string& text) { console::GetConsole().Execute(text); }
    int Global(const char* name)
    {
        return script::ToInt(script::GetGlobal(console::GetConsole().GetState(), name), -1);
    }
};

// ---- movie widget ----

// Three 8 x 4 frames at 10 a second: with 35 ms frames the clip steps on
// every third tick.
avitest::AviSpec ThreeFrames()
{
    avitest::AviSpec spec;
    spec.width = 8;
    spec.height = 4;
    return spec;
}

class MovieWidget : public MediaWidgets {
protected:
    // The widget covers (50, 25) to (150, 75): 12.5 pixels a texel. UVs
    // upside down because the clip's texture holds its rows bottom up.
    // k2/colours.avi: four frames of 2 x 2 pixels at 4 a second, each of
    // one colour: red, green, blue, white.
    bool WriteColours()
    {
        avitest::AviSpec spec;
        spec.width = 2;
        spec.height = 2;
        spec.frames = 4;
        spec.rate = 4;
        spec.solid = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        return avitest::WriteFile("k2/colours.avi", avitest::MakeAvi(spec));
    }
    UIMovieWidget* LoadMovie(const std::string& extra = "")
    {
        EXPECT_TRUE(avitest::WriteFile("k2/three.avi", avitest::MakeAvi(ThreeFrames())));
        UIWidget* panel = Load("k2/movie.ui", R"(Panel = {
            Name = 'Movies', Pos = { 0, 0 }, Size = { 1, 1 },
            Children = {
                { Name = 'M', Type = 'Movie', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 },
                  UV1 = { 0, 1 }, UV2 = { 1, 0 }, Clip = 'k2/three.avi', )" +
                                                  extra + R"( },
            } })");
        return panel ? panel->GetMovieWidgetByName("M") : nullptr;
    }
    void ExpectFrame(int frame)
    {
        const avitest::AviSpec spec = ThreeFrames();
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                const avitest::Rgb c = avitest::Pixel(spec, frame, x, y);
                const uint32_t rgb = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
                ASSERT_EQ(Pixel(50 + x * 25 / 2 + 6, 25 + y * 25 / 2 + 6), rgb)
                    << "frame " << frame << " at " << x << "," << y;
            }
    }
};

TEST_F(MovieWidget, PlaysTheClipFrameByFrameAndLoops)
{
    UIMovieWidget* movie = LoadMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetWidgetType(), ui::WT_MOVIE);
    ASSERT_NE(movie->GetMovie(), nullptr);
    EXPECT_TRUE(movie->IsLooping());
    EXPECT_FALSE(movie->IsPaused());
    Frames(3);
    DrawFrame();
    ExpectFrame(1);
    EXPECT_EQ(Pixel(45, 50), uitest::CLEAR & 0xFFFFFF);
    Frames(3);
    DrawFrame();
    ExpectFrame(2);
    Frames(3);
    DrawFrame();
    ExpectFrame(0);
    // The clip runs on while hidden, and its end fired no event.
    movie->SetIsVisible(false);
    Frames(3);
    EXPECT_EQ(movie->GetMovie()->GetCurrentFrame(), 1);
    DrawFrame();
    EXPECT_EQ(CountOf(uitest::CLEAR), W * H);
    movie->SetIsVisible(true);
}

// A clip of four frames of one colour each at 4 a second (250 ms a frame)
// in a 100 x 50 pixel widget, drawn as the ticks of 35 ms go by: each frame
// is on show for its whole time, the first from the moment the panel is
// added. Looping, the first comes back at the start of each pass; without,
// the last stays.
TEST_F(MovieWidget, EveryFrameIsShownForItsTimeFromTheFirst)
{
    const uint32_t GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
    ASSERT_TRUE(WriteColours());
    struct Shown {
        int ticks;  // since the panel was added
        uint32_t looping, once;
    };
    const Shown shown[] = {
        {0, RED, RED},       // the panel just added
        {1, RED, RED},       // 35 ms
        {7, RED, RED},       // 245 ms
        {8, GREEN, GREEN},   // 280 ms
        {14, GREEN, GREEN},  // 490 ms
        {15, BLUE, BLUE},    // 525 ms
        {21, BLUE, BLUE},    // 735 ms
        {22, WHITE, WHITE},  // 770 ms
        {28, WHITE, WHITE},  // 980 ms
        {29, RED, WHITE},    // 1015 ms
        {35, RED, WHITE},    // 1225 ms
        {36, GREEN, WHITE},  // 1260 ms
        {57, WHITE, WHITE},  // 1995 ms
        {58, RED, WHITE},    // 2030 ms
    };
    for (bool looping : {true, false}) {
        ui::GetUIMan().ClearPanels();
        UIWidget* panel = Load("k2/colours.ui", std::string(R"(Panel = {
            Name = 'Colours', Pos = { 0, 0 }, Size = { 1, 1 },
            Children = {
                { Name = 'M', Type = 'movie', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 },
                  Clip = 'k2/colours.avi', Looping = )") +
                                                    (looping ? "true" : "false") + " } } }");
        ASSERT_NE(panel, nullptr);
        int ticks = 0;
        for (const Shown& at : shown) {
            Frames(at.ticks - ticks);
            ticks = at.ticks;
            DrawFrame();
            const uint32_t colour = looping ? at.looping : at.once;
            EXPECT_EQ(Pixel(100, 50), colour) << "looping " << looping << ", tick " << at.ticks;
            EXPECT_EQ(CountOf(colour), 100 * 50) << "looping " << looping << ", tick " << at.ticks;
        }
    }
}

// Reset starts the clip again: its first frame is on show at once, for its
// whole time. A device reset keeps the frame on show, paused too.
TEST_F(MovieWidget, ResetShowsTheFirstFrameAtOnceAndADeviceResetKeepsThePicture)
{
    ASSERT_TRUE(WriteColours());
    ASSERT_NE(Load("k2/colours.ui", R"(Panel = {
            Name = 'Colours', Pos = { 0, 0 }, Size = { 1, 1 },
            Children = { { Name = 'M', Type = 'movie', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 },
                           Clip = 'k2/colours.avi' } } })"),
              nullptr);
    const uint32_t GREEN = 0x00FF00;
    const auto shows = [&](uint32_t colour, const char* when) {
        DrawFrame();
        EXPECT_EQ(Pixel(100, 50), colour) << when;
        EXPECT_EQ(CountOf(colour), 100 * 50) << when;
    };
    Frames(12);  // 420 ms: the second frame
    shows(GREEN, "before the reset");
    Lua("GetUIMan():GetPanel('Colours'):GetMovieWidgetByName('M'):Reset()");
    shows(RED, "just after the reset");
    Frames(7);  // 245 ms later
    shows(RED, "near the end of the first frame's time");
    Frames(1);
    shows(GREEN, "once the first frame's time is up");

    // The reset every switch and recovery of the program goes through; the
    // paused clip is drawn at once after it, with no update between.
    Lua("GetUIMan():GetPanel('Colours'):GetMovieWidgetByName('M'):PauseClip(true)");
    ASSERT_TRUE(m_pHandler->ResetDevice());
    shows(GREEN, "paused, after the device's reset");
}

// How the program resets its device: the settings box's full-screen switch
// either way, and a device lost as a frame is presented, which the next
// frame recovers.
enum class DeviceReset { TO_FULL_SCREEN, BACK_TO_A_WINDOW, LOST };

// The frame on show stays on show across each of them, drawn at once after
// it: the clip playing, paused, or ended on its last frame. Time goes on as
// before the reset.
TEST_F(MovieWidget, TheFrameOnShowStaysAcrossEveryDeviceResetOfTheProgram)
{
    const uint32_t GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
    ASSERT_TRUE(WriteColours());
    struct State {
        const char* name;
        bool looping, paused;
        int ticks;            // before the reset
        uint32_t shown;       // on show then
        uint32_t threeLater;  // three ticks (105 ms) after it
    };
    const State states[] = {
        {"playing", true, false, 12, GREEN, BLUE},  // 420 ms: the second frame, 80 ms before the third
        {"paused", true, true, 12, GREEN, GREEN},
        {"ended", false, false, 40, WHITE, WHITE},  // 1400 ms: the last frame held
    };
    const struct {
        DeviceReset reset;
        const char* name;
    } resets[] = {{DeviceReset::TO_FULL_SCREEN, "to full screen"},
                  {DeviceReset::BACK_TO_A_WINDOW, "back to a window"},
                  {DeviceReset::LOST, "a lost device"}};
    // The settings box's handler; the box itself only shows the outcome.
    UIWidget* box = ui::GetUIMan().CreatePanel("Box");
    ASSERT_NE(box, nullptr);
    const auto fills = [&](uint32_t colour, const std::string& when) {
        DrawFrame();
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(BoxOf(colour, x0, y0, x1, y1)) << when;
        EXPECT_EQ(x1 - x0 + 1, 100) << when;
        EXPECT_EQ(y1 - y0 + 1, 50) << when;
        EXPECT_EQ(CountOf(colour), 100 * 50) << when;
    };
    for (const auto& reset : resets)
        for (const State& state : states) {
            const std::string when = std::string(state.name) + ", " + reset.name;
            if (m_pHandler->IsFullscreen() != (reset.reset == DeviceReset::BACK_TO_A_WINDOW))
                m_pApp->OnFullscreenClicked(0, box);
            ASSERT_EQ(m_pHandler->IsFullscreen(), reset.reset == DeviceReset::BACK_TO_A_WINDOW) << when;
            if (UIWidget* old = ui::GetUIMan().GetPanel("Colours")) ui::GetUIMan().RemovePanel(old, true);
            ASSERT_NE(Load("k2/colours.ui", std::string(R"(Panel = {
                Name = 'Colours', Pos = { 0, 0 }, Size = { 1, 1 },
                Children = { { Name = 'M', Type = 'movie', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 },
                               Clip = 'k2/colours.avi', Looping = )") +
                                                (state.looping ? "true" : "false") + " } } }"),
                      nullptr);
            Frames(state.ticks);
            if (state.paused) Lua("GetUIMan():GetPanel('Colours'):GetMovieWidgetByName('M'):PauseClip(true)");
            fills(state.shown, when + ", before");
            if (reset.reset == DeviceReset::LOST) {
                d3d8::FailNext(d3d8::FAIL_PRESENT_LOST);
                EXPECT_TRUE(Gfx()->Present());
                ASSERT_TRUE(Gfx()->IsDeviceLost()) << when;
                EXPECT_FALSE(Gfx()->BeginFrame()) << when << ": the frame of the recovery is skipped";
                ASSERT_FALSE(Gfx()->IsDeviceLost()) << when;
            } else {
                const uint32_t resets = d3d8::Stats().reset;
                m_pApp->OnFullscreenClicked(0, box);
                ASSERT_EQ(m_pHandler->IsFullscreen(), reset.reset == DeviceReset::TO_FULL_SCREEN) << when;
                ASSERT_EQ(d3d8::Stats().reset, resets + 1) << when;
            }
            fills(state.shown, when + ", at once after");
            Frames(3);
            fills(state.threeLater, when + ", 105 ms after");
        }
    if (m_pHandler->IsFullscreen()) m_pApp->OnFullscreenClicked(0, box);
}

// A clip of any size fills its widget, every pixel, played by a movie
// widget or shown as a widget's image, drawn filtered as the game draws its
// panels and unfiltered: a side that is no power of two has
// its texture padded past the picture, which neither shows nor bleeds into
// the picture's edges (the 63 x 63 clip has one spare texel a side on a
// device of powers of two).
TEST_F(MovieWidget, AClipOfAnySizeFillsItsWidget)
{
    const struct {
        int width, height;
    } sizes[] = {{64, 48}, {100, 100}, {640, 480}, {63, 63}, {5, 3}, {1, 1}, {64, 64}};
    for (const auto& size : sizes) {
        avitest::AviSpec spec;
        spec.width = size.width;
        spec.height = size.height;
        spec.frames = 1;
        spec.solid = {{255, 0, 0}};
        const std::string clip = "k2/red_" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".avi";
        ASSERT_TRUE(avitest::WriteFile(clip, avitest::MakeAvi(spec)));
        // A movie widget, and a plain widget with the clip for its image.
        for (const char* keys : {"Type = 'movie', Clip", "MouseOff"}) {
            ui::GetUIMan().ClearPanels();
            ASSERT_NE(Load("k2/red.ui", R"(Panel = {
            Name = 'Red', Pos = { 0, 0 }, Size = { 1, 1 },
            Children = { { Name = 'M', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 }, )" +
                                            std::string(keys) + " = '" + clip + "' } } }"),
                      nullptr);
            for (bool filtered : {true, false}) {
                Gfx()->SetBilinearFilter(filtered);
                DrawFrame();
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1)) << clip;
                EXPECT_EQ(x0, 50) << clip << (filtered ? ", filtered" : "");
                EXPECT_EQ(y0, 25) << clip << (filtered ? ", filtered" : "");
                EXPECT_EQ(x1, 149) << clip << (filtered ? ", filtered" : "");
                EXPECT_EQ(y1, 74) << clip << (filtered ? ", filtered" : "");
                EXPECT_EQ(CountOf(RED), 100 * 50) << clip << ", " << keys << (filtered ? ", filtered" : "");
            }
        }
    }
}

// Drawn filtered, the widget's first and last columns show the picture's
// first and last columns alone: a sample at an edge of the 63 x 1 clip
// reaches one texel past it, into the padding on the right and, wrapping,
// into the padding's far end on the left; neither is black or the other edge.
TEST_F(MovieWidget, AFilteredClipsEdgesShowOnlyTheirOwnColumn)
{
    avitest::AviSpec spec;
    spec.width = 63;
    spec.height = 1;
    spec.frames = 2;  // the second frame's edges are white and cyan
    ASSERT_TRUE(avitest::WriteFile("k2/strip.avi", avitest::MakeAvi(spec)));
    ASSERT_NE(Load("k2/strip.ui", R"(Panel = {
        Name = 'Strip', Pos = { 0, 0 }, Size = { 1, 1 },
        Children = { { Name = 'M', Type = 'movie', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 },
                       Clip = 'k2/strip.avi' } } })"),
              nullptr);
    Frames(3);
    Gfx()->SetBilinearFilter(true);
    DrawFrame();
    const auto rgb = [&](int x) {
        const avitest::Rgb c = avitest::Pixel(spec, 1, x, 0);
        return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    };
    ASSERT_NE(rgb(0), rgb(62));
    for (int y : {25, 50, 74}) {
        EXPECT_EQ(Pixel(50, y), rgb(0)) << "left, row " << y;
        EXPECT_EQ(Pixel(149, y), rgb(62)) << "right, row " << y;
    }
}

// "UV1" and "UV2" choose a part of the picture, not of its padded texture:
// the 5 x 3 clip upright (its texture holds its rows bottom up), then its
// left three columns, each texel a block of the widget; played by a movie
// widget, and shown as a plain widget's image.
TEST_F(MovieWidget, UVsApplyToThePicture)
{
    const avitest::AviSpec spec;  // 5 x 3 frames of many colours
    ASSERT_TRUE(avitest::WriteFile("k2/five.avi", avitest::MakeAvi(spec)));
    const struct {
        const char* uv2;
        int columns;
    } parts[] = {{"{ 1, 0 }", 5}, {"{ 0.6, 0 }", 3}};
    for (const char* keys : {"Type = 'movie', Clip", "MouseOff"})
        for (const auto& part : parts) {
            ui::GetUIMan().ClearPanels();
            ASSERT_NE(Load("k2/five.ui", std::string(R"(Panel = {
            Name = 'Five', Pos = { 0, 0 }, Size = { 1, 1 },
            Children = { { Name = 'M', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 },
                           UV1 = { 0, 1 }, UV2 = )") +
                                             part.uv2 + ", " + keys + " = 'k2/five.avi' } } }"),
                      nullptr);
            DrawFrame();
            for (int y = 0; y < spec.height; ++y)
                for (int x = 0; x < part.columns; ++x) {
                    const avitest::Rgb c = avitest::Pixel(spec, 0, x, y);
                    const uint32_t rgb = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
                    const int px = 50 + static_cast<int>((x + 0.5f) * 100.0f / static_cast<float>(part.columns));
                    const int py = 25 + static_cast<int>((y + 0.5f) * 50.0f / static_cast<float>(spec.height));
                    EXPECT_EQ(Pixel(px, py), rgb) << keys << ", UV2 " << part.uv2 << " at " << x << "," << y;
                }
        }
}

TEST_F(MovieWidget, SameClipRestartsWithAWarningAndAnEmptyNameReleases)
{
    UIMovieWidget* movie = LoadMovie();
    ASSERT_NE(movie, nullptr);
    AVI* clip = movie->GetMovie();
    Frames(6);
    ASSERT_EQ(clip->GetCurrentFrame(), 2);
    logcap::Clear();
    Lua("local m = GetUIMan():GetPanel('Movies'):GetMovieWidgetByName('M')\n"
        "m:PauseClip(true) m:SetLoop(false)\n"
        "paused = m:IsPaused() and 1 or 0 looping = m:IsLooping() and 1 or 0\n"
        "m:SetClip('k2/three.avi')");
    EXPECT_EQ(Global("paused"), 1);
    EXPECT_EQ(Global("looping"), 0);
    EXPECT_TRUE(logcap::Has("Trying to re-set the file. Reset instead?"));
    EXPECT_EQ(movie->GetMovie(), clip);
    EXPECT_EQ(clip->GetCurrentFrame(), 0);

    Lua("local m = GetUIMan():GetPanel('Movies'):GetMovieWidgetByName('M')\n"
        "m:SetClip('') m:Reset() m:PauseClip(false)\n"
        "released = (not m:IsPaused() and not m:IsLooping()) and 1 or 0");
    EXPECT_EQ(movie->GetMovie(), nullptr);
    EXPECT_EQ(Global("released"), 1);
    Frames(1);
    DrawFrame();
    EXPECT_EQ(CountOf(uitest::CLEAR), W * H);
}

// "Looping" false holds the last frame, saves as 0 and loads back so; a movie
// widget without a clip saves neither key, and a clone has no clip.
TEST_F(MovieWidget, LoopingFalseHoldsTheLastFrameAndRoundTrips)
{
    UIMovieWidget* movie = LoadMovie("Looping = false");
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(movie->IsLooping());
    Frames(12);
    DrawFrame();
    ExpectFrame(2);
    ui::GetUIMan().SavePanel(ui::GetUIMan().GetPanel("Movies"), "k2/saved.ui");
    const std::string saved = ReadFile("k2/saved.ui");
    EXPECT_NE(saved.find("Clip = \"k2/three.avi\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Looping = 0"), std::string::npos) << saved;

    UIWidget* clone = movie->Clone();
    ASSERT_NE(dynamic_cast<UIMovieWidget*>(clone), nullptr);
    EXPECT_EQ(static_cast<UIMovieWidget*>(clone)->GetMovie(), nullptr);
    delete clone;

    ui::GetUIMan().ClearPanels();
    UIWidget* panel = ui::GetUIMan().AddPanel("k2/saved.ui");
    ASSERT_NE(panel, nullptr);
    UIMovieWidget* again = panel->GetMovieWidgetByName("M");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetMovie(), nullptr);
    EXPECT_EQ(again->GetMovie()->GetName(), "k2/three.avi");
    EXPECT_FALSE(again->IsLooping());

    again->SetClip("");
    ui::GetUIMan().SavePanel(panel, "k2/bare.ui");
    const std::string bare = ReadFile("k2/bare.ui");
    EXPECT_EQ(bare.find("Clip"), std::string::npos) << bare;
    EXPECT_EQ(bare.find("Looping"), std::string::npos) << bare;
}

// A red image drawn just before leaves its texture on stage 0; the clip
// whose file is missing must not show it.
TEST_F(MovieWidget, ClipThatFailedDrawsNothing)
{
    testfiles::WriteSolidPng("k2/red.png", 4, 4, 0xFF000000 | RED);
    UIWidget* panel = Load("k2/missing.ui", R"(Panel = {
        Name = 'Missing', Pos = { 0, 0 }, Size = { 1, 1 },
        Children = {
            { Name = 'Red', Pos = { 0, 0 }, Size = { 0.1, 0.1 }, MouseOff = 'k2/red.png' },
            { Name = 'M', Type = 'movie', Pos = { 0.25, 0.25 }, Size = { 0.5, 0.5 }, Clip = 'k2/none.avi' },
        } })");
    ASSERT_NE(panel, nullptr);
    UIMovieWidget* movie = panel->GetMovieWidgetByName("M");
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->GetMovie(), nullptr);
    EXPECT_FALSE(movie->GetMovie()->IsReady());
    Frames(3);
    DrawFrame();
    EXPECT_EQ(Pixel(5, 5), RED);
    EXPECT_EQ(Pixel(100, 50), uitest::CLEAR & 0xFFFFFF);
    // It keeps the name it was given: saved, the panel still names its clip.
    ui::GetUIMan().SavePanel(panel, "k2/missing_saved.ui");
    EXPECT_NE(ReadFile("k2/missing_saved.ui").find("Clip = \"k2/none.avi\""), std::string::npos);
    // The typed lookups answer only for their own kind.
    EXPECT_EQ(panel->GetFlashWidgetByName("M"), nullptr);
    EXPECT_EQ(panel->GetMovieWidgetByName("Red"), nullptr);
}

// ---- flash widget ----

// A 100 x 50 movie of `frames` frames with a red rectangle over 10..50 x
// 10..30 of its pixels on a green background, which is not drawn.
std::string WriteRedSwf(const std::string& name, int frames)
{
    swftest::Movie movie(100, 50, 10, frames);
    movie.background({0, 255, 0, 255});
    movie.rect_shape(1, 200, 200, 1000, 600, {255, 0, 0, 255});
    movie.place(1, 1, 0, 0);
    for (int i = 0; i < frames; ++i) movie.show_frame();
    movie.end();
    EXPECT_TRUE(swftest::WriteFile(name, movie.build(true)));
    return name;
}

class FlashWidget : public MediaWidgets {
protected:
    // Made in code, as a host does, as a panel over the lower right quarter:
    // the rectangle then covers (110, 60) to (150, 80).
    UIFlashWidget* MakePanel(const std::string& name = "Flash")
    {
        auto* widget = new UIFlashWidget(nullptr, name);
        widget->Init(name, math::Vec2(0.5f, 0.5f), math::Vec2(0.5f, 0.5f));
        ui::GetUIMan().AddPanelWidget(widget);
        return widget;
    }
    int Frame(UIFlashWidget* widget) { return widget->GetMovie()->GetRoot()->get_current_frame(); }
    // One frame of the 10-a-second movies.
    void Step() { Frames(1, 0.1f); }
};

TEST_F(FlashWidget, DrawsItsMovieAndTheSameNameRestartsSilently)
{
    const std::string file = WriteRedSwf("k2/red.swf", 3);
    UIFlashWidget* widget = MakePanel();
    EXPECT_EQ(widget->GetWidgetType(), ui::WT_FLASH);
    EXPECT_TRUE(ui::GetUIMan().IsFlashEnabled());
    ASSERT_NE(ui::GetUIMan().GetFlashDriver(), nullptr);
    widget->SetFlashClip(file);
    ASSERT_NE(widget->GetMovie(), nullptr);
    ASSERT_NE(widget->GetMovie()->GetRoot(), nullptr);
    DrawFrame();
    EXPECT_EQ(Pixel(130, 70), RED);
    EXPECT_EQ(Pixel(105, 55), uitest::CLEAR & 0xFFFFFF);
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1));
    EXPECT_NEAR(x0, 110, 1);
    EXPECT_NEAR(y0, 60, 1);
    EXPECT_NEAR(x1, 149, 1);
    EXPECT_NEAR(y1, 79, 1);

    Step();
    ASSERT_EQ(Frame(widget), 1);
    flash::FlashMovie* movie = widget->GetMovie();
    const size_t lines = logcap::Lines().size();
    widget->SetFlashClip(file);
    EXPECT_EQ(widget->GetMovie(), movie);
    EXPECT_EQ(Frame(widget), 0);
    EXPECT_EQ(logcap::Lines().size(), lines);

    widget->SetFlashClip("");
    EXPECT_EQ(widget->GetMovie(), nullptr);
    EXPECT_FALSE(widget->IsLooping());
    DrawFrame();
    EXPECT_EQ(CountOf(RED), 0);
}

TEST_F(FlashWidget, InsideAHiddenOrInactiveParentNothingAdvances)
{
    const std::string file = WriteRedSwf("k2/three.swf", 3);
    UIWidget* panel = ui::GetUIMan().CreatePanel("Holder");
    ASSERT_NE(panel, nullptr);
    auto* widget = new UIFlashWidget(panel, "Flash");
    widget->Init("Flash", math::Vec2(0.0f, 0.0f), math::Vec2(0.5f, 0.5f));
    ASSERT_TRUE(panel->AddChild(widget));
    widget->SetFlashClip(file);
    panel->SetIsActive(false);
    Step();
    EXPECT_EQ(Frame(widget), 0);
    panel->SetIsActive(true);
    panel->SetIsVisible(false);
    Step();
    EXPECT_EQ(Frame(widget), 0);
    panel->SetIsVisible(true);
    Step();
    EXPECT_EQ(Frame(widget), 1);
}

// The player goes before the reset, which the strict device refuses while
// default-pool objects live, and comes back after it; the widget's movie
// starts over looping and playing, and draws through the new player.
TEST_F(FlashWidget, DeviceResetReloadsTheMovie)
{
    const std::string file = WriteRedSwf("k2/red.swf", 3);
    UIFlashWidget* widget = MakePanel();
    widget->SetFlashClip(file);
    widget->SetLoop(false);
    widget->PauseClip(true);
    DrawFrame();
    ASSERT_EQ(CountOf(RED), 40 * 20);
    ASSERT_TRUE(m_pHandler->ResetDevice());
    ASSERT_NE(ui::GetUIMan().GetFlashDriver(), nullptr);
    ASSERT_NE(widget->GetMovie(), nullptr);
    EXPECT_EQ(widget->GetMovie()->GetFileName(), file);
    EXPECT_TRUE(widget->IsLooping());
    EXPECT_FALSE(widget->IsPaused());
    DrawFrame();
    EXPECT_EQ(CountOf(RED), 40 * 20);
    Step();
    EXPECT_EQ(Frame(widget), 1);
}

// Without the player (a failed device reset took it) the movie cannot be
// made, yet the widget keeps its name: a save still names it and the next
// reset that brings the player back shows it.
TEST_F(FlashWidget, AMovieThatFailedKeepsItsNameForTheSaveAndTheNextReset)
{
    const std::string file = WriteRedSwf("k2/red.swf", 3);
    UIFlashWidget* widget = MakePanel();
    ui::GetUIMan().ShutdownFlash();
    widget->SetFlashClip(file);
    ASSERT_NE(widget->GetMovie(), nullptr);
    EXPECT_EQ(widget->GetMovie()->GetRoot(), nullptr);
    ui::GetUIMan().SavePanel(widget, "k2/failed.ui");
    EXPECT_NE(ReadFile("k2/failed.ui").find("FlashMovie = \"k2/red.swf\""), std::string::npos);

    ui::GetUIMan().InitFlash();
    ASSERT_TRUE(m_pHandler->ResetDevice());
    ASSERT_NE(widget->GetMovie(), nullptr);
    ASSERT_NE(widget->GetMovie()->GetRoot(), nullptr);
    DrawFrame();
    EXPECT_EQ(CountOf(RED), 40 * 20);
}

// Saved as the quoted text "1" or "0"; read back from those, from numbers
// and from booleans. The file itself comes back as a plain widget, since
// panel files cannot make flash widgets.
TEST_F(FlashWidget, LoopingRoundTripsThroughSaveAndLoad)
{
    const std::string file = WriteRedSwf("k2/red.swf", 1);
    UIFlashWidget* widget = MakePanel();
    widget->SetFlashClip(file);
    for (bool looping : {false, true}) {
        widget->SetLoop(looping);
        ui::GetUIMan().SavePanel(widget, "k2/flash.ui");
        const std::string saved = ReadFile("k2/flash.ui");
        EXPECT_NE(saved.find("FlashMovie = \"k2/red.swf\""), std::string::npos) << saved;
        EXPECT_NE(saved.find(looping ? "Looping = \"1\"" : "Looping = \"0\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("Type = \"flash\""), std::string::npos) << saved;
    }

    struct Case {
        const char* looping;
        bool expected;
    } cases[] = {{"'0'", false},   {"'1'", true},  {"0", false},  {"1", true},
                 {"false", false}, {"true", true}, {"nil", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looping);
        LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
        ASSERT_EQ(state->DoString((std::string("Panel = { Name = 'Loaded', FlashMovie = 'k2/red.swf', Looping = ") +
                                   c.looping + " }")
                                      .c_str()),
                  0);
        {
            LuaPlus::LuaObject table = state->GetGlobal("Panel");
            UIFlashWidget loaded(nullptr, "");
            EXPECT_TRUE(loaded.Load(table));
            EXPECT_NE(loaded.GetMovie(), nullptr);
            if (loaded.GetMovie()) {
                EXPECT_EQ(loaded.GetMovie()->GetFileName(), file);
            }
            EXPECT_EQ(loaded.IsLooping(), c.expected);
        }
        LuaPlus::LuaState::Destroy(state);
    }

    ui::GetUIMan().ClearPanels();
    UIWidget* plain = ui::GetUIMan().AddPanel("k2/flash.ui");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<UIFlashWidget*>(plain), nullptr);
    EXPECT_EQ(plain->GetFlashWidgetByName("Flash"), nullptr);
}

// Both classes named "SliderWidget" carry their own methods on objects of
// their kind; the global name ends bound to the flash widget's class.
TEST_F(FlashWidget, ScriptClassesOfBothKindsAnswerTheirOwnMethods)
{
    WriteRedSwf("k2/red.swf", 1);
    ASSERT_TRUE(avitest::WriteFile("k2/three.avi", avitest::MakeAvi(ThreeFrames())));
    UIFlashWidget* widget = MakePanel();
    auto* movie = new UIMovieWidget(widget, "Clip");
    movie->Init("Clip", math::Vec2(0.0f, 0.0f), math::Vec2(0.1f, 0.1f));
    ASSERT_TRUE(widget->AddChild(movie));
    Lua("local p = GetUIMan():GetPanel('Flash')\n"
        "local f = p:GetFlashWidgetByName('Flash')\n"
        "f:SetFlashClip('k2/red.swf') f:SetLoop(false) f:PauseClip(true) f:Reset()\n"
        "flash_state = (f:IsPaused() and not f:IsLooping()) and 1 or 0\n"
        "local m = p:GetMovieWidgetByName('Clip')\n"
        "m:SetClip('k2/three.avi') m:SetLoop(false)\n"
        "movie_state = (not m:IsLooping() and not m:IsPaused()) and 1 or 0\n"
        "movie_has_flash = pcall(function() m:SetFlashClip('x') end) and 1 or 0\n"
        "wrong_kind = (p:GetMovieWidgetByName('Flash') == nil and p:GetFlashWidgetByName('Clip') == nil) and 1 or 0");
    EXPECT_EQ(Global("flash_state"), 1);
    EXPECT_EQ(Global("movie_state"), 1);
    EXPECT_EQ(Global("movie_has_flash"), 0);
    EXPECT_EQ(Global("wrong_kind"), 1);
    lua_State* L = console::GetConsole().GetState()->GetCState();
    lua_getglobal(L, "SliderWidget");
    auto* rep = static_cast<luabind::detail::class_rep*>(lua_touserdata(L, -1));
    ASSERT_NE(rep, nullptr);
    EXPECT_TRUE(rep->type() == luabind::type_id(typeid(UIFlashWidget)));
    lua_pop(L, 1);
    ASSERT_NE(widget->GetMovie(), nullptr);
    EXPECT_TRUE(widget->IsPaused());
    ASSERT_NE(movie->GetMovie(), nullptr);
    EXPECT_EQ(movie->GetMovie()->GetName(), "k2/three.avi");
}

}  // namespace
