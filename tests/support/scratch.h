#pragma once
// The test support library: a fresh folder per test, and capture of the
// log's text output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace scratch {

inline std::string& Captured() { return logcap::Text(); }

// A fresh empty folder in the running test's own (the tests' main gives each
// test a folder), by a short relative name: Test's, and one for fixtures
// that derive from another fixture (a device test) and so cannot derive
// from Test. The name is short so that what a test makes below it stays
// within the window layer's path limit.
inline std::string MakeFolder()
{
    const std::string dir = "work";
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir, error);
    EXPECT_FALSE(error) << "cannot make " << dir << ": " << error.message();
    return dir;
}

class Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = MakeFolder();
        ASSERT_TRUE(std::filesystem::is_directory(m_Dir));
        logcap::Start();
    }
    void TearDown() override { logcap::Stop(); }

    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool LogHas(const std::string& text) const { return logcap::Has(text); }

    std::string m_Dir;
};

inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

}  // namespace scratch
