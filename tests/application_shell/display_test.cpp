// Display start-up (full screen or a window, the game area centred in the
// back buffer, the fall-back to a window) and the loading frames.
#include "shell_fixture.h"

#include "graphics/graphics_util.h"
#include "ui/ui_progress.h"

namespace shelltest {
namespace {

// Every way of processing vertices that the fall-back test makes fail, so that no remaining mode
// can rescue the full-screen start.
const DWORD ALL_PROCESSING[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING};

// One start: the wishes and the desktop that go in, and the mode that must come out. Across the
// cases `allow` outranks the rest: without it even a forced start stays in a window. With it, the
// preference, `force` or a desktop too small for a window each suffice for full screen.
struct DisplayCase {
    const char* name;
    bool preference;  // the store's full-screen preference
    bool force;
    bool allow;
    uint32_t desktopW, desktopH;
    bool fullscreen;
};

class DisplayStart : public ShellTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayStart, ChoosesFullScreenOrAWindow)
{
    const DisplayCase& c = GetParam();
    // The desktop has to be in place before Init, which chooses the mode from it.
    ConfigureDesktop(c.desktopW, c.desktopH);
    TestGame* game = Make(640, 480);
    game->m_FullscreenPreference = c.preference;
    game->m_Force = c.force;
    game->m_Allow = c.allow;
    ASSERT_TRUE(game->Init());
    EXPECT_EQ(game->GetFullscreen(), c.fullscreen);
    EXPECT_EQ(m_pWindow->IsFullscreen(), c.fullscreen);
    EXPECT_EQ(Graphics::Instance()->IsWindowed(), !c.fullscreen);
    // The warning follows the desktop's width and the windowed preference, not the outcome:
    // TooSmallButNotAllowed, 640 wide, logs it and still ends in a window.
    const bool tooSmall = !c.preference && c.desktopW < 700;
    EXPECT_EQ(logcap::Has("Computer unable to support windowed mode, resolution too low! Changing to fullscreen"),
              tooSmall);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayStart,
    ::testing::Values(DisplayCase{"Windowed", false, false, true, 1024, 768, false},
                      DisplayCase{"PreferenceOn", true, false, true, 1024, 768, true},
                      DisplayCase{"DesktopTooSmall", false, false, true, 640, 480, true},
                      DisplayCase{"Forced", false, true, true, 1024, 768, true},
                      DisplayCase{"ForcedButNotAllowed", true, true, false, 1024, 768, false},
                      DisplayCase{"TooSmallButNotAllowed", false, false, false, 640, 480, false}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, CentresTheGameAreaInALargerBackBuffer)
{
    TestGame* game = Make(800, 600);
    game->m_FullscreenPreference = true;
    // Resized after Make, so the 800x600 game area and the 1024x768 back buffer differ when Init
    // runs.
    m_pWindow->SetWidth(1024);
    m_pWindow->SetHeight(768);
    ASSERT_TRUE(game->Init());
    // Starting from -1, a value no offset here takes, shows whether GetDrawOffset wrote anything.
    int32_t x = -1, y = -1;
    Graphics::Instance()->GetDrawOffset(x, y);
    // Half the spare room on each axis: (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84. The
    // global offsets must agree with those of Graphics.
    EXPECT_EQ(x, 112);
    EXPECT_EQ(y, 84);
    EXPECT_EQ(g_DrawOffsetX, 112);
    EXPECT_EQ(g_DrawOffsetY, 84);
}

// Only the full-screen device fails: the log line that reports it lets the
// second, windowed device be made.
void ClearFailuresAfterFullscreen(const char* text)
{
    // Each line is still passed on to the capture, as this callback stands in its place and the
    // test reads the log afterwards.
    logcap::Capture(text);
    if (std::string(text).find("**** Forcing windowed mode ****") != std::string::npos) d3d8::ClearFailures();
}

TEST_F(ShellTest, FallsBackToAWindowWhenFullScreenFails)
{
    TestGame* game = Make(800, 600);
    game->m_FullscreenPreference = true;
    m_pWindow->SetWidth(1024);
    m_pWindow->SetHeight(768);
    for (DWORD processing : ALL_PROCESSING) d3d8::FailCreateDevice(D3DDEVTYPE_HAL, processing);
    // The failures have to be lifted while Init is still running, between its two attempts at a
    // device; left in place, they would fail the windowed one too.
    util::Log::Instance().SetCallback(&ClearFailuresAfterFullscreen);
    ASSERT_TRUE(game->Init());
    EXPECT_TRUE(logcap::Logged("**** UNABLE TO START FULLSCREEN ****"));
    EXPECT_FALSE(game->GetFullscreen());
    EXPECT_TRUE(Graphics::Instance()->IsWindowed());
    int32_t x = -1, y = -1;
    Graphics::Instance()->GetDrawOffset(x, y);
    // The window's back buffer is back at the game's own 800x600, so the 112 and 84 that 1024x768
    // would give must not linger.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(g_DrawOffsetX, 0);
    EXPECT_EQ(m_pWindow->GetBackBufferWidth(), 800u);
    EXPECT_EQ(m_pWindow->GetBackBufferHeight(), 600u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ShellTest, AGameAreaLargerThanTheBackBufferStartsAtZero)
{
    TestGame* game = Make(800, 600);
    game->m_FullscreenPreference = true;
    m_pWindow->SetWidth(640);
    m_pWindow->SetHeight(480);
    // Centring would give (640 - 800) / 2 = -80 and (480 - 600) / 2 = -60; negative offsets are
    // held at 0.
    ASSERT_TRUE(game->Init());
    int32_t x = -1, y = -1;
    Graphics::Instance()->GetDrawOffset(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(ShellTest, LoadingStepsFillTheBarAndStopAtFull)
{
    ASSERT_TRUE(Start());
    ui::UIProgress* bar = m_pGame->GetLoadingProgress();
    ASSERT_NE(bar, nullptr);
    // Start-up may already have taken steps, so the counts are checked relative to this one.
    const int32_t before = m_pGame->GetLoadingStep();
    EXPECT_TRUE(GameApp::LoadingCallback(m_pGame));
    EXPECT_EQ(m_pGame->GetLoadingStep(), before + 1);
    EXPECT_FLOAT_EQ(bar->GetProgress(), static_cast<float>(before + 1) / 1000.0f);
    // The panel only ever shows inside loading frames.
    EXPECT_FALSE(m_pGame->GetLoadingPanel()->IsVisible());

    m_pGame->SkipLoadingSteps(1000);
    EXPECT_TRUE(GameApp::LoadingCallback(m_pGame));
    // One step, 1000 skipped and one more make 1002. The count runs on past 1000, while the bar,
    // which shows count / 1000, is held at 1.0.
    EXPECT_EQ(m_pGame->GetLoadingStep(), before + 1002);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 1.0f);
}

TEST_F(ShellTest, AnInactiveWindowDrawsNoLoadingFrame)
{
    ASSERT_TRUE(Start());
    win32::testing::FeedFocus(m_pWindow->GetHandle(), false);
    // The loss of focus arrives as a window message, so the window counts as inactive only once
    // its messages are pumped.
    m_pWindow->PumpMessages(0.0f);
    ASSERT_FALSE(m_pWindow->IsActive());
    const int32_t before = m_pGame->GetLoadingStep();
    const int32_t frames = Graphics::Instance()->GetFrameCount();
    EXPECT_FALSE(GameApp::LoadingCallback(m_pGame));
    EXPECT_FALSE(GameApp::DrawLoadingText(m_pGame, "%s", "Loading"));
    // A refused frame leaves no trace: neither the loading step nor the frame count moves, so the
    // bar does not advance unseen.
    EXPECT_EQ(m_pGame->GetLoadingStep(), before);
    EXPECT_EQ(Graphics::Instance()->GetFrameCount(), frames);
}

TEST_F(ShellTest, LoadingTextDrawsAWholeFrame)
{
    ASSERT_TRUE(Start());
    const int32_t frames = Graphics::Instance()->GetFrameCount();
    EXPECT_TRUE(GameApp::DrawLoadingText(m_pGame, "%d of %d", 3, 7));
    EXPECT_EQ(Graphics::Instance()->GetFrameCount(), frames + 1);
    // The frame is cleared to white before the text.
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_TRUE(d3d8::ReadBackBuffer(static_cast<IDirect3DDevice8*>(Graphics::Instance()->GetDevice()), pixels,
                                     &w, &h));
    // The first pixel is a corner the text leaves uncovered; the mask drops the top byte, so only
    // the colour is compared.
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace
}  // namespace shelltest
