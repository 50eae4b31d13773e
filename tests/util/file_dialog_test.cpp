#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/bounded_child.h"
#include "support/log_capture.h"
#include "util/file_dialog.h"
#include "win32/stop_signals.h"
#include "win32/testing.h"

namespace {

// The dialogs of the game through the chooser program: a stand-in for it,
// put first on the search path, writes down the arguments of every run,
// prints a desktop chooser's chatter on its standard error (a thousand
// lines, more than a pipe holds), and answers as the row scripts. Each row
// is a run of its own (a child process) with a display set, its standard
// error caught in a file; the level "data/mylevel.lua" is there in every
// row. "BASE" in a row stands for the row's working folder, "SIZE" for the
// length of the chooser's answer.
struct ChooserCase {
    std::string name;
    bool save;
    std::string folder;    // the folder the dialog is given
    std::string answer;    // what the chooser prints on its standard output
    int status;            // how the file selection ends: 0 chosen, 1 cancelled
    int questionStatus;    // how a question ends: 0 yes, 1 no
    std::string expected;  // what the dialog answers
    std::string question;  // the text of the question asked, "" for none
    std::string start;     // the folder the chooser starts in
    std::string logged;    // the warnings logged, one a line
    const char* headless = nullptr;  // TARVIK_HEADLESS; unset when null
};

void PrintTo(const ChooserCase& c, std::ostream* out) { *out << c.name; }

const char STAND_IN[] =
    "#!/bin/sh\n"
    "{ echo call; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> \"$(dirname \"$0\")/calls.txt\"\n"
    "i=0\n"
    "while [ $i -lt 1000 ]; do\n"
    "  echo \"(zenity:4242): dconf-WARNING **: failed to commit changes to dconf: chatter line $i\" >&2\n"
    "  i=$((i + 1))\n"
    "done\n"
    "case \"$1\" in\n"
    "--question) exit QUESTION ;;\n"
    "esac\n"
    "printf '%s' 'ANSWER'\n"
    "[ STATUS -ne 255 ] || echo 'Gtk-WARNING **: cannot open display: :99' >&2\n"
    "exit STATUS\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of the "--name=" argument in the run that holds `first`, or "".
std::string ArgumentOf(const std::string& calls, const std::string& first, const std::string& name)
{
    std::istringstream lines(calls);
    std::string line;
    bool inRun = false;
    bool wanted = false;
    while (std::getline(lines, line)) {
        if (line == "call") {
            inRun = true;
            continue;
        }
        if (inRun) wanted = line == first;
        inRun = false;
        if (wanted && line.compare(0, name.size() + 3, "--" + name + "=") == 0) return line.substr(name.size() + 3);
    }
    return std::string();
}

class ChooserDialog : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(ChooserDialog, AnswersAsksStartsInItsFolderAndKeepsTheChooserOffStandardError)
{
    const ChooserCase& c = GetParam();
    char* cwd = ::getcwd(nullptr, 0);
    const std::string base = cwd;
    std::free(cwd);
    const std::string bin = base + "/bin";
    ::mkdir(bin.c_str(), 0755);
    ::mkdir("data", 0755);
    ::mkdir("levels", 0755);
    const std::string level = "BGScene = {}\n" + std::string(2583, '-') + "\n";
    std::ofstream("data/mylevel.lua") << level;
    const std::string answer = Replaced(c.answer, "BASE", base);
    std::string script = Replaced(STAND_IN, "QUESTION", std::to_string(c.questionStatus));
    script = Replaced(script, "STATUS", std::to_string(c.status));
    std::ofstream(bin + "/zenity") << Replaced(script, "ANSWER", answer);
    ::chmod((bin + "/zenity").c_str(), 0755);

    const bounded::Outcome run = bounded::Run(
        [&c, &base, &bin] {
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("DISPLAY", ":99", 1);
            if (c.headless)
                ::setenv("TARVIK_HEADLESS", c.headless, 1);
            else
                ::unsetenv("TARVIK_HEADLESS");
            ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
            const int caught = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (caught < 0 || ::dup2(caught, STDERR_FILENO) < 0) return std::string("no standard error to catch");
            ::close(caught);
            logcap::Start();
            const std::string chosen = util::AskFileName(c.save, "lua", c.save ? "Save level File" : "Load level File",
                                                         Replaced(c.folder, "BASE", base));
            const std::string report = chosen + "\n" + logcap::MessagesAt("MSG_WARNING");
            logcap::Stop();
            return report;
        },
        bounded::Limits{60, bounded::NO_LIMIT_MEGABYTES});
    ASSERT_TRUE(run.finished) << run.report;

    const std::string calls = ReadAll(bin + "/calls.txt");
    EXPECT_EQ(Replaced(Replaced(c.expected + "\n" + c.logged, "BASE", base), "SIZE", std::to_string(answer.size())),
              run.report);
    EXPECT_EQ(c.question, ArgumentOf(calls, "--question", "text")) << calls;
    EXPECT_EQ(Replaced(c.start, "BASE", base), ArgumentOf(calls, "--file-selection", "filename")) << calls;
    EXPECT_EQ("", ReadAll("stderr.txt").substr(0, 200));
    EXPECT_EQ(level, ReadAll("data/mylevel.lua"));
}

const std::string LONG_NAME = "levels/" + std::string(250, 'n') + ".lua";

INSTANTIATE_TEST_SUITE_P(
    Runs, ChooserDialog,
    ::testing::Values(
        ChooserCase{"NameWithoutExtensionOverALevelAskedAndDeclined", true, "data", "BASE/data/mylevel", 0, 1, "",
                    "A file named \"mylevel.lua\" already exists. Do you want to replace it?", "BASE/data/", ""},
        ChooserCase{"NameWithoutExtensionOverALevelAskedAndAccepted", true, "data", "BASE/data/mylevel", 0, 0,
                    "BASE/data/mylevel.lua", "A file named \"mylevel.lua\" already exists. Do you want to replace it?",
                    "BASE/data/", ""},
        // The game would write over the level a name in other letter case finds.
        ChooserCase{"NameInOtherCaseOverALevelAsked", true, "BASE/data", "BASE/data/MyLevel.lua", 0, 1, "",
                    "A file named \"mylevel.lua\" already exists. Do you want to replace it?", "BASE/data/", ""},
        // The chooser itself asked about a name typed in full.
        ChooserCase{"NameInFullOverALevelNotAskedTwice", true, "", "BASE/data/mylevel.lua", 0, 1,
                    "BASE/data/mylevel.lua", "", "BASE/", ""},
        ChooserCase{"NewNameTakesTheExtension", true, "levels\\", "BASE/levels/fresh", 0, 1, "BASE/levels/fresh.lua",
                    "", "BASE/levels/", ""},
        ChooserCase{"LoadingAsksNothing", false, "", "BASE/data/mylevel", 0, 1, "BASE/data/mylevel.lua", "", "BASE/",
                    ""},
        ChooserCase{"LoadingStartsInTheGivenFolder", false, "./data/", "BASE/data/mylevel.lua", 0, 1,
                    "BASE/data/mylevel.lua", "", "BASE/data/", ""},
        ChooserCase{"PathTooLongForTheBuffer", true, "", "BASE/" + LONG_NAME, 0, 0, "", "", "BASE/",
                    "The file dialog answers as cancelled: the chosen path is SIZE bytes, longer than the 255 its "
                    "caller can take: BASE/" +
                        LONG_NAME + "\n"},
        // A name typed into a folder that is not there: the game could not write it.
        ChooserCase{"SavingIntoAMissingFolder", true, "", "BASE/nothere/deeper/mylevel", 0, 0, "", "", "BASE/",
                    "The file dialog answers as cancelled: the chosen path's folder BASE/nothere/deeper/ does not "
                    "exist: BASE/nothere/deeper/mylevel.lua\n"},
        ChooserCase{"SavingIntoAFileNotAFolder", true, "", "BASE/data/mylevel.lua/level", 0, 0, "", "", "BASE/",
                    "The file dialog answers as cancelled: the chosen path's folder BASE/data/mylevel.lua/ is not a "
                    "folder: BASE/data/mylevel.lua/level.lua\n"},
        ChooserCase{"CancelledQuietly", true, "", "", 1, 0, "", "", "BASE/", ""},
        ChooserCase{"FailureTellsTheChoosersLastLine", false, "", "", 255, 0, "", "", "BASE/",
                    "File dialogs cannot open: the file chooser BASE/bin/zenity failed with status 255 (it said: "
                    "Gtk-WARNING **: cannot open display: :99); they answer as cancelled\n"},
        // A run asked to be headless waits for nobody, whatever display is
        // named beside it: no chooser starts.
        ChooserCase{"HeadlessRunStartsNoChooser", false, "", "BASE/data/mylevel.lua", 0, 0, "", "", "",
                    "File dialogs cannot open: the run is headless (TARVIK_HEADLESS); they answer as cancelled\n",
                    "1"},
        ChooserCase{"HeadlessSwitchedOffStartsTheChooser", false, "", "BASE/data/mylevel.lua", 0, 0,
                    "BASE/data/mylevel.lua", "", "BASE/", "", "0"},
        ChooserCase{"HeadlessEmptyStartsTheChooser", false, "", "BASE/data/mylevel.lua", 0, 0,
                    "BASE/data/mylevel.lua", "", "BASE/", "", ""}),
    [](const ::testing::TestParamInfo<ChooserCase>& info) { return std::string(info.param.name); });

// ---- A chooser and the game's end ----

// Makes `folder`/bin/zenity the stand-in `script` and gives the search path
// that finds it first.
std::string PutStandIn(const std::string& folder, const std::string& script)
{
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/bin").c_str(), 0755);
    std::ofstream(folder + "/bin/zenity") << script;
    ::chmod((folder + "/bin/zenity").c_str(), 0755);
    return folder + "/bin:/usr/bin:/bin";
}

// Asks for a level to load as the game asks, a display named and its
// warnings caught: the answer, then the warnings, one a line.
std::string AskAsTheGame(const std::string& path, const std::string& folder)
{
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("TARVIK_HEADLESS");
    ::setenv("DISPLAY", ":99", 1);
    ::setenv("PATH", path.c_str(), 1);
    logcap::Start();
    const std::string chosen = util::AskFileName(false, "lua", "Load level File", folder);
    const std::string report = chosen + "\n" + logcap::MessagesAt("MSG_WARNING");
    logcap::Stop();
    return report;
}

// A stop signal meant for the whole game (a terminal's Ctrl+C reaches every
// process of its group) ends the chooser too, and may do so after the
// dialog's wait has read the chooser's last output: the dialog answers as
// cancelled for the game's quit, not as a chooser that failed. The stand-in
// closes its output, waits until the game has stopped reading it (the
// game's pipes from it are gone from its descriptors), then sends the
// signal to the game and to itself.
TEST(ChooserAndTheGamesEnd, AChooserEndedByTheSignalThatQuitsTheGameAnswersForTheQuit)
{
    char* cwd = ::getcwd(nullptr, 0);
    const std::string base = std::string(cwd) + "/quit_by_signal";
    std::free(cwd);
    const std::string path = PutStandIn(base,
                                        "#!/bin/sh\n"
                                        "out=$(readlink /proc/$$/fd/1)\n"
                                        "err=$(readlink /proc/$$/fd/2)\n"
                                        "exec >/dev/null 2>&1\n"
                                        "i=0\n"
                                        "while [ $i -lt 6000 ] && ls -l /proc/$PPID/fd | grep -q -F -e \"$out\" -e "
                                        "\"$err\"; do\n"
                                        "  sleep 0.01\n"
                                        "  i=$((i + 1))\n"
                                        "done\n"
                                        "kill -TERM $PPID\n"
                                        "kill -TERM $$\n");
    const bounded::Outcome run = bounded::Run(
        [&] {
            ::signal(SIGTERM, SIG_DFL);
            win32::CatchStopSignals();
            return AskAsTheGame(path, base);
        },
        bounded::Limits{120, bounded::NO_LIMIT_MEGABYTES});
    ASSERT_TRUE(run.finished) << bounded::Describe(run, bounded::Limits{120, bounded::NO_LIMIT_MEGABYTES});
    EXPECT_EQ("\nThe file dialog answers as cancelled: the game is quitting\n", run.report);
}

// Where the chooser's new process writes its process id in the row below.
int s_ChooserPidFd = -1;

// Kills the game that started the chooser, from the chooser's new process,
// and waits until the process is the game's no more: the game ended before
// the chooser could tie its end to the game's.
void KillTheGameFirst()
{
    const pid_t self = ::getpid();
    if (::write(s_ChooserPidFd, &self, sizeof(self)) != static_cast<ssize_t>(sizeof(self))) ::_exit(90);
    const pid_t game = ::getppid();
    ::kill(game, SIGKILL);
    while (::getppid() == game) ::sched_yield();
}

// A game that ends between starting its chooser and the chooser tying its
// end to the game's (a busy machine may run the new process that late)
// leaves no chooser behind: the program is never run. The test process
// takes in the orphaned chooser's process, to see how it ends.
TEST(ChooserAndTheGamesEnd, AGameEndedBeforeItsChooserRanLeavesNoChooser)
{
    char* cwd = ::getcwd(nullptr, 0);
    const std::string base = std::string(cwd) + "/ended_first";
    std::free(cwd);
    const std::string path = PutStandIn(base, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n");
    int pidFds[2];
    ASSERT_EQ(0, ::pipe2(pidFds, O_CLOEXEC));
    s_ChooserPidFd = pidFds[1];
    ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
    const bounded::Outcome run = bounded::Run(
        [&] {
            win32::testing::SetChooserStartHook(&KillTheGameFirst);
            return AskAsTheGame(path, base);
        },
        bounded::Limits{120, bounded::NO_LIMIT_MEGABYTES});
    ::close(pidFds[1]);
    pid_t chooser = 0;
    const bool told = ::read(pidFds[0], &chooser, sizeof(chooser)) == static_cast<ssize_t>(sizeof(chooser));
    ::close(pidFds[0]);
    int status = 0;
    const bool ended = told && ::waitpid(chooser, &status, 0) == chooser;
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(SIGKILL, run.signal) << run.report;
    ASSERT_TRUE(ended) << "the chooser's process never came back";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 127) << "the chooser's process ended with " << status;
    EXPECT_FALSE(std::ifstream(base + "/bin/ran.txt").good()) << "the chooser ran after the game had ended";
}

}  // namespace
