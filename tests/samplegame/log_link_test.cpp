// The game's log meets a link at its name: the sample started as a player
// starts it, with `--log` naming the link in another letter case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/game_scratch.h"
#include "util/log.h"
#include "sample_host.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleLog : public scratch::GameTest {
protected:
    void SetUp() override
    {
        scratch::GameTest::SetUp();
        // One log a process: this game opens its own.
        util::Log::Instance().Close();
    }
    void TearDown() override
    {
        util::Log::Instance().Close();
        scratch::GameTest::TearDown();
    }
};

// The game runs and exits 0 without its log; the file the link names keeps
// its text, and standard error says why there is no log.
TEST_F(SampleLog, ALinkAtTheLogsNameIsNotWrittenThrough)
{
    const std::string victim = "the victim's own text\n";
    std::ofstream(m_Dir + "/victim.txt", std::ios::binary) << victim;
    ASSERT_EQ(::symlink("victim.txt", (m_Dir + "/game.log").c_str()), 0);
    fs::current_path(std::string(TARVIK_SOURCE_DIR) + "/examples/samplegame");
    const std::string log = m_Dir + "/GAME.LOG";
    const char* args[] = {"samplegame", "--frames", "2", "--log", log.c_str(), nullptr};
    char* argv[6];
    for (size_t i = 0; i < 6; ++i) argv[i] = const_cast<char*>(args[i]);
    ::testing::internal::CaptureStderr();
    const int status = sample::RunSample(5, argv);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(m_Dir + "/victim.txt"), victim);
    EXPECT_TRUE(fs::is_symlink(m_Dir + "/game.log"));
    EXPECT_NE(err.find("The log " + log + " is a link: it is not written through"), std::string::npos) << err;
}

}  // namespace
