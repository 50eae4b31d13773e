/*
 * Exercises the file, clock and string calls of the Win32 layer on a POSIX host. Each file test
 * works in a folder made by its fixture, fills it mostly through host calls so that the names on
 * disk are known exactly, and then reaches the same files through Win32 names with other letter
 * case or separators. Results are judged by return value, last error and what is left on disk. The
 * clock test swaps in fake hooks that share globals and takes them out again at the end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"
#include "win32/windows.h"

namespace {

class Win32Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = scratch::MakeFolder();
    }
    void Touch(const std::string& name, const std::string& text = "x")
    {
        // The host's own fopen is used, so the name lands on disk in exactly the case given, and
        // text already there is replaced.
        FILE* f = std::fopen((m_Dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    // Collects the names in the order the layer lists them, which lets callers check the sorting
    // too. A pattern that matches nothing gives an empty list.
    std::vector<std::string> Scan(const std::string& pattern)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((m_Dir + "\\" + pattern).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            names.push_back(data.cFileName);
        } while (FindNextFileA(find, &data));
        // The last error is read before FindClose, since a further call could overwrite it. A
        // listing must end for want of files and not through another failure.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        return names;
    }
    std::string m_Dir;
};

typedef std::vector<std::string> Names;

TEST_F(Win32Files, WildcardsFollowWindowsRulesAndListSorted)
{
    Touch("b.TXT");
    Touch("a.txt");
    Touch("README");
    Touch("c.lua");
    Touch("a.txt.bak");
    ASSERT_EQ(::system(("mkdir " + m_Dir + "/Sub").c_str()), 0);

    // The order ignores case: README sorts after c.lua, whereas plain byte order would put it
    // before a.txt. The pattern also takes names without a dot, such as README and Sub.
    EXPECT_EQ(Scan("*.*"), (Names{".", "..", "a.txt", "a.txt.bak", "b.TXT", "c.lua", "README", "Sub"}));
    EXPECT_EQ(Scan("*"), Scan("*.*"));
    EXPECT_EQ(Scan("*.txt"), (Names{"a.txt", "b.TXT"}));
    EXPECT_EQ(Scan("?.Lua"), (Names{"c.lua"}));
    // The dot and what follows it may be absent from the name, so README matches although it has
    // no extension.
    EXPECT_EQ(Scan("readme.*"), (Names{"README"}));
    // A pattern that ends in a dot picks names without an extension, and the two dot entries count
    // among them.
    EXPECT_EQ(Scan("*."), (Names{".", "..", "README", "Sub"}));
    EXPECT_TRUE(Scan("*.png").empty());
}

// The full path of a file as the system writes it, for the user to find it:
// from the working folder, separators as the host's, each existing part in
// the letter case it has on disk, "." and ".." gone; the buffer's size rules
// as the platform's own.
TEST_F(Win32Files, FullPathNamesAreTheHostsPaths)
{
    ASSERT_EQ(::mkdir((m_Dir + "/Fennlow").c_str(), 0755), 0);
    // With a null buffer, getcwd allocates the result itself, so it is copied into a string and
    // then freed.
    char* cwd = ::getcwd(nullptr, 0);
    const std::string here = cwd;
    std::free(cwd);
    // The first row mends the folder's case but keeps samplegame.sav as given, since no such file
    // exists. The second drops a single dot, a doubled slash and a step up and down again. The
    // expected paths put the working folder before m_Dir, so m_Dir has to be relative.
    const struct {
        std::string given, full;
    } rows[] = {
        {m_Dir + "\\fennlow\\samplegame.sav", here + "/" + m_Dir + "/Fennlow/samplegame.sav"},
        {here + "/" + m_Dir + "/./Fennlow//../Fennlow/x.sav", here + "/" + m_Dir + "/Fennlow/x.sav"},
        {"/", "/"},
    };
    for (const auto& row : rows) {
        char buffer[MAX_PATH];
        LPSTR name = nullptr;
        const DWORD length = GetFullPathNameA(row.given.c_str(), sizeof(buffer), buffer, &name);
        // On success the length leaves out the terminating null.
        ASSERT_EQ(row.full.size(), length) << row.given;
        EXPECT_EQ(row.full, std::string(buffer)) << row.given;
        const size_t slash = row.full.find_last_of('/');
        // The name pointer must point into the buffer at the part after the last slash. For "/"
        // the slash is at 0 and the size is 1, so no part follows and the pointer must be null.
        if (slash + 1 < row.full.size()) {
            EXPECT_EQ(buffer + slash + 1, name) << row.given;
        } else {
            EXPECT_EQ(nullptr, name) << row.given;
        }
        char small[4];
        // When the buffer is too small the answer is the size needed, terminating null included.
        // "/" would fit into four bytes, so it is given a size of 0 and must answer 2.
        EXPECT_EQ(row.full.size() + 1, GetFullPathNameA(row.given.c_str(), row.full.size() < 4 ? 0 : sizeof(small),
                                                        small, nullptr))
            << row.given;
    }
    EXPECT_EQ(0u, GetFullPathNameA("", 0, nullptr, nullptr));
}

TEST_F(Win32Files, FindDataCarriesAttributesAndSize)
{
    Touch("data.bin", "12345");
    ASSERT_EQ(::system(("mkdir " + m_Dir + "/Folder").c_str()), 0);
    WIN32_FIND_DATAA data;
    // A pattern without wildcards finds the one file without regard to case, and the data carries
    // the name as it is on disk.
    HANDLE find = FindFirstFileA((m_Dir + "/DATA.BIN").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "data.bin");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FindNextFileA(find, &data));
    FindClose(find);

    find = FindFirstFileA((m_Dir + "/fold*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);
    // The mask keeps other attribute bits out of the comparison.
    EXPECT_EQ(GetFileAttributesA((m_Dir + "\\FOLDER").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA((m_Dir + "/nothing").c_str()), INVALID_FILE_ATTRIBUTES);

    // Dot files are hidden; "." and ".." are not.
    Touch(".secret");
    find = FindFirstFileA((m_Dir + "/*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int seen = 0;
    do {
        const bool hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        EXPECT_EQ(hidden, std::string(data.cFileName) == ".secret") << data.cFileName;
        ++seen;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // The five are ".", "..", data.bin, Folder and .secret.
    EXPECT_EQ(seen, 5);

    // A regular file is an archive; what is neither a file nor a folder (a
    // FIFO, a link to a device, a link that leads nowhere) is the system's.
    ASSERT_EQ(::mkfifo((m_Dir + "/pipe.dat").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", (m_Dir + "/null.dat").c_str()), 0);
    ASSERT_EQ(::symlink("gone", (m_Dir + "/gone.dat").c_str()), 0);
    // Only these three kinds are compared, so further bits on an entry do not disturb the check.
    const DWORD KINDS = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM;
    for (const char* name : {"data.bin", "pipe.dat", "null.dat", "gone.dat"}) {
        // Each name is looked up directly, so the link that leads nowhere must still be found as
        // an entry of the folder.
        find = FindFirstFileA((m_Dir + "/" + name).c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << name;
        const DWORD expected = std::string(name) == "data.bin" ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_SYSTEM;
        EXPECT_EQ(data.dwFileAttributes & KINDS, expected) << name;
        FindClose(find);
    }
}

TEST_F(Win32Files, MissingFolderAndBadHandlesFail)
{
    WIN32_FIND_DATAA data;
    // The two errors tell the cases apart: here the folder itself is missing, while below it
    // exists and merely holds no match.
    EXPECT_EQ(FindFirstFileA((m_Dir + "/nope/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA((m_Dir + "/*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The address of a local gives a pointer that is not null, yet was never handed out by
    // FindFirstFileA.
    int notAHandle = 0;
    EXPECT_FALSE(FindNextFileA(&notAHandle, &data));
    EXPECT_FALSE(FindClose(&notAHandle));
}

TEST_F(Win32Files, PathsResolveWithoutRegardToCaseOrSeparator)
{
    ASSERT_EQ(::system(("mkdir -p " + m_Dir + "/Data/Ui").c_str()), 0);
    Touch("Data/Ui/Panel.ui", "panel");
    FILE* f = crt::fopen((m_Dir + "\\data\\UI\\panel.UI").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The array starts as zeros, so the five bytes read into it are already a terminated string.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, 5, f), 5u);
    std::fclose(f);
    EXPECT_STREQ(text, "panel");

    // A new file in an existing folder of other case lands in that folder.
    f = crt::fopen((m_Dir + "/DATA/new.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_NE(GetFileAttributesA((m_Dir + "/Data/new.txt").c_str()), INVALID_FILE_ATTRIBUTES);

    // A folder is never opened as a file.
    EXPECT_EQ(crt::fopen((m_Dir + "/data").c_str(), "rb"), nullptr);
    // Parts that exist take their case from the disk. From the first missing part on, the text
    // stays as given, with only the separators turned.
    EXPECT_EQ(win32::HostPath((m_Dir + "\\DATA\\ui\\missing\\x.txt").c_str()), m_Dir + "/Data/Ui/missing/x.txt");
}

// One way of opening something that is not a regular file. The text in what only labels the
// message when the case fails.
struct SpecialOpen {
    const char* what;
    const char* name;  // in the test's folder, or an absolute path
    const char* mode;
    bool reader;       // somebody holds the FIFO's reading end
};

// Only a regular file is ever opened, for reading or writing, in every mode,
// through a link too: a FIFO (which with nobody at its other end would hold
// the open for ever, and with somebody there would take the data), a device
// or a socket answers null at once, with ENXIO. A font file is read the same
// way. Run in a process of its own with an alarm at a minute, so an open
// that waits fails the test instead of holding it.
TEST_F(Win32Files, OnlyRegularFilesAreEverOpened)
{
    const std::string fifo = m_Dir + "/Pipe.dat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The link's target is relative, so it resolves from the folder the link is in, whatever the
    // working folder is.
    ASSERT_EQ(::symlink("Pipe.dat", (m_Dir + "/link.dat").c_str()), 0);
    const std::vector<SpecialOpen> cases = {
        {"FIFO to read", "pipe.DAT", "rb", false},
        {"FIFO to read and write", "Pipe.dat", "r+b", false},
        {"FIFO to write", "PIPE.dat", "wb", false},
        {"FIFO to write, read by somebody", "Pipe.dat", "wb", true},
        {"FIFO to append, read by somebody", "Pipe.dat", "ab", true},
        {"link to a FIFO, to read", "link.dat", "rb", false},
        {"device", "/dev/null", "rb", false},
    };
    // The block runs in a child process, so its findings come back only through the exit status
    // and stderr. It goes on after a failed case, so one run reports them all.
    EXPECT_EXIT(
        {
            ::alarm(60);
            bool held = false;
            for (const SpecialOpen& c : cases) {
                const std::string name = c.name[0] == '/' ? c.name : m_Dir + "/" + c.name;
                // With O_NONBLOCK, opening the reading end returns at once though nobody writes. A
                // writer then has a peer, so the host alone would let the open succeed, and the
                // refusal has to come from the layer.
                const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
                // Cleared for each case, so that an ENXIO left from the one before cannot pass for
                // a fresh answer.
                errno = 0;
                FILE* f = crt::fopen(name.c_str(), c.mode);
                if (f || errno != ENXIO) {
                    std::fprintf(stderr, "%s: %s (errno %d)\n", c.what, f ? "opened" : "failed otherwise", errno);
                    held = true;
                }
                if (f) std::fclose(f);
                // The reading end is closed within its own case, so the next one starts with
                // nobody at the FIFO.
                if (reader >= 0) ::close(reader);
            }
            if (AddFontResourceA(fifo.c_str()) != 0) {
                std::fprintf(stderr, "a FIFO was taken as a font\n");
                held = true;
            }
            std::_Exit(held ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat st;
    // lstat looks at the entry itself. The modes that write must not have put a regular file in
    // its place.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
}

TEST_F(Win32Files, FoldersAndMoves)
{
    const std::string sub = m_Dir + "\\made";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last part of a path is created; missing parents are an error and are not made on
    // the way.
    EXPECT_FALSE(CreateDirectoryA((m_Dir + "/a/b/c").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    Touch("one.txt", "1");
    Touch("two.txt", "2");
    EXPECT_FALSE(MoveFileExA((m_Dir + "/one.txt").c_str(), (m_Dir + "/two.txt").c_str(), 0));
    // TWO.txt means the existing two.txt, so the replace flag is needed. The move must not leave
    // two files whose names differ only in case.
    EXPECT_TRUE(MoveFileExA((m_Dir + "/one.txt").c_str(), (m_Dir + "/TWO.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetFileAttributesA((m_Dir + "/one.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    FILE* f = crt::fopen((m_Dir + "/two.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The "1" came from one.txt, which shows that its content replaced the "2".
    EXPECT_EQ(std::fgetc(f), '1');
    std::fclose(f);
    EXPECT_TRUE(DeleteFileA((m_Dir + "/Two.TXT").c_str()));
    EXPECT_FALSE(DeleteFileA((m_Dir + "/two.txt").c_str()));
    // A folder is refused here even when empty, and it goes only through RemoveDirectoryA.
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
}

// A move without the replace flag takes a free name or nothing, even when
// others move to the same name at the same moment: of movers released
// together, exactly one lands and every other keeps its file.
TEST_F(Win32Files, MovesWithoutReplacingNeverReplaceAFileMadeMeanwhile)
{
    // A single round might let the movers run one after another, so the race is repeated to make a
    // real overlap likely.
    const int MOVERS = 4;
    const int ROUNDS = 100;
    const std::string target = m_Dir + "/kept.bak";
    int doubled = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        for (int i = 0; i < MOVERS; ++i) Touch("from" + std::to_string(i), std::to_string(i));
        // These two form the starting gate: each mover reports itself ready and spins, and go is
        // set only when all four are waiting.
        std::atomic<int> ready(0);
        std::atomic<bool> go(false);
        // Every thread writes just its own element, and the results are read after the joins, so
        // no lock is needed. The element type is int because a vector of bool packs its bits, and
        // neighbouring writes would then race.
        std::vector<int> moved(MOVERS, 0);
        std::vector<DWORD> errors(MOVERS, 0);
        std::vector<std::thread> movers;
        for (int i = 0; i < MOVERS; ++i) {
            // The index is captured by value, since the loop variable changes and ends while the
            // thread runs. The rest is captured by reference and outlives the threads, which are
            // joined within the round.
            movers.emplace_back([&, i] {
                const std::string source = m_Dir + "/from" + std::to_string(i);
                ++ready;
                while (!go) std::this_thread::yield();
                moved[i] = MoveFileExA(source.c_str(), target.c_str(), 0) ? 1 : 0;
                // The last error belongs to the thread that made the call, so it is fetched here
                // and not after the join.
                errors[i] = moved[i] ? 0 : GetLastError();
            });
        }
        while (ready < MOVERS) std::this_thread::yield();
        go = true;
        for (std::thread& mover : movers) mover.join();
        int landed = 0;
        for (int i = 0; i < MOVERS; ++i) {
            landed += moved[i];
            if (!moved[i]) {
                EXPECT_EQ(errors[i], static_cast<DWORD>(ERROR_ALREADY_EXISTS));
                // A mover that lost must still have its source file.
                EXPECT_NE(GetFileAttributesA((m_Dir + "/from" + std::to_string(i)).c_str()), INVALID_FILE_ATTRIBUTES);
            }
        }
        // Any count but one is a bad round: two or more mean a file was overwritten, none means
        // that all were turned away.
        if (landed != 1) ++doubled;
        // The name has to be free again before the next round, or no mover could land.
        ASSERT_TRUE(DeleteFileA(target.c_str()));
        for (int i = 0; i < MOVERS; ++i)
            if (!moved[i]) DeleteFileA((m_Dir + "/from" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(doubled, 0) << "rounds in which more than one move took the name, of " << ROUNDS;
}

// The temporary file of a save: new, unique, in the target's folder (found
// without regard to case), writable; none where the folder does not exist.
TEST_F(Win32Files, TempFilesBesideATargetAreNewAndUnique)
{
    ASSERT_EQ(std::system(("mkdir " + m_Dir + "/Sub").c_str()), 0);
    std::string first, second, reason;
    // The returned name carries the folder as "Sub", its case on disk, although the path given
    // says "SUB".
    FILE* a = crt::CreateTempFileBeside((m_Dir + "\\SUB\\target.pak").c_str(), first, reason);
    // The first file is still there, so the same target must lead to a different name.
    FILE* b = crt::CreateTempFileBeside((m_Dir + "/Sub/target.pak").c_str(), second, reason);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        // Searching backwards from position 0 can only match at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(name.rfind(m_Dir + "/Sub/target.pak.", 0), 0u) << name;
        // Only the length counts here: six characters stand between the target's name and ".tmp".
        EXPECT_EQ(name.size(), (m_Dir + "/Sub/target.pak.XXXXXX.tmp").size()) << name;
    }
    // With glibc, fputs answers 1 for success and not the number of characters written.
    EXPECT_EQ(std::fputs("data", a), 1);
    std::fclose(a);
    std::fclose(b);
    EXPECT_EQ(Scan("Sub\\*.tmp").size(), 2u);
    std::string none = "unchanged";
    EXPECT_EQ(crt::CreateTempFileBeside((m_Dir + "/missing/target.pak").c_str(), none, reason), nullptr);
    // A failure empties the name, so the caller is not left with an old one, and the reason holds
    // the system's text for the error.
    EXPECT_EQ(none, "");
    EXPECT_EQ(reason, std::strerror(ENOENT));
}

TEST_F(Win32Files, PatternsWithoutAFolderScanTheCurrentOne)
{
    Touch("one.TXT");
    Touch("two.txt");
    // The current folder belongs to the whole process, and m_Dir is relative to it, so it is saved
    // here and put back before the names are compared.
    char before[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof(before), before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(m_Dir.c_str()));
    WIN32_FIND_DATAA data;
    std::vector<std::string> names;
    HANDLE find = FindFirstFileA("*.txt", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    char inside[4096];
    const DWORD length = GetCurrentDirectoryA(sizeof(inside), inside);
    // Only the tail is compared, because the call gives an absolute path and m_Dir is just its
    // last part.
    EXPECT_EQ(std::string(inside).substr(length - m_Dir.size()), m_Dir);
    EXPECT_EQ(GetCurrentDirectoryA(3, inside), length + 1);  // too small: the size needed
    ASSERT_TRUE(SetCurrentDirectoryA(before));
    EXPECT_EQ(names, (Names{"one.TXT", "two.txt"}));
}

// The hooks are plain functions without an argument for state, so the fake clock and the slept
// total live in globals that the test reads and sets.
LONGLONG g_FakeTicks = 0;
LONGLONG FakeCounter() { return g_FakeTicks; }
DWORD g_Slept = 0;
void FakeSleep(DWORD ms) { g_Slept += ms; }

TEST(Win32Time, CounterRunsAtTenMegahertzAndHooksReplaceClockAndSleep)
{
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10000000);

    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    EXPECT_GE(b.QuadPart, a.QuadPart);

    win32::SetCounterHook(FakeCounter);
    win32::SetSleepHook(FakeSleep);
    // The value is 2 to the power of 32 plus 25000, so the high half must read 1 and the low half
    // 25000.
    g_FakeTicks = 0x100000000LL + 25000;
    QueryPerformanceCounter(&a);
    EXPECT_EQ(a.u.LowPart, 25000u);
    EXPECT_EQ(a.u.HighPart, 1);
    // There are 10000 ticks to a millisecond, so 4294992296 ticks give 429499 milliseconds, with
    // the remainder dropped.
    EXPECT_EQ(GetTickCount(), static_cast<DWORD>(g_FakeTicks / 10000));
    Sleep(100);
    Sleep(1);
    // The fake only adds up the requests, 100 and 1, so the test itself does not wait.
    EXPECT_EQ(g_Slept, 101u);
    // Setting a hook returns the one it displaces. Passing null here takes both fakes out, so
    // later tests do not run on them.
    EXPECT_EQ(win32::SetCounterHook(nullptr), &FakeCounter);
    EXPECT_EQ(win32::SetSleepHook(nullptr), &FakeSleep);
}

TEST(Win32Crt, CaselessCompareAndCaseChange)
{
    EXPECT_EQ(_stricmp("Hello", "hELLO"), 0);
    // This holds only when case is folded: in ASCII "a" is 97 and "B" is 66, so a plain comparison
    // would give the opposite sign.
    EXPECT_LT(_stricmp("a", "B"), 0);
    // The fourth characters differ, which shows that the comparison stops after three.
    EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
    // An array and not a pointer to a literal, because both calls change the text in place and
    // return it. The second therefore starts from the result of the first.
    char text[] = "MiXed 1";
    EXPECT_STREQ(_strupr(text), "MIXED 1");
    EXPECT_STREQ(_strlwr(text), "mixed 1");
}

}  // namespace
