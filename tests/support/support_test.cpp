// The support library's promises to every test program: a fresh scratch
// folder per test under the build tree, kept only when the test failed, one
// comparison with reference pictures that TARVIK_WRITE_REFERENCE turns into
// a rewrite, limits on the tests' idle clock (idle_timeout's too), an X
// server on a display number of its own, and copies of the source tree that
// hold only what the checkout tracks.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/bounded_child.h"
#include "support/checkout.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/x_server.h"

namespace {

namespace fs = std::filesystem;

std::string& FirstFolder()
{
    static std::string folder;
    return folder;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Where the tests' main moves the scratch folders of a build tree whose path
// is long.
std::string TemporaryRoots()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tarvik-tests-" + std::to_string(::getuid()) + "/";
}

// The two run in this order: what the first leaves behind, the second must
// not see.
TEST(ScratchFolders, ATestRunsInAFolderOfItsOwnUnderTheBuildTree)
{
    const std::string here = fs::current_path().string();
    EXPECT_TRUE(StartsWith(here, std::string(TARVIK_BINARY_DIR) + "/scratch/") || StartsWith(here, TemporaryRoots()))
        << here;
    // Named after the test, a long name by its start and a hash.
    EXPECT_NE(here.find("/ScratchFolders.ATestRunsInAFold-"), std::string::npos) << here;
    EXPECT_TRUE(fs::is_empty(here));
    ASSERT_TRUE(testfiles::WriteText("left/behind.txt", "x"));
    FirstFolder() = here;
}

TEST(ScratchFolders, TheNextTestStartsInAnotherEmptyFolder)
{
    const std::string here = fs::current_path().string();
    EXPECT_NE(here, FirstFolder());
    EXPECT_TRUE(fs::is_empty(here));
    EXPECT_FALSE(fs::exists("left/behind.txt"));
    // A passed test's folder is cleared away.
    EXPECT_FALSE(fs::exists(FirstFolder()));
}

class ReferencePictures : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("TARVIK_WRITE_REFERENCE"); }
    // 2 x 1: a grey pixel and a black one, drawn and as the reference has them.
    pictures::Picture Drawn(uint32_t first) const { return pictures::Picture{2, 1, {first, 0xFF000000}}; }
};

TEST_F(ReferencePictures, MatchWithinTheToleranceOfEveryFormat)
{
    for (const char* name : {"ref.png", "ref.tga", "ref.bmp"}) {
        ASSERT_TRUE(pictures::Write(name, Drawn(0xFF808080))) << name;
        pictures::ExpectMatchesReference(Drawn(0xFF828282), name, pictures::Tolerance{2, 0.0});
        EXPECT_NONFATAL_FAILURE(pictures::ExpectMatchesReference(Drawn(0xFF838383), name, pictures::Tolerance{2, 0.0}),
                                "differ from");
    }
}

TEST_F(ReferencePictures, AShareOfPixelsMayStrayFurther)
{
    ASSERT_TRUE(pictures::Write("ref.png", Drawn(0xFF808080)));
    pictures::ExpectMatchesReference(Drawn(0xFFFFFFFF), "ref.png", pictures::Tolerance{0, 0.5});
    EXPECT_NONFATAL_FAILURE(pictures::ExpectMatchesReference(Drawn(0xFFFFFFFF), "ref.png", pictures::Tolerance{0, 0.4}),
                            "1 pixels of 2 x 1 differ");
}

// The drawn picture kept for a look goes beside the reference: the reference
// reads as it was, so the next run compares against it again, in every
// format and whether the reference lies in the scratch folder or below it.
TEST_F(ReferencePictures, AFailedComparisonLeavesTheReferenceAsItWas)
{
    for (const char* name : {"ref.png", "ref.tga", "ref.bmp", "refs/ref.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(pictures::Write(name, Drawn(0xFF808080)));
        EXPECT_NONFATAL_FAILURE(pictures::ExpectMatchesReference(Drawn(0xFFFF0000), name), "differ from");
        EXPECT_EQ(pictures::Read(name).argb, Drawn(0xFF808080).argb);
        const std::string kept = "drawn_" + fs::path(name).filename().string();
        EXPECT_EQ(pictures::Read(kept).argb, Drawn(0xFFFF0000).argb) << kept;
        pictures::ExpectMatchesReference(Drawn(0xFF808080), name);
    }
}

TEST_F(ReferencePictures, TheRerecordSwitchWritesWhatWasDrawn)
{
    ASSERT_TRUE(pictures::Write("ref.tga", Drawn(0xFF808080)));
    setenv("TARVIK_WRITE_REFERENCE", "1", 1);
    pictures::ExpectMatchesReference(Drawn(0xFF102030), "ref.tga");
    unsetenv("TARVIK_WRITE_REFERENCE");
    EXPECT_EQ(pictures::Read("ref.tga").argb, Drawn(0xFF102030).argb);
}

// Within the scope a file takes no byte past the limit and the process lives
// on; after it the same write goes through.
TEST(FullDisk, FilesStopGrowingAtTheLimitUntilItsScopeEnds)
{
    const std::string bytes(5000, 'x');
    {
        scratch::FullDisk full(1000);
        std::FILE* f = std::fopen("limited.bin", "wb");
        ASSERT_NE(f, nullptr);
        const bool written = std::fwrite(bytes.data(), bytes.size(), 1, f) == 1;
        const bool flushed = std::fflush(f) == 0;
        std::fclose(f);
        EXPECT_FALSE(written && flushed);
        EXPECT_EQ(fs::file_size("limited.bin"), 1000u);
    }
    EXPECT_TRUE(testfiles::WriteText("limited.bin", bytes));
    EXPECT_EQ(fs::file_size("limited.bin"), 5000u);
}

// A program runs in the folder given, with variables set and taken away,
// and its output and status come back; one still running at its limit is
// killed then, with what it started, and says so.
TEST(Programs, RunInTheirFolderWithTheirEnvironmentAndEndAtTheirLimit)
{
    fs::create_directories("inside");
    setenv("TARVIK_SUPPORT_GONE", "inherited", 1);
    setenv("TARVIK_SUPPORT_KEPT", "inherited", 1);
    const proc::Result shown = proc::Run(
        {"/bin/sh", "-c", "pwd; echo \"$TARVIK_SUPPORT_SET:${TARVIK_SUPPORT_GONE-none}:$TARVIK_SUPPORT_KEPT\"; "
                          "echo said >&2; exit 3"},
        "inside", 60, {"TARVIK_SUPPORT_SET=set", "TARVIK_SUPPORT_GONE"});
    unsetenv("TARVIK_SUPPORT_GONE");
    unsetenv("TARVIK_SUPPORT_KEPT");
    EXPECT_FALSE(shown.timedOut);
    EXPECT_EQ(shown.status, 3);
    EXPECT_EQ(shown.out, fs::absolute("inside").string() + "\nset:none:inherited\n");
    EXPECT_EQ(shown.err, "said\n");

    const auto start = std::chrono::steady_clock::now();
    const proc::Result held = proc::Run({"/bin/sh", "-c", "echo started; sleep 60 & sleep 60"}, "", 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(held.timedOut);
    EXPECT_EQ(held.status, -1);
    EXPECT_EQ(held.out, "started\n");
    // Left alone, it and what it started would hold the output for a minute.
    EXPECT_LT(seconds, 30.0) << "the limit did not end the program, or what it started kept the output open";
}

// A program is signalled while it runs, once its output shows it ready, and
// the signal that ended it comes back; SIGINT reaches it at its default
// action even where the test program ignores it (a job a script started in
// the background does).
TEST(Programs, TakeSignalsWhileTheyRunAndSayWhichEndedThem)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before), 0);
    bool sent = false;
    const proc::Result run = proc::Run({"/bin/sh", "-c", "echo ready; exec sleep 600"}, "", 60, {},
                                       [&sent](pid_t pid, const proc::Result& sofar) {
                                           if (sent || sofar.out.find("ready") == std::string::npos) return;
                                           sent = ::kill(pid, SIGINT) == 0;
                                       });
    ::sigaction(SIGINT, &before, nullptr);
    EXPECT_TRUE(sent);
    EXPECT_FALSE(run.timedOut) << "the program did not end by the signal";
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.out, "ready\n");
}

// Run by the rows below in a copy of this program, never by themselves: the
// ways a test may end its program, or seem to.
class EndingHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("TARVIK_ENDING_HELPER")) GTEST_SKIP() << "run by the ending rows only";
    }
};

TEST_F(EndingHelper, DISABLED_ExitsWithStatusZero) { std::exit(0); }

// As a game's quit ends it: no exit handler runs.
TEST_F(EndingHelper, DISABLED_EndsWithoutExitHandlers) { std::_Exit(0); }

TEST_F(EndingHelper, DISABLED_IsKilledBySignal) { ::raise(SIGTERM); }

TEST_F(EndingHelper, DISABLED_Fails) { ADD_FAILURE() << "failed as asked"; }

TEST_F(EndingHelper, DISABLED_ForksAChildThatExits)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(EndingHelper, DISABLED_RunsDeathTestsThatExit)
{
    ASSERT_TRUE(testfiles::WriteText("kept.txt", "x"));
    for (const char* style : {"threadsafe", "fast"}) {
        GTEST_FLAG_SET(death_test_style, style);
        EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "") << style;
        // The child left the test's scratch folder as it was.
        EXPECT_TRUE(fs::exists("kept.txt")) << style;
    }
}

TEST_F(EndingHelper, DISABLED_Sleeps)
{
    std::printf("sleeping\n");
    std::fflush(stdout);
    ::sleep(600);
}

// Starts a bounded child and a program, and waits on them for ever.
TEST_F(EndingHelper, DISABLED_StartsChildrenAndWaits)
{
    std::thread work([] {
        bounded::Run(
            [] {
                ::sleep(600);
                return std::string();
            },
            bounded::Limits{600.0, bounded::NO_LIMIT_MEGABYTES});
    });
    std::thread program([] { proc::Run({"/bin/sleep", "600"}, "", 600); });
    while (proc::ChildrenOf(::getpid()).size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("started\n");
    std::fflush(stdout);
    work.join();
    program.join();
}

TEST_F(EndingHelper, DISABLED_Last) { std::printf("the last test ran\n"); }

struct EndingCase {
    const char* name;
    const char* filter;  // the helpers run, then the last
    int status;          // -1: ended by a signal
    int signal;
    bool lastRan;
    const char* said;  // on standard error; "" : nothing of an early end
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class TestProgramsEnd : public ::testing::TestWithParam<EndingCase> {};

// A test program that ends before its last test fails, however it ends and
// whatever status it gives, and says which test ran; a process a test forks
// and the child of a death test exit as they please, and a program that ends
// by a signal or fails ends as it did. The program is this one under another
// name (so its scratch folders are its own), watched as CTest runs it.
TEST_P(TestProgramsEnd, FailingWhenTheyEndBeforeTheirLastTest)
{
    const EndingCase& c = GetParam();
    const std::string self = proc::ThisProgram();
    ASSERT_FALSE(self.empty());
    const std::string probe = fs::absolute("ending_probe").string();
    fs::create_symlink(self, probe);
    const proc::Result run =
        proc::Run({probe, "--gtest_also_run_disabled_tests",
                   std::string("--gtest_filter=EndingHelper.DISABLED_") + c.filter + ":EndingHelper.DISABLED_Last"},
                  "", 300, {"TARVIK_TEST_WATCH_END=1", "TARVIK_ENDING_HELPER=1"});
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(run.signal, c.signal) << run.err;
    EXPECT_EQ(run.out.find("the last test ran") != std::string::npos, c.lastRan) << run.out;
    const std::string early = "before its last test: a run that ends early fails";
    if (*c.said) {
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(early), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.err.find(early), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TestProgramsEnd,
    ::testing::Values(EndingCase{"AnExitWithStatusZero", "ExitsWithStatusZero", 1, 0, false,
                                 "ended with status 0 during EndingHelper.DISABLED_ExitsWithStatusZero"},
                      EndingCase{"AnEndWithoutExitHandlers", "EndsWithoutExitHandlers", 1, 0, false,
                                 "ended with status 0 during EndingHelper.DISABLED_EndsWithoutExitHandlers"},
                      EndingCase{"AForkedChildsExit", "ForksAChildThatExits", 0, 0, true, ""},
                      EndingCase{"ADeathTestsExit", "RunsDeathTestsThatExit", 0, 0, true, ""},
                      EndingCase{"ASignal", "IsKilledBySignal", -1, SIGTERM, false, ""},
                      EndingCase{"AFailedTest", "Fails", 1, 0, true, ""}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// CTest at its limit kills the program it started, which waits for the
// process running the tests: that one goes too, and holds nothing after it.
TEST(TestProgramsEnd, TheirTestsEndWithTheProgramCTestStarted)
{
    const std::string self = proc::ThisProgram();
    ASSERT_FALSE(self.empty());
    const std::string probe = fs::absolute("ending_probe").string();
    fs::create_symlink(self, probe);
    pid_t tests = 0;
    bool ended = false;
    const proc::Result run =
        proc::Run({probe, "--gtest_also_run_disabled_tests", "--gtest_filter=EndingHelper.DISABLED_Sleeps"}, "", 300,
                  {"TARVIK_TEST_WATCH_END=1", "TARVIK_ENDING_HELPER=1"}, [&](pid_t program, const proc::Result& sofar) {
                      if (tests != 0 || sofar.out.find("sleeping") == std::string::npos) return;
                      const std::vector<pid_t> children = proc::ChildrenOf(program);
                      if (children.size() != 1) return;
                      tests = children[0];
                      ::kill(program, SIGKILL);
                      ended = proc::EndsWithin(tests, 60);
                      if (!ended) ::kill(tests, SIGKILL);
                  });
    ASSERT_NE(tests, 0) << "the tests never ran in a process of their own\n" << run.out << run.err;
    EXPECT_TRUE(ended) << "the tests outlived the program CTest started";
    EXPECT_EQ(run.signal, SIGKILL);
}

// A test program killed (at CTest's limit, say) while a test waits on a
// bounded child and on a program it started takes both along: no limit of
// the test's would end them once it is gone.
TEST(TestProgramsEnd, TakingAlongWhatTheirTestsStarted)
{
    const std::string self = proc::ThisProgram();
    ASSERT_FALSE(self.empty());
    const std::string probe = fs::absolute("ending_probe").string();
    fs::create_symlink(self, probe);
    std::vector<pid_t> children;
    bool ended = false;
    const proc::Result run = proc::Run(
        {probe, "--gtest_also_run_disabled_tests", "--gtest_filter=EndingHelper.DISABLED_StartsChildrenAndWaits"}, "",
        300, {"TARVIK_ENDING_HELPER=1"}, [&](pid_t program, const proc::Result& sofar) {
            if (!children.empty() || sofar.out.find("started") == std::string::npos) return;
            children = proc::ChildrenOf(program);
            ::kill(program, SIGKILL);
            ended = true;
            for (const pid_t child : children) {
                const bool gone = proc::EndsWithin(child, 60);
                if (!gone) ::kill(child, SIGKILL);
                ended = ended && gone;
            }
        });
    ASSERT_EQ(children.size(), 2u) << run.out << run.err;
    EXPECT_TRUE(ended) << "what the test started outlived the test program";
    EXPECT_EQ(run.signal, SIGKILL);
}

// Run by the rows below in a copy of this program, never by itself: a test
// that can run once in a program, as a window class registers once.
TEST(ChildHelper, DISABLED_RunsOnceInItsProgram)
{
    if (!std::getenv("TARVIK_CHILD_HELPER")) GTEST_SKIP() << "run by the child rows only";
    static bool ran = false;
    ASSERT_FALSE(ran) << "ran a second time in its program";
    ran = true;
    std::printf("the helper ran in %s\n", fs::current_path().c_str());
}

struct RunVariables {
    const char* name;
    std::vector<std::string> set;  // in the test program's environment while it starts the child
};

void PrintTo(const RunVariables& c, std::ostream* out) { *out << c.name; }

class ChildrenOfATestProgram : public ::testing::TestWithParam<RunVariables> {};

// GoogleTest's variables in the environment of a test program's run (a
// repeat, a share of the tests, a report file) are the run's: a copy of the
// program a test starts with a filter of its own runs that one test once,
// writes no report, and keeps its scratch folders in the starting test's
// own, where its start clears nothing of the run's.
TEST_P(ChildrenOfATestProgram, RunTheirOwnTestOnceWhateverTheRunsVariablesSay)
{
    const std::string self = proc::ThisProgram();
    ASSERT_FALSE(self.empty());
    const fs::path here = fs::current_path();
    ASSERT_TRUE(testfiles::WriteText("mine.txt", "kept"));
    for (std::string variable : GetParam().set) {
        const size_t equals = variable.find('=');
        std::string value = variable.substr(equals + 1);
        if (value.find("%HERE%") != std::string::npos) value.replace(value.find("%HERE%"), 6, here.string());
        ::setenv(variable.substr(0, equals).c_str(), value.c_str(), 1);
    }
    const proc::Result run =
        proc::Run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=ChildHelper.DISABLED_RunsOnceInItsProgram"},
                  "", 300, {"TARVIK_CHILD_HELPER=1"});
    for (const std::string& variable : GetParam().set) ::unsetenv(variable.substr(0, variable.find('=')).c_str());
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // In the starting test's folder, or, where that lies deep, in one of the
    // temporary folder's named after it.
    const bool inHere = run.out.find("the helper ran in " + here.string() + "/") != std::string::npos;
    const bool moved = run.out.find("the helper ran in " + TemporaryRoots()) != std::string::npos;
    EXPECT_TRUE(inHere || moved) << run.out;
    EXPECT_FALSE(fs::exists(here / "report.xml")) << "the child wrote the run's report";
    EXPECT_EQ(testfiles::ReadText((here / "mine.txt").string()), "kept")
        << "the child cleared the starting test's folder";
}

INSTANTIATE_TEST_SUITE_P(Run, ChildrenOfATestProgram,
                         ::testing::Values(RunVariables{"Plain", {}}, RunVariables{"Repeated", {"GTEST_REPEAT=2"}},
                                           RunVariables{"InShares", {"GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=1"}},
                                           RunVariables{"WithAReport", {"GTEST_OUTPUT=xml:%HERE%/report.xml"}}),
                         [](const ::testing::TestParamInfo<RunVariables>& info) {
                             return std::string(info.param.name);
                         });

// What a test makes below its folder stays within the window layer's path
// limit of 260 bytes however deep the build tree lies: a scratch root longer
// than 120 bytes is moved to the temporary folder, and a test's folder name
// is at most 40 bytes, however long the test's name.
TEST(ScratchFolders, StayShortUnderADeepBuildTree)
{
    const fs::path deep = fs::current_path() / std::string(200, 'd');
    const proc::Result run = proc::Run(
        {proc::ThisProgram(), "--gtest_also_run_disabled_tests", "--gtest_filter=ChildHelper.DISABLED_RunsOnceInItsProgram"},
        "", 300, {"TARVIK_CHILD_HELPER=1", "TARVIK_TEST_SCRATCH_ROOT=" + deep.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string said = "the helper ran in ";
    const size_t at = run.out.find(said);
    ASSERT_NE(at, std::string::npos) << run.out;
    const fs::path folder = run.out.substr(at + said.size(), run.out.find('\n', at) - at - said.size());
    EXPECT_TRUE(StartsWith(folder.string(), TemporaryRoots())) << folder;
    EXPECT_LE(folder.string().size(), 120u + 1 + 40) << folder;
    EXPECT_TRUE(StartsWith(folder.filename().string(), "ChildHelper.DISABLED_RunsOnceIn-")) << folder;
    EXPECT_EQ(folder.filename().string().size(), 40u) << folder;
    EXPECT_FALSE(fs::exists(deep)) << "the deep root was made all the same";
    std::error_code error;
    fs::remove_all(folder.parent_path(), error);
}

// Run by the rows below in a copy of this program, never by itself: a test
// that writes a file into its scratch folder, says where that is, and ends
// as TARVIK_SCRATCH_HELPER asks ("passed", "skipped" or "failed").
TEST(ScratchHelper, DISABLED_EndsAsAsked)
{
    const char* end = std::getenv("TARVIK_SCRATCH_HELPER");
    if (!end) GTEST_SKIP() << "run by the scratch rows only";
    ASSERT_TRUE(testfiles::WriteText("left.txt", "x"));
    std::printf("the helper ran in %s\n", fs::current_path().c_str());
    std::fflush(stdout);
    if (std::string(end) == "skipped") GTEST_SKIP() << "skipped as asked";
    if (std::string(end) == "failed") ADD_FAILURE() << "failed as asked";
}

struct TestEnd {
    const char* name;
    const char* end;  // TARVIK_SCRATCH_HELPER
    int status;       // the program's
    bool kept;        // the test's folder and the program's scratch root stay
};

void PrintTo(const TestEnd& c, std::ostream* out) { *out << c.name; }

class ScratchFoldersOfATest : public ::testing::TestWithParam<TestEnd> {};

// A failed test's folder is kept for a look, with what the test wrote in it;
// a passed or a skipped one's is removed, and with it the program's scratch
// root, which then holds nothing: a test program leaves nothing behind but
// its failures.
TEST_P(ScratchFoldersOfATest, AreKeptOnlyWhenTheTestFailed)
{
    const TestEnd& c = GetParam();
    const proc::Result run = proc::Run(
        {proc::ThisProgram(), "--gtest_also_run_disabled_tests", "--gtest_filter=ScratchHelper.DISABLED_EndsAsAsked"},
        "", 300,
        {std::string("TARVIK_SCRATCH_HELPER=") + c.end,
         "TARVIK_TEST_SCRATCH_ROOT=" + (fs::current_path() / "root").string()});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::string said = "the helper ran in ";
    const size_t at = run.out.find(said);
    ASSERT_NE(at, std::string::npos) << run.out;
    const fs::path folder = run.out.substr(at + said.size(), run.out.find('\n', at) - at - said.size());
    EXPECT_EQ(fs::exists(folder / "left.txt"), c.kept) << folder;
    EXPECT_EQ(fs::exists(folder.parent_path()), c.kept) << folder.parent_path();
    // The root may lie in the temporary folder (a deep build tree).
    std::error_code error;
    fs::remove_all(folder.parent_path(), error);
}

INSTANTIATE_TEST_SUITE_P(Ends, ScratchFoldersOfATest,
                         ::testing::Values(TestEnd{"Passed", "passed", 0, false},
                                           TestEnd{"Skipped", "skipped", 0, false},
                                           TestEnd{"Failed", "failed", 1, true}),
                         [](const ::testing::TestParamInfo<TestEnd>& info) { return std::string(info.param.name); });

// A child that runs past its time or memory is killed within a moment of
// it, not when it would end; one within both reports what it found.
TEST(BoundedChild, StopsAChildPastItsTimeOrMemoryAndBringsBackAFinishedOnesReport)
{
    const bounded::Limits roomy{60.0, 192};
    const bounded::Outcome done = bounded::Run([] { return std::string("found 42"); }, roomy);
    EXPECT_TRUE(done.finished) << bounded::Describe(done, roomy);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.report, "found 42");

    const bounded::Limits limits{1.0, 192};
    const bounded::Outcome slow = bounded::Run(
        [] {
            ::sleep(60);
            return std::string("woke");
        },
        limits);
    EXPECT_TRUE(slow.overTime) << bounded::Describe(slow, limits);
    EXPECT_FALSE(slow.finished);
    EXPECT_LT(slow.seconds, 30.0) << "not killed until it would have woken";
    EXPECT_EQ(slow.report, "");

    const bounded::Limits memory{60.0, 192};
    const bounded::Outcome greedy = bounded::Run(
        [] {
            // Touched, so resident: 16 MiB a step, up to 16 GiB.
            std::vector<std::vector<char>> blocks;
            for (int i = 0; i < 1024; ++i) blocks.emplace_back(16u << 20, 'x');
            return std::string("held ") + std::to_string(blocks.size());
        },
        memory);
    EXPECT_TRUE(greedy.overMemory) << bounded::Describe(greedy, memory);
    EXPECT_GE(greedy.peakMegabytes, 192);
    EXPECT_LT(greedy.peakMegabytes, 512);
    EXPECT_EQ(greedy.report, "");
}

// A child kept from the processors by other programs is not over its time:
// its limit counts the time it ran or waited for what it asked, not the time
// it stood ready while a busy machine ran something else, and that whether
// the kernel has added such a wait up yet or the child is kept waiting right
// now (the kernel adds a wait up only once the child runs again). Here eight
// spinning programs of normal priority share the child's one processor, and
// the child, at the idle priority, spins until it has once been kept from
// running for five seconds at once, past its limit of four (a processor
// shared so hands an idle task a few milliseconds every ten seconds, and a
// loaded machine far less). The spinning programs stop after half a minute,
// so that no load stretches the row without end: the child then runs as the
// machine's load lets it. Its limit leaves room for what no clock of the child sees
// (a virtual machine's processor taken by its host while the child had it).
// The spinning programs and the child die with the test program.
// Eight spinning programs of normal priority on one processor the test may
// use, for half a minute at most; they stop when the object goes, and die
// with the test program.
class BusyProcessor {
public:
    BusyProcessor()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
        while (m_Processor < CPU_SETSIZE && !CPU_ISSET(m_Processor, &allowed)) ++m_Processor;
        if (m_Processor >= CPU_SETSIZE) return;
        const cpu_set_t one = Only();
        const pid_t row = ::getpid();
        for (int i = 0; i < 8; ++i) {
            std::fflush(nullptr);
            const pid_t hog = ::fork();
            if (hog == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != row) ::_exit(0);
                ::sched_setaffinity(0, sizeof(one), &one);
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (std::chrono::steady_clock::now() < until) {
                }
                ::_exit(0);
            }
            if (hog > 0) m_Hogs.push_back(hog);
        }
    }
    ~BusyProcessor()
    {
        for (const pid_t hog : m_Hogs) {
            ::kill(hog, SIGKILL);
            ::waitpid(hog, nullptr, 0);
        }
    }
    bool Busy() const { return m_Hogs.size() == 8; }
    int Processor() const { return m_Processor; }
    cpu_set_t Only() const
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(m_Processor, &one);
        return one;
    }

private:
    int m_Processor = 0;
    std::vector<pid_t> m_Hogs;
};

// Spins on the processor `one` at the idle priority until it has once been
// kept from running for five seconds at once, and says so; gives up after a
// minute. Then it leaves the idle priority and the one processor (as far as
// it may: leaving the idle priority takes the right to raise one's
// priority), so that what the child does after, and the threads it starts
// then, wait for no spinning program: a thread started now would be kept
// from running as the child was, while the child, blocked waiting for it,
// would count that time as its own.
std::string SpinUntilKeptFromRunning(const cpu_set_t& one)
{
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return std::string("no processors");
    ::sched_setaffinity(0, sizeof(one), &one);
    const sched_param none{};
    if (::sched_setscheduler(0, SCHED_IDLE, &none) != 0) return std::string("no idle priority");
    const auto start = std::chrono::steady_clock::now();
    std::string said;
    for (auto last = start; said.empty();) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last > std::chrono::seconds(5)) said = "kept from running for 5 s at once";
        else if (now - start > std::chrono::minutes(1)) said = "never kept from running for 5 s";
        last = now;
    }
    ::sched_setscheduler(0, SCHED_OTHER, &none);
    ::sched_setaffinity(0, sizeof(allowed), &allowed);
    return said;
}

TEST(BoundedChild, CountsNotTheTimeABusyMachineKeptTheChildFromRunning)
{
    const BusyProcessor busy;
    const cpu_set_t one = busy.Only();
    const bounded::Limits limits{4.0, 192};
    bounded::Outcome starved;
    if (busy.Busy()) starved = bounded::Run([&one] { return SpinUntilKeptFromRunning(one); }, limits);
    ASSERT_TRUE(busy.Busy()) << "cannot start the spinning programs";
    EXPECT_TRUE(starved.finished) << bounded::Describe(starved, limits);
    EXPECT_EQ(starved.report, "kept from running for 5 s at once") << "the row shows nothing";
    EXPECT_GT(starved.seconds, limits.seconds);
}

// `idle_timeout`, the exit loop's limit on the idle clock: a command within
// its limit ends with its own status, one past it is ended with SIGTERM and
// gives 124.
TEST(IdleTimeout, EndsACommandPastItsLimit)
{
    const proc::Result within = proc::Run({IDLE_TIMEOUT_PROGRAM, "60", "/bin/sh", "-c", "exit 3"}, "", 120);
    EXPECT_FALSE(within.timedOut);
    EXPECT_EQ(within.status, 3) << within.err;
    const proc::Result past = proc::Run({IDLE_TIMEOUT_PROGRAM, "1", "/bin/sleep", "600"}, "", 120);
    EXPECT_FALSE(past.timedOut) << "the limit never ended the command";
    EXPECT_EQ(past.status, 124) << past.err;
}

// Run by the row below in a copy of this program under idle_timeout, never
// by itself: spins on the processor TARVIK_IDLE_HELPER names until it has
// been kept from running for five seconds at once, says so, and ends at
// once. Ended so, the copy leaves out the test runner's closing and the
// checked build's leak check, which a busy machine stretches: the leak check
// stops the program's threads while a thread of its own looks at the memory,
// and the main thread, stopped, is not waiting to run, so idle_timeout
// counts that thread's wait for a processor as the command's own time.
TEST(IdleHelper, DISABLED_SpinsUntilKeptFromRunning)
{
    const char* processor = std::getenv("TARVIK_IDLE_HELPER");
    if (!processor) GTEST_SKIP() << "run by the idle_timeout rows only";
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::atoi(processor), &one);
    std::printf("%s\n", SpinUntilKeptFromRunning(one).c_str());
    std::fflush(stdout);
    ::_exit(0);
}

// Nor does `idle_timeout` count the time a busy machine kept the command
// from running, as the bounded child's limit does not (above): the command,
// limited to four seconds, is kept from running for five at once, so a
// limit on the wall clock ends it. What the command runs or waits for on its
// own, its start and its end, takes a fraction of a second at any load: the
// spinning programs that keep it from running are the row's, and so is the
// way it ends (above), so what else runs on the machine only stretches it.
TEST(IdleTimeout, CountsNotTheTimeABusyMachineKeptTheCommandFromRunning)
{
    const BusyProcessor busy;
    ASSERT_TRUE(busy.Busy()) << "cannot start the spinning programs";
    const proc::Result run =
        proc::Run({IDLE_TIMEOUT_PROGRAM, "4", proc::ThisProgram(), "--gtest_also_run_disabled_tests",
                   "--gtest_filter=IdleHelper.DISABLED_SpinsUntilKeptFromRunning"},
                  "", 300, {"TARVIK_IDLE_HELPER=" + std::to_string(busy.Processor())});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << "ended at the limit (124) though kept from running\n" << run.out << run.err;
    EXPECT_NE(run.out.find("kept from running for 5 s at once"), std::string::npos) << "the row shows nothing\n"
                                                                                    << run.out;
    EXPECT_GT(run.bounds.seconds, 4.0) << "ended within the limit on the wall clock too";
}

// Test programs side by side start their X servers at once, on the same
// free numbers: each server gets a number of its own, the one whose lock
// file names it, never a number another one's server holds. Six started at
// once from threads of one program start from the same number.
TEST(XServers, StartedAtOnceEachTakeANumberOfTheirOwn)
{
    const std::string xvfb = xserver::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const size_t count = 6;
    std::vector<xserver::XServer> servers(count);
    std::vector<char> started(count, 0);
    std::atomic<size_t> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < count) std::this_thread::yield();
            started[i] = servers[i].Start(xvfb, 64, 64);
        });
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> displays;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(started[i]) << "server " << i << " did not start";
        if (started[i]) displays.insert(servers[i].Display());
    }
    EXPECT_EQ(displays.size(), count) << "servers shared a number";
}

// The copies the tool's, the editor's and the examples' tests run on. A
// scratch checkout laid out as ours, into which a user has since written what
// the README's commands and the editor used to leave there: an archive packed
// in place and the tool's log beside the example data, a level saved from the
// editor over the main menu's scene and the editor's snapshots in the
// sample's data, a build folder. From a git checkout the copy holds only
// what git tracks (a tracked file deleted in the work tree is left out);
// from a tree that is not one, everything but the build folders.
struct TrackedCopy {
    const char* name;
    bool git;
    const char* part;
    // What the copy holds, by name below it; links marked "@".
    std::set<std::string> holds;
};

void PrintTo(const TrackedCopy& c, std::ostream* out) { *out << c.name; }

class CopiesOfTheCheckout : public ::testing::TestWithParam<TrackedCopy> {};

std::set<std::string> Listing(const fs::path& top)
{
    std::set<std::string> names;
    if (fs::is_regular_file(fs::symlink_status(top))) return {"."};
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(top).string();
        if (it->is_symlink())
            names.insert(name + "@");
        else if (it->is_regular_file())
            names.insert(name);
    }
    return names;
}

TEST_P(CopiesOfTheCheckout, HoldWhatTheCheckoutTracks)
{
    const TrackedCopy& c = GetParam();
    if (!checkout::GitInstalled()) GTEST_SKIP() << "git is not installed";
    const std::string root = fs::absolute("checkout").string();
    for (const char* file : {"examples/data/config.ini", "examples/data/ui/panel.ui", "examples/data/gone.txt",
                             "examples/samplegame/data/ui/main_menu.ui", "examples/run.sh"})
        ASSERT_TRUE(testfiles::WriteText(root + "/" + file, std::string("-- ") + file + "\n"));
    ASSERT_TRUE(
        testfiles::WriteText(root + "/.gitignore", "Tarvik.log\n/build*/\n/examples/samplegame/data/autosave/\n"));
    fs::create_symlink("config.ini", root + "/examples/data/link.ini");
    if (c.git) {
        ASSERT_EQ(checkout::MakeRepository(root), "");
    }
    fs::remove(root + "/examples/data/gone.txt");
    for (const char* stray :
         {"examples/data/data.pak", "examples/data/Tarvik.log", "examples/samplegame/data/ui/main_menu.lua",
          "examples/samplegame/data/autosave/auto_000", "build/tools/tarvik/tarvik"})
        ASSERT_TRUE(testfiles::WriteText(root + "/" + stray, "stray\n"));
    EXPECT_EQ(checkout::IsGitCheckout(root), c.git);
    // Below the top of a checkout is not a checkout of its own.
    EXPECT_FALSE(checkout::IsGitCheckout(root + "/examples"));

    ASSERT_EQ(checkout::CopyTracked(root, c.part, "copy"), "");
    EXPECT_EQ(Listing("copy"), c.holds);
    if (c.holds.count("link.ini@")) {
        EXPECT_EQ(fs::read_symlink("copy/link.ini"), "config.ini");
    }
    // A second copy to the same place is refused, not merged.
    EXPECT_NE(checkout::CopyTracked(root, c.part, "copy"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CopiesOfTheCheckout,
    ::testing::Values(
        TrackedCopy{"ExampleDataOfAGitCheckout", true, "examples/data", {"config.ini", "link.ini@", "ui/panel.ui"}},
        TrackedCopy{"SampleDataOfAGitCheckout", true, "examples/samplegame/data", {"ui/main_menu.ui"}},
        TrackedCopy{"AFileOfAGitCheckout", true, "examples/run.sh", {"."}},
        TrackedCopy{"AGitCheckoutWhole",
                    true,
                    "",
                    {".gitignore", "examples/data/config.ini", "examples/data/link.ini@", "examples/data/ui/panel.ui",
                     "examples/run.sh", "examples/samplegame/data/ui/main_menu.ui"}},
        // An exported tarball unpacked (here inside the build tree, which
        // may itself lie in a work tree: it is not that tree's top).
        TrackedCopy{"ExampleDataOfAnUnpackedTree",
                    false,
                    "examples/data",
                    {"Tarvik.log", "config.ini", "data.pak", "link.ini@", "ui/panel.ui"}},
        TrackedCopy{"AnUnpackedTreeWhole",
                    false,
                    "",
                    {".gitignore", "examples/data/Tarvik.log", "examples/data/config.ini", "examples/data/data.pak",
                     "examples/data/link.ini@", "examples/data/ui/panel.ui", "examples/run.sh",
                     "examples/samplegame/data/autosave/auto_000", "examples/samplegame/data/ui/main_menu.lua",
                     "examples/samplegame/data/ui/main_menu.ui"}}),
    [](const ::testing::TestParamInfo<TrackedCopy>& info) { return std::string(info.param.name); });

}  // namespace
