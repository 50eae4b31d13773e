/*
 * Owns the Direct3D 8 object and its device, from choosing the adapter through the frame cycle to
 * shutdown. Init must succeed before CreateDevice, which ends with a trial frame; after that a
 * frame runs BeginFrame, drawing, EndFrame and Present. m_DeviceLost links these calls: Present or
 * a failed BeginScene sets it, the next BeginFrame starts the recovery, and a successful Reset
 * clears it. Before a reset the default-pool objects have to be given up through ReleaseResources;
 * Reset itself brings back the dynamic images and movies. SetupWindow fits the window to the mode,
 * both at device creation and after a reset.
 */
#include "graphics/dx8_graphics.h"

#include "application/window_handler.h"
#include "d3d8/d3dx8.h"
#include "d3d8/debug_output.h"
#include "resman/resman.h"
#include "util/log.h"
#include "win32/windows.h"

namespace {

const UINT SDK_VERSION = 220;
// Reset waits at most 20 rounds of 50 ms, about one second, on top of the 100 ms before its first
// try; the time spent in the device calls comes extra.
const int RESET_ROUNDS = 20;
const DWORD RESET_ROUND_SLEEP = 50;
const DWORD RESET_SLEEP = 100;
const int FIRST_FRAME_ROUNDS = 10;

const DWORD WINDOWED_STYLE = 0x82CA0000;
const DWORD WINDOWED_EX_STYLE = 0x40110;
const DWORD FULLSCREEN_STYLE = 0x80000000;
const DWORD FULLSCREEN_EX_STYLE = 0x40000;
// The platform's "discard the client contents" placement flag.
const UINT NO_COPY_BITS = 0x0100;

// Null until SetFlashRenderHandlerFactory is called. It belongs to no Dx8Graphics object, so it
// survives Delete and serves the next instance too.
Dx8Graphics::FlashRenderHandlerFactory s_FlashRenderHandlerFactory = nullptr;

void LogCreateFailure(HRESULT result)
{
    LOG_MSG(util::MSG_FATAL) << "Unable to create 3D Device";
    LOG_MSG(util::MSG_FATAL) << "Are you trying to create an unsupported mode ?";
    LOG_MSG(util::MSG_FATAL) << "DX Error: " << Dx8Graphics::ErrorString(result);
}

// The Direct3D layer's own diagnostics join the engine's log.
void LogDeviceMessage(d3d8::DebugLevel level, const char* message)
{
    LOG_MSG(level == d3d8::DEBUG_ERROR ? util::MSG_ERROR : util::MSG_WARNING) << message;
}

}  // namespace

Graphics* CreateGraphics() { return Dx8Graphics::Create(); }

// Only one instance may exist: a second call returns null, not the instance already there.
Dx8Graphics* Dx8Graphics::Create()
{
    if (s_pGraphics) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create graphics! Already initialized!";
        return nullptr;
    }
    Dx8Graphics* graphics = new Dx8Graphics();
    s_pGraphics = graphics;
    graphics->RegisterImageFormats();
    return graphics;
}

void Dx8Graphics::Delete()
{
    if (!s_pGraphics) {
        LOG_MSG(util::MSG_ERROR) << "Unable to delete graphics! Not yet initialized!";
        return;
    }
    // The global pointer is cleared only after the destructor has run, so code reached during the
    // shutdown still finds the instance.
    delete s_pGraphics;
    s_pGraphics = nullptr;
}

Dx8Graphics* Dx8Graphics::Instance() { return static_cast<Dx8Graphics*>(Graphics::Instance()); }

Dx8Graphics::Dx8Graphics()
{
    d3d8::SetDebugOutput(&LogDeviceMessage);
    ClearCaches();
}

Dx8Graphics::~Dx8Graphics()
{
    // ReleaseDevice frees the pools again when a device is still there, so FreeBufferPools must
    // bear being called twice.
    FreeBufferPools();
    // Deleted without Shutdown: the device and the Direct3D object would
    // otherwise be left behind.
    Shutdown();
    // The hook goes last, so that messages raised while the device is released still reach the
    // log.
    d3d8::SetDebugOutput(nullptr);
}


void Dx8Graphics::SetFlashRenderHandlerFactory(FlashRenderHandlerFactory factory)
{
    s_FlashRenderHandlerFactory = factory;
}

// Returns null without a device or without a factory, so callers have to check the result. The
// handler is tied to the device that exists at the time of the call.
void* Dx8Graphics::CreateFlashRenderHandler()
{
    if (!m_pd3dDevice || !s_FlashRenderHandlerFactory) return nullptr;
    return s_FlashRenderHandlerFactory(m_pd3dDevice);
}

std::string Dx8Graphics::ErrorString(HRESULT result)
{
    const char* text = DXGetErrorString8A(result);
    return text && *text ? std::string(text) : std::string("no error");
}

// Only ADAPTER_NONE makes the adapter choice fail. Any result other than ADAPTER_CHOSEN still
// succeeds, but then the device is neither classified nor reported. On failure m_pD3D is null
// again, which the later calls test for.
bool Dx8Graphics::Init()
{
    LOG_MSG(util::MSG_INIT) << "Initializing D3D8";
    m_pD3D = Direct3DCreate8(SDK_VERSION);
    if (!m_pD3D) {
        LOG_MSG(util::MSG_FATAL) << "Unable to co-initialise D3D.. ";
        LOG_MSG(util::MSG_FATAL) << "Unable to start DX8.. .is it installed ?";
        return false;
    }
    LOG_MSG(util::MSG_INIT) << "D3D8 COM Object created";
    const AdapterChoice choice = ChooseAdapter();
    if (choice == ADAPTER_NONE) {
        // Without capabilities no device can be chosen; the caller reports
        // the failure instead of the process ending here.
        m_pD3D->Release();
        m_pD3D = nullptr;
        return false;
    }
    if (choice == ADAPTER_CHOSEN) {
        ClassifyDevice();
        LogDeviceReport();
    }
    LOG_MSG(util::MSG_INIT) << "D3D8 Initialized successfully";
    return true;
}

// Fills m_PresentParams from nothing for the wanted size and mode. When it returns false, the
// parameters and m_Windowed are as they were before the call.
bool Dx8Graphics::BuildPresentParameters(unsigned width, unsigned height, bool fullscreen)
{
    if (!m_pD3D) {
        LOG_MSG(util::MSG_ERROR) << "Not initialized D3D Yet!";
        return false;
    }
    if (FAILED(m_pD3D->GetAdapterDisplayMode(0, &m_DesktopMode))) {
        return false;
    }
    m_PresentParams = D3DPRESENT_PARAMETERS{};
    m_Windowed = !fullscreen;

    WindowHandler* handler = AppWindow();
    // With resolution switching enabled and no native widescreen mode, SetupWindow changes the
    // desktop mode itself and the device stays windowed, in a window that covers the screen.
    // Exclusive fullscreen is left for the other cases, among them having no window handler.
    const bool trueFullscreen =
        fullscreen && (!handler || !handler->IsResolutionSwitchEnabled() || handler->IsNativeWidescreen());
    D3DPRESENT_PARAMETERS& pp = m_PresentParams;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = m_DeviceFlags[FLAG_16BIT_BACKBUFFER] ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    // After a present the back buffer's contents are undefined, so no frame may build on the
    // pixels of the one before.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = m_hWnd;
    // Movie masks clip with the stencil, so the device always has one.
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = 0;
    if (trueFullscreen) {
        pp.Windowed = FALSE;
        pp.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
        pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        // The check only adds to the log; whether the format really works is decided when the
        // device is created.
        const HRESULT check = m_pD3D->CheckDeviceFormat(m_Adapter, D3DDEVTYPE_HAL, pp.BackBufferFormat,
                                                        D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, pp.BackBufferFormat);
        if (FAILED(check)) {
            LOG_MSG(util::MSG_FATAL) << "Error testing device format for fullscreen!";
            LOG_MSG(util::MSG_FATAL) << "DX Error: " << ErrorString(check);
        }
    } else {
        pp.Windowed = TRUE;
        // Direct3D 8 accepts only the default interval for a windowed device. The refresh rate
        // must be zero there too, which the cleared structure already gives.
        pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    }
    return true;
}

// Tries hardware, mixed and then software vertex processing, or the reference rasterizer alone
// when it is forced. The device pointer is overwritten without a release, so a device still held
// must be released first. If the trial frame at the end fails, the result is false but the device
// stays held until ReleaseDevice.
bool Dx8Graphics::CreateDevice(unsigned width, unsigned height, bool fullscreen, bool forceReference)
{
    if (!m_pD3D) {
        LOG_MSG(util::MSG_ERROR) << "Not initialized D3D Yet!";
        return false;
    }
    m_Windowed = !fullscreen;
    BuildPresentParameters(width, height, fullscreen);
    m_pd3dDevice = nullptr;

    HRESULT result = D3D_OK;
    if (forceReference) {
        LOG_MSG(util::MSG_COMMENT) << "Trying to initialize Reference Rasterizer";
        result = m_pD3D->CreateDevice(m_Adapter, D3DDEVTYPE_REF, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                      &m_PresentParams, &m_pd3dDevice);
        if (FAILED(result)) {
            m_pd3dDevice = nullptr;
            LogCreateFailure(result);
            return false;
        }
        LOG_MSG(util::MSG_INIT) << "Initialized Reference Rasterizer!";
    } else {
        // Devices that do not report hardware transform and lighting go straight to the software
        // attempt below.
        if (m_Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
            LOG_MSG(util::MSG_COMMENT) << "Trying to initialize full HWTL card";
            result = m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                          &m_PresentParams, &m_pd3dDevice);
            if (SUCCEEDED(result)) {
                LOG_MSG(util::MSG_INIT) << "Initialized D3D HWTL!";
            } else {
                m_pd3dDevice = nullptr;
                LOG_MSG(util::MSG_COMMENT) << "Trying to initialize mixed-mode HWTL card";
                result = m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_MIXED_VERTEXPROCESSING,
                                              &m_PresentParams, &m_pd3dDevice);
                if (SUCCEEDED(result)) {
                    LOG_MSG(util::MSG_INIT) << "Initialized D3D HWTL!";
                } else {
                    m_pd3dDevice = nullptr;
                    LogCreateFailure(result);
                }
            }
        }
        // Reached without hardware support as well as after both hardware attempts failed; this is
        // the last resort, so its failure ends the call.
        if (!m_pd3dDevice) {
            LOG_MSG(util::MSG_COMMENT) << "Trying to initialize software T&L card";
            result = m_pD3D->CreateDevice(m_Adapter, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                          &m_PresentParams, &m_pd3dDevice);
            if (FAILED(result)) {
                m_pd3dDevice = nullptr;
                LogCreateFailure(result);
                return false;
            }
            LOG_MSG(util::MSG_INIT) << "Initialized D3D Software T&L!";
            m_DeviceFlags[FLAG_SOFTWARE_VERTEX_PROCESSING] = 1;
        }
    }

    LOG_MSG(util::MSG_INIT) << "Init successful with size " << static_cast<uint32_t>(width) << " x "
                            << static_cast<uint32_t>(height) << (fullscreen ? " fullscreen!" : " windowed!");
    SetupWindow(width, height, fullscreen, true);
    UpdateSize();
    if (m_hWnd) ShowWindow(m_hWnd, SW_SHOW);
    // The size is read again because showing the window can change it, and BeginFrame derives the
    // viewport from it.
    UpdateSize();
    // Must be false before the trial frame: with the flag set, BeginFrame would start a recovery
    // and skip the frame.
    m_DeviceLost = false;
    ClearCaches();

    LOG_MSG(util::MSG_INIT) << "Initialized image loading code!";
    RegisterImageFormats();
    if (fullscreen) Sleep(100);

    // The trial frame proves that the device can open a scene, and leaves the target cleared to
    // black.
    if (BeginFrame()) {
        m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
        m_pd3dDevice->EndScene();
        return true;
    }

    // SetupWindow may have changed the handler's native widescreen flag through GetWidescreenSize,
    // and the choice between exclusive and windowed depends on that flag, so the parameters are
    // worked out again.
    BuildPresentParameters(width, height, fullscreen);
    bool reset = false;
    // The counter is tested before it is lowered, so a start of 10 gives eleven tries, each after
    // a 100 ms wait.
    for (int counter = FIRST_FRAME_ROUNDS; counter-- >= 0;) {
        Sleep(100);
        LOG_MSG(util::MSG_INIT) << "First BeginScene failed, try Resetting...";
        if (SUCCEEDED(m_pd3dDevice->Reset(&m_PresentParams))) {
            reset = true;
            break;
        }
    }
    if (!reset) {
        LOG_MSG(util::MSG_FATAL) << "Failed to init after resetting device!";
        return false;
    }
    // The failed first frame may have set the flag; left set, it would make BeginFrame skip this
    // second trial as well.
    m_DeviceLost = false;
    if (!BeginFrame()) {
        // A device that cannot begin its first frame is not usable.
        LOG_MSG(util::MSG_FATAL) << "Failed to init after resetting device!";
        return false;
    }
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
    m_pd3dDevice->EndScene();
    return true;
}

// Without a window handler the size stays as it is.
void Dx8Graphics::UpdateSize()
{
    WindowHandler* handler = AppWindow();
    if (handler) SetSize(handler->GetWidth(), handler->GetHeight());
}

bool Dx8Graphics::SetSize(unsigned width, unsigned height) { return Graphics::SetSize(width, height); }

// Gives the window the style, size and place for the mode. With `activate` false, as after a
// reset, a window whose application is not active is changed without taking the focus; having no
// handler counts as not active.
void Dx8Graphics::SetupWindow(unsigned width, unsigned height, bool fullscreen, bool activate)
{
    WindowHandler* handler = AppWindow();
    const bool inactive = !activate && !(handler && handler->IsActive());
    const UINT noActivate = inactive ? SWP_NOACTIVATE : 0;
    // Taken before GetWidescreenSize runs, since that call can change the native widescreen flag.
    // A true value also guarantees that the handler is not null.
    const bool switching = handler && handler->IsResolutionSwitchEnabled() && !handler->IsNativeWidescreen();
    if (fullscreen) {
        LOG_MSG(util::MSG_COMMENT) << "Setting up fullscreen parameters";
        int w = static_cast<int>(width);
        int h = static_cast<int>(height);
        if (switching) {
            unsigned sw = 0, sh = 0;
            GetWidescreenSize(sw, sh, false);
            if (handler->ChangeResolution(sw, sh, handler->GetDesktopBits())) {
                w = static_cast<int>(sw);
                h = static_cast<int>(sh);
            } else {
                // The mode change was refused, so the window covers the screen as it currently is.
                w = GetSystemMetrics(SM_CXSCREEN);
                h = GetSystemMetrics(SM_CYSCREEN);
            }
        }
        // A negative position means not yet placed: the next change to windowed mode centres the
        // window again.
        m_WindowX = -1;
        m_WindowY = -1;
        if (m_hWnd) {
            SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(FULLSCREEN_STYLE));
            SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(FULLSCREEN_EX_STYLE));
            SetWindowPos(m_hWnd, nullptr, 0, 0, w, h, SWP_FRAMECHANGED | SWP_NOZORDER | noActivate);
        }
    } else {
        LOG_MSG(util::MSG_COMMENT) << "Setting up windowed parameters";
        if (switching) {
            LOG_MSG(util::MSG_COMMENT) << "Resolution was changed. Restoring...";
            handler->RestoreResolution();
        }
        // A first estimate of the outer size from the system metrics. With a border of 1 and a
        // dialog frame of 3, a client width of 800 gives 800 + 2 + 6 = 808.
        const int outerW = static_cast<int>(width) + 2 * GetSystemMetrics(SM_CXBORDER) +
                           2 * GetSystemMetrics(SM_CXDLGFRAME);
        const int outerH = static_cast<int>(height) + GetSystemMetrics(SM_CYCAPTION) +
                           2 * GetSystemMetrics(SM_CYBORDER) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
        if (m_hWnd) {
            // SetWindowLongA returns the previous value, which may rightly be 0. Only a last error
            // that was cleared beforehand tells such a 0 from a failure.
            SetLastError(0);
            if (!SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(WINDOWED_STYLE)) && GetLastError() != 0) {
                LOG_MSG(util::MSG_ERROR) << "Unable to setup draw style : !" << static_cast<uint32_t>(GetLastError());
            }
            SetLastError(0);
            if (!SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(WINDOWED_EX_STYLE)) && GetLastError() != 0) {
                LOG_MSG(util::MSG_ERROR) << "Unable to setup drawex style : !"
                                         << static_cast<uint32_t>(GetLastError());
            }
        }
        if (m_WindowX < 0 || m_WindowY < 0) {
            // Centred on the desktop; a window larger than the desktop starts
            // at its corner rather than off screen.
            D3DDISPLAYMODE mode{};
            if (m_pD3D) m_pD3D->GetAdapterDisplayMode(0, &mode);
            // An outer width of 808 on a desktop 1024 wide gives x = 108; an outer width of 1288
            // gives -132, which becomes 0.
            const int x = (static_cast<int>(mode.Width) - outerW) / 2;
            const int y = (static_cast<int>(mode.Height) - outerH) / 2;
            m_WindowX = x < 0 ? 0 : x;
            m_WindowY = y < 0 ? 0 : y;
        }
        if (m_hWnd) {
            if (!SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_WindowX, m_WindowY, outerW, outerH,
                              NO_COPY_BITS | SWP_FRAMECHANGED | noActivate)) {
                LOG_MSG(util::MSG_ERROR) << "Unable to setup window position :"
                                         << static_cast<uint32_t>(GetLastError());
            }
            // The real frame can differ from the estimate, so the client area is measured and the
            // difference added to the outer size. If 600 rows were wanted and the client has 594,
            // the window grows by 6; its position stays.
            RECT window{}, client{};
            GetWindowRect(m_hWnd, &window);
            GetClientRect(m_hWnd, &client);
            window.right += static_cast<LONG>(width) - (client.right - client.left);
            window.bottom += static_cast<LONG>(height) - (client.bottom - client.top);
            if (!SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                              SWP_NOMOVE | SWP_NOZORDER | noActivate)) {
                LOG_MSG(util::MSG_ERROR) << "Unable to setup tweaked window position :"
                                         << static_cast<uint32_t>(GetLastError());
            }
        }
    }
    if (!inactive && m_hWnd) ShowWindow(m_hWnd, SW_SHOW);
}

// Looks for the widescreen mode nearest above the game's height that fits within the desktop. For
// a game of 800 x 600 on a 1920 x 1080 desktop, 1280 x 720 is 120 rows too high and 1440 x 900 is
// 300, so 1280 x 720 wins. A mode of exactly the game's height ends the search at once and marks
// the handler as native widescreen. For the back buffer, any other find is replaced by a computed
// size.
void Dx8Graphics::GetWidescreenSize(unsigned& width, unsigned& height, bool forBackBuffer)
{
    LOG_MSG(util::MSG_COMMENT) << "Detecting Widescreen Res" << (forBackBuffer ? " for backbuffer" : " for display");
    uint32_t best = 0xFFFF;
    WindowHandler* handler = AppWindow();
    const uint32_t gw = handler ? handler->GetWidth() : m_Width;
    const uint32_t gh = handler ? handler->GetHeight() : m_Height;
    const uint32_t dw = handler ? handler->GetDesktopWidth() : m_DesktopMode.Width;
    const uint32_t dh = handler ? handler->GetDesktopHeight() : m_DesktopMode.Height;
    // Cleared first, so that the result of an earlier search does not linger when this one finds
    // no exact height.
    if (handler) handler->SetNativeWidescreen(false);
    bool found = false;
    for (const D3DDISPLAYMODE& mode : m_DisplayModes) {
        const uint32_t w = mode.Width;
        const uint32_t h = mode.Height;
        // The test for a zero height also protects the division in the next check.
        if (w > dw || h > dh || h == 0) continue;
        // The limit of 1.5 rejects 4:3 (1.33) and 5:4 (1.25) and lets 16:10 (1.6) and 16:9 (1.78)
        // through.
        if (static_cast<float>(w) / static_cast<float>(h) <= 1.5f || w < gw || h < gh) continue;
        if (h == gh) {
            if (handler) handler->SetNativeWidescreen(true);
            width = w;
            height = h;
            LOG_MSG(util::MSG_COMMENT) << "Found Native Widescreen Res : " << w << "x" << h;
            return;
        }
        // Strictly less, so among modes of equal height the first in the list is kept.
        if (h - gh < best) {
            width = w;
            height = h;
            best = h - gh;
            found = true;
            LOG_MSG(util::MSG_COMMENT) << "Found possible Widescreen Res : " << w << "x" << h;
        }
    }
    // The back buffer keeps the game's height and takes the desktop's aspect, its width rounded
    // down to a multiple of 8. With 1920 x 1080 and a height of 600 the width is 1066, then 1064.
    if (forBackBuffer) {
        const float aspect = dh ? static_cast<float>(dw) / static_cast<float>(dh) : 0.0f;
        height = gh;
        width = (static_cast<uint32_t>(static_cast<float>(gh) * aspect)) & ~7u;
    } else if (!found) {
        width = static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN));
        height = static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN));
    }
    LOG_MSG(util::MSG_COMMENT) << "Best Widescreen Res : " << static_cast<uint32_t>(width) << "x"
                               << static_cast<uint32_t>(height);
}

// True means that a scene is open and must be closed by EndFrame. On false there is no open scene
// and nothing may be drawn. The frame's counters start at zero in both cases.
bool Dx8Graphics::BeginFrame()
{
    m_FramePrimitives = 0;
    m_FrameDrawCalls = 0;
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return false;
    }
    if (m_DeviceLost) {
        // The frame is skipped whatever the recovery gives; the next one draws.
        RecoverLostDevice();
        return false;
    }
    const HRESULT level = m_pd3dDevice->TestCooperativeLevel();
    if (FAILED(level)) {
        LOG_MSG(util::MSG_WARNING) << "Failed D3D device TestCooperativeLevel!";
        if (level == D3DERR_DEVICELOST) {
            LOG_MSG(util::MSG_WARNING) << "Device Lost!";
        } else if (level == D3DERR_DEVICENOTRESET) {
            LOG_MSG(util::MSG_WARNING) << "Device not Reset!";
        } else if (level == D3DERR_DRIVERINTERNALERROR) {
            LOG_MSG(util::MSG_WARNING) << "Driver Internal Error!";
        } else {
            LOG_MSG(util::MSG_WARNING) << "Unknown!";
        }
        return false;
    }
    // The offsets are the margins around the picture in fullscreen; a window has none. They are
    // set before the viewport, which is computed from them.
    if (m_Windowed) {
        g_DrawOffsetX = 0;
        g_DrawOffsetY = 0;
    } else {
        g_DrawOffsetX = m_DrawOffsetX;
        g_DrawOffsetY = m_DrawOffsetY;
    }
    Viewport viewport;
    viewport.X = 0;
    viewport.Y = 0;
    // The margin counts on both sides: a width of 800 with an offset of 32 gives a viewport 864
    // wide.
    viewport.Width = static_cast<uint32_t>(m_Width + 2 * g_DrawOffsetX);
    viewport.Height = static_cast<uint32_t>(m_Height + 2 * g_DrawOffsetY);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    SetViewport(viewport);
    if (FAILED(m_pd3dDevice->BeginScene())) {
        LOG_MSG(util::MSG_WARNING) << "Failed D3D device BeginScene!";
        // Sends the next BeginFrame into the recovery instead of another attempt at a scene.
        m_DeviceLost = true;
        return false;
    }
    return true;
}

bool Dx8Graphics::RecoverLostDevice()
{
    WindowHandler* handler = AppWindow();
    // With a handler the reset is its task, and its result is passed on unchanged.
    if (handler) return handler->ResetDevice();
    // Without a window handler nobody else holds device objects: release
    // ours, so the reset is not refused for them.
    ReleaseResources();
    return Reset(m_Width, m_Height, !m_Windowed);
}

// The unnamed flag is ignored, and `depth` has no effect because the depth buffer is never among
// the cleared parts. Clearing the stencil relies on the stencil format chosen in
// BuildPresentParameters.
void Dx8Graphics::Clear(uint32_t color, float depth, unsigned stencil, bool clearTarget, bool, bool clearStencil)
{
    if (!clearTarget && !clearStencil) return;
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    // The depth buffer is never used; the stencil is, by movie masks.
    DWORD flags = 0;
    if (clearTarget) flags |= D3DCLEAR_TARGET;
    if (clearStencil) flags |= D3DCLEAR_STENCIL;
    const HRESULT result = m_pd3dDevice->Clear(0, nullptr, flags, color, depth, stencil);
    if (FAILED(result)) {
        LOG_MSG(util::MSG_ERROR) << "Failed to clear Camera: DX Error: " << ErrorString(result);
    }
}

void Dx8Graphics::EndFrame()
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return;
    }
    // Has to come before EndScene, as drawing is valid only inside a scene.
    DrawLetterbox();
    m_pd3dDevice->EndScene();
    // Has to run before Present, after which the discard swap effect leaves the back buffer
    // undefined.
    TakeScreenshot();
    ++m_FrameCount;
}

// The result is true on every path; a lost device is passed on through m_DeviceLost alone.
bool Dx8Graphics::Present()
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return true;
    }
    const HRESULT result = m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    if (result == D3DERR_DEVICELOST) {
        // A bare reset would be refused while default-pool objects live; the
        // next frame runs the whole reset protocol instead.
        LOG_MSG(util::MSG_WARNING) << "Device Lost!";
        m_DeviceLost = true;
    }
    return true;
}

// Expects ReleaseResources to have run, because Direct3D 8 refuses a reset while default-pool
// objects exist. It blocks the caller while it waits for the device. When it returns false,
// m_DeviceLost stays set and a later BeginFrame tries again.
bool Dx8Graphics::Reset(unsigned width, unsigned height, bool fullscreen)
{
    if (!m_pd3dDevice) {
        LOG_MSG(util::MSG_ERROR) << "Invalid device!";
        return false;
    }
    m_Windowed = !fullscreen;
    BuildPresentParameters(width, height, fullscreen);
    Sleep(RESET_SLEEP);
    HRESULT result = m_pd3dDevice->Reset(&m_PresentParams);
    if (SUCCEEDED(result)) {
        m_DeviceLost = false;
    } else {
        LOG_MSG(util::MSG_WARNING) << "Unable to reset 3D Device.. try with delay [" << ErrorString(result) << "]";
        m_DeviceLost = true;
        for (int round = 0; round < RESET_ROUNDS && m_DeviceLost; ++round) {
            Sleep(RESET_ROUND_SLEEP);
            const HRESULT level = m_pd3dDevice->TestCooperativeLevel();
            // This code means that the device can be reset now; while it is still lost, another
            // reset would only fail.
            if (level == D3DERR_DEVICENOTRESET) {
                LOG_MSG(util::MSG_WARNING) << "Trying to re-initialize driver";
                if (FAILED(m_pd3dDevice->Reset(&m_PresentParams))) {
                    LOG_MSG(util::MSG_WARNING) << "\t\tFailed to reinialize driver!";
                } else {
                    m_DeviceLost = false;
                    LOG_MSG(util::MSG_WARNING) << "\t\tDriver successfully initalized!";
                }
            } else if (SUCCEEDED(level)) {
                m_DeviceLost = false;
                LOG_MSG(util::MSG_WARNING) << "\t\tDevice reset!";
            } else {
                // Still lost (or broken): keep waiting; only a device that
                // answers again counts as reset.
                LOG_MSG(util::MSG_WARNING) << "\t\tDevice still lost!";
            }
        }
    }
    if (!m_DeviceLost) {
        UpdateSize();
        SetupWindow(width, height, fullscreen, false);
        WindowHandler* handler = AppWindow();
        // SetupWindow may have switched the screen mode, so the handler's size is taken once more
        // before the images are restored.
        if (handler) SetSize(handler->GetWidth(), handler->GetHeight());
        // The device came back with its own defaults.
        ClearCaches();
        RestoreDynamicImages();
        // Every movie shows the frame it had on show at once, paused, ended
        // or playing: its bitmap still holds it.
        RestoreMovies();
    }
    return !m_DeviceLost;
}

void Dx8Graphics::ReleaseResources()
{
    if (m_pd3dDevice) {
        // The device keeps a reference to each bound texture. Without unbinding, a released
        // default-pool texture would live on and the reset would be refused.
        m_pd3dDevice->SetTexture(0, nullptr);
        m_pd3dDevice->SetTexture(1, nullptr);
    }
    Graphics::ReleaseResources();
    ReleaseDynamicImages();
    FreeBufferPools();
}

void Dx8Graphics::RestoreResources()
{
    Graphics::RestoreResources();
    // Reset restores the dynamic images as well, so after a reset this can be their second
    // restore.
    RestoreDynamicImages();
}

bool Dx8Graphics::ReleaseDevice()
{
    if (m_pd3dDevice) {
        // Buffers and textures have to go before the device that made them. Without a device the
        // call does nothing and still returns true.
        FreeBufferPools();
        // The textures loaded through the resource manager were made on this
        // device; they go with it instead of being freed at program exit.
        res::ResMan::Instance().ReleaseDeviceObjects();
        m_pd3dDevice->Release();
    }
    m_pd3dDevice = nullptr;
    return true;
}

// The device goes before the Direct3D object that created it. Both pointers end up null, so the
// destructor can call this again after an explicit shutdown.
bool Dx8Graphics::Shutdown()
{
    ReleaseDevice();
    if (m_pD3D) {
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
    return true;
}

// System fonts of this device rasterise through GDI into its textures; the
// font module makes them (the factory it hands in). The image kinds are made
// in dx8_graphics_images.cpp, movies in dx8_avi.cpp and the SWF render
// handler by the factory the flash driver hands in.
Font* Dx8Graphics::CreateFont(const std::string& name) { return MakeSystemFont(name); }
