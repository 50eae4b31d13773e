#pragma once
// A whole game run from a test: its folder, under the test's scratch folder,
// holds "shots/" for screenshots and "save/" as the player's data home; the
// texts are English and message boxes answer for themselves (there is no
// display). The working folder and the window layer are given back after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace scratch {

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path m_Home;
    std::string m_Dir;  // absolute
};

}  // namespace scratch
