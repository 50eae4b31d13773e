/*
 * Carries out the Direct3D 8 device calls on top of OpenGL: it checks the arguments, keeps the
 * device state in its own fields and leaves the drawing to the renderer. Changes of render state,
 * stage, transform, viewport and target are stored first and then announced to the renderer. The
 * four draw calls work out their vertex and index ranges and meet in Draw, which needs an open
 * scene. Bindings hold no references, so the Forget methods must clear them when a resource goes.
 * Reset rebuilds the back buffer and returns the states to their defaults. A set of live devices
 * lets the helpers at the end check a pointer before using it.
 */
#include <algorithm>
#include <cstring>
#include <set>

#include "d3d8/internal.h"
#include "d3d8/testing.h"
#include "d3d8/debug_line.h"
#include "win32/display.h"
#include "win32/display_loss.h"
#include "win32/sdl_video.h"
#include "win32/sdl_window.h"

namespace {
// Live devices, entered by the constructor and removed by the destructor. As a static inside a
// function the set is built on first use, whatever the order in which other statics are
// initialised.
std::set<IDirect3DDevice8*>& Devices()
{
    static std::set<IDirect3DDevice8*> devices;
    return devices;
}

D3DMATRIX Identity()
{
    D3DMATRIX m;
    std::memset(&m, 0, sizeof(m));
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Some render states hold a float in their DWORD. This copies the bits and does not convert the
// value: 1.0f becomes 0x3F800000, not 1. memcpy does it without breaking the aliasing rules.
DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}
}  // namespace

// Leaves the device without a back buffer; CreateBackBuffer makes that. The renderer is created
// before ResetStates, which tells it to drop what it has cached.
IDirect3DDevice8::IDirect3DDevice8(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags)
    : m_pD3D(d3d), m_Adapter(adapter), m_DevType(type), m_FocusWindow(focus), m_BehaviorFlags(flags)
{
    m_pD3D->AddRef();
    m_pRenderer.reset(new d3d8::Renderer(this));
    Devices().insert(this);
    ResetStates();
}

IDirect3DDevice8::~IDirect3DDevice8()
{
    // Every resource holds a reference on us, so none is left; only the
    // back buffer, which is part of the device.
    m_pRenderTarget = nullptr;
    // Deleted outright instead of released, since the device owns it. The target pointer is
    // cleared first because it may point at this very surface.
    delete m_pBackBuffer;
    m_pBackBuffer = nullptr;
    m_pRenderer.reset();
    // Must come before the test for an empty set below, or the last device would still find itself
    // in it and skip the Finish.
    Devices().erase(this);
    // Only a device that changed the display mode puts the desktop's back.
    if (m_ModeSet) ChangeDisplaySettingsA(nullptr, 0);
    // The software renderer stops its worker threads in an exit handler; a
    // frame still being rasterised then leaves some of them waiting for the
    // others for ever, and the process never ends. Nothing is in flight
    // once the last device has gone.
    if (Devices().empty() && d3d8::gl.Finish) d3d8::gl.Finish();
    // Gives back the reference taken in the constructor, after everything else has been taken
    // down.
    m_pD3D->Release();
}

// Zeroes the state arrays and then writes the defaults that are set explicitly, so a state not
// named here starts at 0. m_Params must be filled in beforehand, because the default of the depth
// test depends on it. The viewport is not touched; Reset sets it.
void IDirect3DDevice8::ResetStates()
{
    std::memset(m_RenderStates, 0, sizeof(m_RenderStates));
    DWORD* rs = m_RenderStates;
    rs[D3DRS_ZENABLE] = m_Params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = 2;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = FloatBits(0.0f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_FOGSTART] = FloatBits(0.0f);
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    for (DWORD s = 0; s < D3D_TEXTURESTAGE_COUNT; ++s) {
        DWORD* ss = m_StageStates[s];
        // The size is taken from the array row, because sizeof(ss) would give only the size of a
        // pointer.
        std::memset(ss, 0, sizeof(m_StageStates[s]));
        // Only stage 0 is active by default; the others start disabled for both colour and alpha.
        ss[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ss[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number: stage 2 reads set 2.
        ss[D3DTSS_TEXCOORDINDEX] = s;
        ss[D3DTSS_ADDRESSU] = ss[D3DTSS_ADDRESSV] = ss[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DTSS_MAGFILTER] = ss[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ss[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DTSS_MAXANISOTROPY] = 1;
        ss[D3DTSS_COLORARG0] = ss[D3DTSS_ALPHAARG0] = ss[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        m_TextureMatrix[s] = Identity();
    }
    m_World = m_View = m_Projection = Identity();
    // No vertex format is chosen yet. FvfStride answers 0 for this value, so Draw refuses to work
    // until SetVertexShader has been called.
    m_VertexShader = 0;
    // The arrays were written directly, without the setters that report a change, so the renderer
    // has to be told to take everything afresh.
    if (m_pRenderer) m_pRenderer->InvalidateAll();
}

// Completes m_Params in place while making the surface; Reset copies the result back to the
// caller, who learns the real size and format that way. An older back buffer must already be
// deleted, since the pointer is simply overwritten.
HRESULT IDirect3DDevice8::CreateBackBuffer()
{
    UINT w = m_Params.BackBufferWidth, h = m_Params.BackBufferHeight;
    if (w == 0 || h == 0) {
        // A windowed device without a size takes its window's; we have no
        // window to ask, so the desktop's.
        const D3DDISPLAYMODE desk = d3d8::AdapterMode();
        // Each side is filled in separately: 0 x 600 on a desktop of 1024 x 768 becomes 1024 x
        // 600.
        w = w ? w : desk.Width;
        h = h ? h : desk.Height;
        m_Params.BackBufferWidth = w;
        m_Params.BackBufferHeight = h;
    }
    if (m_Params.BackBufferFormat == D3DFMT_UNKNOWN) m_Params.BackBufferFormat = d3d8::AdapterMode().Format;
    if (m_Params.BackBufferCount == 0) m_Params.BackBufferCount = 1;
    m_pBackBuffer = new IDirect3DSurface8(this, IDirect3DSurface8::KIND_BACK_BUFFER, w, h, m_Params.BackBufferFormat,
                                          D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
    m_pBackBuffer->RenderTargetHandle();
    return D3D_OK;
}

// A result queued through the testing hook takes precedence over the device's own state. Otherwise
// a lost device answers D3DERR_DEVICENOTRESET at once, so a caller that waits for this code can go
// straight on to Reset.
HRESULT IDirect3DDevice8::TestCooperativeLevel()
{
    d3d8::Stats().testCooperativeLevel++;
    HRESULT queued;
    if (d3d8::NextCooperativeLevel(&queued)) return queued;
    return m_Lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

UINT IDirect3DDevice8::GetAvailableTextureMem() { return d3d8::CurrentProfile().availableTextureMem; }

HRESULT IDirect3DDevice8::GetDirect3D(IDirect3D8** d3d)
{
    if (!d3d) return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and has to release it.
    m_pD3D->AddRef();
    *d3d = m_pD3D;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetDeviceCaps(D3DCAPS8* caps) { return m_pD3D->GetDeviceCaps(m_Adapter, m_DevType, caps); }

HRESULT IDirect3DDevice8::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    return m_pD3D->GetAdapterDisplayMode(m_Adapter, mode);
}

// Does all its checks before it changes anything but m_Lost. A forced failure or, in strict mode,
// a live default-pool object marks the device as lost; null parameters or a refused format leave
// m_Lost as it was. Past the checks, bindings, back buffer, states and viewport are replaced, and
// m_Lost is cleared near the end.
HRESULT IDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS* params)
{
    d3d8::Stats().reset++;
    if (!params) return D3DERR_INVALIDCALL;
    if (d3d8::ShouldFail(d3d8::FAIL_RESET)) {
        m_Lost = true;
        return D3DERR_DEVICELOST;
    }
    // m_LiveDefaultPool is kept up to date by CountDefaultPool. In strict mode a single remaining
    // object is enough to refuse the reset.
    if (d3d8::StrictReset() && m_LiveDefaultPool > 0) {
        ::d3d8::DebugLine(::d3d8::DEBUG_WARNING) << "Reset refused: " << m_LiveDefaultPool << " default-pool objects are still alive";
        m_Lost = true;
        return D3DERR_INVALIDCALL;
    }
    // D3DFMT_UNKNOWN passes because CreateBackBuffer replaces it with the format of the adapter's
    // mode.
    if (params->BackBufferFormat != D3DFMT_UNKNOWN && params->BackBufferFormat != D3DFMT_X8R8G8B8 &&
        params->BackBufferFormat != D3DFMT_A8R8G8B8 && params->BackBufferFormat != D3DFMT_R5G6B5)
        return D3DERR_INVALIDCALL;
    if (m_InScene) m_InScene = false;
    // The target may be the back buffer, so the pointer goes before the surface does.
    m_pRenderTarget = nullptr;
    delete m_pBackBuffer;
    m_pBackBuffer = nullptr;
    // The pointers are dropped without a Release, as binding took no reference.
    for (IDirect3DBaseTexture8*& t : m_Textures) t = nullptr;
    m_pStream = nullptr;
    m_pIndices = nullptr;
    // Stored before CreateBackBuffer, which reads the wanted size from here and fills in the gaps.
    // The viewport and ResetStates below rely on the completed values: a request for 0 x 0 gets a
    // viewport of the desktop's size.
    m_Params = *params;
    CreateBackBuffer();
    *params = m_Params;
    m_pRenderTarget = m_pBackBuffer;
    m_Viewport = {0, 0, m_Params.BackBufferWidth, m_Params.BackBufferHeight, 0.0f, 1.0f};
    ResetStates();
    // Bound after ResetStates, whose InvalidateAll makes the renderer forget what it had.
    m_pRenderer->BindTarget(m_pRenderTarget);
    m_Lost = false;
    // Comes after CreateBackBuffer, because the display mode is chosen from the completed back
    // buffer size.
    SetDisplayMode();
    return D3D_OK;
}

void IDirect3DDevice8::SetDisplayMode()
{
    // An exclusive full-screen device puts the display in its back buffer's
    // mode, as the driver does, so the screen metrics and a window covering
    // the screen are of that size; windowed again, it gives the desktop back.
    // A size the display does not list leaves the display as it is.
    if (!m_Params.Windowed) {
        // The Win32 call needs dmSize and looks only at the members flagged in dmFields, so depth
        // and refresh rate are left open.
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmPelsWidth = m_Params.BackBufferWidth;
        mode.dmPelsHeight = m_Params.BackBufferHeight;
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
            // Remembered so that a later windowed Reset or the destructor undoes the change. A
            // failed request leaves the flag alone: a mode set by an earlier Reset still has to be
            // given back.
            m_ModeSet = true;
        } else {
            ::d3d8::DebugLine(::d3d8::DEBUG_WARNING) << "The display has no mode of " << m_Params.BackBufferWidth
                                                     << " x " << m_Params.BackBufferHeight << "; it keeps its own";
        }
    } else if (m_ModeSet) {
        // A null mode returns the display to the settings stored in the registry.
        ChangeDisplaySettingsA(nullptr, 0);
        m_ModeSet = false;
    }
}

namespace {
// The back buffer `source` (bw x bh) shown in the window's framebuffer.
void PresentToWindow(SDL_Window* w, GLuint source, GLint bw, GLint bh)
{
    using d3d8::gl;
    // Framebuffer 0 is the window's own. The bindings and other state changed here are not put
    // back; Present makes the renderer set up its state again afterwards.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor rectangle would cut off both the clear and the blit.
    gl.Disable(GL_SCISSOR_TEST);
    // As the driver's, a present fills the window's client area, the
    // back buffer stretched when their sizes differ. A window filling a
    // display of another size shows its client area smaller than itself,
    // black around it.
    SDL_Rect area{0, 0, bw, bh};
    // If no client area can be had, the area stays the size of the back buffer and the height
    // matches it, so the picture lands unscaled in the corner at the origin.
    int height = bh;
    if (win32::GetClientViewport(w, &area)) {
        int width = 0;
        win32::sdl::GL_GetDrawableSize(w, &width, &height);
        if (area.x > 0 || area.y > 0 || area.w < width || area.h < height) {
            // glClear obeys the colour mask, so a mask left over from drawing would keep old
            // colours in the border.
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        }
    }
    // An equal size is copied pixel for pixel, any other is filtered. The blit flips the picture
    // by giving the target's y range from high to low: in a window 800 x 600 with an area of 640 x
    // 480 at (80, 60), y runs from 600 - 60 = 540 down to 540 - 480 = 60, and x from 80 to 720.
    const bool scaled = area.w != bw || area.h != bh;
    // Our framebuffers keep the top row first; the window's has it last.
    gl.BlitFramebuffer(0, 0, bw, bh, area.x, height - area.y, area.x + area.w, height - area.y - area.h,
                       GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    d3d8::SwapWindow();
}
}  // namespace

// The rectangles, window and region passed in are ignored: the whole back buffer goes to the
// context's window. Loss is tested before the open scene, so a lost device answers
// D3DERR_DEVICELOST even between BeginScene and EndScene.
HRESULT IDirect3DDevice8::Present(const RECT*, const RECT*, HWND, const void*)
{
    d3d8::Stats().present++;
    if (d3d8::ShouldFail(d3d8::FAIL_PRESENT_LOST)) m_Lost = true;
    if (m_Lost) return D3DERR_DEVICELOST;
    if (m_InScene) return D3DERR_INVALIDCALL;
    if (SDL_Window* w = d3d8::ContextWindow()) {
        // The driver asks the display for the window's size: a display
        // that goes away meanwhile leaves the present there.
        const GLuint source = m_pBackBuffer->RenderTargetHandle();
        const GLint bw = static_cast<GLint>(m_Params.BackBufferWidth);
        const GLint bh = static_cast<GLint>(m_Params.BackBufferHeight);
        win32::WithDisplay([&] { PresentToWindow(w, source, bw, bh); });
        // PresentToWindow changed GL state without the renderer knowing. Dropping the cached state
        // and binding the current target again keeps the next draw out of the window's
        // framebuffer.
        m_pRenderer->InvalidateAll();
        m_pRenderer->BindTarget(m_pRenderTarget);
    } else {
        // Without a window there is nothing to show; the queued GL commands are still sent on
        // their way.
        d3d8::gl.Flush();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface)
{
    // There is one back buffer to hand out whatever count was asked for, so only index 0 is valid.
    if (!surface || index != 0 || !m_pBackBuffer) return D3DERR_INVALIDCALL;
    m_pBackBuffer->AddRef();
    *surface = m_pBackBuffer;
    return D3D_OK;
}

// Empties the caller's pointer before the other checks, so a refused call leaves null there and
// not an old value. The size limits come from the current profile, and the format is checked
// against that of the back buffer.
HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture8** texture)
{
    d3d8::Stats().createTexture++;
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const D3DCAPS8& caps = d3d8::CurrentProfile().caps;
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if (d3d8::IsCompressed(format) && ((width & 3) || (height & 3)) && levels == 1 && width > 4 && height > 4) {
        // Compressed textures must be whole blocks, except the small levels.
        return D3DERR_INVALIDCALL;
    }
    // A render target has to live in the default pool, and a dynamic texture cannot be a managed
    // one.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if (m_pD3D->CheckDeviceFormat(m_Adapter, m_DevType, m_Params.BackBufferFormat, usage, D3DRTYPE_TEXTURE, format) !=
        D3D_OK)
        return D3DERR_INVALIDCALL;
    // The forced failure comes after the argument checks, so a bad call still reports
    // D3DERR_INVALIDCALL while the test hook is armed.
    if (d3d8::ShouldFail(d3d8::FAIL_CREATE_TEXTURE)) return D3DERR_OUTOFVIDEOMEMORY;
    IDirect3DTexture8* t = new IDirect3DTexture8(this, width, height, levels, usage, format, pool);
    if (!t->Init()) {
        // Goes through the reference count, as any other end of a texture does.
        t->Release();
        return D3DERR_INVALIDCALL;
    }
    *texture = t;
    return D3D_OK;
}

// Follows the same steps as CreateTexture, with one edge length for all six faces and the width
// limit applied to it.
HRESULT IDirect3DDevice8::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DCubeTexture8** texture)
{
    d3d8::Stats().createTexture++;
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (edge == 0 || edge > d3d8::CurrentProfile().caps.MaxTextureWidth) return D3DERR_INVALIDCALL;
    if (m_pD3D->CheckDeviceFormat(m_Adapter, m_DevType, m_Params.BackBufferFormat, usage, D3DRTYPE_CUBETEXTURE,
                                  format) != D3D_OK)
        return D3DERR_INVALIDCALL;
    if (d3d8::ShouldFail(d3d8::FAIL_CREATE_TEXTURE)) return D3DERR_OUTOFVIDEOMEMORY;
    IDirect3DCubeTexture8* t = new IDirect3DCubeTexture8(this, edge, levels, usage, format, pool);
    if (!t->Init()) {
        t->Release();
        return D3DERR_INVALIDCALL;
    }
    *texture = t;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer8** buffer)
{
    d3d8::Stats().createVertexBuffer++;
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The limit is 64 << 20 = 67108864 bytes; a buffer of exactly that length is still accepted.
    if (length == 0 || length > (64u << 20)) return D3DERR_INVALIDCALL;
    if (d3d8::ShouldFail(d3d8::FAIL_CREATE_BUFFER)) return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new IDirect3DVertexBuffer8(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer8** buffer)
{
    d3d8::Stats().createIndexBuffer++;
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The format decides later how wide an index is read, 2 or 4 bytes, so nothing but these two
    // is let in.
    if (length == 0 || length > (64u << 20) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (d3d8::ShouldFail(d3d8::FAIL_CREATE_BUFFER)) return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new IDirect3DIndexBuffer8(this, length, usage, format, pool);
    return D3D_OK;
}

// The multisample type and the lockable flag are ignored. Three colour formats are accepted.
HRESULT IDirect3DDevice8::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, BOOL,
                                             IDirect3DSurface8** surface)
{
    d3d8::Stats().createSurface++;
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5))
        return D3DERR_INVALIDCALL;
    IDirect3DSurface8* s = new IDirect3DSurface8(this, IDirect3DSurface8::KIND_RENDER_TARGET, width, height, format,
                                                 D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
    s->RenderTargetHandle();
    // Binds the device's current target again after the new surface has set up its handle, so that
    // drawing goes on where it was.
    m_pRenderer->BindTarget(m_pRenderTarget);
    *surface = s;
    return D3D_OK;
}

// Makes a surface in system memory. Its kind is KIND_MEMORY, which SetRenderTarget refuses, so it
// serves for copying and reading but not for drawing into.
HRESULT IDirect3DDevice8::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    d3d8::Stats().createSurface++;
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || !d3d8::GetFormatInfo(format, nullptr))
        return D3DERR_INVALIDCALL;
    *surface = new IDirect3DSurface8(this, IDirect3DSurface8::KIND_MEMORY, width, height, format, D3DPOOL_SYSTEMMEM, 0);
    return D3D_OK;
}

// Reads both surfaces whole as ARGB pixels, copies the rectangles in memory and writes the
// destination back once at the end. A bad rectangle anywhere in the list therefore leaves the
// destination unchanged. Source pixels come from a copy taken at the start, so overlapping
// rectangles within one surface do not disturb each other.
HRESULT IDirect3DDevice8::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                                    IDirect3DSurface8* dest, const POINT* destPoints)
{
    if (!source || !dest || source->Format() != dest->Format()) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> src, dst;
    if (!source->ReadARGB(src) || !dest->ReadARGB(dst)) return D3DERR_INVALIDCALL;
    RECT whole = {0, 0, static_cast<LONG>(source->Width()), static_cast<LONG>(source->Height())};
    // Without rectangles the whole source is copied once and count is ignored.
    const UINT n = sourceRects ? count : 1;
    for (UINT i = 0; i < n; ++i) {
        const RECT r = sourceRects ? sourceRects[i] : whole;
        // Without target points, a rectangle keeps the position it has in the source.
        const POINT p = destPoints ? destPoints[i] : POINT{r.left, r.top};
        if (r.left < 0 || r.top < 0 || r.right > whole.right || r.bottom > whole.bottom || r.left >= r.right ||
            r.top >= r.bottom)
            return D3DERR_INVALIDCALL;
        if (p.x < 0 || p.y < 0 || p.x + (r.right - r.left) > static_cast<LONG>(dest->Width()) ||
            p.y + (r.bottom - r.top) > static_cast<LONG>(dest->Height()))
            return D3DERR_INVALIDCALL;
        // Each pixel moves by the distance between r's corner and p. With r starting at (8, 8), p
        // at (0, 0) and a destination 64 wide, source pixel (9, 10) goes to index (10 - 8) * 64 +
        // (9 - 8) = 129.
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                dst[(p.y + y - r.top) * dest->Width() + p.x + x - r.left] = src[y * source->Width() + x];
    }
    return dest->WriteARGB(dst) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice8::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest)
{
    if (!source || !dest || source->Format() != dest->Format() || source->Width() != dest->Width() ||
        source->Height() != dest->Height())
        return D3DERR_INVALIDCALL;
    // Only levels present in both are copied: with 8 in the source and 5 in the destination,
    // levels 0 to 4.
    const UINT levels = std::min(source->GetLevelCount(), dest->GetLevelCount());
    const UINT faces = source->IsCube() ? 6 : 1;
    for (UINT f = 0; f < faces; ++f) {
        for (UINT l = 0; l < levels; ++l) {
            std::memcpy(dest->LevelBits(f, l), source->LevelBits(f, l), dest->LevelSize(l));
            // The copy writes straight into the level's memory, so the texture has to be told that
            // this level has changed.
            dest->MarkDirty(f, l);
        }
    }
    return D3D_OK;
}

// The depth surface is ignored. A memory surface is refused, and so is a level of a texture that
// was not created as a render target. No reference is taken; ForgetSurface and ForgetTexture bring
// the back buffer back when the current target goes.
HRESULT IDirect3DDevice8::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8*)
{
    if (!renderTarget) return D3D_OK;  // D3D8 keeps the current target for null
    if (renderTarget->GetKind() == IDirect3DSurface8::KIND_MEMORY) return D3DERR_INVALIDCALL;
    if (renderTarget->GetKind() == IDirect3DSurface8::KIND_TEXTURE_LEVEL &&
        !renderTarget->Container()->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    m_pRenderTarget = renderTarget;
    // The viewport returns to the whole of the new target, so a caller that wants a smaller one
    // must set it after this call.
    m_Viewport = {0, 0, renderTarget->Width(), renderTarget->Height(), 0.0f, 1.0f};
    m_pRenderer->BindTarget(renderTarget);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderTarget(IDirect3DSurface8** renderTarget)
{
    if (!renderTarget || !m_pRenderTarget) return D3DERR_INVALIDCALL;
    m_pRenderTarget->AddRef();
    *renderTarget = m_pRenderTarget;
    return D3D_OK;
}

// The device hands out no depth surface: the caller's pointer is set to null and the answer is
// always D3DERR_NOTFOUND.
HRESULT IDirect3DDevice8::GetDepthStencilSurface(IDirect3DSurface8** surface)
{
    if (surface) *surface = nullptr;
    return D3DERR_NOTFOUND;
}

HRESULT IDirect3DDevice8::BeginScene()
{
    d3d8::Stats().beginScene++;
    if (m_InScene) return D3DERR_INVALIDCALL;
    // A forced failure leaves the scene closed, so Draw refuses until a later BeginScene succeeds.
    if (d3d8::ShouldFail(d3d8::FAIL_BEGIN_SCENE)) return D3DERR_INVALIDCALL;
    m_InScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::EndScene()
{
    d3d8::Stats().endScene++;
    if (!m_InScene) return D3DERR_INVALIDCALL;
    m_InScene = false;
    return D3D_OK;
}

// Works outside a scene too, as m_InScene is not tested. A count without rectangles, an unknown
// flag or a depth outside 0 to 1 is refused before the renderer sees the call.
HRESULT IDirect3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    d3d8::Stats().clears++;
    if (count && !rects) return D3DERR_INVALIDCALL;
    if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
    if (z < 0.0f || z > 1.0f) return D3DERR_INVALIDCALL;
    m_pRenderer->Clear(flags, color, z, stencil, rects, count);
    return D3D_OK;
}

namespace {
// Finds the matrix that belongs to a transform state, so that SetTransform and GetTransform accept
// the same states. Null means that the device keeps no such matrix, and both callers turn that
// into D3DERR_INVALIDCALL.
D3DMATRIX* TransformSlot(IDirect3DDevice8*, D3DTRANSFORMSTATETYPE state, D3DMATRIX& world, D3DMATRIX& view,
                         D3DMATRIX& projection, D3DMATRIX* textures)
{
    // The cast to DWORD lets the plain number 256 stand beside the enumerators as a case label.
    switch (static_cast<DWORD>(state)) {
    case D3DTS_VIEW:
        return &view;
    case D3DTS_PROJECTION:
        return &projection;
    case 256:
        return &world;
    default:
        if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return &textures[state - D3DTS_TEXTURE0];
        return nullptr;
    }
}
}  // namespace

HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    d3d8::Stats().setTransform++;
    D3DMATRIX* slot = TransformSlot(this, state, m_World, m_View, m_Projection, m_TextureMatrix);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *slot = *matrix;
    m_pRenderer->TransformChanged();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    D3DMATRIX* slot = TransformSlot(this, state, m_World, m_View, m_Projection, m_TextureMatrix);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetViewport(const D3DVIEWPORT8* viewport)
{
    d3d8::Stats().setViewport++;
    if (!viewport || !m_pRenderTarget) return D3DERR_INVALIDCALL;
    // The viewport must lie wholly inside the current target. The sums are made in 64 bits: in 32
    // bits, an X of 0xFFFFFFFF with a width of 2 would wrap round to 1 and pass.
    if (viewport->Width == 0 || viewport->Height == 0 ||
        static_cast<uint64_t>(viewport->X) + viewport->Width > m_pRenderTarget->Width() ||
        static_cast<uint64_t>(viewport->Y) + viewport->Height > m_pRenderTarget->Height() || viewport->MinZ < 0.0f ||
        viewport->MaxZ > 1.0f || viewport->MinZ > viewport->MaxZ)
        return D3DERR_INVALIDCALL;
    m_Viewport = *viewport;
    m_pRenderer->ViewportChanged();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetViewport(D3DVIEWPORT8* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_Viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    d3d8::Stats().setRenderState++;
    // The state is used as an index into the state array and the statistics, so it is checked
    // before either is touched.
    if (static_cast<DWORD>(state) >= D3D_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    d3d8::Stats().renderStateCalls[state]++;
    // Setting the value a state already has is counted in the statistics but not reported, which
    // saves the renderer needless work.
    if (m_RenderStates[state] != value) {
        m_RenderStates[state] = value;
        m_pRenderer->RenderStateChanged(state);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || static_cast<DWORD>(state) >= D3D_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
    *value = m_RenderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    d3d8::Stats().setTexture++;
    if (stage >= D3D_TEXTURESTAGE_COUNT) return D3DERR_INVALIDCALL;
    // Bindings hold no reference: a resource holds one on the device, and
    // a destroyed texture unbinds itself.
    if (m_Textures[stage] == texture) return D3D_OK;
    m_Textures[stage] = texture;
    m_pRenderer->StageChanged(stage);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture)
{
    if (!texture || stage >= D3D_TEXTURESTAGE_COUNT) return D3DERR_INVALIDCALL;
    *texture = m_Textures[stage];
    // An empty stage gives null together with D3D_OK, so callers must test the pointer and not
    // only the result.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    d3d8::Stats().setTextureStageState++;
    if (stage >= D3D_TEXTURESTAGE_COUNT || static_cast<DWORD>(type) >= D3D_TEXTURESTAGESTATE_COUNT || type == 0)
        return D3DERR_INVALIDCALL;
    d3d8::Stats().stageStateCalls[stage][type]++;
    if (m_StageStates[stage][type] != value) {
        m_StageStates[stage][type] = value;
        // The renderer is told the stage and not which state in it changed, just as when a texture
        // is bound.
        m_pRenderer->StageChanged(stage);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= D3D_TEXTURESTAGE_COUNT || static_cast<DWORD>(type) >= D3D_TEXTURESTAGESTATE_COUNT)
        return D3DERR_INVALIDCALL;
    *value = m_StageStates[stage][type];
    return D3D_OK;
}

// The handle is a vertex format code and no object. It is only stored here; Draw uses it to check
// the stride, so a format without a supported position is found out there.
HRESULT IDirect3DDevice8::SetVertexShader(DWORD handle)
{
    d3d8::Stats().setVertexShader++;
    // Only fixed-function vertex formats exist here.
    if (handle & D3DFVF_RESERVED0) return D3DERR_INVALIDCALL;
    m_VertexShader = handle;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetVertexShader(DWORD* handle)
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_VertexShader;
    return D3D_OK;
}

// Handle 0, meaning no pixel shader, is the only one accepted.
HRESULT IDirect3DDevice8::SetPixelShader(DWORD handle) { return handle == 0 ? D3D_OK : D3DERR_INVALIDCALL; }

HRESULT IDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    // Stream 0 is the only one there is. Clearing another is harmless and succeeds, while binding
    // a buffer to it is refused.
    if (stream != 0) return buffer ? D3DERR_INVALIDCALL : D3D_OK;
    m_pStream = buffer;
    m_StreamStride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex)
{
    // Held without a reference; ForgetBuffer clears it when the buffer goes.
    m_pIndices = buffer;
    m_BaseVertexIndex = baseVertexIndex;
    return D3D_OK;
}

namespace {
// Vertices (or indices) that n primitives of a kind take; 0 when the kind
// is unknown.
UINT ElementsFor(D3DPRIMITIVETYPE type, UINT n)
{
    // Lists take fresh elements for each primitive while strips and fans share them: 10 triangles
    // need 30 elements as a list but 12 as a strip.
    switch (type) {
    case D3DPT_POINTLIST:
        return n;
    case D3DPT_LINELIST:
        return n * 2;
    case D3DPT_LINESTRIP:
        return n + 1;
    case D3DPT_TRIANGLELIST:
        return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return n + 2;
    default:
        return 0;
    }
}

// Smallest size in bytes of a vertex of this format, or 0 when its position type is not supported.
// Every texture coordinate set counts as two floats. A position with normal, diffuse colour and
// one set gives 12 + 12 + 4 + 8 = 36.
UINT FvfStride(DWORD fvf)
{
    UINT s = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        s += 12;
        break;
    case D3DFVF_XYZRHW:
        s += 16;
        break;
    default:
        return 0;
    }
    if (fvf & D3DFVF_NORMAL) s += 12;
    if (fvf & D3DFVF_PSIZE) s += 4;
    if (fvf & D3DFVF_DIFFUSE) s += 4;
    if (fvf & D3DFVF_SPECULAR) s += 4;
    s += ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) * 8;
    return s;
}

// Draw enforces this limit. It also catches counts so large that ElementsFor wrapped round in 32
// bits: at the limit a triangle list needs 3 * 1048575 = 3145725 elements, far from overflowing.
const UINT kMaxPrimitives = 0xFFFFF;
}  // namespace

// Common end of the four draw calls, which have already worked out the pointers and counts. Here
// the scene, the primitive count and the vertex format are checked, then the draw is counted and
// passed to the renderer, whose refusal becomes D3DERR_INVALIDCALL.
HRESULT IDirect3DDevice8::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount,
                               UINT stride, const void* indices, bool index32, UINT indexCount, INT baseVertex)
{
    if (!m_InScene) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
    // A stride larger than the format needs is fine, as vertices may carry extra bytes; a smaller
    // one would make neighbouring vertices overlap.
    if (FvfStride(m_VertexShader) == 0 || stride < FvfStride(m_VertexShader)) return D3DERR_INVALIDCALL;
    if (d3d8::ShouldFail(d3d8::FAIL_DRAW)) return D3DERR_DRIVERINTERNALERROR;
    d3d8::Stats().draws++;
    d3d8::Stats().primitives += primitiveCount;
    if (m_Lost) return D3D_OK;  // a lost device swallows drawing, as the platform's does
    return m_pRenderer->Draw(type, primitiveCount, vertices, vertexCount, stride, indices, index32, indexCount,
                             baseVertex)
               ? D3D_OK
               : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const UINT n = ElementsFor(type, primitiveCount);
    if (!m_pStream || n == 0 || m_StreamStride == 0) return D3DERR_INVALIDCALL;
    // First byte after the last vertex read, in 64 bits so that it cannot wrap. Starting at vertex
    // 100, 10 listed triangles with a stride of 24 end at (100 + 30) * 24 = 3120, and the data
    // pointer passed on starts at 2400.
    const uint64_t end = (static_cast<uint64_t>(startVertex) + n) * m_StreamStride;
    if (end > m_pStream->Size()) return D3DERR_INVALIDCALL;
    return Draw(type, primitiveCount, m_pStream->Data() + static_cast<size_t>(startVertex) * m_StreamStride, n,
                m_StreamStride, nullptr, false, 0, 0);
}

HRESULT IDirect3DDevice8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                               UINT primitiveCount)
{
    const UINT n = ElementsFor(type, primitiveCount);
    if (!m_pStream || !m_pIndices || n == 0 || m_StreamStride == 0) return D3DERR_INVALIDCALL;
    const bool i32 = m_pIndices->Format() == D3DFMT_INDEX32;
    const UINT isz = i32 ? 4 : 2;
    // With 16-bit indices, 12 of them from index 6 on need (6 + 12) * 2 = 36 bytes. Passing this
    // check also means that the byte offset computed below fits in 32 bits.
    if ((static_cast<uint64_t>(startIndex) + n) * isz > m_pIndices->Size()) return D3DERR_INVALIDCALL;
    // Whole vertices only; spare bytes at the end of the buffer do not count.
    const UINT available = m_pStream->Size() / m_StreamStride;
    // Indices count from the base vertex and not from minIndex, so the range handed to Draw has
    // minIndex + numVertices vertices. The data pointer is already moved to the base vertex, which
    // is why Draw gets a base of 0.
    if (static_cast<uint64_t>(m_BaseVertexIndex) + minIndex + numVertices > available) return D3DERR_INVALIDCALL;
    // Only the vertices the caller says the indices reach are read; an index
    // outside them refuses the draw.
    return Draw(type, primitiveCount, m_pStream->Data() + static_cast<size_t>(m_BaseVertexIndex) * m_StreamStride,
                minIndex + numVertices, m_StreamStride, m_pIndices->Data() + startIndex * isz, i32, n, 0);
}

HRESULT IDirect3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride)
{
    // The size of the caller's memory is unknown here: it must hold n vertices of the given
    // stride.
    const UINT n = ElementsFor(type, primitiveCount);
    if (!data || n == 0) return D3DERR_INVALIDCALL;
    // Like the platform, drawing from memory unbinds stream 0.
    SetStreamSource(0, nullptr, 0);
    return Draw(type, primitiveCount, static_cast<const uint8_t*>(data), n, stride, nullptr, false, 0, 0);
}

HRESULT IDirect3DDevice8::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                                 UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                 const void* data, UINT stride)
{
    const UINT n = ElementsFor(type, primitiveCount);
    if (!data || !indices || n == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    // Both bindings are gone after this call even if Draw then refuses, so a caller must bind its
    // buffers again before DrawIndexedPrimitive.
    SetStreamSource(0, nullptr, 0);
    SetIndices(nullptr, 0);
    return Draw(type, primitiveCount, static_cast<const uint8_t*>(data), minIndex + numVertices, stride, indices,
                indexFormat == D3DFMT_INDEX32, n, 0);
}

// Takes a signed change, so the same call counts objects in and out. In strict mode Reset needs
// the sum to be back at 0.
void IDirect3DDevice8::CountDefaultPool(int delta) { m_LiveDefaultPool += delta; }

// Clears every stage that still points at the texture; the same one may be bound to several.
void IDirect3DDevice8::ForgetTexture(IDirect3DBaseTexture8* texture)
{
    for (IDirect3DBaseTexture8*& t : m_Textures)
        if (t == texture) t = nullptr;
    // When the target is a level of this texture, drawing falls back to the back buffer. The
    // renderer is then invalidated so that it does not go on using the old objects.
    if (m_pRenderTarget && m_pRenderTarget->Container() == texture) m_pRenderTarget = m_pBackBuffer;
    if (m_pRenderer) m_pRenderer->InvalidateAll();
}

// Compares addresses only, so one method serves vertex and index buffers alike.
void IDirect3DDevice8::ForgetBuffer(const void* buffer)
{
    if (m_pStream == buffer) m_pStream = nullptr;
    if (m_pIndices == buffer) m_pIndices = nullptr;
}

// Brings back the back buffer if this surface was the target, so that m_pRenderTarget does not
// dangle.
void IDirect3DDevice8::ForgetSurface(IDirect3DSurface8* surface)
{
    if (m_pRenderTarget == surface) m_pRenderTarget = m_pBackBuffer;
    if (m_pRenderer) m_pRenderer->InvalidateAll();
}

namespace d3d8 {

void LoseDevice(IDirect3DDevice8* device)
{
    // The set is asked before the pointer is followed, so a device already destroyed is passed
    // over quietly. The helpers below do the same.
    if (device && Devices().count(device)) device->SetLost(true);
}

// Answers 0 for an unknown device too, so the result alone does not show that the device exists.
int LiveDefaultPoolObjects(IDirect3DDevice8* device)
{
    return device && Devices().count(device) ? device->LiveDefaultPool() : 0;
}

void Finish(IDirect3DDevice8* device)
{
    if (device && Devices().count(device)) gl.Finish();
}

// Fails for an unknown device or one without a back buffer, and then leaves the outputs alone.
// Width and height may be null if the caller does not need them.
bool ReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>& pixels, UINT* width, UINT* height)
{
    if (!device || !Devices().count(device) || !device->BackBuffer()) return false;
    IDirect3DSurface8* bb = device->BackBuffer();
    // In the middle of a scene, drawing may still be under way; this waits for it before the
    // pixels are read.
    if (device->InScene()) d3d8::gl.Finish();
    if (width) *width = bb->Width();
    if (height) *height = bb->Height();
    return bb->ReadARGB(pixels);
}

}  // namespace d3d8
