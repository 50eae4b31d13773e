// Runs the built tool as a build engineer would and checks what it prints,
// logs, writes and returns.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {

using tooltest::ReadFile;
using tooltest::Run;
using tooltest::RunResult;
using tooltest::ToolPath;
using tooltest::WriteFile;

const char* const USAGE =
    "--------------------------------------\n"
    " Format: tarvik <lua_file.lua> <LuaFunctionToRun(Parameters)>\n"
    " Quick command-line tool for running lua-scripts as part of the build process\n";

// Line numbers of the log prefix change with every edit of a source file;
// everything else is compared byte for byte.
std::string MaskLineNumbers(const std::string& text)
{
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find(".cpp(", at);
        if (open == std::string::npos) break;
        size_t digits = open + 5;
        size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        out.append(text, at, digits - at);
        if (end > digits && text.compare(end, 3, ")> ") == 0) {
            out += "N";
        } else {
            out.append(text, digits, end - digits);
        }
        at = end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

// The banner's build date and time, "Mmm dd yyyy" and "hh:mm:ss", masked.
std::string MaskBanner(const std::string& text)
{
    std::string out = MaskLineNumbers(text);
    const std::string date = " Date : ";
    const size_t at = out.find(date);
    if (at == std::string::npos) return out;
    const size_t end = out.find("  [MSG_INIT]", at);
    const std::string stamp = out.substr(at + date.size(), end - at - date.size());
    // "Dec 14 2026, Time : 09:21:04"
    if (stamp.size() == 28 && stamp.compare(11, 9, ", Time : ") == 0 && stamp[22] == ':' && stamp[25] == ':') {
        out.replace(at + date.size(), stamp.size(), "DATE, Time : TIME");
    }
    return out;
}

// True when one line of the text holds every piece, in any order.
bool LineWith(const std::string& text, const std::vector<std::string>& pieces)
{
    for (const std::string& line : tooltest::SplitLines(text)) {
        bool all = true;
        for (const std::string& piece : pieces) all = all && line.find(piece) != std::string::npos;
        if (all) return true;
    }
    return false;
}

const char* const LOG_START =
    "util/log.cpp(N)> --------------------------- SESSION STARTING -------------------------\n"
    "  [MSG_INIT]\n"
    "util/log.cpp(N)>  Date : DATE, Time : TIME  [MSG_INIT]\n"
    "tools/tarvik/tarvik.cpp(N)> Logfile created  [MSG_INIT]\n";

class ToolRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Folder = tooltest::FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
    }

    RunResult Tool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {ToolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return tooltest::Run(argv, m_Folder);
    }

    std::string Log() const { return ReadFile(m_Folder + "/Tarvik.log"); }
    void Script(const std::string& name, const std::string& text) const { WriteFile(m_Folder + "/" + name, text); }

    std::string m_Folder;
};

TEST_F(ToolRun, UsageTextWithFewerThanTwoArguments)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"x.lua"}}) {
        const RunResult run = Tool(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(MaskLineNumbers(run.out), std::string("tools/tarvik/tarvik.cpp(N)> Logfile created  [MSG_INIT]\n") + USAGE);
        EXPECT_EQ(MaskBanner(Log()), LOG_START);
    }
}

}  // namespace
