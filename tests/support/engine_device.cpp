/*
 * Brings the engine up and down around each test and records what it does meanwhile. SetUp puts
 * the window layer, the Direct3D layer and the recorders into a known state, the Start methods
 * build the engine on top of that, and TearDown takes it apart. Sleeps and font events sit in
 * function statics because the hook and the fonts have no fixture to reach them through.
 */
#include "support/engine_device.h"

namespace devicetest {

std::vector<DWORD>& Sleeps()
{
    static std::vector<DWORD> sleeps;
    return sleeps;
}

void RecordSleep(DWORD ms) { Sleeps().push_back(ms); }

std::vector<FontEvent>& FontEvents()
{
    static std::vector<FontEvent> events;
    return events;
}

void RecordingFont::Record(const char* what)
{
    Dx8Graphics* g = Dx8Graphics::Instance();
    // The pool is counted while the font is being told, so a test can see whether default-pool
    // objects were still alive at that moment.
    FontEvents().push_back({what, g->IsDeviceLost(), d3d8::LiveDefaultPoolObjects(g->GetD3DDevice())});
}

void DeviceTest::SetUp()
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

void DeviceTest::TearDown()
{
    // Graphics goes first, then the application, then the handler, since the application was built
    // on the handler's pointer. A test that never started graphics has null members here, and
    // deleting null does nothing.
    Graphics::Destroy();
    delete m_pApp;
    delete m_pHandler;
    m_pApp = nullptr;
    m_pHandler = nullptr;
    // The default is cleared before its font is removed. The names below must match those in
    // AddFonts.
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

void DeviceTest::ConfigureDesktop(uint32_t w, uint32_t h, uint32_t bits)
{
    win32::DisplayMode desktop;
    desktop.width = w;
    desktop.height = h;
    desktop.bits = bits;
    win32::ConfigureDisplay(desktop);
}

// Each member is set before the next step can fail, so TearDown also frees a start that stopped
// half way.
bool DeviceTest::StartGraphics(uint32_t w, uint32_t h)
{
    m_pHandler = new WindowHandlerWin32(nullptr);
    if (!m_pHandler->CreateAppWindow("TarvikDeviceTest", "Device test", 0, 0, w, h)) return false;
    m_pApp = new GameApp(m_pHandler);
    return m_pHandler->InitGraphics();
}

void DeviceTest::StartDevice(uint32_t w, uint32_t h)
{
    ASSERT_TRUE(StartGraphics(w, h));
    ASSERT_TRUE(Gfx()->CreateDevice(w, h, false, false));
    // Drops what start-up itself slept and counted, so a test sees just what follows.
    Sleeps().clear();
    d3d8::ResetStats();
}

void DeviceTest::BeginClearedFrame(uint32_t color)
{
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->SetDefaultRenderStates();
    Gfx()->SetDefaultTextureStages();
    Gfx()->Clear(color, 1.0f, 0, true, false, false);
}

void DeviceTest::AddFonts()
{
    FontManager::Instance().AddFont("body", new RecordingFont("body"));
    FontManager::Instance().AddFont("title", new RecordingFont("title"));
    FontManager::Instance().SetDefaultFont(FontManager::Instance().GetFont("body"));
}

void DeviceTest::DrawSomething()
{
    ScreenVertex v[3];
    v[0].Set(0, 0, 0xFFFFFFFF, 0, 0);
    v[1].Set(10, 0, 0xFFFFFFFF, 0, 0);
    v[2].Set(0, 10, 0xFFFFFFFF, 0, 0);
    Gfx()->DrawArray(v, 3, Graphics::PRIM_TRIANGLELIST);
}

std::vector<uint32_t> DeviceTest::BackBuffer(UINT* w, UINT* h)
{
    std::vector<uint32_t> pixels;
    UINT bw = 0, bh = 0;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(d3d8::ReadBackBuffer(Dev(), pixels, &bw, &bh));
    if (w) *w = bw;
    if (h) *h = bh;
    return pixels;
}

}  // namespace devicetest
