#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application/game_script.h"
#include "support/bounded_child.h"
#include "support/log_capture.h"
#include "util/log.h"
#include "win32/windows.h"

namespace {

std::vector<win32::FileDialogRequest> g_Requests;
std::string g_Answer;
bool g_Confirm = false;

bool ScriptedAnswer(const win32::FileDialogRequest& request, std::string& chosen)
{
    g_Requests.push_back(request);
    chosen = g_Answer;
    return g_Confirm;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Requests.clear();
        g_Answer.clear();
        g_Confirm = false;
        win32::SetFileDialogHook(ScriptedAnswer);
    }
    void TearDown() override { win32::SetFileDialogHook(nullptr); }
};

TEST_F(FileDialogTest, DefaultsOfTheShortForms)
{
    GameScript script;
    EXPECT_EQ(script.GetOpenFile("", ""), "");
    EXPECT_EQ(script.GetSaveFile("", ""), "");
    ASSERT_EQ(g_Requests.size(), 2u);

    EXPECT_FALSE(g_Requests[0].save);
    EXPECT_EQ(g_Requests[0].title, "Load Level");
    EXPECT_EQ(g_Requests[0].initialDir, ".");
    EXPECT_EQ(g_Requests[0].defaultExtension, "Title");
    EXPECT_EQ(g_Requests[0].filter, "*.*");
    EXPECT_EQ(g_Requests[0].flags, static_cast<DWORD>(OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                                                       OFN_HIDEREADONLY));
    EXPECT_TRUE(g_Requests[1].save);
    EXPECT_EQ(g_Requests[1].title, "Save Level");
    EXPECT_EQ(g_Requests[1].flags, static_cast<DWORD>(OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                                                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
}

TEST_F(FileDialogTest, ConfirmedAnswersAndTheirExtensions)
{
    GameScript script;
    g_Confirm = true;

    g_Answer = "levels/one.lvl";
    ::mkdir("levels", 0755);
    EXPECT_EQ(script.GetSaveFileEx("lua", "Save the level", "levels", ""), "levels/one.lvl");
    EXPECT_EQ(g_Requests.back().title, "Save the level");
    EXPECT_EQ(g_Requests.back().initialDir, "levels");

    // A typed name without extension takes the default one.
    g_Answer = "levels/two";
    EXPECT_EQ(script.GetSaveFileEx("lua", "", "levels", ""), "levels/two.lua");

    // The open dialog does not ask for an existing file.
    g_Answer = "levels/new_level.lvl";
    EXPECT_EQ(script.GetOpenFileEx("lvl", "", "levels", ""), "levels/new_level.lvl");

    // The folder must exist.
    g_Answer = "no_such_folder/x.lua";
    EXPECT_EQ(script.GetSaveFileEx("lua", "", "", ""), "");

    // A name longer than the 256-byte buffer cannot be returned.
    g_Answer = "levels/" + std::string(300, 'n') + ".lua";
    EXPECT_EQ(script.GetOpenFileEx("lua", "", "", ""), "");

    // Arguments longer than the dialog's buffers are cut, not overrun.
    g_Answer = "levels/three.lua";
    EXPECT_EQ(script.GetOpenFileEx(std::string(100, 'e'), std::string(400, 't'), std::string(400, 'f'), ""),
              "levels/three.lua");
    EXPECT_EQ(g_Requests.back().defaultExtension.size(), 31u);
    EXPECT_EQ(g_Requests.back().title.size(), 255u);
    EXPECT_EQ(g_Requests.back().initialDir.size(), 255u);
}

// Where no dialog can open, every dialog answers as cancelled and the log
// says why once in the run. Each row is a run of its own (a child process)
// with the environment it names; a stand-in chooser, when the row has one,
// is a shell script put first on the search path.
struct NoDialogCase {
    const char* name;
    bool display;
    const char* chooser;  // the stand-in's script; nullptr: no chooser on the path
    const char* logged;   // the one warning line ("BIN": the stand-in's folder), "" for none
};

class FileDialogChooserFails : public ::testing::TestWithParam<NoDialogCase> {};

TEST_P(FileDialogChooserFails, EveryDialogIsCancelledAndTheLogSaysWhyOnce)
{
    const NoDialogCase& c = GetParam();
    char* cwd = ::getcwd(nullptr, 0);
    const std::string bin = std::string(cwd) + "/bin";
    std::free(cwd);
    ::mkdir(bin.c_str(), 0755);
    if (c.chooser) {
        std::ofstream(bin + "/zenity") << c.chooser;
        ::chmod((bin + "/zenity").c_str(), 0755);
    }
    const bounded::Outcome run = bounded::Run(
        [&c, &bin] {
            ::unsetenv("WAYLAND_DISPLAY");
            if (c.display)
                ::setenv("DISPLAY", ":99", 1);
            else
                ::unsetenv("DISPLAY");
            ::setenv("PATH", bin.c_str(), 1);
            logcap::Start();
            GameScript script;
            const std::string answers = "[" + script.GetOpenFile("", "") + "][" + script.GetSaveFile("", "") + "][" +
                                        script.GetOpenFileEx("lvl", "Load", "", "") + "]";
            const std::string report = answers + "\n" + logcap::MessagesAt("MSG_WARNING", "File dialog");
            logcap::Stop();
            return report;
        },
        bounded::Limits{60, bounded::NO_LIMIT_MEGABYTES});
    ASSERT_TRUE(run.finished) << run.report;
    std::string line = c.logged;
    if (line.find("BIN") != std::string::npos) line.replace(line.find("BIN"), 3, bin);
    if (!line.empty()) line += "; they answer as cancelled\n";
    EXPECT_EQ("[][][]\n" + line, run.report);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FileDialogChooserFails,
    ::testing::Values(
        NoDialogCase{"NoDisplay", false, "#!/bin/sh\necho /chosen.lvl\n",
                     "File dialogs cannot open: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        NoDialogCase{"NoChooserOnThePath", true, nullptr,
                     "File dialogs cannot open: the file chooser zenity is not on the search path (PATH); "
                     "install zenity"},
        NoDialogCase{"ChooserThatCannotStart", true, "#!/nonexistent/interpreter\n",
                     "File dialogs cannot open: the file chooser BIN/zenity cannot be started (No such file or "
                     "directory)"},
        NoDialogCase{"ChooserThatFails", true, "#!/bin/sh\nexit 255\n",
                     "File dialogs cannot open: the file chooser BIN/zenity failed with status 255"},
        NoDialogCase{"ChooserCancelled", true, "#!/bin/sh\nexit 1\n", ""}),
    [](const ::testing::TestParamInfo<NoDialogCase>& info) { return std::string(info.param.name); });

// A stand-in chooser on the search path records the arguments it got, one
// per line, and answers with a fixed path.
TEST(FileDialogChooser, ArgumentsReachTheChooserUnchanged)
{
    const std::string bin = "fakebin";
    ::mkdir(bin.c_str(), 0755);
    char* cwd = ::getcwd(nullptr, 0);
    const std::string dir = std::string(cwd) + "/" + bin;
    std::free(cwd);
    {
        std::ofstream script(dir + "/zenity");
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << dir << "/args.txt\"\n"
               << "echo \"" << dir << "/chosen.lvl\"\n";
    }
    ::chmod((dir + "/zenity").c_str(), 0755);

    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    ::setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
    ::setenv("DISPLAY", ":99", 1);

    GameScript script;
    const std::string title = "Level \"$(touch hacked)\"; `id` & *";
    const std::string answer = script.GetSaveFileEx("lvl", title, "some\\folder", "");

    ::setenv("PATH", savedPath.c_str(), 1);
    if (display) ::setenv("DISPLAY", savedDisplay.c_str(), 1); else ::unsetenv("DISPLAY");

    EXPECT_EQ(answer, dir + "/chosen.lvl");
    std::ifstream in(dir + "/args.txt");
    std::stringstream got;
    got << in.rdbuf();
    // The chooser starts in the folder given, made absolute from the working folder.
    EXPECT_EQ(got.str(), "--file-selection\n--title=" + title + "\n--filename=" +
                             std::filesystem::current_path().string() + "/some/folder/\n--save\n"
                             "--confirm-overwrite\n");
    struct stat st;
    EXPECT_NE(::stat("hacked", &st), 0);
}

TEST(ShortenPathTest, KeepsLastFolderAndFile)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"data/levels/one.lvl", "levels/one.lvl"},
        {"C:\\game\\data\\levels\\one.lvl", "levels/one.lvl"},
        {"levels/one.lvl", "levels/one.lvl"},
        {"one.lvl", "one.lvl"},
        {"/one.lvl", "/one.lvl"},
        {"a/b\\c", "b/c"},
    };
    for (const auto& c : cases) {
        std::string path = c.first;
        ShortenPath(path);
        EXPECT_EQ(path, c.second) << c.first;
    }
}

}  // namespace

namespace {
std::vector<std::string> g_Lines;
void CaptureLine(const char* text) { g_Lines.push_back(text); }
}  // namespace

// The tool has no graphics device: the request is answered with log lines,
// the device's own first, as the README says.
TEST(TakeScreenshotWithoutDevice, LogsAndDoesNothing)
{
    g_Lines.clear();
    util::Log::Instance().SetCallback(&CaptureLine);
    script::TakeScreenshot("shots/level1", true);
    util::Log::Instance().SetCallback(nullptr);
    ASSERT_EQ(g_Lines.size(), 2u);
    EXPECT_NE(g_Lines[0].find("Unable to take screenshot  [MSG_WARNING]"), std::string::npos) << g_Lines[0];
    EXPECT_NE(g_Lines[1].find("TakeScreenshot: no graphics device  [MSG_ERROR]"), std::string::npos) << g_Lines[1];
    EXPECT_FALSE(std::ifstream("shots/level1.bmp").good());
}
