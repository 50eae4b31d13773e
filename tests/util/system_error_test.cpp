/*
 * Checks how a reported system error reaches the log and the registered callback, and which name
 * and severity a kind has. Log text gathers in g_Text, and Callback records its arguments in
 * g_Delivered and answers with g_Answer. The pending kind lives in a singleton, so the steps of
 * the first test build on each other and must keep their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/log.h"
#include "util/system_error.h"

namespace {

std::string g_Text;
void Capture(const char* text) { g_Text += text; }

// The text is copied into a string, so a record does not depend on the callback's pointer staying
// valid.
struct Delivered {
    int kind;
    std::string text;
    int severity;
    uint32_t user;
};
std::vector<Delivered> g_Delivered;
bool g_Answer = true;

// The nested report returns true even while g_Answer is false. Without that guard the callback
// would call itself without end.
bool Callback(int kind, const char* text, int severity, uint32_t user)
{
    g_Delivered.push_back({kind, text, severity, user});
    // A report from inside the callback is dropped and neither logs nor calls back.
    const size_t logged = g_Text.size();
    EXPECT_TRUE(util::ReportSystemError(util::WIISAVE_DATA_CORRUPT));
    EXPECT_EQ(g_Text.size(), logged);
    return g_Answer;
}

class SystemErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Text.clear();
        g_Delivered.clear();
        util::Log::Instance().SetCallback(Capture);
    }
    void TearDown() override
    {
        util::SetSystemErrorCallback(nullptr, 0);
        util::Log::Instance().SetCallback(nullptr);
    }
};

TEST_F(SystemErrorTest, WithoutCallbackTheLastKindStaysPending)
{
    // Needs a process in which no kind has been left pending; then nothing is logged.
    EXPECT_TRUE(util::ReportPendingSystemError());
    EXPECT_TRUE(g_Text.empty());

    EXPECT_TRUE(util::ReportSystemError(3));
    EXPECT_NE(g_Text.find("> Error encountered : (3) DISC_FATAL_ERROR  [MSG_FATAL]\n"), std::string::npos) << g_Text;
    EXPECT_EQ(g_Text.find("util/system_error.cpp("), 0u);
    EXPECT_EQ(util::SystemError::Instance().GetPending(), 3);
    // There is one pending slot: 10 replaces 3.
    util::ReportSystemError(10);
    EXPECT_EQ(util::SystemError::Instance().GetPending(), 10);

    g_Text.clear();
    EXPECT_TRUE(util::ReportPendingSystemError());
    EXPECT_NE(g_Text.find("(10) WIISAVE_DATA_CORRUPT"), std::string::npos);
    EXPECT_EQ(util::SystemError::Instance().GetPending(), 10);

    // Registering a callback delivers the pending kind once.
    util::SetSystemErrorCallback(Callback, 77);
    g_Answer = false;
    // The result is true although the callback answers false, so a pending report does not pass
    // the answer on.
    EXPECT_TRUE(util::ReportPendingSystemError());
    ASSERT_EQ(g_Delivered.size(), 1u);
    EXPECT_EQ(g_Delivered[0].kind, 10);
    EXPECT_EQ(g_Delivered[0].text, "WIISAVE_DATA_CORRUPT");
    EXPECT_EQ(g_Delivered[0].severity, 1);
    EXPECT_EQ(g_Delivered[0].user, 77u);
    // The delivery above emptied the slot, so the count stays at 1.
    util::ReportPendingSystemError();
    EXPECT_EQ(g_Delivered.size(), 1u);

    // A direct report returns the callback's answer.
    EXPECT_FALSE(util::ReportSystemError(17));
    g_Answer = true;
    EXPECT_TRUE(util::ReportSystemError(17));
}

TEST(SystemErrorKinds, NamesAndSeverities)
{
    // 0 and 17 are the ends of the named range; 18 and -1 lie just outside it.
    EXPECT_STREQ(util::SystemError::GetName(0), "DISC_NO_DISC");
    EXPECT_STREQ(util::SystemError::GetName(17), "ONLINE_NO_SERVER");
    EXPECT_STREQ(util::SystemError::GetName(18), "unknown");
    EXPECT_STREQ(util::SystemError::GetName(-1), "unknown");
    EXPECT_EQ(util::SystemError::GetSeverity(12), 4);
    EXPECT_EQ(util::SystemError::GetSeverity(13), 3);
    EXPECT_EQ(util::SystemError::GetSeverity(3), 3);
    // Kinds past the range, 18 and 99, share severity 0 with named ones such as 4, so a 0 does not
    // mark a kind as unknown.
    for (int kind : {4, 5, 6, 7, 14, 15, 16, 17, 18, 99}) EXPECT_EQ(util::SystemError::GetSeverity(kind), 0) << kind;
    for (int kind : {0, 1, 2}) EXPECT_EQ(util::SystemError::GetSeverity(kind), 2);
    for (int kind : {8, 9, 10, 11}) EXPECT_EQ(util::SystemError::GetSeverity(kind), 1);
}

}  // namespace
