#pragma once
// The log's text output of one test, for checking the lines it wrote.
#include <gtest/gtest.h>

#include <string>

#include "util/log.h"

namespace lang_test {

inline std::string& Captured()
{
    static std::string text;
    return text;
}
inline void Capture(const char* text) { Captured() += text; }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Captured().clear();
        util::Log::Instance().SetCallback(Capture);
    }
    void TearDown() override { util::Log::Instance().SetCallback(nullptr); }

    static const std::string& Log() { return Captured(); }
    static void ClearLog() { Captured().clear(); }
    // How many lines carry the given level tag.
    static int LinesAt(const char* tag)
    {
        int n = 0;
        for (size_t at = Captured().find(tag); at != std::string::npos; at = Captured().find(tag, at + 1)) ++n;
        return n;
    }
};

}  // namespace lang_test
