/*
 * Runs the Flash driver on a small generated movie and checks the gameswf handlers it registers
 * and the lines it logs. The fixture swaps the log's callback for one that fills g_lines, which
 * Logged searches, and puts the old one back after each test. LoadMovie gives null until Init has
 * run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bass/bass.h"
#include "flash/flash_driver.h"
#include "support/swf_writer.h"
#include "support/recording_graphics.h"
#include "util/log.h"

namespace {

// Global because the callback that fills it is a lambda without captures, as a plain function
// pointer requires, and so cannot reach the fixture.
std::vector<std::string> g_lines;

class Driver : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        m_Previous = util::Log::Instance().GetCallback();
        util::Log::Instance().SetCallback([](const char* text) { g_lines.push_back(text); });
    }
    void TearDown() override { util::Log::Instance().SetCallback(m_Previous); }

    bool Logged(const std::string& text, const char* level) const
    {
        // Text and level must stand in the same line; a level from another message does not count.
        for (const std::string& l : g_lines)
            if (l.find(text) != std::string::npos && l.find(level) != std::string::npos) return true;
        return false;
    }

    util::Log::TextCallback m_Previous = nullptr;
};

TEST_F(Driver, RegistersItsHandlersAndLoadsMoviesFromDisk)
{
    RecordingGraphics graphics;
    swftest::Movie movie(10, 10, 10, 2);
    movie.define_sound(1, 3, 1, true, false, 2, {1, 2, 3, 4});
    movie.show_frame();
    movie.fscommand("anything", "at all");
    movie.show_frame();
    ASSERT_TRUE(swftest::WriteFile("driver.swf", movie.build(true)));
    {
        // root is declared after the driver and so is released before the driver's destructor
        // runs; the checks behind the block look at what that destructor leaves.
        flash::FlashDriver driver;
        EXPECT_EQ(driver.LoadMovie("driver.swf"), nullptr);  // no player before Init
        driver.Init();
        EXPECT_NE(gameswf::get_sound_handler(), nullptr);
        EXPECT_EQ(gameswf::get_render_handler(), nullptr);  // this device makes none
        gameswf::smart_ptr<gameswf::root> root = driver.LoadMovie("driver.swf");
        ASSERT_NE(root, nullptr);
        // The sound handler reported the sound it did not load.
        EXPECT_TRUE(Logged("Unable to load sound", "MSG_ERROR"));
        EXPECT_TRUE(Logged("BASS Error Code", "MSG_ERROR"));
        // Drops what loading logged, so the count of 3 covers the advance alone.
        g_lines.clear();
        root->advance(0.1f);
        ASSERT_EQ(g_lines.size(), 3u);
        EXPECT_TRUE(Logged("fs_callback: '", "MSG_COMMENT"));
        EXPECT_TRUE(Logged("   Command  : anything", "MSG_COMMENT"));
        EXPECT_TRUE(Logged("   Argument : at all", "MSG_COMMENT"));
        EXPECT_EQ(driver.LoadMovie("missing.swf"), nullptr);
        EXPECT_TRUE(Logged("can't open 'missing.swf'", "MSG_ERROR"));
    }
    EXPECT_EQ(gameswf::get_sound_handler(), nullptr);
    EXPECT_EQ(gameswf::get_render_handler(), nullptr);
}

TEST_F(Driver, LogCallbackKeepsTheMessageAndPicksTheLevel)
{
    flash::LogCallback(false, nullptr);
    EXPECT_TRUE(g_lines.empty());
    flash::LogCallback(true, "broken thing\n");
    flash::LogCallback(false, "note");
    ASSERT_EQ(g_lines.size(), 2u);
    // The newline is part of the searched text, so a callback that trimmed it would fail.
    EXPECT_TRUE(Logged("broken thing\n", "MSG_ERROR"));
    EXPECT_TRUE(Logged("note", "MSG_COMMENT"));
}

}  // namespace
