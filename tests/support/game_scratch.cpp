/*
 * Gives each test a fresh game folder and returns the process to its earlier state afterwards.
 * SetUp empties and remakes the folder and points the environment at it, which has to happen
 * before a game starts and looks there.
 */
#include "support/game_scratch.h"

#include <cstdlib>

#include "support/checkout.h"

#include "util/log.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace scratch {

std::string SampleGameFolder(const std::string& under)
{
    const std::string folder = under + "/samplegame";
    // The config file stands for the whole copy: where it exists, nothing is copied again.
    if (std::filesystem::exists(folder + "/data/config.ini")) return folder;
    const std::string failure = checkout::CopyTracked(TARVIK_SOURCE_DIR, "examples/samplegame/data", folder + "/data");
    EXPECT_EQ(failure, "");
    return failure.empty() ? folder : "";
}

void GameTest::SetUp()
{
    m_Home = std::filesystem::current_path();
    // Made absolute so that it still holds after the working folder changes.
    m_Dir = std::filesystem::absolute("game").string();
    std::error_code error;
    std::filesystem::remove_all(m_Dir, error);
    std::filesystem::create_directories(m_Dir + "/shots", error);
    std::filesystem::create_directories(m_Dir + "/save", error);
    ASSERT_FALSE(error) << "cannot make " << m_Dir << ": " << error.message();
    setenv("XDG_DATA_HOME", (m_Dir + "/save").c_str(), 1);
    setenv("LANGUAGE", "en", 1);
    win32::testing::Reset();
    win32::testing::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    // One log a process: each game of a test writes its own file.
    util::Log::Instance().Close();
}

void GameTest::TearDown()
{
    util::Log::Instance().Close();
    // The next test resolves "game" against the working folder, so it must be back in place by
    // then.
    std::filesystem::current_path(m_Home);
    win32::testing::Reset();
}

}  // namespace scratch
