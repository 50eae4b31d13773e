/*
 * Runs script tests against a Lua state of their own. Log capture starts before the state is
 * created, chunks then run in it, and tests read results back as globals or captured log text.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/scripthelper.h"
#include "support/log_capture.h"
#include "util/log.h"

namespace script_test {

inline std::string& Captured() { return logcap::Text(); }
inline void Capture(const char* text) { logcap::Capture(text); }

inline void WriteFile(const std::string& name, const std::string& text)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    // A failure returns from this helper only, so the calling test runs on without the file.
    ASSERT_NE(nullptr, f) << name;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A fresh engine state per test, with the log captured.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logcap::Start();
        util::Log::Instance().SetShowLocation(true);
        m_pState = script::CreateState();
        ASSERT_NE(nullptr, m_pState);
    }
    void TearDown() override
    {
        // Closing the state can run finalizers that print, so capture stops only afterwards. A
        // test that destroys the state itself must null m_pState, or it would be destroyed twice.
        LuaPlus::LuaState::Destroy(m_pState);
        logcap::Stop();
    }
    bool Run(const std::string& text) { return m_pState->DoString(text.c_str()) == 0; }
    LuaPlus::LuaObject Global(const char* name) { return m_pState->GetGlobal(name); }

    LuaPlus::LuaState* m_pState = nullptr;
};

}  // namespace script_test
