// The sample and the data folder it is started on: away from any data, on
// its own data as a newcomer first starts it, and on a copy of its data
// whose texts a modder has changed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/tables/strman.h"
#include "language_table.h"
#include "sample_drive.h"
#include "sample_game.h"
#include "sample_host.h"
#include "support/avi_writer.h"
#include "support/bounded_child.h"
#include "support/files.h"
#include "support/game_scratch.h"
#include "support/permissions.h"
#include "support/process.h"
#include "support/sample_window.h"
#include "util/log.h"

namespace {

namespace fs = std::filesystem;

class DataFolder : public scratch::GameTest {
protected:
    // The program as a player starts it, headless, in `folder`, with its
    // save folder and its log in the test's own.
    proc::Result Play(const std::string& folder, const std::string& log)
    {
        return proc::Run({SAMPLEGAME_PROGRAM, "--frames", "30", "--log", log}, folder, 120,
                         {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"});
    }

    // The game started in this process inside `data` and run ten frames,
    // `build` standing in for the build's folders when given, its log in
    // `logFile`: the title it shows, and what it said on standard error as
    // it started.
    struct Shown {
        std::string title;
        std::string err;
    };
    Shown StartHere(const std::string& data, const sample::BuildFolders& build = sample::BuildFolders(),
                    const std::string& logFile = std::string())
    {
        fs::current_path(data);
        sample::HostOptions options = scratch::SmallSampleWindow(logFile.empty() ? m_Dir + "/here.log" : logFile);
        options.build = build;
        sample::SampleHost host(options);
        ::testing::internal::CaptureStderr();
        const bool started = host.Start();
        Shown shown;
        shown.err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(started) << shown.err;
        for (int frame = 0; started && frame < 10; ++frame) EXPECT_TRUE(host.Frame());
        const std::u16string title = lang::StrMan::Instance().GetString("GAME_TITLE");
        shown.title.assign(title.begin(), title.end());
        host.Finish();
        return shown;
    }
};

// The copy's english.lua with its title replaced by `title`, newer than
// anything else of the copy.
void RetitleLuaTable(const std::string& lua, const std::string& title)
{
    std::string table = testfiles::ReadText(lua);
    const std::string original = "\"GAME_TITLE\", \"tarvik sample\"";
    const size_t at = table.find(original);
    ASSERT_NE(at, std::string::npos) << table;
    table.replace(at, original.size(), "\"GAME_TITLE\", \"" + title + "\"");
    ASSERT_TRUE(testfiles::WriteText(lua, table));
    fs::last_write_time(lua, fs::file_time_type::clock::now() + std::chrono::seconds(10));
}

// The lines of a log at the error levels.
std::vector<std::string> ErrorLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(testfiles::ReadText(log));
    for (std::string line; std::getline(in, line);)
        if (line.find("[MSG_ERROR]") != std::string::npos || line.find("[MSG_FATAL]") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Started where there is no data folder (the checkout's root is the
// obvious first try), the game says what it looked for and how the README
// starts it, and ends at once: no window, no log, nothing in the save folder.
TEST_F(DataFolder, StartedAwayFromItTheGameSaysHowToStartItAndWritesNothing)
{
    const std::string elsewhere = m_Dir + "/elsewhere";
    fs::create_directories(elsewhere);
    const std::string log = m_Dir + "/away.log";
    const proc::Result run =
        proc::Run({SAMPLEGAME_PROGRAM, "--frames", "30", "--log", log, "--screenshot", "shots"}, elsewhere, 120,
                  {"TARVIK_HEADLESS=1", "XDG_DATA_HOME=" + m_Dir + "/save", "LANGUAGE=en"});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("looked for data/config.ini and config.ini"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(elsewhere), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cd examples/samplegame && ../../build/examples/samplegame/samplegame"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(m_Dir + "/save")) << "something was written into the save folder";
    EXPECT_FALSE(fs::exists(log)) << "a log was written";
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "something was written where it was started";
}

// The sample as a newcomer starts it, on a fresh copy of its data: every
// screen's files are there, so the log holds no error line but the one the
// graphics start-up writes at that level, "DX8 initialized ok!"; the very
// first start also says that the save is not there yet and is made.
TEST_F(DataFolder, ACleanStartLogsNoErrorButTheGraphicsLine)
{
    const std::string folder = scratch::SampleGameFolder(m_Dir);
    for (const char* start : {"first", "second"}) {
        const std::string log = m_Dir + "/" + start + ".log";
        const proc::Result run = Play(folder, log);
        ASSERT_FALSE(run.timedOut) << start;
        ASSERT_EQ(run.status, 0) << start << "\n" << run.err;
        std::string unexpected;
        int graphics = 0, save = 0;
        for (const std::string& line : ErrorLines(log)) {
            if (line.find("DX8 initialized ok!") != std::string::npos)
                ++graphics;
            else if (std::string(start) == "first" && line.find("samplegame.sav") != std::string::npos)
                ++save;
            else
                unexpected += line + "\n";
        }
        EXPECT_EQ(unexpected, "") << start;
        EXPECT_EQ(graphics, 1) << start;
        EXPECT_EQ(save, std::string(start) == "first" ? 2 : 0) << start;
    }
}

struct ModdedTexts {
    const char* name;
    const char* luaTitle;  // the title in the copy's english.lua
    const char* binTitle;  // the title in the copy's english.bin, made with the sample's maker; none when empty
    int binAge;            // seconds the binary table is older than the Lua one (negative: newer)
    const char* shown;     // the title the game shows
    // When set, the copy's english.lua lacks the comma after the title's
    // key, so it does not load; the error says the game shows this instead.
    const char* brokenInstead = "";
};

void PrintTo(const ModdedTexts& c, std::ostream* out) { *out << c.name; }

class ModdedCopy : public DataFolder, public ::testing::WithParamInterface<ModdedTexts> {};

// A copy of the data, its title changed in the way a modder does it: the
// game shows the copy's own texts, never the table the build made from the
// sample's data, from whichever of the copy's tables is newer; a Lua table
// newer than its binary one is made into it as the game starts. A Lua table
// that does not load never leaves the modder looking at other texts without
// a word: standard error and the log's error level name the file and the
// line, and what the game shows instead (the copy's older binary table, or
// without one the sample's own texts).
TEST_P(ModdedCopy, ShowsTheCopysOwnTexts)
{
    const ModdedTexts& c = GetParam();
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    const std::string lua = data + "/localization/english.lua";
    const std::string bin = data + "/localization/english.bin";
    std::string table = testfiles::ReadText(lua);
    const std::string original = "\"GAME_TITLE\", \"tarvik sample\"";
    const size_t at = table.find(original);
    ASSERT_NE(at, std::string::npos) << table;
    if (*c.binTitle) {
        std::ofstream(lua, std::ios::binary)
            << table.substr(0, at) + "\"GAME_TITLE\", \"" + c.binTitle + "\"" + table.substr(at + original.size());
        ASSERT_EQ(sample::MakeLanguageTable(lua, bin), "");
    }
    const bool broken = *c.brokenInstead != 0;
    table.replace(at, original.size(),
                  std::string("\"GAME_TITLE\"") + (broken ? " " : ", ") + "\"" + c.luaTitle + "\"");
    std::ofstream(lua, std::ios::binary) << table;
    if (*c.binTitle) fs::last_write_time(bin, fs::last_write_time(lua) - std::chrono::seconds(c.binAge));

    const std::string log = m_Dir + "/modded.log";
    const Shown shown = StartHere(data, sample::BuildFolders(), log);
    const std::string& err = shown.err;
    EXPECT_EQ(shown.title, c.shown);
    EXPECT_EQ(fs::is_regular_file(bin), !broken || *c.binTitle != 0) << "the copy's binary table";

    // The log's errors about language tables.
    std::string errors;
    for (const std::string& line : ErrorLines(log))
        if (line.find("Language") != std::string::npos) errors += line + "\n";
    if (!broken) {
        EXPECT_EQ(err, "");
        EXPECT_EQ(errors, "");
        return;
    }
    // Lua names the file and the line of the title, which the copy's table
    // holds after its comment and the line opening the table.
    const std::string fault =
        "localization/english.lua:" + std::to_string(std::count(table.begin(), table.begin() + at, '\n') + 1) +
        ": '}' expected";
    EXPECT_EQ(err.rfind("samplegame: " + fs::canonical(lua).generic_string() + " did not load: " + fault, 0), 0u)
        << err;
    EXPECT_NE(err.find("; " + std::string(c.brokenInstead)), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(errors.find("Language table localization/english.lua did not load: " + fault), std::string::npos)
        << errors;
    EXPECT_NE(errors.find(c.brokenInstead), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ModdedCopy,
    ::testing::Values(
        // As a modder first tries it: the Lua table edited, nothing else.
        ModdedTexts{"ItsLuaTableEdited", "COPY MODDED", "", 0, "COPY MODDED"},
        // The binary table made with make_language after the edit.
        ModdedTexts{"ItsBinaryTableMadeAfterTheLuaOne", "tarvik sample", "MADE BY HAND", -10, "MADE BY HAND"},
        // The Lua table edited again after that.
        ModdedTexts{"ItsLuaTableEditedAfterTheBinaryOne", "EDITED AGAIN", "MADE BY HAND", 10, "EDITED AGAIN"},
        // The first edit, a comma lost: the copy has no table of its own yet.
        ModdedTexts{"ItsLuaTableBroken", "COPY MODDED", "", 0, "tarvik sample",
                    "this data folder has no localization/english.bin of its own: the game shows the sample's own "
                    "english texts instead, from "},
        // A later edit that loses a comma: the copy's table of the edit before.
        ModdedTexts{"ItsLuaTableBrokenAfterTheBinaryOne", "EDITED AGAIN", "MADE BY HAND", 10, "MADE BY HAND",
                    "the game shows the english texts of this data folder's older localization/english.bin instead"}),
    [](const ::testing::TestParamInfo<ModdedTexts>& info) { return std::string(info.param.name); });

// How a data file of a copy is broken.
// NOISE: the file is 20,000 bytes of noise; CUT: the file's first half
// alone; MISSING: the file is not there.
enum class Breakage { EDITED, REPLACED, GIGABYTE, FOLDER, LINK_TO_NOTHING, FIFO, NOISE, CUT, MISSING };

// A level of 4.3 MB of text read from a few bytes, past the read budget.
#define HUGE_TEXT "string.rep(\"a\", 4500000)"
// A panel whose one child is named five million times.
#define FIVE_MILLION_CHILDREN                                                                   \
    "local kids, child = {}, { Type = \"widget\" } for i = 1, 5000000 do kids[i] = child end\n" \
    "Panel = { Type = \"widget\", Name = \"Loading\", Children = kids }\n"
// What is said of a file of a gigabyte, which the game does not read.
#define OF_A_GIGABYTE \
    "did not load: it is 1,073,741,824 bytes, past the read budget of 268,435,456 bytes of a file read whole; "
// What is said after a file's path of one the read budget cut.
#define PAST_THE_BUDGET "did not load: reading it ran out of its read budget of 4,194,304 elements and string bytes; "
// What the game does without config.ini, its settings in the copy.
#define DEFAULT_SETTINGS \
    "the game uses the default settings instead: the save \"fennlow\" (not the one the file names), full screen"
// What the game does without scripts/fonts.lua.
#define WITHOUT_FONTS "the game keeps the fonts it had, and texts show in the UI's default font"
// What is said of a file that loaded with values of the wrong kind.
#define WRONG_KIND "the game uses the default in its place"
// What the game shows once the copy's english.lua did not load and it has
// no table of its own.
#define SAMPLES_OWN_TEXTS                                                                                   \
    "this data folder has no localization/english.bin of its own: the game shows the sample's own english " \
    "texts instead, from " SAMPLEGAME_BUILD_TABLE

// What the game does without a sound, and without its music.
#define SILENCE "the game plays silence in its place"
#define NO_MUSIC "the game plays no music"
#define NO_SOUND "did not load: it is no sound the game can play; " SILENCE
// What is said of a sound bank that holds no table SoundBank.
#define NO_BANK "did not load: it holds no table SoundBank; the game plays none of its sounds"

// An 8-bit WAV file's header that gives 2,147,483,632 bytes of sound, and
// the hundred bytes that follow it.
std::string LyingWave()
{
    std::string wave("RIFF\x24\xF0\xFF\x7FWAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x22\x56\0\0\x01\0\x08\0"
                     "data\xF0\xFF\xFF\x7F",
                     44);
    return wave + std::string(100, '\x80');
}

struct BrokenFile {
    const char* name;
    const char* file;  // in the data folder
    Breakage breakage;
    // EDITED: this text of the file is replaced by `with`; REPLACED: the
    // whole file is `with` (bytes, a binary table's included), newer than
    // the rest of the copy; GIGABYTE: as REPLACED, with zeros after `with`
    // up to a gigabyte (a hole: no disk).
    const char* text;
    std::string with;
    // What the one line on standard error says after the file's path:
    // how it failed, with Lua's message where there is one, and what the
    // game uses instead.
    const char* said;
    // When set, a folder stands at this name of the data folder too.
    const char* folder = "";
    // When set, a line at the error level of the run's log holds this text.
    const char* logged = "";
};

void PrintTo(const BrokenFile& c, std::ostream* out) { *out << c.name; }

class BrokenCopy : public DataFolder, public ::testing::WithParamInterface<BrokenFile> {};

// Every data file of a copy that the game loads and that does not load is
// said once on standard error, where the person who started the game looks:
// the file, why (Lua's message names the line), and what the game uses in
// its place. The game plays on and ends as usual.
TEST_P(BrokenCopy, SaysTheFileOnStandardError)
{
    const BrokenFile& c = GetParam();
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    const std::string path = data + "/" + c.file;
    switch (c.breakage) {
    case Breakage::EDITED: {
        std::string text = testfiles::ReadText(path);
        const size_t at = text.find(c.text);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, std::string(c.text).size(), c.with);
        ASSERT_TRUE(testfiles::WriteText(path, text));
        break;
    }
    case Breakage::REPLACED:
    case Breakage::GIGABYTE:
        ASSERT_TRUE(testfiles::WriteText(path, c.with));
        if (c.breakage == Breakage::GIGABYTE) fs::resize_file(path, uint64_t{1} << 30);
        fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(10));
        break;
    case Breakage::FOLDER:
        fs::remove(path);
        fs::create_directory(path);
        break;
    case Breakage::LINK_TO_NOTHING:
        fs::remove(path);
        fs::create_symlink("nowhere.lua", path);
        break;
    case Breakage::FIFO:
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Breakage::NOISE:
        ASSERT_TRUE(testfiles::WriteBytes(path, testfiles::Noise()));
        break;
    case Breakage::CUT: {
        std::vector<uint8_t> bytes = testfiles::ReadBytes(path);
        ASSERT_GT(bytes.size(), 100u);
        bytes.resize(bytes.size() / 2);
        ASSERT_TRUE(testfiles::WriteBytes(path, bytes));
        break;
    }
    case Breakage::MISSING: ASSERT_TRUE(fs::remove(path)); break;
    }
    if (*c.folder) fs::create_directories(data + "/" + c.folder + "/in");
    const proc::Result run = Play(data, m_Dir + "/broken.log");
    ASSERT_FALSE(run.timedOut);
    // The game plays on without the file, and its status says one failed.
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.err, "samplegame: " + path + " " + c.said + "\n");
    if (*c.logged) {
        const std::vector<std::string> errors = ErrorLines(m_Dir + "/broken.log");
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
            return line.find(c.logged) != std::string::npos;
        })) << ::testing::PrintToString(errors);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenCopy,
    ::testing::Values(
        BrokenFile{"LanguageTableAFolder", "localization/english.lua", Breakage::FOLDER, "", "",
                   "did not load: it is a folder, not a file; " SAMPLES_OWN_TEXTS},
        BrokenFile{"LanguageTableALinkToNothing", "localization/english.lua", Breakage::LINK_TO_NOTHING, "", "",
                   "did not load: it is a link to nothing; " SAMPLES_OWN_TEXTS},
        BrokenFile{"LanguageTableAFifo", "localization/english.lua", Breakage::FIFO, "", "",
                   "did not load: it is a FIFO, not a file; " SAMPLES_OWN_TEXTS},
        BrokenFile{"LanguageTableBroken", "localization/english.lua", Breakage::EDITED, "\"GAME_TITLE\",",
                   "\"GAME_TITLE\"",
                   "did not load: localization/english.lua:5: '}' expected (to close '{' at line 4) near "
                   "'\"tarvik sample\"'; " SAMPLES_OWN_TEXTS},
        // A folder at the binary table's name is no older table to show.
        BrokenFile{"LanguageTableBrokenBesideAFolderAtItsBinaryName", "localization/english.lua", Breakage::EDITED,
                   "\"GAME_TITLE\",", "\"GAME_TITLE\"",
                   "did not load: localization/english.lua:5: '}' expected (to close '{' at line 4) near "
                   "'\"tarvik sample\"'; " SAMPLES_OWN_TEXTS,
                   "localization/english.bin"},
        BrokenFile{"LanguageTableWithALoneLastKey", "localization/english.lua", Breakage::REPLACED, "",
                   "Strings = { \"GAME_TITLE\", \"ODD\", \"LONE\" }\n",
                   "did not load: the last entry of localization/english.lua, the key \"LONE\", has no text after "
                   "it: Strings holds an odd number of entries; " SAMPLES_OWN_TEXTS},
        // Newer than the Lua table, a binary one that is no table is made
        // again from it all the same.
        BrokenFile{"BinaryLanguageTableEmpty", "localization/english.bin", Breakage::REPLACED, "", "",
                   "did not load: it is not a language table: it is empty; the game made it again from "
                   "localization/english.lua"},
        BrokenFile{"BinaryLanguageTableGarbage", "localization/english.bin", Breakage::REPLACED, "",
                   "bcol\x05\x01\x01\x01garbage",
                   "did not load: it is not a language table: it ends inside the text at byte 4; the game made it "
                   "again from localization/english.lua"},
        // "A" and "B" as a pair, then the key "C" alone.
        BrokenFile{"BinaryLanguageTableWithALoneLastKey", "localization/english.bin", Breakage::REPLACED, "",
                   std::string("bcol" "\1\0\0\0" "A\0" "\1\0\0\0" "B\0" "\1\0\0\0" "C\0", 22),
                   "did not load: it is not a language table: its last key has no text; the game made it again "
                   "from localization/english.lua"},
        BrokenFile{"BinaryLanguageTableOfAGigabyte", "localization/english.bin", Breakage::GIGABYTE, "", "bcol",
                   OF_A_GIGABYTE "the game made it again from localization/english.lua"},
        BrokenFile{"ConfigOfAGigabyte", "config.ini", Breakage::GIGABYTE, "", "Config = {}\n",
                   OF_A_GIGABYTE DEFAULT_SETTINGS},
        BrokenFile{"ConfigBroken", "config.ini", Breakage::EDITED, "\"samplegame.sav\",", "\"samplegame.sav\"",
                   "did not load: config.ini:8: '}' expected (to close '{' at line 6) near 'ForceLang'; " DEFAULT_SETTINGS},
        BrokenFile{"ConfigAFolder", "config.ini", Breakage::FOLDER, "", "",
                   "did not load: it is a folder, not a file; " DEFAULT_SETTINGS},
        // Whatever stands at config.ini marks the data folder: the game
        // plays on the default settings, not as started away from its data.
        BrokenFile{"ConfigALinkToNothing", "config.ini", Breakage::LINK_TO_NOTHING, "", "",
                   "did not load: it is a link to nothing; " DEFAULT_SETTINGS},
        BrokenFile{"ConfigEmpty", "config.ini", Breakage::REPLACED, "", "",
                   "did not load: it holds no table Config; " DEFAULT_SETTINGS},
        BrokenFile{"ConfigNotATable", "config.ini", Breakage::REPLACED, "", "Config = \"samplegame.sav\"\n",
                   "did not load: its Config is a string, not a table; " DEFAULT_SETTINGS},
        BrokenFile{"ConfigFullscreenNotABoolean", "config.ini", Breakage::EDITED, "Fullscreen = false,",
                   "Fullscreen = \"false\",",
                   "is not used whole: its Config.Fullscreen is a string, not true or false; the game uses the "
                   "default in its place: full screen"},
        BrokenFile{"ConfigSaveFileNotAText", "config.ini", Breakage::EDITED, "\"samplegame.sav\"", "7",
                   "is not used whole: its Config.SaveFile is a number, not a text; the game uses the default in "
                   "its place: the save \"fennlow\""},
        BrokenFile{"ConfigSaveFileOutsideTheSaveFolder", "config.ini", Breakage::EDITED, "\"samplegame.sav\"",
                   "\"../samplegame.sav\"",
                   "is not used whole: its Config.SaveFile \"../samplegame.sav\" is not a file inside the save "
                   "folder; the game uses the default in its place: the save \"fennlow\""},
        BrokenFile{"ConfigPastTheReadBudget", "config.ini", Breakage::EDITED, "\"samplegame.sav\"", HUGE_TEXT,
                   PAST_THE_BUDGET "the game uses the default settings instead: the save \"fennlow\" (not the one "
                                   "the file names), a window"},
        BrokenFile{"ConsoleScriptBroken", "scripts/console.lua", Breakage::EDITED, "function OnStartUp()",
                   "function OnStartUp(",
                   "did not load: scripts/console.lua:11: ')' expected near '('; the game runs without it: the "
                   "functions and the layout it defines are not there"},
        BrokenFile{"FontTableBroken", "scripts/fonts.lua", Breakage::REPLACED, "", "FONTS = {\n",
                   "did not load: scripts/fonts.lua:2: unexpected symbol near <eof>; " WITHOUT_FONTS},
        BrokenFile{"FontTableWithoutItsTable", "scripts/fonts.lua", Breakage::REPLACED, "", "Fonts = {}\n",
                   "did not load: it holds no table FONTS; " WITHOUT_FONTS},
        BrokenFile{"FontTableWithoutItsLanguage", "scripts/fonts.lua", Breakage::REPLACED, "",
                   "FONTS = { default = {} }\n",
                   "did not load: its FONTS holds no table english; " WITHOUT_FONTS},
        BrokenFile{"FontTablePastTheReadBudget", "scripts/fonts.lua", Breakage::REPLACED, "",
                   "FONTS = { english = { { Name = " HUGE_TEXT " } } }\n",
                   PAST_THE_BUDGET WITHOUT_FONTS},
        BrokenFile{"ImageOfNoise", "ui_img/button.png", Breakage::NOISE, "", "",
                   "did not load: it is no image the game can read; the game draws nothing in its place"},
        BrokenFile{"ImageAFolder", "ui_img/button.png", Breakage::FOLDER, "", "",
                   "did not load: it is a folder, not a file; the game draws nothing in its place"},
        // The precompressed image the engine tries before the image itself;
        // the log has its line at the error level as well.
        BrokenFile{"PrecompressedImageAFolder", "ui_img/button.dds", Breakage::FOLDER, "", "",
                   "did not load: it is a folder, not a file; the game draws ui_img/button.png in its place", "",
                   "Unable to load file ui_img/button.DDS : it is a folder, not a file"},
        BrokenFile{"FontFileOfNoise", "fonts/DejaVuSans.ttf", Breakage::NOISE, "", "",
                   "did not load: it holds no font; texts in its faces show in another face, or not at all"},
        BrokenFile{"SwearListAFifo", "scripts/swear.lua", Breakage::FIFO, "", "",
                   "did not load: it is a FIFO, not a file; the game filters no words"},
        BrokenFile{"SwearListWithoutItsTable", "scripts/swear.lua", Breakage::REPLACED, "", "Swear = 1\n",
                   "did not load: it holds no table Swear; the game filters no words"},
        BrokenFile{"SwearListPastTheReadBudget", "scripts/swear.lua", Breakage::REPLACED, "",
                   "Swear = { { From = " HUGE_TEXT " } }\n", PAST_THE_BUDGET "the game filters no words"},
        BrokenFile{"SpriteSetBroken", "ui_img/loadingsprites.lua", Breakage::REPLACED, "", "Sprites = {\n",
                   "did not load: ui_img/loadingsprites.lua:2: unexpected symbol near <eof>; the game shows none "
                   "of its sprites"},
        BrokenFile{"SpriteSetWithoutItsTable", "ui_img/loadingsprites.lua", Breakage::REPLACED, "", "Sprite = {}\n",
                   "did not load: it holds no table Sprites; the game shows none of its sprites"},
        BrokenFile{"SpriteSetPastTheReadBudget", "ui_img/loadingsprites.lua", Breakage::REPLACED, "",
                   "Sprites = { { Name = " HUGE_TEXT ", ImageFile = \"x.png\", SpriteC = 1 } }\n",
                   PAST_THE_BUDGET "the game shows none of its sprites"},
        BrokenFile{"PanelBroken", "ui/loading.ui", Breakage::EDITED, "Name = \"Loading\",", "Name = \"Loading\"",
                   "did not load: ui/loading.ui:5: '}' expected (to close '{' at line 2) near 'Pos'; the game goes on "
                   "without this panel"},
        BrokenFile{"PanelWithoutItsTable", "ui/main_menu.ui", Breakage::REPLACED, "",
                   "Pane = { Name = \"MainMenu\" }\n",
                   "did not load: it holds no table Panel; the game goes on without this panel"},
        BrokenFile{"PanelPastTheReadBudget", "ui/loading.ui", Breakage::REPLACED, "",
                   "Panel = { Type = \"widget\", Name = \"Loading\", Text = " HUGE_TEXT " }\n",
                   PAST_THE_BUDGET "the game goes on without this panel"},
        BrokenFile{"PanelOfFiveMillionChildren", "ui/loading.ui", Breakage::REPLACED, "", FIVE_MILLION_CHILDREN,
                   PAST_THE_BUDGET "the game goes on without this panel"},
        // The loading panel named as the tips panel stands for one.
        BrokenFile{"TipsPanelPastTheReadBudget", "ui/loading.ui", Breakage::REPLACED, "",
                   "Panel = { Type = \"widget\", Name = \"_TipsPanel\", Children = { { Type = \"widget\", "
                   "Name = \"Tip\", Text = " HUGE_TEXT " } } }\n",
                   PAST_THE_BUDGET "the game shows no tips"},
        BrokenFile{"LevelBroken", "ui/main_menu.lua", Breakage::EDITED, "TileSize = { 1, 1 } },",
                   "TileSize = { 1, 1 } }",
                   "did not load: ui/main_menu.lua:9: '}' expected (to close '{' at line 7) near 'BackgroundTiles'; "
                   "the screen shows without this level"},
        BrokenFile{"LevelAFolder", "ui/main_menu.lua", Breakage::FOLDER, "", "",
                   "did not load: it is a folder, not a file; the screen shows without this level"},
        BrokenFile{"LevelALinkToNothing", "ui/main_menu.lua", Breakage::LINK_TO_NOTHING, "", "",
                   "did not load: it is a link to nothing; the screen shows without this level"},
        BrokenFile{"LevelAFifo", "ui/main_menu.lua", Breakage::FIFO, "", "",
                   "did not load: it is a FIFO, not a file; the screen shows without this level"},
        BrokenFile{"LevelWithoutItsTable", "ui/main_menu.lua", Breakage::REPLACED, "", "Level = {}\n",
                   "did not load: it holds no table BGScene; the screen shows without this level"},
        BrokenFile{"LevelPastTheReadBudget", "ui/main_menu.lua", Breakage::REPLACED, "",
                   "BGScene = { Info = { BackgroundImg = " HUGE_TEXT " } }\n",
                   PAST_THE_BUDGET "the screen shows without this level"},
        // A value of another kind than the engine reads gives its default:
        // the file loads, and the value it holds is said as not used.
        BrokenFile{"PanelChildrenNotATable", "ui/main_menu.ui", Breakage::EDITED, "Children = {",
                   "Children = 5, Unread = {",
                   "is not used whole: its Children is a number, not a table; " WRONG_KIND},
        BrokenFile{"PanelPositionNotTwoNumbers", "ui/main_menu.ui", Breakage::EDITED, "Pos = { 0.1, 0.08 }",
                   "Pos = \"middle\"", "is not used whole: its Pos is a string, not 2 numbers; " WRONG_KIND},
        BrokenFile{"PanelWithThreeValuesOfTheWrongKind", "ui/main_menu.ui", Breakage::EDITED,
                   "Text = \"GAME_TITLE\",", "Text = 1, Tip = {}, Underline = \"yes\",",
                   "is not used whole: its Text is a number, not a text (and 2 more values of the wrong kind); "
                   WRONG_KIND},
        BrokenFile{"LevelBackgroundNotATable", "ui/main_menu.lua", Breakage::EDITED, "Background = {",
                   "Background = 3, Unread = {",
                   "is not used whole: its Background is a number, not a table; " WRONG_KIND},
        BrokenFile{"SpriteSetCountNotANumber", "ui_img/loadingsprites.lua", Breakage::EDITED, "SpriteC = 1 },",
                   "SpriteC = \"one\" },", "is not used whole: its SpriteC is a string, not a number; " WRONG_KIND},
        BrokenFile{"SwearListEntryNotATable", "scripts/swear.lua", Breakage::EDITED,
                   "{ From = { \"darn\", \"heck\" }, To = \"****\" },",
                   "\"darn\", { From = { \"heck\" }, To = \"****\" },",
                   "is not used whole: an entry of its Swear is a string, not a table; " WRONG_KIND},
        BrokenFile{"FontHeightNotANumber", "scripts/fonts.lua", Breakage::EDITED, "Height = 16", "Height = \"big\"",
                   "is not used whole: its Height is a string, not a number; " WRONG_KIND},
        // The functions the game calls by name in its console script.
        BrokenFile{"ConsoleScriptWithoutItsFunctions", "scripts/console.lua", Breakage::REPLACED, "",
                   "Console = {}\n",
                   "failed as the game called OnStartUp(): [string \"OnStartUp()\"]:1: attempt to call global "
                   "'OnStartUp' (a nil value); the game goes on without what the function sets up"},
        // The sounds the bank names and the music of the segment "menu",
        // each way a sound file fails.
        BrokenFile{"SoundMissing", "sounds/press.wav", Breakage::MISSING, "", "",
                   "did not load: it is not there; " SILENCE},
        BrokenFile{"SoundEmpty", "sounds/press.wav", Breakage::REPLACED, "", "", NO_SOUND},
        BrokenFile{"SoundOfNoise", "sounds/press.wav", Breakage::NOISE, "", "", NO_SOUND},
        BrokenFile{"SoundCutShort", "sounds/press.wav", Breakage::CUT, "", "", NO_SOUND, "",
                   "Unable to load file sounds/press.wav : it is no sound the game can play"},
        BrokenFile{"SoundWithAHeaderThatLiesAboutItsLength", "sounds/press.wav", Breakage::REPLACED, "", LyingWave(),
                   NO_SOUND},
        BrokenFile{"SoundOfAGigabyte", "sounds/press.wav", Breakage::GIGABYTE, "", "RIFF", OF_A_GIGABYTE SILENCE},
        BrokenFile{"SoundAFifo", "sounds/press.wav", Breakage::FIFO, "", "",
                   "did not load: it is a FIFO, not a file; " SILENCE},
        BrokenFile{"SoundAFolder", "sounds/press.wav", Breakage::FOLDER, "", "",
                   "did not load: it is a folder, not a file; " SILENCE},
        BrokenFile{"SoundALinkToNothing", "sounds/press.wav", Breakage::LINK_TO_NOTHING, "", "",
                   "did not load: it is a link to nothing; " SILENCE},
        BrokenFile{"MusicMissing", "sounds/theme.mod", Breakage::MISSING, "", "",
                   "did not load: it is not there; " NO_MUSIC " in its place"},
        BrokenFile{"MusicOfNoise", "sounds/theme.mod", Breakage::NOISE, "", "",
                   "did not load: it is no music the game can play; " SILENCE},
        BrokenFile{"MusicCutShort", "sounds/theme.mod", Breakage::CUT, "", "",
                   "did not load: it is no music the game can play; " SILENCE},
        BrokenFile{"SoundBankBroken", "sounds/bank.lua", Breakage::EDITED, "SoundBank =", "SoundBank",
                   "did not load: sounds/bank.lua:6: attempt to call global 'SoundBank' (a nil value); the game "
                   "plays none of its sounds"},
        // A bank or segment file that holds no table of its name.
        BrokenFile{"SoundBankEmpty", "sounds/bank.lua", Breakage::REPLACED, "", "", NO_BANK},
        BrokenFile{"SoundBankWithoutItsTable", "sounds/bank.lua", Breakage::EDITED, "SoundBank =", "Sounds =", NO_BANK},
        BrokenFile{"SoundBankANumber", "sounds/bank.lua", Breakage::REPLACED, "", "SoundBank = 5\n", NO_BANK},
        BrokenFile{"MusicSegmentsEmpty", "sounds/segments.lua", Breakage::REPLACED, "", "",
                   "did not load: it holds no table AudioSegments; " NO_MUSIC " of it"},
        BrokenFile{"MusicSegmentsWithoutTheMenu", "sounds/segments.lua", Breakage::EDITED, "Name = \"menu\"",
                   "Name = \"title\"", "is not used whole: its AudioSegments holds no segment \"menu\"; " NO_MUSIC},
        BrokenFile{"MusicSegmentsMissing", "sounds/segments.lua", Breakage::MISSING, "", "",
                   "did not load: it is not there; " NO_MUSIC},
        BrokenFile{"ConsoleScriptWhoseReloadRaises", "scripts/console.lua", Breakage::EDITED,
                   "function ReloadGame()", "function ReloadGame() error(\"no game\")",
                   "failed as the game called ReloadGame(): scripts/console.lua:23: no game; the game goes on "
                   "without what the function sets up"}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

// What stands at the name of a file that a data file names.
// CUT_MOVIE: a movie of three frames cut in its second; LYING_MOVIE: one
// whose header gives its picture a width its frames do not hold.
enum class AtTheName { NOTHING, EMPTY, NOISE, GIGABYTE_OF_ZEROS, FOLDER, FIFO, CUT_MOVIE, LYING_MOVIE };

// Widgets a modder adds to the main menu: a movie and a particle system.
#define MOVIE_WIDGET "Children = {\n{ Type = \"movie\", Name = \"Intro\", Pos = { 0, 0 }, Size = { 0.2, 0.2 }, Clip = "
#define PARTICLE_WIDGET \
    "Children = {\n{ Type = \"part2d\", Name = \"Sparks\", Pos = { 0, 0 }, Size = { 0.2, 0.2 }, Partsys = "

struct NamedFile {
    const char* name;
    const char* file;  // the data file that names it, edited: the first `text` replaced by `with`
    const char* text;
    const char* with;
    const char* named;  // the name in the data folder at which `at` stands
    AtTheName at;
    const char* saidAs;  // the file the one line names, in the data folder
    const char* said;    // what the line says after it
    // When set, also this text of `file`, and the one after, are replaced.
    const char* text2 = "";
    const char* with2 = "";
};

void PrintTo(const NamedFile& c, std::ostream* out) { *out << c.name; }

class NamedInACopy : public DataFolder, public ::testing::WithParamInterface<NamedFile> {};

// A file that a mod's panel, level or font table names and that does not
// load, also one that is not there at all (a misspelt name), is said once on
// standard error under the name it has on the disk, however the data writes
// that name, and the game ends with status 4, as a newcomer runs it with
// --frames.
TEST_P(NamedInACopy, SaysTheFileOnceAsItStandsOnTheDisk)
{
    const NamedFile& c = GetParam();
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    std::string text = testfiles::ReadText(data + "/" + c.file);
    for (const auto& [from, to] : {std::make_pair(c.text, c.with), std::make_pair(c.text2, c.with2)}) {
        if (!*from) continue;
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, std::string(from).size(), to);
    }
    ASSERT_TRUE(testfiles::WriteText(data + "/" + c.file, text));
    const std::string named = data + "/" + c.named;
    fs::create_directories(fs::path(named).parent_path());
    // A movie of a frame each 1/60 s, a frame of the game's: it decodes its
    // first frame as it loads, and its second at its first update.
    avitest::AviSpec movie;
    movie.rate = 60;
    std::vector<uint8_t> bytes;
    switch (c.at) {
    case AtTheName::NOTHING:
        fs::remove(named);
        break;
    case AtTheName::EMPTY:
        ASSERT_TRUE(testfiles::WriteBytes(named, {}));
        break;
    case AtTheName::NOISE:
        ASSERT_TRUE(testfiles::WriteBytes(named, testfiles::Noise()));
        break;
    case AtTheName::GIGABYTE_OF_ZEROS:
        ASSERT_TRUE(testfiles::WriteBytes(named, {}));
        fs::resize_file(named, uint64_t{1} << 30);
        break;
    case AtTheName::FOLDER:
        fs::remove(named);
        ASSERT_TRUE(testfiles::PlaceAt(named, testfiles::NotAFile::FOLDER));
        break;
    case AtTheName::FIFO:
        fs::remove(named);
        ASSERT_TRUE(testfiles::PlaceAt(named, testfiles::NotAFile::FIFO));
        break;
    case AtTheName::CUT_MOVIE: {
        bytes = avitest::MakeAvi(movie);
        // Cut ten bytes into the second frame: the third and the index go.
        const std::string tag = "00db";
        const auto first = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
        ASSERT_NE(first, bytes.end());
        const auto second = std::search(first + 4, bytes.end(), tag.begin(), tag.end());
        ASSERT_NE(second, bytes.end());
        bytes.erase(second + 8 + 10, bytes.end());
        ASSERT_TRUE(testfiles::WriteBytes(named, bytes));
        break;
    }
    case AtTheName::LYING_MOVIE: {
        bytes = avitest::MakeAvi(movie);
        const std::string tag = "strf";
        const auto strf = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
        ASSERT_NE(strf, bytes.end());
        // biWidth, 4 bytes into the format after the chunk's tag and size.
        strf[12] = 64;
        ASSERT_TRUE(testfiles::WriteBytes(named, bytes));
        break;
    }
    }
    const proc::Result run = Play(data, m_Dir + "/named.log");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.err, "samplegame: " + data + "/" + c.saidAs + " " + c.said + "\n");
}

#define NOT_THERE "did not load: it is not there; "
#define NOTHING_DRAWN "the game draws nothing in its place"
#define NO_IMAGE "did not load: it is no image the game can read; " NOTHING_DRAWN
#define NO_VIDEO "did not load: it is no AVI video the game can read; " NOTHING_DRAWN

INSTANTIATE_TEST_SUITE_P(
    Files, NamedInACopy,
    ::testing::Values(
        NamedFile{"PanelImageMisspelt", "ui/main_menu.ui", "\"ui_img/button.png\"", "\"ui_img/buton.png\"",
                  "ui_img/buton.png", AtTheName::NOTHING, "ui_img/buton.png", NOT_THERE NOTHING_DRAWN},
        // The folder is found as the engine's open finds it; the file, in
        // no letter case, is named as written.
        NamedFile{"PanelImageMisspeltWithABackslashInAnotherCase", "ui/main_menu.ui", "\"ui_img/button.png\"",
                  "\"UI_IMG\\\\Buton.png\"", "ui_img/Buton.png", AtTheName::NOTHING, "ui_img/Buton.png",
                  NOT_THERE NOTHING_DRAWN},
        NamedFile{"ParticleFileMissing", "ui/main_menu.ui", "Children = {", PARTICLE_WIDGET "\"effects/spark.p2d\" },",
                  "effects/spark.p2d", AtTheName::NOTHING, "effects/spark.p2d",
                  NOT_THERE "the game shows no particles of it"},
        NamedFile{"BitmapFontMissing", "scripts/fonts.lua", "default =\n   {\n",
                  "default =\n   {\n      { Name = \"Pixel\", Bitmap = \"Fonts\\\\pixel.lua\" },\n", "fonts/pixel.lua",
                  AtTheName::NOTHING, "fonts/pixel.lua", NOT_THERE "its texts show in the default font"},
        NamedFile{"MovieMissing", "ui/main_menu.ui", "Children = {", MOVIE_WIDGET "\"movies/intro.avi\" },",
                  "movies/intro.avi", AtTheName::NOTHING, "movies/intro.avi", NOT_THERE NOTHING_DRAWN},
        NamedFile{"MovieEmpty", "ui/main_menu.ui", "Children = {", MOVIE_WIDGET "\"movies/intro.avi\" },",
                  "movies/intro.avi", AtTheName::EMPTY, "movies/intro.avi",
                  "did not load: it is empty; " NOTHING_DRAWN},
        NamedFile{"MovieOfNoise", "ui/main_menu.ui", "Children = {", MOVIE_WIDGET "\"movies/intro.avi\" },",
                  "movies/intro.avi", AtTheName::NOISE, "movies/intro.avi", NO_VIDEO},
        NamedFile{"MovieCut", "ui/main_menu.ui", "Children = {", MOVIE_WIDGET "\"movies/intro.avi\" },",
                  "movies/intro.avi", AtTheName::CUT_MOVIE, "movies/intro.avi",
                  "did not load whole: its frame 2 of 2 cannot be read; the movie stops at the frame before it"},
        NamedFile{"MovieWithALyingHeader", "ui/main_menu.ui", "Children = {", MOVIE_WIDGET "\"movies/intro.avi\" },",
                  "movies/intro.avi", AtTheName::LYING_MOVIE, "movies/intro.avi",
                  "did not load whole: its frame 1 of 3 cannot be read; the movie stays black"},
        NamedFile{"MovieOfAGigabyte", "ui/main_menu.ui", "Children = {", MOVIE_WIDGET "\"movies/intro.avi\" },",
                  "movies/intro.avi", AtTheName::GIGABYTE_OF_ZEROS, "movies/intro.avi", NO_VIDEO},
        NamedFile{"MovieAFifo", "ui/main_menu.ui", "Children = {", MOVIE_WIDGET "\"movies/intro.avi\" },",
                  "movies/intro.avi", AtTheName::FIFO, "movies/intro.avi",
                  "did not load: it is a FIFO, not a file; " NOTHING_DRAWN},
        NamedFile{"MovieAFolderNamedInAnotherCase", "ui/main_menu.ui", "Children = {",
                  MOVIE_WIDGET "\"Movies/Intro.AVI\" },", "movies/intro.avi", AtTheName::FOLDER, "movies/intro.avi",
                  "did not load: it is a folder, not a file; " NOTHING_DRAWN},
        // One broken image named three ways by one panel is one file.
        NamedFile{"ImageNamedThreeWays", "ui/main_menu.ui", "MouseOff = \"ui_img/button.png\"",
                  "MouseOff = \"UI_IMG/Button.PNG\"", "ui_img/button.png", AtTheName::NOISE, "ui_img/button.png",
                  NO_IMAGE, "MouseOff = \"ui_img/button.png\"", "MouseOff = \"UI_IMG\\\\button.png\""},
        NamedFile{"DecalNamedWithABackslash", "ui/main_menu.lua", "SpriteImg = \"decals/ring.png\"",
                  "SpriteImg = \"decals\\\\ring.png\"", "decals/ring.png", AtTheName::NOISE, "decals/ring.png",
                  NO_IMAGE}),
    [](const ::testing::TestParamInfo<NamedFile>& info) { return std::string(info.param.name); });

// Runs frames until a visible panel shows the widget `name`; false when
// that takes more than ten seconds of the game's frames.
bool RunUntilShown(sample::SampleHost& host, const std::string& name)
{
    for (int frame = 0; frame < 600; ++frame) {
        if (sample::VisibleWidget(name)) return true;
        if (!host.Frame()) return false;
    }
    return false;
}

// Runs `count` frames; false when the game ended on the way.
bool RunFrames(sample::SampleHost& host, int count)
{
    for (int frame = 0; frame < count; ++frame)
        if (!host.Frame()) return false;
    return true;
}

// Clicks `name` until `shown` shows: a click the game took before its screen
// took input (a busy machine's frames are slow to settle it) is made again.
bool ClickUntilShown(sample::SampleHost& host, const std::string& name, const std::string& shown)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!sample::ClickWidget(host, name)) return false;
        for (int frame = 0; frame < 60; ++frame) {
            if (sample::VisibleWidget(shown)) return true;
            if (!host.Frame()) return false;
        }
    }
    return false;
}

// A file read each time its screen opens is said the first time only: the
// credits, which do not compile, opened twice from the settings.
TEST_F(DataFolder, AFileReadAgainIsSaidOnce)
{
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    ASSERT_TRUE(testfiles::WriteText(data + "/scripts/credits.lua", "CREDITS = {\n"));
    fs::current_path(data);
    const sample::HostOptions options = scratch::SmallSampleWindow(m_Dir + "/credits.log");
    sample::SampleHost host(options);
    ::testing::internal::CaptureStderr();
    bool played = host.Start() && RunUntilShown(host, "SETTINGS") && ClickUntilShown(host, "SETTINGS", "Resume");
    // Back from the credits, the settings show again.
    for (int visit = 0; played && visit < 2; ++visit)
        played = RunUntilShown(host, "Resume") && ClickUntilShown(host, "Credits", "ReturnWidget") &&
                 RunFrames(host, 60) && sample::ClickWidget(host, "ReturnWidget") && RunFrames(host, 60);
    host.Finish();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(played);
    EXPECT_EQ(err, "samplegame: " + data +
                       "/scripts/credits.lua did not load: scripts/credits.lua:2: unexpected symbol near <eof>; the "
                       "credits screen shows no lines\n");
    // Each visit read it again, and the log says so each time.
    int logged = 0;
    for (const std::string& line : ErrorLines(options.logFile))
        logged += line.find("Unable to load Credits") != std::string::npos;
    EXPECT_EQ(logged, 2);
}

// A data file first read as a screen or a popup opens: the settings, and
// the credits from them.
struct OpenedFile {
    const char* name;
    const char* file;  // in the data folder, replaced by `with`
    const char* with;
    bool credits;      // the credits screen is opened from the settings
    const char* said;  // what the one line says after the file's path
};

void PrintTo(const OpenedFile& c, std::ostream* out) { *out << c.name; }

class OpenedCopy : public DataFolder, public ::testing::WithParamInterface<OpenedFile> {};

// Said once, as the screen that reads it opens: the file, why and what the
// game does without it.
TEST_P(OpenedCopy, SaysTheFileAsItsScreenOpens)
{
    const OpenedFile& c = GetParam();
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    ASSERT_TRUE(testfiles::WriteText(data + "/" + c.file, c.with));
    fs::current_path(data);
    const sample::HostOptions options = scratch::SmallSampleWindow(m_Dir + "/opened.log");
    sample::SampleHost host(options);
    ::testing::internal::CaptureStderr();
    bool played = host.Start() && RunUntilShown(host, "SETTINGS") && ClickUntilShown(host, "SETTINGS", "Resume") &&
                  RunFrames(host, 30);
    if (played && c.credits) played = ClickUntilShown(host, "Credits", "ReturnWidget") && RunFrames(host, 30);
    host.Finish();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(played);
    EXPECT_EQ(err, "samplegame: " + data + "/" + c.file + " " + c.said + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, OpenedCopy,
    ::testing::Values(OpenedFile{"CreditsWithoutTheirTable", "scripts/credits.lua", "Credits = {}\n", true,
                                 "did not load: it holds no table CREDITS; the credits screen shows no lines"},
                      OpenedFile{"CreditsPastTheReadBudget", "scripts/credits.lua", "CREDITS = { " HUGE_TEXT " }\n",
                                 true, PAST_THE_BUDGET "the credits screen shows no lines"},
                      OpenedFile{"PopupAnimationsBroken", "infos/popup_anim.lua", "StartAnimations = {\n", false,
                                 "did not load: infos/popup_anim.lua:2: unexpected symbol near <eof>; popups open "
                                 "and close without animations"},
                      OpenedFile{"PopupAnimationsEmpty", "infos/popup_anim.lua", "", false,
                                 "did not load: it holds no table StartAnimations or EndAnimations; popups open and "
                                 "close without animations"},
                      OpenedFile{"PopupAnimationsPastTheReadBudget", "infos/popup_anim.lua",
                                 "StartAnimations = { " HUGE_TEXT " }\n", false,
                                 PAST_THE_BUDGET "popups open and close without animations"}),
    [](const ::testing::TestParamInfo<OpenedFile>& info) { return std::string(info.param.name); });

// A copy holding more Lua tables than are made at one start: its own
// language's is made first whatever the folder's order, the others in name
// order up to the bound, and each left for the next start is said; tables
// already made do not count, so the next start makes the rest.
TEST_F(DataFolder, ACopyWithMoreTablesThanAreMadeAtOneStartMakesItsOwnLanguageFirst)
{
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    const std::string english = testfiles::ReadText(data + "/localization/english.lua");
    // "a01".."a40" sort before "english".
    for (int i = 1; i <= 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "a%02d", i);
        ASSERT_TRUE(testfiles::WriteText(data + "/localization/" + name + ".lua", english));
    }
    RetitleLuaTable(data + "/localization/english.lua", "COPY MODDED");
    const Shown first = StartHere(data);
    EXPECT_EQ(first.title, "COPY MODDED");
    std::string expected;
    for (int i = 32; i <= 40; ++i) {
        const std::string name = "a" + std::to_string(i);
        expected += "samplegame: " + data + "/localization/" + name +
                    ".lua was not made into its table: the game makes at most 32 tables at a start; the game has no "
                    "other " +
                    name + " table and shows the english texts instead\n";
    }
    EXPECT_EQ(first.err, expected);
    EXPECT_TRUE(fs::is_regular_file(data + "/localization/a31.bin"));
    EXPECT_FALSE(fs::exists(data + "/localization/a32.bin"));

    const proc::Result second = Play(data, m_Dir + "/second.log");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(fs::is_regular_file(data + "/localization/a40.bin"));
}

// The start of the line on standard error saying that the binary table of
// the copy at `data` could not be written; the system's reason follows.
std::string UnwrittenLine(const std::string& data)
{
    return "samplegame: " + data +
           "/localization/english.bin could not be written: unable to write localization/english.bin: ";
}

// A good Lua table, newer than a binary table that cannot be written (a
// folder stands in its place): the game shows the Lua table's texts all the
// same, and says on standard error that the binary table was not written.
TEST_F(DataFolder, ANewerLuaTableWhoseBinaryOneCannotBeWrittenIsShown)
{
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    fs::create_directories(data + "/localization/english.bin/in");
    RetitleLuaTable(data + "/localization/english.lua", "COPY MODDED");
    const Shown shown = StartHere(data, {sample::TheBuildsFolders().data, m_Dir + "/build"});
    EXPECT_EQ(shown.title, "COPY MODDED");
    EXPECT_EQ(shown.err.rfind(UnwrittenLine(data), 0), 0u) << shown.err;
    const std::string shownFrom =
        "; the game shows the english texts of localization/english.lua all the same, "
        "from the table made in " +
        m_Dir + "/build/localization/copies/";
    EXPECT_NE(shown.err.find(shownFrom), std::string::npos) << shown.err;
    EXPECT_EQ(std::count(shown.err.begin(), shown.err.end(), '\n'), 1) << shown.err;
}

// The same in a copy installed read-only: its newer Lua table is shown, and
// standard error says its binary table could not be written.
TEST_F(DataFolder, AReadOnlyCopyShowsItsNewerLuaTable)
{
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    RetitleLuaTable(data + "/localization/english.lua", "COPY MODDED");
    const std::string folder = data + "/localization";
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The game runs in a child that has given up root's right to write past
    // permissions, as a player's process has none.
    const bounded::Outcome run = bounded::Run(
        [&]() -> std::string {
            if (!scratch::DropPermissionOverride()) return "unable to drop the right to write past permissions";
            if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return "the read-only folder takes files";
            const Shown shown = StartHere(data, {sample::TheBuildsFolders().data, m_Dir + "/build"});
            return shown.title + "\n" + shown.err;
        },
        {120, bounded::NO_LIMIT_MEGABYTES});
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(run.finished) << run.report;
    const size_t end = run.report.find('\n');
    ASSERT_NE(end, std::string::npos) << run.report;
    const std::string title = run.report.substr(0, end);
    const std::string err = run.report.substr(end + 1);
    EXPECT_EQ(title, "COPY MODDED");
    EXPECT_EQ(err.rfind(UnwrittenLine(data), 0), 0u) << err;
    EXPECT_NE(err.find("; the game shows the english texts of localization/english.lua all the same"),
              std::string::npos)
        << err;
}

// The sample's own data edited in place, as the README's first steps do
// (a copy stands in for the checkout's data folder, and a folder of the
// test's for the build's): the edit shows at the next start, without a new
// build, and nothing is written into the data folder; the table is made
// where the build makes it.
TEST_F(DataFolder, TheSamplesOwnLuaTableEditedInPlaceIsShown)
{
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    const std::string build = m_Dir + "/build";
    fs::create_directories(build + "/localization");
    const std::string table = build + "/localization/english.bin";
    ASSERT_EQ(sample::MakeLanguageTable(data + "/localization/english.lua", table), "");
    const std::vector<uint8_t> built = testfiles::ReadBytes(table);
    RetitleLuaTable(data + "/localization/english.lua", "EDITED IN PLACE");
    const Shown shown = StartHere(data, {data, build});
    EXPECT_EQ(shown.title, "EDITED IN PLACE");
    EXPECT_EQ(shown.err, "");
    EXPECT_FALSE(fs::exists(data + "/localization/english.bin")) << "a table was written into the data folder";
    EXPECT_NE(testfiles::ReadBytes(table), built) << "the build's table was not made again";
}

}  // namespace
