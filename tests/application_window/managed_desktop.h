#pragma once
// A desktop of the test's own for the game's window: Xvfb of 1280 x 1024
// with openbox as its window manager (or none), and the window layer
// pointed at it.
// A test is skipped only when Xvfb or openbox is not installed. The window
// layer and the environment are given back after the test, failed or not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/x_server.h"
#include "win32/testing.h"

class ManagedDesktop : public ::testing::Test {
protected:
    // Starts the desktop; its screen is kept as a file in `screenDir` when
    // given (xserver::XServer::ReadScreen reads it). Without `managed`, no
    // window manager runs on it: a bare X session.
    void StartDesktop(const std::string& screenDir = "", bool managed = true)
    {
        const std::string xvfb = xserver::FindProgram("Xvfb"), manager = xserver::FindProgram("openbox");
        if (xvfb.empty() || manager.empty()) GTEST_SKIP() << "Xvfb and openbox are needed";
        ASSERT_TRUE(m_Server.Start(xvfb, 1280, 1024, screenDir));
        if (managed) {
            ASSERT_TRUE(m_Server.StartWindowManager(manager, std::filesystem::current_path().string()));
        }
        setenv("DISPLAY", m_Server.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        win32::testing::Reset();
        ASSERT_TRUE(win32::testing::HasDisplay());
    }
    void TearDown() override
    {
        win32::testing::Reset();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("DISPLAY");
    }

    xserver::XServer m_Server;
};
