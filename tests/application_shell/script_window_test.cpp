// The script functions that reach a running game's display: full screen and
// a window on request, the file dialogs that leave full screen while they
// are open, and one extra frame.
#include "shell_fixture.h"

#include "application/game_script.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"

namespace shelltest {
namespace {

bool g_FullscreenDuringDialog = false;
bool g_ConfirmDialog = false;

bool AnswerDialog(const win32::FileDialogRequest&, std::string& chosen)
{
    g_FullscreenDuringDialog = g_pApp->GetWindowHandler()->IsFullscreen();
    chosen = "ui/one.lvl";
    return g_ConfirmDialog;
}

bool ConsoleBool(const std::string& name)
{
    return script::ToBool(script::GetGlobal(console::GetConsole().GetState(), name), false);
}

// A dialog opened over the full-screen display runs in a window, and the
// display comes back full screen whether the player chose a file or not.
class FileDialogs : public ShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FileDialogs, WindowTheFullScreenDisplayAndRestoreIt)
{
    g_ConfirmDialog = GetParam();
    ASSERT_TRUE(Start());
    console::GetConsole().Execute("Full = FullScreenMode()");
    ASSERT_TRUE(ConsoleBool("Full"));
    ASSERT_TRUE(m_pWindow->IsFullscreen());
    ASSERT_TRUE(m_pGame->GetRMS()->IsUseFullscreenEnabled());

    win32::SetFileDialogHook(&AnswerDialog);
    g_FullscreenDuringDialog = true;
    const std::string chosen = m_pGame->GetScript()->GetOpenFile("lvl", "");
    win32::SetFileDialogHook(nullptr);
    EXPECT_FALSE(g_FullscreenDuringDialog);
    EXPECT_TRUE(m_pWindow->IsFullscreen());
    EXPECT_EQ(chosen, GetParam() ? "ui/one.lvl" : "");
    console::GetConsole().Execute("StillFull = IsFullscreenMode()");
    EXPECT_TRUE(ConsoleBool("StillFull"));
}

INSTANTIATE_TEST_SUITE_P(Answers, FileDialogs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Chosen" : "Cancelled");
                         });

TEST_F(ShellTest, WindowedModeOnADesktopWithRoomLeavesFullScreenAndRemembersIt)
{
    ASSERT_TRUE(Start());
    console::GetConsole().Execute("FullScreenMode()");
    ASSERT_TRUE(m_pWindow->IsFullscreen());
    console::GetConsole().Execute("Windowed = WindowedMode()");
    EXPECT_TRUE(ConsoleBool("Windowed"));
    EXPECT_FALSE(m_pWindow->IsFullscreen());
    EXPECT_FALSE(m_pGame->GetRMS()->IsUseFullscreenEnabled());
}

TEST_F(ShellTest, ForceRedrawRunsOneFrame)
{
    ASSERT_TRUE(StartWithScreens());
    const int frames = Graphics::Instance()->GetFrameCount();
    console::GetConsole().Execute("ForceRedraw()");
    EXPECT_EQ(Graphics::Instance()->GetFrameCount(), frames + 1);
}

}  // namespace
}  // namespace shelltest
