// The test programs' main. Every test runs in a fresh folder of its own under
// the build tree (under the temporary folder where the build tree's path is
// long), so whatever a test writes by a relative name lands there:
// never in the folder the program was started from, never in the source tree,
// and never in a folder another test reads. A failed test's folder is kept
// for a look; a passed or skipped one's is removed.
//
// A program that ends before its last test fails, whatever status it ended
// with. CTest reads only the status, and status 0 from within a test (a
// script's os.exit reaching exit(), or a game's quit ending the process its
// own way with _Exit) would pass a run that never ran the tests after it.
// So under CTest (which sets TARVIK_TEST_WATCH_END) the program forks at once:
// the child runs the tests and notes in a page it shares with its parent
// which test runs and when the last has ended; the parent waits for it and
// ends as it did, except that an exit before the last test's end fails with
// a line naming the test that ran. The child dies with its parent (a CTest
// limit kills the parent). The variable is taken out of the child's
// environment, so what the tests start (this program again, a death test's
// child, the engine's programs) runs as it would by hand. Run by hand, the
// program is one process, as a debugger expects (TARVIK_TEST_WATCH_END=1
// watches it as CTest does).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "support/folder_name.h"

namespace {

namespace fs = std::filesystem;

// What the child running the tests leaves for its parent to read.
struct TestsEnd {
    bool started;        // a test has started
    bool finished;       // RUN_ALL_TESTS returned
    char running[1000];  // the test that started last, "Suite.Name"
};
TestsEnd* g_End = nullptr;

class ScratchFolders : public ::testing::EmptyTestEventListener {
public:
    explicit ScratchFolders(fs::path root) : m_Root(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        const std::string test = std::string(info.test_suite_name()) + "." + info.name();
        if (g_End) {
            std::snprintf(g_End->running, sizeof(g_End->running), "%s", test.c_str());
            g_End->started = true;
        }
        m_Folder = m_Root / scratch::FolderName(test);
        std::error_code error;
        fs::remove_all(m_Folder, error);
        fs::create_directories(m_Folder, error);
        if (!error) fs::current_path(m_Folder, error);
        if (error) ADD_FAILURE() << "cannot enter the scratch folder " << m_Folder << ": " << error.message();
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        std::error_code error;
        fs::current_path(m_Root, error);
        // A skipped test has not passed, and has nothing to look at either.
        if (!info.result()->Failed()) {
            fs::remove_all(m_Folder, error);
            // The folders of the test programs it started, moved out of a
            // deep build tree, go with it.
            const fs::path children = scratch::ChildRoot(m_Folder);
            if (const fs::path placed = scratch::PlacedRoot(children); placed != children) fs::remove_all(placed, error);
        }
    }

private:
    fs::path m_Root;
    fs::path m_Folder;
};

// Forks when the end is to be watched: returns in the child, which runs the
// tests; the parent waits for it and ends as above, never returning.
void WatchTheEnd()
{
    if (!std::getenv("TARVIK_TEST_WATCH_END")) return;
    ::unsetenv("TARVIK_TEST_WATCH_END");
    void* page = ::mmap(nullptr, sizeof(TestsEnd), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        std::fprintf(stderr, "cannot watch the end of the tests: %s\n", std::strerror(errno));
        std::exit(1);
    }
    g_End = new (page) TestsEnd{};
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "cannot start the tests: %s\n", std::strerror(errno));
        std::exit(1);
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        return;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "lost the tests' process: %s\n", std::strerror(errno));
            ::_exit(1);
        }
    }
    if (WIFSIGNALED(status)) {
        // Ended as the child did, for CTest to say so; no core of its own.
        const int signal = WTERMSIG(status);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(signal, SIG_DFL);
        sigset_t only;
        ::sigemptyset(&only);
        ::sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (!g_End->finished) {
        std::fprintf(stderr,
                     "\nThe test program ended with status %d %s%s, before its last test: a run that ends early "
                     "fails.\n",
                     code, g_End->started ? "during " : "before its first test", g_End->started ? g_End->running : "");
        ::_exit(code == 0 ? 1 : code);
    }
    ::_exit(code);
}

// This program started again by a death test to run its statement (gtest
// tells its listeners nothing there): the scratch folders are its parent's,
// in use, and it runs in the program's own.
bool RunsADeathTest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) return true;
    return false;
}

// One folder per program and per share of it: CTest runs programs, and the
// shares of a long one (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX), side by
// side. A test program a test starts is given a folder in that test's own
// (TARVIK_TEST_SCRATCH_ROOT, support/process.h). Either moves out of a deep
// build tree (scratch::PlacedRoot).
fs::path ScratchRoot(const char* program)
{
    fs::path root;
    if (const char* given = std::getenv("TARVIK_TEST_SCRATCH_ROOT"); given && *given) {
        root = given;
    } else {
        std::string name = fs::path(program).filename().string();
        const char* shards = std::getenv("GTEST_TOTAL_SHARDS");
        const char* index = std::getenv("GTEST_SHARD_INDEX");
        // Named as its CTest entry is: samplegame_tests_2of4 for index 1 of 4.
        if (shards && index) name += "_" + std::to_string(std::atoi(index) + 1) + "of" + shards;
        root = fs::path(TARVIK_SCRATCH_ROOT) / name;
    }
    return scratch::PlacedRoot(root);
}

}  // namespace

int main(int argc, char** argv)
{
    WatchTheEnd();
    const bool deathTest = RunsADeathTest(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const fs::path root = ScratchRoot(argc > 0 ? argv[0] : "tests");
    std::error_code error;
    if (!deathTest) fs::remove_all(root, error);
    fs::create_directories(root, error);
    fs::current_path(root, error);
    if (error) {
        std::fprintf(stderr, "cannot make the scratch folder %s: %s\n", root.c_str(), error.message().c_str());
        return 1;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolders(root));
    const int status = RUN_ALL_TESTS();
    // Left only when a failed test's folder is kept in it.
    if (!deathTest) fs::remove(root, error);
    if (g_End) g_End->finished = true;
    return status;
}
