#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// CTest runs the tests of one executable in parallel processes that share a
// work folder; tests that write files each get a folder of their own.
class TestFolder {
public:
    TestFolder()
    {
        static const std::filesystem::path s_Base = std::filesystem::current_path();
        const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(pInfo->test_suite_name()) + "." + pInfo->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        m_Base = s_Base;
        const std::filesystem::path folder = s_Base / name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    ~TestFolder() { std::filesystem::current_path(m_Base); }

private:
    std::filesystem::path m_Base;
};
