#pragma once
// A running device the way the game has one: a window handler with its
// window, an application object, and the Direct3D 8 device made through
// them, headless. Sleeps are recorded instead of slept, log lines captured.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "d3d8/testing.h"
#include "font/font.h"
#include "font/font_manager.h"
#include "graphics/dx8_graphics.h"
#include "support/log_capture.h"
#include "util/log.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace devicetest {

inline std::vector<DWORD>& Sleeps()
{
    static std::vector<DWORD> sleeps;
    return sleeps;
}
inline void RecordSleep(DWORD ms) { Sleeps().push_back(ms); }

inline std::vector<std::string>& LogLines() { return logcap::Lines(); }
inline void CaptureLine(const char* text) { logcap::Capture(text); }
inline bool Logged(const std::string& text) { return logcap::Logged(text); }

// A 2 x 2 uncompressed 32-bit TGA of one colour, as bytes and as a file.
inline std::vector<uint8_t> SolidTga(uint32_t argb)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int i = 0; i < 4; ++i)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(argb >> shift));
    return bytes;
}
inline bool WriteSolidTga(const std::string& name, uint32_t argb)
{
    const std::vector<uint8_t> bytes = SolidTga(argb);
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// One event a font heard, with the device's state at that moment.
struct FontEvent {
    std::string what;
    bool deviceLost;
    int liveDefaultPool;
};
inline std::vector<FontEvent>& FontEvents()
{
    static std::vector<FontEvent> events;
    return events;
}

class RecordingFont : public Font {
public:
    explicit RecordingFont(const std::string& name) : Font(name) {}
    void OnDeviceLost() override { Record("lost"); }
    void Recreate() override { Record("recreate"); }
    void PrintW(const std::u16string&, const math::Vec2&, const math::Vec2&, uint32_t, uint32_t, bool) override {}
    void BindTexture() override {}

private:
    void Record(const char* what)
    {
        Dx8Graphics* g = Dx8Graphics::Instance();
        FontEvents().push_back({what, g->IsDeviceLost(), d3d8::LiveDefaultPoolObjects(g->GetD3DDevice())});
    }
};

class DeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 48;

    void SetUp() override
    {
        win32::testing::Reset();
        d3d8::ResetProfile();
        d3d8::ClearFailures();
        d3d8::SetStrictReset(true);
        d3d8::ResetStats();
        win32::testing::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        Sleeps().clear();
        logcap::Clear();
        FontEvents().clear();
        m_PrevSleep = win32::SetSleepHook(&RecordSleep);
        util::Log::Instance().SetCallback(&CaptureLine);
        ConfigureDesktop(1024, 768);
        SetScreenSize(800, 600);
        g_DrawOffsetX = g_DrawOffsetY = 0;
    }

    void TearDown() override
    {
        Graphics::Destroy();
        delete m_pApp;
        delete m_pHandler;
        m_pApp = nullptr;
        m_pHandler = nullptr;
        FontManager::Instance().SetDefaultFont(nullptr);
        for (const char* name : {"body", "title"}) FontManager::Instance().RemoveFont(name, true);
        util::Log::Instance().SetCallback(nullptr).SetShowLocation(true);
        win32::SetSleepHook(m_PrevSleep);
        d3d8::ClearFailures();
        d3d8::SetStrictReset(false);
        d3d8::ResetProfile();
        win32::testing::Reset();
        SetScreenSize(800, 600);
        g_DrawOffsetX = g_DrawOffsetY = 0;
    }

    // The desktop of the shared fake display, which the window layer and
    // the Direct3D object both report.
    void ConfigureDesktop(uint32_t w, uint32_t h, uint32_t bits = 32)
    {
        win32::DisplayMode desktop;
        desktop.width = w;
        desktop.height = h;
        desktop.bits = bits;
        win32::ConfigureDisplay(desktop);
    }

    // Window, application and graphics singleton with Init run.
    bool StartGraphics(uint32_t w = kWidth, uint32_t h = kHeight)
    {
        m_pHandler = new WindowHandlerWin32(nullptr);
        if (!m_pHandler->CreateAppWindow("TarvikDeviceTest", "Device test", 0, 0, w, h)) return false;
        m_pApp = new GameApp(m_pHandler);
        return m_pHandler->InitGraphics();
    }

    // The whole start: graphics and a windowed device of the game size.
    void StartDevice(uint32_t w = kWidth, uint32_t h = kHeight)
    {
        ASSERT_TRUE(StartGraphics(w, h));
        ASSERT_TRUE(Gfx()->CreateDevice(w, h, false, false));
        Sleeps().clear();
        d3d8::ResetStats();
    }

    // A frame begun with the default states and cleared to `color`.
    void BeginClearedFrame(uint32_t color)
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(color, 1.0f, 0, true, false, false);
    }

    Dx8Graphics* Gfx() { return Dx8Graphics::Instance(); }
    IDirect3DDevice8* Dev() { return Gfx()->GetD3DDevice(); }
    int LivePool() { return d3d8::LiveDefaultPoolObjects(Dev()); }

    // Two fonts registered, one of them the default, so a reset rebuilds them.
    void AddFonts()
    {
        FontManager::Instance().AddFont("body", new RecordingFont("body"));
        FontManager::Instance().AddFont("title", new RecordingFont("title"));
        FontManager::Instance().SetDefaultFont(FontManager::Instance().GetFont("body"));
    }

    // One 2D draw, which makes the pooled default-pool buffers.
    void DrawSomething()
    {
        ScreenVertex v[3];
        v[0].Set(0, 0, 0xFFFFFFFF, 0, 0);
        v[1].Set(10, 0, 0xFFFFFFFF, 0, 0);
        v[2].Set(0, 10, 0xFFFFFFFF, 0, 0);
        Gfx()->DrawArray(v, 3, Graphics::PRIM_TRIANGLELIST);
    }

    std::vector<uint32_t> BackBuffer(UINT* w = nullptr, UINT* h = nullptr)
    {
        std::vector<uint32_t> pixels;
        UINT bw = 0, bh = 0;
        EXPECT_TRUE(d3d8::ReadBackBuffer(Dev(), pixels, &bw, &bh));
        if (w) *w = bw;
        if (h) *h = bh;
        return pixels;
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    win32::SleepHook m_PrevSleep = nullptr;
};

}  // namespace devicetest
