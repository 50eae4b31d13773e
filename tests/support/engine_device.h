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
#include "support/files.h"
#include "support/log_capture.h"
#include "util/log.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace devicetest {

std::vector<DWORD>& Sleeps();
void RecordSleep(DWORD ms);

inline std::vector<std::string>& LogLines() { return logcap::Lines(); }
inline void CaptureLine(const char* text) { logcap::Capture(text); }
inline bool Logged(const std::string& text) { return logcap::Logged(text); }

// A 2 x 2 uncompressed 32-bit TGA of one colour, as bytes and as a file.
using testfiles::SolidTga;
using testfiles::WriteSolidTga;

// One event a font heard, with the device's state at that moment.
struct FontEvent {
    std::string what;
    bool deviceLost;
    int liveDefaultPool;
};
std::vector<FontEvent>& FontEvents();

class RecordingFont : public Font {
public:
    explicit RecordingFont(const std::string& name) : Font(name) {}
    void OnDeviceLost() override { Record("lost"); }
    void Recreate() override { Record("recreate"); }
    void PrintW(const std::u16string&, const math::Vec2&, const math::Vec2&, uint32_t, uint32_t, bool) override {}
    void BindTexture() override {}

private:
    void Record(const char* what);
};

class DeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64;
    static constexpr uint32_t kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    // The desktop of the shared fake display, which the window layer and
    // the Direct3D object both report.
    void ConfigureDesktop(uint32_t w, uint32_t h, uint32_t bits = 32);

    // Window, application and graphics singleton with Init run.
    bool StartGraphics(uint32_t w = kWidth, uint32_t h = kHeight);

    // The whole start: graphics and a windowed device of the game size.
    void StartDevice(uint32_t w = kWidth, uint32_t h = kHeight);

    // A frame begun with the default states and cleared to `color`.
    void BeginClearedFrame(uint32_t color);

    Dx8Graphics* Gfx() { return Dx8Graphics::Instance(); }
    IDirect3DDevice8* Dev() { return Gfx()->GetD3DDevice(); }
    int LivePool() { return d3d8::LiveDefaultPoolObjects(Dev()); }

    // Two fonts registered, one of them the default, so a reset rebuilds them.
    void AddFonts();

    // One 2D draw, which makes the pooled default-pool buffers.
    void DrawSomething();

    std::vector<uint32_t> BackBuffer(UINT* w = nullptr, UINT* h = nullptr);

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
    win32::SleepHook m_PrevSleep = nullptr;
};

}  // namespace devicetest
