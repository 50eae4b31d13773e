#pragma once
// A game of the engine started for real on a copy of the sample game's data
// (the fonts stay behind: the system has the same faces), headless, with the
// save in a scratch per-user folder, the clock stepped by hand, sleeps
// skipped, message boxes answered and recorded, and the log captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/window_handler_win32.h"
#include "console/console.h"
#include "d3d8/testing.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_popup.h"
#include "gameflow/ui_popup_manager.h"
#include "graphics/graphics_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "support/checkout.h"
#include "support/log_capture.h"
#include "support/scratch.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace shelltest {

// A game with the hooks a test needs to pose as different machines and
// players; everything else is GameApp's own.
class TestGame : public GameApp {
public:
    TestGame(WindowHandler* handler, const std::string& log) : GameApp(handler, nullptr, log) {}

    bool ForceFullscreen() override { return m_Force; }
    bool AllowFullscreen() override { return m_Allow; }
    void LoadConfig(const std::string& file) override
    {
        GameApp::LoadConfig(file);
        if (m_pRMS && m_SetFullscreenPreference) m_pRMS->SetUseFullscreenEnabled(m_FullscreenPreference);
    }
    void PostStartUp() override { gameflow::GameFlowManager::Instance().SetCamera(GetCamera()); }
    void LoadContent() override
    {
        if (m_WithScreens) {
            SetupStates();
            gameflow::UIPopupManager::Instance().SetBackground("ui/popup_bg.ui");
            gameflow::GameFlowManager::Instance().GoState("MainMenu", 0.0f);
        }
    }
    void SkipLoadingSteps(int32_t steps) { m_LoadingStep += steps; }

    bool m_Force = false;
    bool m_Allow = true;
    bool m_SetFullscreenPreference = true;
    bool m_FullscreenPreference = false;  // a fresh save asks for full screen; tests start windowed
    bool m_WithScreens = false;
};

struct Box {
    std::string text;
    std::string caption;
};

inline std::vector<Box>& Boxes()
{
    static std::vector<Box> boxes;
    return boxes;
}

inline LONGLONG& Counter()
{
    static LONGLONG counter = 10000000;
    return counter;
}
inline LONGLONG ReadCounter() { return Counter(); }
inline void SkipSleep(DWORD) {}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        m_Home = fs::current_path().string();
        m_Dir = fs::absolute(scratch::MakeFolder()).string();
        std::error_code error;
        fs::create_directories(m_Dir + "/save");
        // The sample's data as the checkout tracks it, without its fonts.
        ASSERT_EQ(checkout::CopyTracked(TARVIK_SOURCE_DIR, "examples/samplegame/data", m_Dir + "/data"), "");
        fs::remove_all(m_Dir + "/data/fonts", error);
        fs::copy_file(SAMPLEGAME_STRINGS, m_Dir + "/data/localization/english.bin",
                      fs::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << "copying the string table: " << error.message();
        setenv("XDG_DATA_HOME", (m_Dir + "/save").c_str(), 1);
        setenv("LANGUAGE", "en", 1);
        fs::current_path(m_Dir + "/data");

        d3d8::ResetProfile();
        d3d8::ClearFailures();
        ResetWindows();
        Boxes().clear();
        m_PrevSleep = win32::SetSleepHook(&SkipSleep);
        m_PrevCounter = win32::SetCounterHook(&ReadCounter);
        // The console takes the log's text callback when it is first made;
        // made here, the capture below takes it back for the test.
        console::GetConsole();
        logcap::Start();
    }

    void TearDown() override
    {
        Stop();
        logcap::Stop();
        win32::SetSleepHook(m_PrevSleep);
        win32::SetCounterHook(m_PrevCounter);
        d3d8::ClearFailures();
        d3d8::ResetProfile();
        win32::testing::Reset();
        SetScreenSize(800, 600);
        g_DrawOffsetX = g_DrawOffsetY = 0;
        std::filesystem::current_path(m_Home);
    }

    // A game leaves its window and class behind (one game a process);
    // the next game of the test starts on a clean window layer.
    void ResetWindows()
    {
        win32::testing::Reset();
        ConfigureDesktop(m_DesktopW, m_DesktopH);
        win32::testing::SetMessageBoxHook([](HWND, const std::string& text, const std::string& caption, UINT) {
            Boxes().push_back({text, caption});
            return IDOK;
        });
    }

    void ConfigureDesktop(uint32_t w, uint32_t h)
    {
        win32::DisplayMode desktop;
        desktop.width = w;
        desktop.height = h;
        desktop.bits = 32;
        win32::ConfigureDisplay(desktop);
        m_DesktopW = w;
        m_DesktopH = h;
    }

    // The window, the game and its Init; the window is shown and active
    // first, as a host does, so loading frames are drawn.
    TestGame* Make(uint32_t w = 320, uint32_t h = 240)
    {
        m_pWindow = new WindowHandlerWin32(nullptr);
        EXPECT_TRUE(m_pWindow->CreateAppWindow("TarvikShellTest", "Shell test", 0, 0, w, h));
        m_pGame = new TestGame(m_pWindow, m_Dir + "/shell.log");
        ShowWindow(m_pWindow->GetHandle(), SW_SHOWNORMAL);
        return m_pGame;
    }
    bool Start(uint32_t w = 320, uint32_t h = 240)
    {
        Make(w, h);
        m_Initialised = m_pGame->Init();
        return m_Initialised;
    }
    // Shutdown (when started) and the game deleted, which deletes its window.
    void Stop()
    {
        if (!m_pGame) return;
        m_pGame->Shutdown();
        delete m_pGame;
        m_pGame = nullptr;
        m_pWindow = nullptr;
        m_Initialised = false;
        ResetWindows();
        // Each game of a test opens its own log.
        util::Log::Instance().Close();
    }
    bool Frame(float seconds = 1.0f / 60.0f)
    {
        Counter() += static_cast<LONGLONG>(seconds * 10000000.0f);
        return m_pGame->Tick();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) Frame();
    }
    // One more frame, and the picture it drew, read from the back buffer.
    std::vector<uint32_t> Picture()
    {
        Frame();
        std::vector<uint32_t> pixels;
        UINT w = 0, h = 0;
        EXPECT_TRUE(d3d8::ReadBackBuffer(static_cast<IDirect3DDevice8*>(Graphics::Instance()->GetDevice()), pixels,
                                         &w, &h));
        return pixels;
    }
    // Left click at a point of the game area given in screen units, fed in
    // the pixels the display reports: the client's own in a window; full
    // screen, the display's, where the game's mode shows scaled whole and
    // centred.
    void Click(float x, float y)
    {
        HWND hwnd = m_pWindow->GetHandle();
        float left = 0.0f, top = 0.0f;
        float w = static_cast<float>(m_pWindow->GetWidth());
        float h = static_cast<float>(m_pWindow->GetHeight());
        int shownW = 0, shownH = 0;
        if (win32::testing::FillsScreen(hwnd, &shownW, &shownH)) {
            const float scale = std::min(static_cast<float>(shownW) / w, static_cast<float>(shownH) / h);
            left = (static_cast<float>(shownW) - w * scale) / 2.0f;
            top = (static_cast<float>(shownH) - h * scale) / 2.0f;
            w *= scale;
            h *= scale;
        }
        const int px = static_cast<int>(left + x * w);
        const int py = static_cast<int>(top + y * h);
        win32::testing::FeedMouseMove(hwnd, px, py);
        Frame();
        win32::testing::FeedMouseButton(hwnd, 1, true, px, py);
        Frame();
        win32::testing::FeedMouseButton(hwnd, 1, false, px, py);
        Frame();
    }

    // A game with the default screens, on the main menu once it settled.
    bool StartWithScreens(uint32_t w = 320, uint32_t h = 240)
    {
        Make(w, h)->m_WithScreens = true;
        m_Initialised = m_pGame->Init();
        if (m_Initialised) Settle();
        return m_Initialised;
    }
    // Frames until no transition or state change is pending and no shown
    // panel is still animating.
    void Settle(int limit = 300)
    {
        for (int i = 0; i < limit; ++i) {
            Frame();
            gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
            bool moving = !flow.GetCurrentState() || flow.GetPendingState() || flow.GetTransitionManager().IsRunning();
            for (const ui::UIWidget* panel : ui::GetUIMan().GetPanels())
                moving = moving || (panel && panel->IsVisible() && panel->HasMovers());
            if (!moving) return;
        }
        ADD_FAILURE() << "the screen did not settle in " << limit << " frames";
    }
    // The widget of that name on the frontmost visible panel that has one.
    ui::UIWidget* VisibleWidget(const std::string& name)
    {
        const std::vector<ui::UIWidget*>& panels = ui::GetUIMan().GetPanels();
        for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
            if (!*it || !(*it)->IsVisible()) continue;
            if (ui::UIWidget* widget = (*it)->GetWidgetByName(name)) return widget;
        }
        return nullptr;
    }
    // A click on the middle of the shown widget, then frames until the
    // screen settles; false when no shown panel has the widget.
    bool ClickWidget(const std::string& name)
    {
        const ui::UIWidget* widget = VisibleWidget(name);
        if (!widget) return false;
        const math::Vec2 at = widget->GetPosition() + widget->GetSize() * 0.5f;
        Click(at.x, at.y);
        Settle();
        return true;
    }
    gameflow::UIPopup* Popup(const std::string& name)
    {
        return gameflow::UIPopupManager::Instance().FindPopup(name, false);
    }
    bool Shown(const std::string& name)
    {
        gameflow::UIPopup* popup = Popup(name);
        return popup && popup->IsPanelVisible();
    }
    std::string PopupText(const std::string& popup, const std::string& widget)
    {
        gameflow::UIPopup* found = Popup(popup);
        ui::UIWidget* text = found ? found->GetWidget(widget) : nullptr;
        return text ? text->GetText() : "<none>";
    }

    std::string ConsoleGlobal(const std::string& name)
    {
        LuaPlus::LuaState* state = console::GetConsole().GetState();
        return state ? script::ToString(script::GetGlobal(state, name), "<none>") : "<no state>";
    }
    std::string SavePath() const { return m_Dir + "/save/Fennlow/samplegame.sav"; }
    std::vector<uint8_t> SaveBytes() const
    {
        std::ifstream in(SavePath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream out(m_Dir + "/data/" + name, std::ios::binary);
        out << text;
    }
    void AppendFile(const std::string& name, const std::string& text)
    {
        std::ofstream out(m_Dir + "/data/" + name, std::ios::binary | std::ios::app);
        out << text;
    }

    std::string m_Home;
    std::string m_Dir;
    WindowHandlerWin32* m_pWindow = nullptr;
    TestGame* m_pGame = nullptr;
    bool m_Initialised = false;
    uint32_t m_DesktopW = 1024;
    uint32_t m_DesktopH = 768;
    win32::SleepHook m_PrevSleep = nullptr;
    win32::CounterHook m_PrevCounter = nullptr;
};

}  // namespace shelltest
