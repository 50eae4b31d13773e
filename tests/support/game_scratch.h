#pragma once
// A whole game run from a test: its folder, under the test's scratch folder,
// holds "shots/" for screenshots and "save/" as the player's data home; the
// texts are English and message boxes answer for themselves (there is no
// display); the log is closed before and after, so each game writes its own. The working folder and the window layer are given back after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace scratch {

// A copy of the sample game's folder as the checkout tracks it (its "data"
// folder: what a player starts the game from) at `under`/samplegame, made on
// the first call and reused after; its path, or "" when it cannot be made
// (the test has failed then). A level or snapshots a user saved into the
// sample's data are not in it, and the game writes nothing into the source.
std::string SampleGameFolder(const std::string& under);

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path m_Home;
    std::string m_Dir;  // absolute
};

}  // namespace scratch
