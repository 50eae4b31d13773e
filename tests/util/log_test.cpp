#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/full_disk.h"
#include "util/log.h"

namespace {
std::string g_Captured;
void Capture(const char* text) { g_Captured += text; }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Captured.clear();
        util::Log::Instance().SetCallback(Capture).SetShowLocation(true);
    }
    void TearDown() override { util::Log::Instance().SetCallback(nullptr).SetShowLocation(true); }
};
}  // namespace

TEST_F(LogTest, MessageHasPrefixTextAndTag)
{
    util::Log::Instance().SetLocation(util::MSG_ERROR, "vfs/archive.cpp", 42) << "Unable " << 7;
    util::Log::Instance().EndLine();
    EXPECT_EQ(g_Captured, "vfs/archive.cpp(42)> Unable 7  [MSG_ERROR]\n");
    EXPECT_EQ(util::Log::Instance().GetCurrentLevel(), util::MSG_NONE);
}

TEST_F(LogTest, ScriptLevelHasNoPrefix)
{
    util::Log::Instance().SetLocation(util::MSG_SCRIPT, "x.cpp", 1) << "100%";
    util::Log::Instance().EndLine();
    EXPECT_EQ(g_Captured, "100%  [MSG_SCRIPT]\n");
}

TEST_F(LogTest, NumberPieces)
{
    util::Log::Instance().SetShowLocation(false);
    util::Log::Instance().SetLocation(util::MSG_INIT, "x.cpp", 1)
        << uint32_t(4294967295u) << " " << uint64_t(4294967295u) << " " << 1.5;
    util::Log::Instance().EndLine();
    EXPECT_EQ(g_Captured, "-1 4294967295 1.500000 \n");
}

#include <fstream>
#include <iterator>
#include <cctype>

namespace {
// Takes "util/log.cpp(<line>)> " off the front of a text; false when it is not there.
bool StripLogPrefix(std::string& text)
{
    const std::string head = "util/log.cpp(";
    if (text.compare(0, head.size(), head) != 0) return false;
    size_t i = head.size();
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits || text.compare(i, 3, ")> ") != 0) return false;
    text.erase(0, i + 3);
    return true;
}

// "Apr  6 2010, Time : 12:34:56": letters, digits and the fixed characters.
bool LooksLikeBuildStamp(const std::string& text)
{
    const std::string shape = "Aaa _9 9999, Time : 99:99:99";
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (shape[i]) {
        case 'A': if (!std::isupper(c)) return false; break;
        case 'a': if (!std::islower(c)) return false; break;
        case '9': if (!std::isdigit(c)) return false; break;
        case '_': if (c != ' ' && !std::isdigit(c)) return false; break;
        default: if (c != static_cast<unsigned char>(shape[i])) return false;
        }
    }
    return true;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening the log is once per process, so the whole life of a log file is
// one test: a file that cannot be created, the one that opens after it, the
// banner, the refused second open and the echo.
TEST_F(LogTest, FailedOpenThenBannerSecondOpenAndEchoAreByteExact)
{
    util::Log& log = util::Log::Instance();
    const std::string name = "banner_test.log";
    std::remove(name.c_str());
    ::testing::internal::CaptureStdout();
    log.Open("no_such_folder/banner_test.log");
    EXPECT_FALSE(log.IsOpen());
    g_Captured.clear();
    log.Open(name);
    EXPECT_EQ(g_Captured.find("Log already open"), std::string::npos) << g_Captured;
    EXPECT_TRUE(log.IsOpen());
    const std::string banner = ReadFile(name);
    std::string rest = banner;
    ASSERT_TRUE(StripLogPrefix(rest)) << banner;
    const std::string first = std::string(27, '-') + " SESSION STARTING " + std::string(25, '-') + "\n  [MSG_INIT]\n";
    ASSERT_EQ(rest.compare(0, first.size(), first), 0) << banner;
    rest.erase(0, first.size());
    ASSERT_TRUE(StripLogPrefix(rest)) << banner;
    const std::string date = " Date : ";
    const std::string tag = "  [MSG_INIT]\n";
    ASSERT_GT(rest.size(), date.size() + tag.size());
    EXPECT_EQ(rest.substr(0, date.size()), date);
    EXPECT_EQ(rest.substr(rest.size() - tag.size()), tag);
    EXPECT_TRUE(LooksLikeBuildStamp(rest.substr(date.size(), rest.size() - date.size() - tag.size()))) << rest;

    log.Open("other.log");
    EXPECT_EQ(log.GetFileName(), name);
    std::ifstream other("other.log");
    EXPECT_FALSE(other.good());

    log.SetEchoStdout(true);
    LOG_MSG(util::MSG_SCRIPT) << "echo 100%";
    log.SetEchoStdout(false);
    LOG_MSG(util::MSG_SCRIPT) << "quiet";
    const std::string echoed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(echoed, "echo 100%  [MSG_SCRIPT]\n");

    std::string tail = ReadFile(name).substr(banner.size());
    ASSERT_TRUE(StripLogPrefix(tail)) << tail;
    EXPECT_EQ(tail,
              "Log already open.. why are you trying to open again?  [MSG_WARNING]\n"
              "echo 100%  [MSG_SCRIPT]\n"
              "quiet  [MSG_SCRIPT]\n");
}

TEST_F(LogTest, MasksChooseTheOutputs)
{
    util::Log& log = util::Log::Instance();
    log.SetLevelMask(util::MSG_LOAD, util::LOG_TO_FILE);
    LOG_MSG(util::MSG_LOAD) << "file only";
    EXPECT_EQ(g_Captured, "");
    log.SetLevelMask(util::MSG_LOAD, util::LOG_RESERVED);
    LOG_MSG(util::MSG_LOAD) << "nowhere";
    EXPECT_EQ(g_Captured, "");
    // Out of range levels and masks above 255 are ignored, never indexed.
    log.SetLevelMask(util::MSG_LOAD, 256);
    log.SetLevelMask(7, 0);
    log.SetLevelMask(-1, 0);
    log.SetLevelMask(1000000, 0);
    EXPECT_EQ(log.GetLevelMask(util::MSG_LOAD), static_cast<uint32_t>(util::LOG_RESERVED));
    EXPECT_EQ(log.GetLevelMask(7), 0u);
    EXPECT_EQ(log.GetLevelMask(-5), 0u);
    log.SetLevelMask(util::MSG_LOAD, 14);
    LOG_MSG(util::MSG_LOAD) << "everywhere";
    EXPECT_EQ(g_Captured.substr(g_Captured.find('>') + 2), "everywhere  [MSG_LOAD]\n");
    for (int level = 0; level < 7; ++level) EXPECT_EQ(log.GetLevelMask(level), 14u) << level;
}

struct TagCase {
    int level;
    const char* expected;
};

TEST_F(LogTest, EveryLevelHasItsTagAndOthersAreUnknown)
{
    const TagCase cases[] = {{0, "f.cpp(3)> x  [MSG_FATAL]\n"},   {1, "f.cpp(3)> x  [MSG_ERROR]\n"},
                             {2, "f.cpp(3)> x  [MSG_WARNING]\n"}, {3, "f.cpp(3)> x  [MSG_INIT]\n"},
                             {4, "f.cpp(3)> x  [MSG_LOAD]\n"},    {5, "f.cpp(3)> x  [MSG_COMMENT]\n"},
                             {6, "x  [MSG_SCRIPT]\n"},            {7, "f.cpp(3)> x  [MSG_UNKNOWN]\n"},
                             {-1, "f.cpp(3)> x  [MSG_UNKNOWN]\n"}, {1000, "f.cpp(3)> x  [MSG_UNKNOWN]\n"}};
    for (const TagCase& c : cases) {
        g_Captured.clear();
        util::Log::Instance().SetLocation(c.level, "f.cpp", 3) << "x";
        util::Log::Instance().EndLine();
        EXPECT_EQ(g_Captured, c.expected) << c.level;
    }
    g_Captured.clear();
    util::Log::Instance().EndLine();
    EXPECT_EQ(g_Captured, "  [MSG_UNKNOWN]\n");
}

TEST_F(LogTest, WithoutLocationEveryLineEndsWithASpace)
{
    util::Log::Instance().SetShowLocation(false);
    for (int level : {0, 3, 6, 9}) {
        g_Captured.clear();
        util::Log::Instance().SetLocation(level, "f.cpp", 3) << "a" << 1;
        util::Log::Instance().EndLine();
        EXPECT_EQ(g_Captured, "a1 \n");
    }
}

TEST_F(LogTest, NumberAndTextPieces)
{
    util::Log::Instance().SetShowLocation(false);
    util::Log::Instance().SetLocation(util::MSG_INIT, "x", 1)
        << int32_t(-7) << "|" << int16_t(-3) << "|" << uint16_t(65535) << "|" << int64_t(-9000000000LL) << "|"
        << uint64_t(18446744073709551615ull) << "|" << -0.25 << "|" << std::string("s%d") << "|" << 'c';
    util::Log::Instance().EndLine();
    EXPECT_EQ(g_Captured, "-7|-3|65535|-9000000000|18446744073709551615|-0.250000|s%d|c \n");
}

TEST_F(LogTest, TheBufferHolds4095CharactersAndFlushesWhenFull)
{
    util::Log& log = util::Log::Instance();
    log.SetShowLocation(false);
    const std::string fits(4095, 'a');
    const std::string tooLong(4096, 'b');
    log.SetLocation(util::MSG_INIT, "x", 1) << fits;
    EXPECT_TRUE(g_Captured.empty());
    log.EndLine();  // the closing text does not fit behind it: the piece goes out first
    EXPECT_TRUE(g_Captured == fits + " \n") << g_Captured.size();

    // A piece that could never fit is cut, not dropped (LongLines below).
    g_Captured.clear();
    log.SetLocation(util::MSG_INIT, "x", 1) << "before " << tooLong << "after";
    log.EndLine();
    const std::string note = " ... [cut: 4108 bytes in all] \n";
    ASSERT_GT(g_Captured.size(), note.size() + 7) << g_Captured;
    EXPECT_EQ(g_Captured.substr(0, 8), "before b");
    EXPECT_EQ(g_Captured.substr(g_Captured.size() - note.size()), note);
    EXPECT_EQ(g_Captured.find("after"), std::string::npos);

    // With flushing after every line off, lines collect until the buffer is
    // full; the line that fills it goes out in two parts.
    g_Captured.clear();
    std::vector<std::string> chunks;
    static std::vector<std::string>* s_Chunks;
    s_Chunks = &chunks;
    log.SetCallback([](const char* text) { s_Chunks->push_back(text); });
    log.SetAutoFlush(false);
    const std::string line(1000, 'l');
    for (int i = 0; i < 4; ++i) {
        log.SetLocation(util::MSG_INIT, "x", 1) << line;
        log.EndLine();
    }
    // 4 lines of 1002 bytes = 4008 held; the fifth line's first piece does not fit.
    EXPECT_TRUE(chunks.empty());
    log.SetLocation(util::MSG_INIT, "x", 1) << line;
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].size(), 4008u);
    log.EndLine();
    log.Flush();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1], line + " \n");
    log.SetAutoFlush(true);
    log.Flush();
    EXPECT_EQ(chunks.size(), 2u);  // an empty buffer sends nothing
}
}  // namespace

namespace {
// A line too long for the log's buffer is written cut, whole characters
// only, with a note of the message's full length before its tag: one line,
// sent in one piece to every output. Each row is the pieces of one message
// at MSG_ERROR; `heldBefore` short lines wait in the buffer ahead of it
// (flushing after every line off) and must go out first, whole.
struct LongLine {
    std::string name;
    std::vector<std::string> pieces;
    int heldBefore;
};

void PrintTo(const LongLine& c, std::ostream* out) { *out << c.name; }

std::string Repeated(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::vector<LongLine> LongLineCases()
{
    std::vector<LongLine> cases = {
        {"OnePieceOf10000Bytes", {std::string(10000, 'm')}, 0},
        {"OnePieceOfExactly4096Bytes", {std::string(4096, 'm')}, 0},
        {"FiftyPiecesOf100Bytes", std::vector<std::string>(50, std::string(100, 'p')), 0},
        {"PiecesAfterTheCutOnlyCount", {"Unable to run Go(): ", std::string(5000, 'f'), " and", " more"}, 0},
        {"TheToolsMissingFiles",
         {"Unable to run Go(): missing files:", Repeated(" data/ui/missing_image.png", 300)},
         0},
        {"AfterThreeHeldLines", std::vector<std::string>(5, std::string(1000, 'h')), 3},
    };
    // Characters of two, three and four bytes, shifted by up to three ASCII
    // bytes so that wherever the cut falls, some row puts it inside one.
    const std::pair<const char*, const char*> characters[] = {
        {"TwoByte", "\xC3\xA9"}, {"ThreeByte", "\xE2\x82\xAC"}, {"FourByte", "\xF0\x9F\x98\x80"}};
    for (const auto& c : characters) {
        for (size_t shift = 0; shift < 4; ++shift) {
            cases.push_back({std::string(c.first) + "CharactersShiftedBy" + std::to_string(shift),
                             {std::string(shift, 's'), Repeated(c.second, 9000 / std::strlen(c.second))},
                             0});
        }
    }
    return cases;
}

class LongLines : public LogTest, public ::testing::WithParamInterface<LongLine> {};

TEST_P(LongLines, AreCutOnACharacterWithANoteOfTheFullLengthAndKeepTheirTag)
{
    const LongLine& c = GetParam();
    util::Log& log = util::Log::Instance();
    static std::vector<std::string>* s_Chunks;
    std::vector<std::string> chunks;
    s_Chunks = &chunks;
    log.SetCallback([](const char* text) { s_Chunks->push_back(text); });
    log.SetAutoFlush(c.heldBefore == 0);
    std::string held;
    for (int i = 0; i < c.heldBefore; ++i) {
        log.SetLocation(util::MSG_INIT, "held.cpp", i) << std::string(1000, static_cast<char>('a' + i));
        log.EndLine();
        held +=
            "held.cpp(" + std::to_string(i) + ")> " + std::string(1000, static_cast<char>('a' + i)) + "  [MSG_INIT]\n";
    }
    ::testing::internal::CaptureStdout();
    log.SetEchoStdout(true);
    log.SetLocation(util::MSG_ERROR, "tool.cpp", 7);
    std::string message;
    for (const std::string& piece : c.pieces) {
        log << piece;
        message += piece;
    }
    log.EndLine();
    log.Flush();
    log.SetEchoStdout(false);
    log.SetAutoFlush(true);
    const std::string echoed = ::testing::internal::GetCapturedStdout();

    ASSERT_FALSE(chunks.empty());
    const std::string line = chunks.back();
    chunks.pop_back();
    std::string before;
    for (const std::string& chunk : chunks) before += chunk;
    EXPECT_TRUE(before == held) << "sent ahead of the line: " << before.size() << " bytes, held " << held.size();
    EXPECT_TRUE(echoed == before + line) << "echoed " << echoed.size() << " bytes, sent "
                                         << before.size() + line.size();

    const std::string head = "tool.cpp(7)> ";
    const std::string tail = " ... [cut: " + std::to_string(message.size()) + " bytes in all]  [MSG_ERROR]\n";
    EXPECT_LE(line.size(), util::Log::BUFFER_SIZE - 1);
    ASSERT_GT(line.size(), head.size() + tail.size()) << line;
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    const std::string kept = line.substr(head.size(), line.size() - head.size() - tail.size());
    // The cut gives up no more than the room of the note, the tag and a character.
    EXPECT_GE(kept.size(), 4000u);
    EXPECT_TRUE(message.compare(0, kept.size(), kept) == 0) << "the line is not the message's start";
    ASSERT_LT(kept.size(), message.size());
    EXPECT_FALSE(IsContinuationByte(message[kept.size()])) << "cut inside a character at " << kept.size();
}

INSTANTIATE_TEST_SUITE_P(Messages, LongLines, ::testing::ValuesIn(LongLineCases()),
                         [](const ::testing::TestParamInfo<LongLine>& info) { return info.param.name; });
}  // namespace

// A log whose writes fail part way (a full disk, a limit on the file's size)
// keeps what it got, whole lines and the piece the last write put, and
// standard error says so once; the lines after go to the other outputs.
TEST_F(LogTest, AWriteThatFailsPartWayIsSaidOnceAndTheFileKeepsWhatItGot)
{
    util::Log& log = util::Log::Instance();
    log.Close();
    std::remove("cut.log");
    ASSERT_TRUE(log.Open("cut.log"));
    const size_t banner = ReadFile("cut.log").size();
    ::testing::internal::CaptureStderr();
    {
        scratch::FullDisk full(banner + 1000);
        for (int i = 0; i < 100; ++i) LOG_MSG(util::MSG_COMMENT) << "line " << i << " " << std::string(60, 'x');
    }
    LOG_MSG(util::MSG_COMMENT) << "after";
    const std::string err = ::testing::internal::GetCapturedStderr();
    const bool open = log.IsOpen();
    log.Close();
    EXPECT_EQ(err, "The log cut.log could not be written on: " + std::string(std::strerror(EFBIG)) +
                       "; it ends where the write failed, and the rest of this run keeps no log file\n");
    EXPECT_FALSE(open);
    const std::string kept = ReadFile("cut.log");
    EXPECT_EQ(kept.size(), banner + 1000);
    EXPECT_NE(kept.find("line 0 x"), std::string::npos);
    EXPECT_EQ(kept.find("line 99 "), std::string::npos);
    EXPECT_NE(g_Captured.find("after  [MSG_COMMENT]"), std::string::npos);
}

namespace {
struct LogsWhenDestroyed {
    ~LogsWhenDestroyed() { LOG_MSG(util::MSG_INIT) << "shutting down " << 42; }
};

TEST(LogExit, MessagesAfterTheLoggerIsGoneAreDropped)
{
    // An object first used before the logger is destroyed after it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static LogsWhenDestroyed early;
            LOG_MSG(util::MSG_INIT) << "logger created after the object";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
}  // namespace
