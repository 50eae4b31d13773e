/*
 * Checks the Win32 window handler against an emulated Windows layer: display modes, frame size,
 * cursors, icons, the save folder, the interface language and system error boxes. Each test first
 * sets up the outside state, such as a display mode, environment variables or files on disk, and
 * then builds a Handler that reads it. Handler replaces the calls that would reach the message
 * stream with flags and counters, so the tests can see a quit or a lost focus without running a
 * loop. The fixtures reset the emulated layer around each test and put back the environment they
 * change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "support/bcol_writer.h"
#include "lang/tables/strman.h"
#include "util/log.h"
#include "win32/testing.h"

namespace {

// The window handler with the parts that belong to the message stream made
// observable.
class Handler : public WindowHandlerWin32 {
public:
    Handler() : WindowHandlerWin32(nullptr) {}
    bool Quit() override
    {
        // Sets the flags and leaves out the base class, so a severe error can be seen through
        // IsQuitting while the test carries on.
        m_Quitting = m_Paused = true;
        return true;
    }
    bool Idle() override { return true; }
    bool OnFocusLost() override
    {
        ++m_FocusLost;
        return true;
    }
    std::string GetGameName() override { return m_GameName; }

    int m_FocusLost = 0;
    // Empty by default, which gives a save folder without a level for the game.
    std::string m_GameName;
    int m_Loads = 0;

protected:
    HCURSOR LoadCursorFile(const std::string& fileName) override
    {
        // Counted before the load is tried, so failed loads count as well.
        ++m_Loads;
        return WindowHandlerWin32::LoadCursorFile(fileName);
    }
};

// Its default language is one that no case has as its locale or table, so a "danish" result can
// only come from the fallback.
class App : public GameApp {
public:
    explicit App(WindowHandler* handler) : GameApp(handler) {}
    std::string GetDefaultLanguage() const override { return "danish"; }
};

// Call this before building a Handler, which keeps the desktop mode it finds at construction.
void Desktop(DWORD w, DWORD h, DWORD bits = 32)
{
    win32::DisplayMode m;
    m.width = w;
    m.height = h;
    m.bits = bits;
    win32::ConfigureDisplay(m);
}

// Message box hooks capture the fixture or locals of a test by reference, so none may run once its
// test is over. Derived fixtures call this SetUp first and this TearDown last.
class WindowHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { win32::testing::Reset(); }
    void TearDown() override { win32::testing::Reset(); }
};

struct WideCase {
    DWORD width;
    DWORD height;
    bool wide;
};

class Widescreen : public WindowHandlerTest, public ::testing::WithParamInterface<WideCase> {};

TEST_P(Widescreen, IsDecidedFromTheDesktopAtConstruction)
{
    // A depth of 16 differs from the helper's default of 32, so the check on the bits shows that
    // the value was read from the display.
    Desktop(GetParam().width, GetParam().height, 16);
    Handler h;
    EXPECT_EQ(GetParam().wide, h.IsResolutionSwitchEnabled());
    uint32_t w = 0, ht = 0, bits = 0;
    h.GetDesktopMode(w, ht, bits);
    EXPECT_EQ(GetParam().width, w);
    EXPECT_EQ(GetParam().height, ht);
    EXPECT_EQ(16u, bits);
}

// The shape alone does not decide: 1680x1050 has a ratio of 1.6 and counts as wide, while 800x480
// has about 1.67 and does not. 1440x960, at 1.5, is not wide either.
INSTANTIATE_TEST_SUITE_P(Desktops, Widescreen,
                         ::testing::Values(WideCase{1680, 1050, true}, WideCase{1920, 1080, true},
                                           WideCase{1152, 864, false}, WideCase{1280, 1024, false},
                                           WideCase{800, 480, false}, WideCase{1440, 960, false},
                                           WideCase{1024, 768, false}));

TEST_F(WindowHandlerTest, ResolutionChangeRoundTrip)
{
    Desktop(1680, 1050);
    Handler h;
    // The current size: nothing to do, the flag stays.
    EXPECT_TRUE(h.ChangeResolution(1680, 1050, 16));
    // The request named 16 bits on a 32-bit desktop, so a different depth at the same size does
    // not count as a change.
    EXPECT_FALSE(h.IsResolutionChanged());

    EXPECT_TRUE(h.ChangeResolution(1280, 720, 32));
    EXPECT_TRUE(h.IsResolutionChanged());
    EXPECT_EQ(1280, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(720, GetSystemMetrics(SM_CYSCREEN));
    uint32_t w, ht, bits;
    // ReadDesktopMode asks for the mode in force and gets 1280, while GetDesktopMode answers with
    // the one kept from construction. RestoreResolution needs that kept mode to find its way back.
    h.ReadDesktopMode(w, ht, bits);
    EXPECT_EQ(1280u, w);
    h.GetDesktopMode(w, ht, bits);
    EXPECT_EQ(1680u, w);  // the stored desktop stays

    EXPECT_FALSE(h.ChangeResolution(1234, 567, 32));  // not a mode of the display
    // A refused mode leaves the earlier change in force, so the size and the flag both stay as
    // they were.
    EXPECT_EQ(1280, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_TRUE(h.IsResolutionChanged());

    EXPECT_TRUE(h.RestoreResolution());
    EXPECT_FALSE(h.IsResolutionChanged());
    EXPECT_EQ(1680, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(1050, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(WindowHandlerTest, FrameSizeFromTheMetrics)
{
    Handler h;
    uint32_t w = 0, ht = 0;
    h.GetFrameSize(w, ht);
    EXPECT_EQ(2u, w);
    EXPECT_EQ(19u + 2u + 19u, ht);
}

TEST_F(WindowHandlerTest, CursorsLoadOnceAndBrokenOnesHide)
{
    Handler h;
    const std::string good = std::string(TARVIK_SOURCE_DIR) + "/tests/platform_win32/fixtures/diagonal.cur";
    EXPECT_TRUE(h.SetCursor(good));
    ASSERT_NE(nullptr, GetCursor());
    HCURSOR first = GetCursor();
    std::string upper = good;
    // "diagonal.cur" has twelve characters, so just the file name changes case and the folder part
    // stays. The load count of 1 below proves that the cursor came from the set and not from a
    // second read.
    upper.replace(upper.size() - 12, 12, "DIAGONAL.CUR");  // the set ignores letter case
    EXPECT_TRUE(h.SetCursor(upper));
    EXPECT_EQ(first, GetCursor());
    EXPECT_EQ(1, h.m_Loads);

    // A cursor that cannot be loaded still returns true; the current cursor becomes null, which
    // hides it.
    EXPECT_TRUE(h.SetCursor("missing.cur"));
    EXPECT_EQ(nullptr, GetCursor());
    EXPECT_TRUE(h.SetCursor("missing.cur"));
    EXPECT_EQ(2, h.m_Loads);  // a failed load is not retried
    // The failed name keeps an entry of its own beside the good one, and that entry is what
    // prevents another load.
    EXPECT_EQ(2, h.GetCursorCount());
    EXPECT_TRUE(h.SetCursor(good));
    EXPECT_EQ(first, GetCursor());
}

// CaptureLog is a plain function with no object to write to, so the lines go into a global. Clear
// it before capturing, or lines from an earlier case could satisfy the search.
std::vector<std::string> g_LogLines;
void CaptureLog(const char* text) { g_LogLines.push_back(text); }
bool LoggedLine(const std::string& text)
{
    for (const std::string& line : g_LogLines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Each case sets exactly one of file and missing. The success path relies on this, because it
// passes file to std::remove.
struct IconCase {
    const char* name;
    // The lambdas in the case list capture nothing, so they convert to this plain function
    // pointer.
    HICON (*set)(WindowHandlerWin32&);
    const char* file;  // written as an icon file before the call, or null
    const char* missing;  // the log line of a refusal, or null
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IconCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class Icons : public WindowHandlerTest, public ::testing::WithParamInterface<IconCase> {};

// This Windows layer has no module resources; the icons a game's host asks
// for by resource name or number are icon files in the data folder.
TEST_P(Icons, ComeFromTheIconFileNamedByTheResource)
{
    const IconCase& c = GetParam();
    if (c.file) {
        // The cursor fixture with its type word turned to 1 is an icon file.
        std::ifstream in(std::string(TARVIK_SOURCE_DIR) + "/tests/platform_win32/fixtures/diagonal.cur",
                         std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 2u);
        // The type word starts at offset 2 with its low byte first, so changing this one byte is
        // enough.
        bytes[2] = 1;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the handler reads it.
        std::ofstream(c.file, std::ios::binary) << bytes;
    }
    Handler h;
    ASSERT_TRUE(h.CreateAppWindow("TarvikIconTest", "Icons", 0, 0, 320, 240));
    // Kept from before the call, to show that a refusal leaves the icon unchanged.
    HICON system = h.GetIconBig();
    g_LogLines.clear();
    // Installed around the one call under test, so lines logged while the window was created are
    // not captured.
    util::Log::Instance().SetCallback(&CaptureLog);
    HICON icon = c.set(h);
    util::Log::Instance().SetCallback(nullptr);
    if (c.missing) {
        EXPECT_EQ(nullptr, icon);
        EXPECT_TRUE(LoggedLine(c.missing));
        EXPECT_EQ(system, h.GetIconBig());
        return;
    }
    ASSERT_NE(nullptr, icon);
    int w = 0, ht = 0;
    EXPECT_TRUE(win32::GetCursorImage(icon, &w, &ht, nullptr, nullptr, nullptr));
    EXPECT_EQ(icon, h.GetIconBig()) << "a class registered from now on takes it";
    // The window has it too: setting another one hands it back.
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageA(h.GetHandle(), WM_SETICON, ICON_BIG, 0));
    std::remove(c.file);
}

// A number is turned into a file name just as a name is: 101 asks for 101.ico and "game" for
// game.ico. The case names become part of the test names, so they may hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Resources, Icons,
    ::testing::Values(
        IconCase{"ByName", [](WindowHandlerWin32& h) { return h.SetIconFromResource("game"); }, "game.ico", nullptr},
        IconCase{"ByNumber", [](WindowHandlerWin32& h) { return h.SetIconFromId(101); }, "101.ico", nullptr},
        IconCase{"NameWithoutFile", [](WindowHandlerWin32& h) { return h.SetIconFromResource("nothing"); }, nullptr,
                 "Unable to load icon nothing.ico"},
        IconCase{"NumberWithoutFile", [](WindowHandlerWin32& h) { return h.SetIconFromId(7); }, nullptr,
                 "Unable to load icon 7.ico"}),
    [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

class Folders : public WindowHandlerTest {
protected:
    void SetUp() override
    {
        WindowHandlerTest::SetUp();
        const char* xdg = std::getenv("XDG_DATA_HOME");
        // A separate flag keeps an unset variable apart from an empty one, so TearDown can restore
        // either state.
        m_HadXdg = xdg != nullptr;
        if (xdg) m_Xdg = xdg;
        m_Dir = std::filesystem::absolute("save").string();
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override
    {
        if (m_HadXdg)
            setenv("XDG_DATA_HOME", m_Xdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // The overload with an error code reports a failed removal there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
        WindowHandlerTest::TearDown();
    }
    bool IsDir(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    bool m_HadXdg = false;
    std::string m_Xdg;
    std::string m_Dir;
};

TEST_F(Folders, SaveFolderUnderThePerUserFolder)
{
    // The fixture does not create "share", so the handler has to make that level as well as the
    // ones below it.
    setenv("XDG_DATA_HOME", (m_Dir + "/share").c_str(), 1);
    Handler h;
    // The handler joins its parts with backslashes, while stat needs the same path with forward
    // slashes, hence the two spellings.
    EXPECT_EQ(m_Dir + "/share\\Fennlow\\", h.GetSaveFolder());
    EXPECT_TRUE(IsDir(m_Dir + "/share/Fennlow"));
    EXPECT_EQ(m_Dir + "/share\\Fennlow\\", h.GetSaveFolder());  // already there: fine
    // The name is read on each call, so the same handler now answers with a deeper folder.
    h.m_GameName = "Game";
    EXPECT_EQ(m_Dir + "/share\\Fennlow\\Game\\", h.GetSaveFolder());
    EXPECT_TRUE(IsDir(m_Dir + "/share/Fennlow/Game"));
    EXPECT_EQ(0, h.m_FocusLost);

    // A save written there lands in the folder.
    std::ofstream(m_Dir + "/share/Fennlow/Game/save.dat") << "x";
    // Opens through the backslash path a file that was written through the forward slash one, so
    // both must lead to the same place.
    FILE* f = crt::fopen((h.GetSaveFolder() + "save.dat").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
}

TEST_F(Folders, NoPerUserFolderMeansNoSaveFolder)
{
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the test runs with.
    std::ofstream(m_Dir + "/file") << "x";
    setenv("XDG_DATA_HOME", (m_Dir + "/file/below").c_str(), 1);
    std::string caption;
    win32::testing::SetMessageBoxHook([&](HWND, const std::string&, const std::string& c, UINT) {
        caption = c;
        return IDOK;
    });
    Handler h;
    EXPECT_EQ("", h.GetSaveFolder());
    EXPECT_EQ("Unable to find Save Folder", caption);
    EXPECT_EQ(1, h.m_FocusLost);
    // An empty base must not be joined with the rest, which would give a folder at the root.
    EXPECT_FALSE(IsDir("/Fennlow"));
}

struct LangCase {
    const char* lang;
    const char* tableOnDisk;  // null: none written
    bool app;
    const char* expected;
};

class UserLanguage : public WindowHandlerTest, public ::testing::WithParamInterface<LangCase> {
protected:
    void SetUp() override
    {
        WindowHandlerTest::SetUp();
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(v);
            // The byte 1 marks a variable that was not set, so that an empty value can still be
            // restored as empty.
            m_Saved.push_back(value ? value : "\x01");
            unsetenv(v);
        }
    }
    void TearDown() override
    {
        // Must list the variables in the same order as SetUp, since the saved values are matched
        // by index.
        const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        for (size_t i = 0; i < 4; ++i) {
            if (m_Saved[i] == "\x01")
                unsetenv(vars[i]);
            else
                setenv(vars[i], m_Saved[i].c_str(), 1);
        }
        // Removes the table as well, so the next case does not find a language it did not write.
        std::system("rm -rf localization");
        WindowHandlerTest::TearDown();
    }
    std::vector<std::string> m_Saved;
};

TEST_P(UserLanguage, MapsTheInterfaceLanguage)
{
    setenv("LANG", GetParam().lang, 1);
    mkdir("localization", 0777);
    if (GetParam().tableOnDisk)
        std::ofstream(std::string("localization/") + GetParam().tableOnDisk + ".bin") << "bcol";
    Handler h;
    // Declared after the handler, so the application is destroyed first, while the handler it was
    // given still exists.
    std::unique_ptr<App> app(GetParam().app ? new App(&h) : nullptr);
    EXPECT_EQ(GetParam().expected, h.GetUserLanguage());
}

// With an application, a language needs its table: German gives "german" with the file and the
// default "danish" without it. Italian falls back even though its table exists, so a table alone
// is not enough. Without an application no table is needed, and Japanese is returned as it is,
// while Italian becomes "english".
INSTANTIATE_TEST_SUITE_P(
    Languages, UserLanguage,
    ::testing::Values(LangCase{"de_DE.UTF-8", "german", true, "german"},
                      LangCase{"de_DE.UTF-8", nullptr, true, "danish"},  // no German table on disk
                      LangCase{"it_IT.UTF-8", "italian", true, "danish"},
                      LangCase{"ja_JP.UTF-8", nullptr, false, "japanese"},
                      LangCase{"it_IT.UTF-8", nullptr, false, "english"},
                      LangCase{"pt_BR.UTF-8", "portuguese", true, "portuguese"},
                      LangCase{"zh_TW.UTF-8", "chinese", true, "chinese"},
                      LangCase{"sv_SE.UTF-8", "swedish", true, "swedish"}));

// ---- System errors ---------------------------------------------------------------

struct Box {
    std::string text;
    std::string caption;
    UINT type = 0;
    // Counts the boxes, so a test can tell no box at all from one with empty text.
    int shown = 0;
};

class SystemErrorBox : public WindowHandlerTest {
protected:
    void SetUp() override
    {
        WindowHandlerTest::SetUp();
        win32::testing::SetMessageBoxHook([this](HWND owner, const std::string& text, const std::string& caption,
                                                 UINT type) {
            EXPECT_EQ(nullptr, owner);
            m_Box.text = text;
            m_Box.caption = caption;
            m_Box.type = type;
            ++m_Box.shown;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The string manager is shared by the whole process, so a table left loaded would change
        // the texts in later tests.
        lang::StrMan::Instance().ClearSet();
        WindowHandlerTest::TearDown();
    }
    // Leaving out SYSTEM_ERROR makes the handler use its built-in caption.
    void LoadTable(bool withCaption)
    {
        lang_test::BcolWriter file;
        if (withCaption) file.Record(u"SYSTEM_ERROR", u"Systemfehler");
        file.Record(u"DISC_NO_DISC", u"Keine Disc \u00fcberall");
        ASSERT_TRUE(file.Save("system_errors.bin"));
        ASSERT_TRUE(lang::StrMan::Instance().Load("system_errors.bin"));
    }
    Box m_Box;
};

TEST_F(SystemErrorBox, ShowsTheLocalisedTextAndQuitsWhenSevere)
{
    LoadTable(true);
    Handler h;
    App app(&h);
    // Called through the class and not through an object, so it has to reach the handler by way of
    // the application. Both must exist before the call for the focus count to change. The third
    // argument decides about quitting: 1 just shows the box, 2 also quits.
    EXPECT_TRUE(WindowHandlerWin32::OnSystemError(0, "DISC_NO_DISC", 1, 0));
    // The table's UTF-16 text arrives as UTF-8. The literal is split because "be" would otherwise
    // be read as more digits of the hex escape.
    EXPECT_EQ(m_Box.text, "Keine Disc \xc3\xbc" "berall");
    EXPECT_EQ(m_Box.caption, "Systemfehler");
    EXPECT_EQ(m_Box.type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(h.m_FocusLost, 1);
    EXPECT_FALSE(h.IsQuitting());

    EXPECT_TRUE(WindowHandlerWin32::OnSystemError(3, "DISC_FATAL_ERROR", 2, 0));
    EXPECT_EQ(m_Box.text, "DISC_FATAL_ERROR");  // no text for it: the name itself
    EXPECT_EQ(h.m_FocusLost, 2);
    EXPECT_TRUE(h.IsQuitting());
}

TEST_F(SystemErrorBox, FallsBackToTheNameAndAPlainCaption)
{
    LoadTable(false);
    EXPECT_TRUE(WindowHandlerWin32::OnSystemError(0, "Caf\xc3\xa9 ferm\xc3\xa9", 2, 0));
    EXPECT_EQ(m_Box.text, "Caf\xc3\xa9 ferm\xc3\xa9");
    EXPECT_EQ(m_Box.caption, "System Error!");
    EXPECT_EQ(m_Box.shown, 1);  // without an application only the box
}

TEST_F(SystemErrorBox, NoNameNoBox)
{
    Handler h;
    App app(&h);
    // The application exists and the severity is 2, yet a null or empty name stops everything: no
    // box, no lost focus and no quit.
    EXPECT_FALSE(WindowHandlerWin32::OnSystemError(0, nullptr, 2, 0));
    EXPECT_FALSE(WindowHandlerWin32::OnSystemError(0, "", 2, 0));
    EXPECT_EQ(m_Box.shown, 0);
    EXPECT_EQ(h.m_FocusLost, 0);
    EXPECT_FALSE(h.IsQuitting());
}

}  // namespace
