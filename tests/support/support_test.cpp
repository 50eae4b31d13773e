// The support library's promises to every test program: a fresh scratch
// folder per test under the build tree, and one comparison with reference
// pictures that TARVIK_WRITE_REFERENCE turns into a rewrite.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "support/bounded_child.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/pictures.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

std::string& FirstFolder()
{
    static std::string folder;
    return folder;
}

// The two run in this order: what the first leaves behind, the second must
// not see.
TEST(ScratchFolders, ATestRunsInAFolderOfItsOwnUnderTheBuildTree)
{
    const std::string here = fs::current_path().string();
    const std::string root = std::string(TARVIK_BINARY_DIR) + "/scratch/";
    EXPECT_EQ(here.compare(0, root.size(), root), 0) << here;
    EXPECT_NE(here.find("ScratchFolders.ATestRunsInAFolderOfItsOwnUnderTheBuildTree"), std::string::npos) << here;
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
        "inside", 20, {"TARVIK_SUPPORT_SET=set", "TARVIK_SUPPORT_GONE"});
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
    EXPECT_LT(seconds, 10.0) << "the limit did not end the program, or what it started kept the output open";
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
    const proc::Result run = proc::Run({"/bin/sh", "-c", "echo ready; exec sleep 60"}, "", 20, {},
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

// A child that runs past its time or memory is killed within a moment of
// it, not when it would end; one within both reports what it found.
TEST(BoundedChild, StopsAChildPastItsTimeOrMemoryAndBringsBackAFinishedOnesReport)
{
    const bounded::Limits limits{1.0, 192};
    const bounded::Outcome done = bounded::Run([] { return std::string("found 42"); }, limits);
    EXPECT_TRUE(done.finished) << bounded::Describe(done, limits);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.report, "found 42");

    const bounded::Outcome slow = bounded::Run([] {
        ::sleep(60);
        return std::string("woke");
    }, limits);
    EXPECT_TRUE(slow.overTime) << bounded::Describe(slow, limits);
    EXPECT_FALSE(slow.finished);
    EXPECT_LT(slow.seconds, 5.0);
    EXPECT_EQ(slow.report, "");

    const bounded::Limits memory{60.0, 192};
    const bounded::Outcome greedy = bounded::Run([] {
        // Touched, so resident: 16 MiB a step, up to 16 GiB.
        std::vector<std::vector<char>> blocks;
        for (int i = 0; i < 1024; ++i) blocks.emplace_back(16u << 20, 'x');
        return std::string("held ") + std::to_string(blocks.size());
    }, memory);
    EXPECT_TRUE(greedy.overMemory) << bounded::Describe(greedy, memory);
    EXPECT_GE(greedy.peakMegabytes, 192);
    EXPECT_LT(greedy.peakMegabytes, 512);
    EXPECT_EQ(greedy.report, "");
}

}  // namespace
