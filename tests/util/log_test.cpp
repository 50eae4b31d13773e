#include <gtest/gtest.h>

#include <string>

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
