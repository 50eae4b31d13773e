// The script functions that reach a running game's display: full screen and
// a window on request, the file dialogs that leave full screen while they
// are open, and one extra frame.
#include "shell_fixture.h"

#include <tuple>

#include "application/game_script.h"
#include "editor/editor_dialogs.h"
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
// The level editor's save and load (F9, F10) and its prefab save ask the
// same way while the game runs.
enum DialogCaller { SCRIPT_OPEN, EDITOR_OPEN, EDITOR_SAVE };

std::string DialogCaseName(const ::testing::TestParamInfo<std::tuple<bool, DialogCaller>>& info)
{
    static const char* const CALLERS[] = {"Script", "EditorOpen", "EditorSave"};
    return std::string(std::get<0>(info.param) ? "Chosen" : "Cancelled") + CALLERS[std::get<1>(info.param)];
}

class FileDialogs : public ShellTest, public ::testing::WithParamInterface<std::tuple<bool, DialogCaller>> {};

TEST_P(FileDialogs, WindowTheFullScreenDisplayAndRestoreIt)
{
    g_ConfirmDialog = std::get<0>(GetParam());
    ASSERT_TRUE(Start());
    console::GetConsole().Execute("Full = FullScreenMode()");
    ASSERT_TRUE(ConsoleBool("Full"));
    ASSERT_TRUE(m_pWindow->IsFullscreen());
    ASSERT_TRUE(m_pGame->GetRMS()->IsUseFullscreenEnabled());

    win32::SetFileDialogHook(&AnswerDialog);
    g_FullscreenDuringDialog = true;
    std::string chosen;
    switch (std::get<1>(GetParam())) {
    case SCRIPT_OPEN: chosen = m_pGame->GetScript()->GetOpenFile("lvl", ""); break;
    case EDITOR_OPEN: chosen = editor::AskOpenFile("lvl", "Load level File", ""); break;
    case EDITOR_SAVE: chosen = editor::AskSaveFile("lua", "Save Prefab File", ""); break;
    }
    win32::SetFileDialogHook(nullptr);
    EXPECT_FALSE(g_FullscreenDuringDialog);
    EXPECT_TRUE(m_pWindow->IsFullscreen());
    EXPECT_EQ(chosen, g_ConfirmDialog ? "ui/one.lvl" : "");
    console::GetConsole().Execute("StillFull = IsFullscreenMode()");
    EXPECT_TRUE(ConsoleBool("StillFull"));
}

INSTANTIATE_TEST_SUITE_P(Answers, FileDialogs,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(SCRIPT_OPEN, EDITOR_OPEN, EDITOR_SAVE)),
                         DialogCaseName);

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
