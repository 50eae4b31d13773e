#pragma once
// A small application with a save store in a temporary per-user folder, the
// message boxes it shows and the log it writes.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/window_handler_win32.h"
#include "support/full_disk.h"
#include "support/log_capture.h"
#include "win32/testing.h"

namespace rmstest {

typedef std::vector<uint8_t> Bytes;

inline std::string& Captured() { return logcap::Text(); }

class TestApp : public GameApp {
public:
    explicit TestApp(WindowHandler* handler) : GameApp(handler) {}
    ~TestApp() override { delete m_pRMS; }
    std::string GetSaveFileName() const override { return m_SaveName; }
    std::string GetCheatProfileName() const override { return "Cheater"; }
    // Takes the store the way the application's start-up does.
    GameRMS* Adopt(GameRMS* store)
    {
        delete m_pRMS;
        m_pRMS = store;
        return store;
    }
    // The name the next store made saves under.
    std::string m_SaveName = "test.sav";
};

// A store that records its error codes.
class RecordingRMS : public GameRMS {
public:
    void OnError(int code) override { m_Errors.push_back(code); }
    std::vector<int> m_Errors;
};

class RmsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's scratch folder is its own; the store's folder goes in it.
        m_Dir = std::filesystem::absolute("rms").string();
        std::filesystem::create_directories(m_Dir);
        const char* xdg = std::getenv("XDG_DATA_HOME");
        m_HadXdg = xdg != nullptr;
        if (xdg) m_Xdg = xdg;
        setenv("XDG_DATA_HOME", m_Dir.c_str(), 1);
        win32::testing::Reset();
        win32::testing::SetMessageBoxHook([this](HWND owner, const std::string& text, const std::string& caption,
                                                 UINT type) {
            m_Boxes.push_back(caption + "|" + text);
            m_BoxOwnerless = m_BoxOwnerless && owner == nullptr;
            return IDOK;
        });
        logcap::Start();
        m_pHandler = new WindowHandlerWin32(nullptr);
        m_pApp = new TestApp(m_pHandler);
    }
    void TearDown() override
    {
        logcap::Stop();
        delete m_pApp;
        delete m_pHandler;
        win32::testing::Reset();
        if (m_HadXdg)
            setenv("XDG_DATA_HOME", m_Xdg.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }

    std::string SavePath() const { return m_Dir + "/Fennlow/test.sav"; }
    bool LogHas(const std::string& text) const { return logcap::Has(text); }

    static Bytes ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& path, const Bytes& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Whether a temporary file of a save is left in the save folder.
    bool TempLeft() const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir + "/Fennlow", ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
        }
        return false;
    }

    std::string m_Dir;
    bool m_HadXdg = false;
    std::string m_Xdg;
    std::vector<std::string> m_Boxes;
    bool m_BoxOwnerless = true;
    WindowHandlerWin32* m_pHandler = nullptr;
    TestApp* m_pApp = nullptr;
};

}  // namespace rmstest
