// The sample and the data folder it is started on: away from any data, on
// its own data as a newcomer first starts it, and on a copy of its data
// whose texts a modder has changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/tables/strman.h"
#include "language_table.h"
#include "sample_host.h"
#include "support/files.h"
#include "support/game_scratch.h"
#include "support/process.h"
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
};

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

    fs::current_path(data);
    sample::HostOptions options;
    options.width = 320;
    options.height = 240;
    options.fixedStep = 1.0f / 60.0f;
    options.logFile = m_Dir + "/modded.log";
    sample::SampleHost host(options);
    ::testing::internal::CaptureStderr();
    const bool started = host.Start();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(host.Frame());
    const std::u16string title = lang::StrMan::Instance().GetString("GAME_TITLE");
    EXPECT_EQ(std::string(title.begin(), title.end()), c.shown);
    host.Finish();
    EXPECT_EQ(fs::is_regular_file(bin), !broken || *c.binTitle != 0) << "the copy's binary table";

    // The log's errors about language tables.
    std::string errors;
    for (const std::string& line : ErrorLines(options.logFile))
        if (line.find("Language") != std::string::npos) errors += line + "\n";
    if (!broken) {
        EXPECT_EQ(err, "");
        EXPECT_EQ(errors, "");
        return;
    }
    // Lua names the file and the line of the title, which the copy's table
    // holds after its comment and the line opening the table.
    const std::string fault = "localization/english.lua:" +
                              std::to_string(std::count(table.begin(), table.begin() + at, '\n') + 1) +
                              ": '}' expected";
    EXPECT_NE(err.find("samplegame: the language table " + fs::canonical(lua).generic_string() +
                       " did not load: " + fault),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("samplegame: " + std::string(c.brokenInstead)), std::string::npos) << err;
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

}  // namespace
