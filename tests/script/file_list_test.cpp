/*
 * Checks what FileList makes of a small tree of files on disk: which names a pattern matches, what
 * it tells of an entry, how it sorts them and how it reports a folder it cannot list. FileListTest
 * lays out the tree before each test, and Paths turns a list into sorted names so that the order
 * in which the system lists a folder has no say. Since Build appends, a test that wants one
 * pattern's matches starts from a new list. FolderNotListed runs its checks in a child process,
 * through the C++ calls first and then through a Lua script.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "luaplus/luaplus.h"
#include "script/file_list.h"
#include "script/scripthelper.h"
#include "support/log_capture.h"

namespace {

// Creates the file or replaces its text. The folder must be there already, since a stream that
// cannot open its file writes nothing and says nothing.
void Touch(const std::string& path, const std::string& text = "x")
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // caller goes on.
    std::ofstream(path) << text;
}

// Its tree holds at least one name for every rule under test. The read-only mode is set after the
// files are written, as a file of mode 0444 would refuse an ordinary user's write.
class FileListTest : public ::testing::Test {
protected:
    // Every test reads the tree in its own scratch folder.
    void SetUp() override
    {
        ::mkdir("tree", 0755);
        ::mkdir("tree/sub", 0755);
        // Mixed letter case serves the matching, 9, 10 and 100 serve both the single-character
        // wildcard and the sort by number, and "two.dots.txt" shows at which dot a name is split.
        for (const char* name : {"Alpha.txt", "beta.TXT", "gamma", ".hidden", "level10.lvl", "level9.lvl",
                                 "level100.lvl", "readonly.txt", "two.dots.txt", "sub/inner.txt"}) {
            Touch(std::string("tree/") + name);
        }
        ::chmod("tree/readonly.txt", 0444);
    }

    // Collects the listed paths in byte order, the order in which the expected lists must be
    // written: capitals come before small letters, and "level10.lvl" before "level100.lvl" because
    // '.' is less than '0'.
    static std::vector<std::string> Paths(const script::FileList& list)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < list.GetFileC(); ++i) paths.push_back(list.GetFileName(i));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

// One pattern and the paths it must give, spelled as the list spells them, with the pattern's own
// folder in front.
struct PatternCase {
    const char* pattern;
    std::vector<std::string> expected;  // sorted
};

TEST_F(FileListTest, WildcardsFollowTheWindowsRules)
{
    // "*.*" also takes names without a dot, such as gamma, and the entries "." and "..". A '?'
    // stands for one character, so "level?.lvl" takes level9 but not level10. Letter case is
    // ignored in matching while the results keep the disk's spelling, and backslashes in the
    // folder part come back as written. A pattern without a wildcard gives the entry itself.
    // "/tmp" comes back as "tmp", because the folder part of a path whose one separator leads it
    // is empty.
    const std::vector<PatternCase> cases = {
        {"tree/*.txt", {"tree/Alpha.txt", "tree/beta.TXT", "tree/readonly.txt", "tree/two.dots.txt"}},
        {"tree/*.*", {"tree/.", "tree/..", "tree/.hidden", "tree/Alpha.txt", "tree/beta.TXT", "tree/gamma",
                      "tree/level10.lvl", "tree/level100.lvl", "tree/level9.lvl", "tree/readonly.txt", "tree/sub",
                      "tree/two.dots.txt"}},
        {"tree/level?.lvl", {"tree/level9.lvl"}},
        {"tree/LEVEL1*.LVL", {"tree/level10.lvl", "tree/level100.lvl"}},
        {"tree/gamma", {"tree/gamma"}},
        {"tree\\sub\\*.txt", {"tree\\sub\\inner.txt"}},
        {"tree/nothing*", {}},
        {"tree/missing/*", {}},
        {"/tmp", {"tmp"}},
    };
    for (const PatternCase& c : cases) {
        // A new list for each case, since a second Build on the same one would add to the earlier
        // matches.
        script::FileList list;
        list.Build(c.pattern);
        EXPECT_EQ(Paths(list), c.expected) << c.pattern;
    }
}

// Reads the attributes of every entry of the tree, then shows that an index outside the list gives
// an empty answer.
TEST_F(FileListTest, AttributesAndNameParts)
{
    script::FileList list;
    list.Build("tree/*");
    int checked = 0;
    for (int i = 0; i < list.GetFileC(); ++i) {
        const std::string path = list.GetFileName(i);
        SCOPED_TRACE(path);
        // "." and ".." count as folders, yet the next check wants them not hidden, although their
        // names begin with a dot as ".hidden" does.
        EXPECT_EQ(list.IsDirectory(i), path == "tree/sub" || path == "tree/." || path == "tree/..");
        EXPECT_EQ(list.IsHidden(i), path == "tree/.hidden");
        EXPECT_FALSE(list.IsSystem(i));
        if (path == "tree/readonly.txt") {
            EXPECT_TRUE(list.IsReadOnly(i));
            ++checked;
        }
        if (path == "tree/Alpha.txt") {
            EXPECT_FALSE(list.IsReadOnly(i));
            EXPECT_EQ(list.GetBaseFileName(i), "Alpha");
            EXPECT_EQ(list.GetExtension(i), "txt");
            ++checked;
        }
        if (path == "tree/two.dots.txt") {
            // The name is cut at its last dot, so the earlier one stays in the base name.
            EXPECT_EQ(list.GetBaseFileName(i), "two.dots");
            ++checked;
        }
        if (path == "tree/sub") {
            EXPECT_EQ(path.back(), 'b');  // no trailing separator
            ++checked;
        }
    }
    // The four branches above run only if their entry is listed. Without this count, a list that
    // lacked one of them would pass unnoticed.
    EXPECT_EQ(checked, 4);
    // Both ends are tried: -1, and the count itself, which is the first index past the last entry.
    EXPECT_EQ(list.GetFileName(-1), "");
    EXPECT_EQ(list.GetFileName(list.GetFileC()), "");
    EXPECT_EQ(list.GetBaseFileName(999), "");
    EXPECT_EQ(list.GetExtension(999), "");
    EXPECT_EQ(list.GetDate(999), "");
    EXPECT_FALSE(list.IsDirectory(999));
    EXPECT_EQ(list.GetEntry(999), nullptr);

    // A second Build appends.
    const int count = list.GetFileC();
    list.Build("tree/gamma");
    EXPECT_EQ(list.GetFileC(), count + 1);
    list.Reset();
    EXPECT_EQ(list.GetFileC(), 0);
}

TEST_F(FileListTest, NamePartsOfUnusualPaths)
{
    ::mkdir("dir.x", 0755);
    Touch("dir.x/file");
    Touch("noext");
    script::FileList list;
    list.Build("dir.x/file");
    list.Build("noext");
    ASSERT_EQ(list.GetFileC(), 2);
    EXPECT_EQ(list.GetBaseFileName(0), "file");
    // The extension is whatever follows the last dot of the whole path, even when that dot belongs
    // to a folder: "dir.x/file" gives "x/file". Where there is no dot at all, as in "noext", it is
    // the whole path.
    EXPECT_EQ(list.GetExtension(0), "x/file");
    EXPECT_EQ(list.GetExtension(1), "noext");
    EXPECT_EQ(list.GetBaseFileName(1), "noext");
}

// The text is day, month and year, then hour and minute, with a blank in place of a leading zero:
// 09:04 becomes " 9 4". Seconds are left out.
TEST_F(FileListTest, DateIsTheLastWriteTimeInUtcWithBlanks)
{
    // 5 March 2010, 09:04:30 UTC.
    const time_t when = 1267779870;
    Touch("dated.txt");
    // Access and modification time get the same value, so the date read back does not depend on
    // the order of the two fields.
    struct utimbuf times = {when, when};
    ASSERT_EQ(::utime("dated.txt", &times), 0);
    script::FileList list;
    list.Build("dated.txt");
    ASSERT_EQ(list.GetFileC(), 1);
    EXPECT_EQ(list.GetDate(0), " 5: 3:2010- 9 4");

    // FormatDate takes Windows file time, which counts steps of 100 nanoseconds from 1601. The sum
    // moves a Unix time to that start, 11644473600 seconds earlier, and then scales seconds to
    // steps.
    const uint64_t ticks = (static_cast<uint64_t>(when) + 11644473600ULL) * 10000000ULL;
    EXPECT_EQ(script::FileList::FormatDate(ticks), " 5: 3:2010- 9 4");
    // A leap day at midnight, where both hour and minute are a blank and a zero. The next line
    // takes the last second of a year: 23:59:59 gives "2359", so the seconds are cut and not
    // rounded up into the next day.
    EXPECT_EQ(script::FileList::FormatDate((951782400ULL + 11644473600ULL) * 10000000ULL), "29: 2:2000- 0 0");
    EXPECT_EQ(script::FileList::FormatDate((1735689599ULL + 11644473600ULL) * 10000000ULL), "31:12:2024-2359");
}

// Every link along the path is resolved, so the folders a link leads back to
// have one name however they are reached; "" where the path leads nowhere.
struct RealPathCase {
    const char* pattern;
    const char* real;  // appended to the scratch folder's real path; nullptr for ""
};

TEST_F(FileListTest, RealPathResolvesEveryLink)
{
    // A link's target is read from the folder that holds the link, so "tree/up" leads to the
    // scratch folder and "tree/self" to tree. "tree/gone" points at nothing.
    ASSERT_EQ(::symlink("..", "tree/up"), 0);
    ASSERT_EQ(::symlink(".", "tree/self"), 0);
    ASSERT_EQ(::symlink("sub", "tree/link"), 0);
    ASSERT_EQ(::symlink("Alpha.txt", "tree/alias.txt"), 0);
    ASSERT_EQ(::symlink("nowhere", "tree/gone"), 0);
    // The scratch folder may itself be reached through a link, so the expected paths start from
    // its resolved name. realpath allocates the result here, hence the copy and the free.
    char* scratch = ::realpath(".", nullptr);
    ASSERT_NE(scratch, nullptr);
    const std::string here = scratch;
    std::free(scratch);

    const std::vector<RealPathCase> cases = {
        {"tree/sub", "/tree/sub"},
        {"tree/up", ""},
        {"tree/self", "/tree"},
        {"tree/link", "/tree/sub"},
        {"tree/up/tree/link", "/tree/sub"},
        {"TREE/SUB", "/tree/sub"},
        {"tree/alias.txt", "/tree/Alpha.txt"},
        {"tree/gone", nullptr},
    };
    for (const RealPathCase& c : cases) {
        script::FileList list;
        list.Build(c.pattern);
        // "tree/gone" must be listed too: a link to nothing is still an entry of its folder, and
        // only its real path is empty.
        ASSERT_EQ(list.GetFileC(), 1) << c.pattern;
        // An empty `real` means the scratch folder itself, as for "tree/up", while nullptr means
        // that no real path is expected.
        EXPECT_EQ(list.GetRealPath(0), c.real ? here + c.real : std::string()) << c.pattern;
    }
    script::FileList list;
    list.Build("tree/sub");
    EXPECT_EQ(list.GetRealPath(1), "");
    EXPECT_EQ(list.GetRealPath(-1), "");
}

// Numbers are compared by value: as text, level10 and level100 would come before level9. A path
// without a number goes last, which is where Alpha.txt ends up.
TEST_F(FileListTest, SortNumberByTheFirstNumberInThePath)
{
    script::FileList list;
    list.Build("tree/level*.lvl");
    list.Build("tree/Alpha.txt");
    list.SortNumber();
    ASSERT_EQ(list.GetFileC(), 4);
    EXPECT_EQ(list.GetFileName(0), "tree/level9.lvl");
    EXPECT_EQ(list.GetFileName(1), "tree/level10.lvl");
    EXPECT_EQ(list.GetFileName(2), "tree/level100.lvl");
    EXPECT_EQ(list.GetFileName(3), "tree/Alpha.txt");

    // A number too large for a signed 64-bit integer must still rank above 1. Had it wrapped to a
    // negative value, x would come first.
    script::FileList::Entry a, b;
    a.path = "x99999999999999999999";
    b.path = "y1";
    EXPECT_FALSE(script::FileList::CompareNumbers(a, b));
    EXPECT_TRUE(script::FileList::CompareNumbers(b, a));
}

// The folder part runs up to and including the last separator of either kind, and keeps the
// separators as written. It is empty when there is none, or when the only one is the first
// character.
TEST_F(FileListTest, FolderPartOfAPattern)
{
    EXPECT_EQ(script::FileList::FolderOf("anim/*.sbp"), "anim/");
    EXPECT_EQ(script::FileList::FolderOf("a\\b/c\\*.x"), "a\\b/c\\");
    EXPECT_EQ(script::FileList::FolderOf("*.sbp"), "");
    EXPECT_EQ(script::FileList::FolderOf("/x"), "");
}

TEST_F(FileListTest, SearchDirMakesANewListEveryCall)
{
    script::FileList* first = script::SearchDir("tree/*.txt");
    script::FileList* second = script::SearchDir("tree/*.txt");
    ASSERT_NE(first, nullptr);
    // Were one list shared between calls, the second Build would append to it and the first caller
    // would see eight entries; the count of four below is taken after both calls.
    ASSERT_NE(first, second);
    EXPECT_EQ(Paths(*first), Paths(*second));
    EXPECT_EQ(first->GetFileC(), 4);
}

// A folder that is there but cannot be listed whole is a failure, said in
// the log and by Build's answer, never an empty or partial list: one that
// cannot be read, one whose entries cannot be looked at (read but not
// entered), and a name looked up in such a folder. A folder that does not
// exist is no failure: it has nothing to list. Run as a user the folders'
// modes keep out (root reads every folder).
struct UnlistedCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* pattern;
    const char* failure;  // "" when the list is only empty
};

// The file name comes to 304 characters, beyond the 255 bytes that common file systems allow. It
// is a global because a case keeps only the pointer from c_str(), which must stay valid while the
// tests run.
const std::string LONG_NAME = "tree/" + std::string(300, 'n') + ".txt";

class FolderNotListed : public FileListTest, public ::testing::WithParamInterface<UnlistedCase> {};

TEST_P(FolderNotListed, IsAFailureNotAnEmptyList)
{
    const UnlistedCase& c = GetParam();
    ::mkdir("tree/unreadable", 0755);
    ::mkdir("tree/unenterable", 0755);
    // The files go in before the modes change, since an ordinary user could not create them
    // afterwards.
    Touch("tree/unreadable/kept.txt");
    Touch("tree/unenterable/kept.txt");
    // Mode 0311 lets a user enter the folder but not read its names. Mode 0644 below does the
    // reverse for its owner: the names can be read, but nothing inside can be reached.
    ASSERT_EQ(::chmod("tree/unreadable", 0311), 0);
    ASSERT_EQ(::chmod("tree/unenterable", 0644), 0);
    // Giving up root cannot be undone, so a child process does it and the parent can still restore
    // the modes. The group goes first, because after setuid the process may no longer change it.
    // The exit code names the step that failed: 3 for the change of user, 4 for Build's answer, 5
    // for the log line, 6 for the script.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
            logcap::Start();
            script::FileList list;
            const bool built = list.Build(c.pattern);
            if (built != (*c.failure == 0) || list.GetFileC() != 0 || list.GetFailure() != c.failure) {
                std::fprintf(stderr, "built %d, %d entries, failure \"%s\"\n", built, list.GetFileC(),
                             list.GetFailure().c_str());
                std::_Exit(4);
            }
            const std::string line = std::string("Unable to search ") + c.pattern + ": " + c.failure;
            if (*c.failure && logcap::Count(line) != 1) std::_Exit(5);
            // A script stops at the failure, with its file and line.
            LuaPlus::LuaState* state = script::CreateState();
            script::FileList::RegisterLua(state->GetCState());
            for (const std::string call : {"SearchDir", "SearchDir('tree/*'):Build"}) {
                const std::string chunk = "local list = " + call + "('" + c.pattern + "')";
                const bool ran = state->DoString(chunk.c_str()) == 0;
                // Only the end of the error is compared, because Lua puts the chunk's name in
                // front of it. The chunk is a single line, hence the 1.
                const std::string raised =
                    std::string("]:1: ") + (call == "SearchDir" ? "SearchDir: " : "Build: ") + c.failure;
                const std::string& error = state->GetLastError();
                // The length is checked first: for an error shorter than the expected end, the
                // subtraction would wrap round to a huge position.
                if (ran != (*c.failure == 0) ||
                    (!ran && (error.size() < raised.size() ||
                              error.compare(error.size() - raised.size(), raised.size(), raised) != 0))) {
                    std::fprintf(stderr, "%s: %s\n", call.c_str(), state->GetLastError().c_str());
                    std::_Exit(6);
                }
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod("tree/unreadable", 0755);
    ::chmod("tree/unenterable", 0755);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderNotListed,
    ::testing::Values(
        UnlistedCase{"Unreadable", "tree/unreadable/*", "the folder tree/unreadable/ cannot be listed: Access is denied."},
        UnlistedCase{"Unenterable", "tree/unenterable/*.txt",
                     "the folder tree/unenterable/ cannot be listed: Access is denied."},
        UnlistedCase{"OneNameInAnUnenterableFolder", "tree/unenterable/kept.txt",
                     "the folder tree/unenterable/ cannot be listed: Access is denied."},
        // The system refuses to look a name up there whether it is there
        // or not: a failure too, never an empty list.
        UnlistedCase{"AbsentNameInAnUnenterableFolder", "tree/unenterable/absent.txt",
                     "the folder tree/unenterable/ cannot be listed: Access is denied."},
        // A name in another letter case is looked for in the listing, which
        // a folder that cannot be read does not give.
        UnlistedCase{"NameInAnotherCaseInAnUnreadableFolder", "tree/unreadable/KEPT.TXT",
                     "the folder tree/unreadable/ cannot be listed: Access is denied."},
        // A name longer than a folder can hold is not there: no failure.
        UnlistedCase{"NameLongerThanAFolderHolds", LONG_NAME.c_str(), ""},
        UnlistedCase{"Missing", "tree/missing/*", ""}),
    [](const ::testing::TestParamInfo<UnlistedCase>& info) { return std::string(info.param.name); });

// Looks up one file by its exact name and fills the caller's record with its name, size and
// checksum.
TEST_F(FileListTest, FileInfoFindsOneFileWithItsCrc)
{
    Touch("info.txt", "123456789");
    script::FileInfoRecord record;
    ASSERT_TRUE(script::FileInfo("info.txt", record, true));
    EXPECT_TRUE(record.found);
    EXPECT_EQ(record.name, "info.txt");
    EXPECT_EQ(record.size, 9u);
    // For these nine digits the usual CRC-32 is 0xCBF43926. The value here is its complement, so
    // the final inversion of the bits is left out.
    EXPECT_EQ(record.crc, 0x340BC6D9u);
    EXPECT_FALSE(script::FileInfo("missing.txt", record, true));
    // The record still holds the first file's data, so the failed lookup has to clear `found`
    // itself.
    EXPECT_FALSE(record.found);
}

}  // namespace
