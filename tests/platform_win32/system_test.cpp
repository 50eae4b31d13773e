/*
 * Tests the parts of the Win32 layer that face the system: cursor and icon files, the clipboard,
 * per-user folders, the UI language, message boxes, error texts, memory figures and the
 * processor's registry entry. Expected values are written out, taken from a fixture file, or read
 * from the machine, as with /proc/meminfo. Tests that write files do so in directories made with
 * mkdtemp and remove them at the end. Tests that depend on environment variables use the
 * Environment fixture, which clears them first and restores them afterwards.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "recorder.h"
#include "support/files.h"

namespace {

// A file that cannot be opened gives an empty vector; the size check in the broken-cursor test
// catches that.
std::vector<uint8_t> ReadFixture(const char* name)
{
    std::ifstream in(std::string(TARVIK_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(Win32Test, CursorFileLoadsWithItsHotSpotAndMask)
{
    const std::string path = std::string(TARVIK_TEST_DIR) + "/fixtures/diagonal.cur";
    HCURSOR cursor = LoadCursorFromFileA(path.c_str());
    ASSERT_NE(nullptr, cursor);
    int w = 0, h = 0, hx = 0, hy = 0;
    std::vector<uint32_t> argb;
    ASSERT_TRUE(win32::GetCursorImage(cursor, &w, &h, &hx, &hy, &argb));
    EXPECT_EQ(32, w);
    EXPECT_EQ(32, h);
    EXPECT_EQ(3, hx);
    EXPECT_EQ(5, hy);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The picture is white on and below the diagonal, with one black pixel to the right of
            // it and nothing beyond: row 0 is white, black, then 30 transparent pixels.
            const uint32_t want = x <= y ? 0xFFFFFFFFu : (x == y + 1 ? 0xFF000000u : 0u);
            ASSERT_EQ(want, argb[static_cast<size_t>(y * 32 + x)]) << x << "," << y;
        }
    // SetCursor returns the cursor it replaces: none at first, then this one. Setting null takes
    // the cursor out of use before DestroyCursor; a second destroy of the same handle fails.
    EXPECT_EQ(nullptr, SetCursor(cursor));
    EXPECT_EQ(cursor, GetCursor());
    EXPECT_EQ(cursor, SetCursor(nullptr));
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_FALSE(DestroyCursor(cursor));
    // Backslashes, as the engine writes paths.
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    // Without its leading separator the path is relative, and it resolves because the working
    // directory is / for this one call.
    windowsPath = windowsPath.substr(1);
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(0, chdir("/"));
    HCURSOR again = LoadCursorFromFileA(windowsPath.c_str());
    // Changed back before the result is checked, so that a failed load does not leave later tests
    // in /.
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_NE(nullptr, again);
}

struct BrokenCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

class BrokenCursor : public Win32Test, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenCursor, IsRefused)
{
    std::vector<uint8_t> bytes = ReadFixture("diagonal.cur");
    // 6 bytes of header, a 16-byte directory entry, a 40-byte bitmap header, 8 of palette and two
    // 128-byte masks make 326. The offsets patched by the cases rely on this layout.
    ASSERT_EQ(326u, bytes.size());
    GetParam().damage(bytes);
    // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer to a
    // literal.
    char dir[] = "/tmp/curXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string name = std::string(dir) + "/broken.cur";
    WriteFile(name, bytes);
    EXPECT_EQ(nullptr, LoadCursorFromFileA(name.c_str()));
    std::remove(name.c_str());
    rmdir(dir);
}

// Stores v in little-endian order, as the cursor format has it: 0xFFFFFF00 at 18 becomes 00 FF FF
// FF in bytes 18 to 21. The vector must already reach to at + 3.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Offset 2 is the file type, 4 the image count, 14 and 18 the first image's size and position. The
// bitmap header starts at 22, with width at +4, height at +8, bit depth at +14, compression at +16
// and colours used at +32. 0xFFFFFFC0 is -64 as a signed height, and three colours are one more
// than 1 bit can index.
INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenCursor,
    ::testing::Values(BrokenCase{"Truncated", [](std::vector<uint8_t>& b) { b.resize(200); }},
                      BrokenCase{"HeaderOnly", [](std::vector<uint8_t>& b) { b.resize(4); }},
                      BrokenCase{"IconNotCursor", [](std::vector<uint8_t>& b) { b[2] = 1; }},
                      BrokenCase{"NoImages", [](std::vector<uint8_t>& b) { b[4] = 0; }},
                      BrokenCase{"ManyImagesClaimed", [](std::vector<uint8_t>& b) { b[4] = 0xFF; b[5] = 0xFF; }},
                      BrokenCase{"OffsetPastTheEnd", [](std::vector<uint8_t>& b) { Put32(b, 18, 0xFFFFFF00u); }},
                      BrokenCase{"SizePastTheEnd", [](std::vector<uint8_t>& b) { Put32(b, 14, 0x7FFFFFFFu); }},
                      BrokenCase{"HugeWidth", [](std::vector<uint8_t>& b) { Put32(b, 22 + 4, 100000); }},
                      BrokenCase{"NegativeHeight", [](std::vector<uint8_t>& b) { Put32(b, 22 + 8, 0xFFFFFFC0u); }},
                      BrokenCase{"Compressed", [](std::vector<uint8_t>& b) { Put32(b, 22 + 16, 1); }},
                      BrokenCase{"OddBitDepth", [](std::vector<uint8_t>& b) { b[22 + 14] = 3; }},
                      BrokenCase{"PaletteLargerThanDepth", [](std::vector<uint8_t>& b) { Put32(b, 22 + 32, 3); }},
                      BrokenCase{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(Win32Test, IconFileLoadsAndBecomesTheWindowIcon)
{
    std::vector<uint8_t> bytes = ReadFixture("diagonal.cur");
    // The type word is 1 for an icon and 2 for a cursor. The cursor's hot spot no longer counts,
    // hence the 16 below.
    bytes[2] = 1;  // the same image as an icon file
    char dir[] = "/tmp/icoXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string name = std::string(dir) + "/game.ico";
    WriteFile(name, bytes);
    HANDLE icon = LoadImageA(nullptr, name.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    ASSERT_NE(nullptr, icon);
    int w = 0, h = 0, hx = 0, hy = 0;
    ASSERT_TRUE(win32::GetCursorImage(static_cast<HICON>(icon), &w, &h, &hx, &hy, nullptr));
    EXPECT_EQ(32, w);
    EXPECT_EQ(16, hx);  // icons have no hot spot: the centre
    // A cursor file is not an icon file, nor the other way round.
    EXPECT_EQ(nullptr, LoadImageA(nullptr, name.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
    HWND hwnd = Create();
    // WM_SETICON returns the icon it replaces: none the first time, then this one. Sending 0
    // detaches the icon before it is destroyed.
    EXPECT_EQ(nullptr, reinterpret_cast<HICON>(SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon))));
    EXPECT_EQ(icon, reinterpret_cast<HICON>(SendMessageA(hwnd, WM_SETICON, ICON_BIG, 0)));
    EXPECT_TRUE(DestroyIcon(static_cast<HICON>(icon)));
    std::remove(name.c_str());
    rmdir(dir);
}

TEST_F(Win32Test, MissingCursorFileGivesNull)
{
    EXPECT_EQ(nullptr, LoadCursorFromFileA("no/such/file.cur"));
    EXPECT_EQ(nullptr, LoadCursorFromFileA(nullptr));
    EXPECT_NE(nullptr, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(nullptr, LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), LoadIconA(nullptr, IDI_WINLOGO));
}

// --- Clipboard ---

std::string ReadFormat(UINT format)
{
    HANDLE h = GetClipboardData(format);
    if (!h) return "<none>";
    const char* p = static_cast<const char*>(GlobalLock(h));
    // GlobalSize covers the terminator too, which is why the expected strings are given with their
    // full length.
    std::string out(p, GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// Hands a copy of the bytes to the clipboard. SetClipboardData takes over the block when it
// succeeds; when it fails, the block still belongs to this function and is freed.
bool Put(UINT format, const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    if (SetClipboardData(format, block)) return true;
    GlobalFree(block);
    return false;
}

TEST_F(Win32Test, ClipboardConvertsBetweenItsFormats)
{
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    const char ansi[] = "Gr\xFC\xDF" "e \x80 5";  // "Grüße € 5" in code page 1252
    EXPECT_FALSE(Put(CF_TEXT, ansi, sizeof(ansi)));  // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(Put(CF_TEXT, ansi, sizeof(ansi)));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(std::string(ansi, sizeof(ansi)), ReadFormat(CF_TEXT));
    // Code page 437 has ü and ß but no euro sign.
    EXPECT_EQ(std::string("Gr\x81\xE1" "e ? 5", 10), ReadFormat(CF_OEMTEXT));
    const std::u16string wide = u"Gr\u00FC\u00DFe \u20AC 5";
    std::string wideBytes;
    // The units as they lie in memory, low byte first, so the euro sign U+20AC gives AC 20; two
    // zero bytes then end the text.
    for (char16_t u : wide) {
        wideBytes.push_back(static_cast<char>(u & 0xFF));
        wideBytes.push_back(static_cast<char>(u >> 8));
    }
    wideBytes.append(2, '\0');
    EXPECT_EQ(wideBytes, ReadFormat(CF_UNICODETEXT));

    // Unicode in, ANSI out: what the code page lacks becomes '?'.
    ASSERT_TRUE(EmptyClipboard());
    const char16_t kana[] = u"\u00E9\u3042!";
    ASSERT_TRUE(Put(CF_UNICODETEXT, kana, sizeof(kana)));
    EXPECT_EQ(std::string("\xE9?!", 4), ReadFormat(CF_TEXT));
    EXPECT_EQ(nullptr, GetClipboardData(2));  // no bitmaps here
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));  // closed
}

// --- Folders, language, boxes, figures ---

class Environment : public Win32Test {
protected:
    void SetUp() override
    {
        Win32Test::SetUp();
        // Entry i of saved_ belongs to VARS[i]. The value is copied into a string before unsetenv,
        // which may invalidate the pointer getenv returned.
        for (const char* v : VARS) {
            const char* value = std::getenv(v);
            saved_.push_back(value ? std::make_pair(true, std::string(value)) : std::make_pair(false, std::string()));
            unsetenv(v);
        }
    }
    void TearDown() override
    {
        for (size_t i = 0; i < saved_.size(); ++i) {
            // Unset and set to an empty text are different states, hence the flag beside the
            // value.
            if (saved_[i].first)
                setenv(VARS[i], saved_[i].second.c_str(), 1);
            else
                unsetenv(VARS[i]);
        }
        Win32Test::TearDown();
    }
    static constexpr const char* VARS[] = {"XDG_DATA_HOME", "HOME", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<bool, std::string>> saved_;
};
// The range-for in SetUp refers to the array itself, which before C++17 needs this definition
// outside the class.
constexpr const char* Environment::VARS[];

TEST_F(Environment, PerUserFolderFollowsXdgElseHome)
{
    char dir[] = "/tmp/xdgXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string xdg = std::string(dir) + "/data/share";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE));  // missing, not asked to create
    EXPECT_STREQ("", path);
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(xdg, path);
    struct stat st;
    EXPECT_EQ(0, stat(xdg.c_str(), &st));

    setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    // HOME points into the temporary directory, so .local/share is created there and not in the
    // user's own home.
    setenv("HOME", dir, 1);
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(dir) + "/.local/share", path);

    // The engine appends its folders with backslashes; the file layer takes them.
    const std::string maker = std::string(path) + "\\Fennlow\\";
    EXPECT_TRUE(CreateDirectoryA(maker.c_str(), nullptr));
    EXPECT_EQ(0, stat((std::string(path) + "/Fennlow").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A folder that cannot be made fails instead of handing out a path.
    const std::string file = std::string(dir) + "/plainfile";
    WriteFile(file, {1});
    // A directory cannot be made below a plain file, so creation fails and the path comes back
    // empty.
    setenv("XDG_DATA_HOME", (file + "/below").c_str(), 1);
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_STREQ("", path);
    std::string cmd = std::string("rm -rf ") + dir;
    ASSERT_EQ(0, std::system(cmd.c_str()));
}

struct LangCase {
    const char* var;
    const char* value;
    LANGID expected;
};

class Language : public Environment, public ::testing::WithParamInterface<LangCase> {};

TEST_P(Language, ComesFromTheLocaleEnvironment)
{
    if (GetParam().var) setenv(GetParam().var, GetParam().value, 1);
    EXPECT_EQ(GetParam().expected, GetUserDefaultUILanguage());
}

// A LANGID holds the language in its low 10 bits and the regional variant above them: 0x0416 and
// 0x0816 are both Portuguese (0x16), with variants 1 and 2. With nothing set, or with C, the
// answer is 0x0409, US English. In LANGUAGE the first name of the list counts, so nl:en gives
// 0x0413.
INSTANTIATE_TEST_SUITE_P(Locales, Language,
                         ::testing::Values(LangCase{nullptr, nullptr, 0x0409}, LangCase{"LANG", "de_DE.UTF-8", 0x0407},
                                           LangCase{"LANG", "en_GB.UTF-8", 0x0809},
                                           LangCase{"LANG", "fr_FR", 0x040C}, LangCase{"LANG", "ja_JP.UTF-8", 0x0411},
                                           LangCase{"LANG", "pt_BR.UTF-8", 0x0416},
                                           LangCase{"LANG", "pt_PT.UTF-8", 0x0816},
                                           LangCase{"LANG", "sv_SE.UTF-8", 0x041D},
                                           LangCase{"LANG", "zh_CN.UTF-8", 0x0804},
                                           LangCase{"LANG", "it_IT.UTF-8", 0x0410},
                                           LangCase{"LANG", "C.UTF-8", 0x0409},
                                           LangCase{"LC_ALL", "ko_KR.UTF-8", 0x0412},
                                           LangCase{"LANGUAGE", "nl:en", 0x0413}));

// Adds the variables one at a time: LC_MESSAGES beats LANG, C in LC_ALL is passed over so Spanish
// stays, and LANGUAGE beats them all.
TEST_F(Environment, LanguageVariablesTakeTheirOrder)
{
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_MESSAGES", "es_ES.UTF-8", 1);
    EXPECT_EQ(0x040A, GetUserDefaultUILanguage());
    setenv("LC_ALL", "C", 1);  // C says nothing about the language
    EXPECT_EQ(0x040A, GetUserDefaultUILanguage());
    setenv("LANGUAGE", "fr", 1);
    EXPECT_EQ(0x040C, GetUserDefaultUILanguage());
}

TEST_F(Win32Test, MessageBoxesWithoutADisplayAreAnsweredWithTheFirstButton)
{
    ASSERT_FALSE(win32::testing::HasDisplay());
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, "text", "caption", MB_OK));
    EXPECT_EQ(IDYES, MessageBoxA(nullptr, "text", "caption", MB_YESNO));
    // Cancel is the second button of this box, not the first; a caller that loops on IDRETRY thus
    // comes to an end.
    EXPECT_EQ(IDCANCEL, MessageBoxA(nullptr, "again?", "caption", MB_RETRYCANCEL));

    std::string text, caption;
    // The hook answers in place of the box, and its result is returned as given, even IDNO for a
    // box with just OK. It holds text and caption by reference, so it must not run once this
    // test's scope has ended.
    win32::testing::SetMessageBoxHook([&](HWND, const std::string& t, const std::string& c, UINT) {
        text = t;
        caption = c;
        return IDNO;
    });
    EXPECT_EQ(IDNO, MessageBoxA(nullptr, "Gr\xFC\xDF" "e", "Unable to find Save Folder", MB_YESNO));
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e", text);  // shown as UTF-8
    EXPECT_EQ("Unable to find Save Folder", caption);
    EXPECT_EQ(IDNO, MessageBoxW(nullptr, u"\u20AC", u"System Error!", MB_OK));
    EXPECT_EQ("\xE2\x82\xAC", text);
    EXPECT_EQ("System Error!", caption);
}

TEST_F(Win32Test, ErrorTextsAndMachineFigures)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // hence the cast, and the text it receives is freed with LocalFree.
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, 3, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_GT(n, 0u);
    EXPECT_STREQ("The system cannot find the path specified.\r\n", text);
    LocalFree(text);
    char small[8];
    // A text that does not fit gives 0 instead of a cut one, and so does an error number without a
    // text.
    EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 3, 0, small, sizeof(small), nullptr));
    EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, small, sizeof(small), nullptr));

    SYSTEM_INFO si;
    GetSystemInfo(&si);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    EXPECT_GE(si.dwPageSize, 4096u);

    OSVERSIONINFOA v = {};
    EXPECT_FALSE(GetVersionExA(&v));  // the size must be filled in
    v.dwOSVersionInfoSize = sizeof(v);
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(5u, v.dwMajorVersion);
    EXPECT_EQ(1u, v.dwMinorVersion);
    win32::SetReportedVersion(6, 1, 7601);
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(6u, v.dwMajorVersion);

    MEMORYSTATUS ms;
    GlobalMemoryStatus(&ms);
    EXPECT_GT(ms.dwTotalPhys, 0u);
    // The older structure's total has to stay within 32 bits, even on a machine with more memory,
    // while the Ex one may exceed it.
    EXPECT_LE(ms.dwTotalPhys, 0xFFFFFFFFu);
    EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    MEMORYSTATUSEX ex = {};
    EXPECT_FALSE(GlobalMemoryStatusEx(&ex));
    ex.dwLength = sizeof(ex);
    ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
    EXPECT_GE(ex.ullTotalPhys, static_cast<ULONGLONG>(ms.dwTotalPhys));
}

// A figure of /proc/meminfo in bytes, or 0.
unsigned long long MemInfo(const std::string& wanted)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    unsigned long long kilobytes = 0;
    // Reads the name, with its colon, and the number; ignore() then drops the rest of the line,
    // the unit included. A line "MemTotal: 2048 kB" gives 2,097,152.
    while (in >> name >> kilobytes) {
        if (name == wanted + ":") return kilobytes * 1024;
        in.ignore(256, '\n');
    }
    return 0;
}

// The machine's figures, not those of the 32-bit Windows the engine was
// made for: the physical memory the kernel counts, available memory no more
// than that, the page file as memory and swap, and a 64-bit process's
// address space, of which the process has used some.
TEST(SystemTest, MemoryFiguresAreTheMachines)
{
    MEMORYSTATUSEX ex = {};
    ex.dwLength = sizeof(ex);
    ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
    const unsigned long long total = MemInfo("MemTotal");
    ASSERT_GT(total, 0u);
    EXPECT_EQ(total, ex.ullTotalPhys);
    EXPECT_LE(ex.ullAvailPhys, ex.ullTotalPhys);
    EXPECT_GE(ex.ullTotalPageFile, ex.ullTotalPhys);
    // Page file minus physical memory leaves the swap, which is 0 on a machine without any.
    EXPECT_EQ(ex.ullTotalPageFile - ex.ullTotalPhys, MemInfo("SwapTotal"));
    EXPECT_LT(ex.ullAvailVirtual, ex.ullTotalVirtual);
    if (sizeof(void*) == 8) {
        EXPECT_GT(ex.ullTotalVirtual, 0xFFFFFFFFull);
    }
}

// The processor's model name, where Windows keeps it, is the one
// /proc/cpuinfo gives; a buffer too small is told the size it needs, and no
// other key or value is there.
TEST(SystemTest, TheProcessorsNameIsTheMachines)
{
    const std::string model = testfiles::CpuModelName();
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Fennlow", 0, KEY_READ, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\Description\\System\\CentralProcessor\\0",
                                           0, KEY_READ, &key));
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Identifier", nullptr, &type, nullptr, &size));
    // Where no model name is found, the value must be absent, not an empty text.
    if (model.empty()) {
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "ProcessorNameString", nullptr, &type, nullptr, &size));
    } else {
        char small[2];
        size = sizeof(small);
        EXPECT_EQ(ERROR_MORE_DATA,
                  RegQueryValueExA(key, "ProcessorNameString", nullptr, &type, reinterpret_cast<BYTE*>(small), &size));
        // The size reported counts the terminator, so it is one more than the name's length and
        // fits the buffer made next.
        EXPECT_EQ(model.size() + 1, size);
        std::string name(size, '\0');
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "ProcessorNameString", nullptr, &type,
                                                  reinterpret_cast<BYTE*>(&name[0]), &size));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        EXPECT_EQ(model, name.c_str());
    }
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
}

}  // namespace

// A box on the display shows each line as given, so long lines are broken
// at their last space within the width (a longer word is cut), counting
// characters, not bytes; the breaks a text has stay.
TEST(SystemTest, MessageBoxTextIsBrokenIntoLinesOfTheBoxsWidth)
{
    struct Case {
        const char* text;
        size_t columns;
        const char* shown;
    };
    // In the third case nine columns reach into "three", so the break goes back to the space after
    // "two", which is dropped. "second one" fills its 10 columns exactly and breaks at the space
    // right behind them. The accented words have 3 characters in 5 bytes, so counting bytes would
    // cut them at a width of 4. The long path is cut at 12, but the space before it is used first.
    const Case cases[] = {
        {"short", 10, "short"},
        {"exactly ten", 11, "exactly ten"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"first line\nsecond one here", 10, "first line\nsecond one\nhere"},
        {"abcdefghijkl", 5, "abcde\nfghij\nkl"},
        {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", 4, "\xC3\xA9t\xC3\xA9\n\xC3\xA9t\xC3\xA9"},
        {"save: /tmp/x\\Fennlow\\samplegame.sav", 12, "save:\n/tmp/x\\Fennl\now\\samplegam\ne.sav"},
    };
    for (const Case& c : cases) EXPECT_EQ(win32::WrapMessageBoxText(c.text, c.columns), c.shown) << c.text;
}
