/*
 * Keeps a texture that can be drawn into and later bound like an image. Create builds the texture,
 * its top surface and the D3DX render object in that order, and the render object marks the cache
 * as usable. Drawing goes between a successful BeginRender and EndRender, which swap the global
 * draw offsets out and back. Release drops the device objects but keeps the size and depth, from
 * which Restore or the next BeginRender builds them again.
 */
#include "graphics/dx8_image_cache.h"

#include "graphics/dx8_graphics.h"
#include "graphics/dx8_surface.h"
#include "graphics/graphics_util.h"
#include "util/log.h"

DX8ImageCache::DX8ImageCache()
{
    if (Graphics* graphics = Graphics::Instance()) graphics->RegisterImageCache(this);
}

DX8ImageCache::~DX8ImageCache()
{
    // After the device is gone its objects went with it; nothing to give back.
    if (Graphics* graphics = Graphics::Instance()) {
        graphics->UnregisterImageCache(this);
        Release();
    }
}

// Depth 8 holds alpha alone. Depth 32 takes the default, as does an unlisted depth.
D3DFORMAT DX8ImageCache::FormatForDepth(int depth)
{
    switch (depth) {
    case 24: return D3DFMT_R8G8B8;
    case 16: return D3DFMT_R5G6B5;
    case 8: return D3DFMT_A8;
    default: return D3DFMT_A8R8G8B8;
    }
}

// The request is stored before anything can fail, so Restore can try again with it.
void DX8ImageCache::Create(int width, int height, int depth)
{
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    // A failed last step would otherwise leave these behind on the next try.
    Release();
    IDirect3DDevice8* device = GetD3DDevice();
    D3DFORMAT format = FormatForDepth(depth);
    UINT w = static_cast<UINT>(width), h = static_cast<UINT>(height);
    // The check may change width, height and format to what the device supports. On hardware
    // limited to powers of two, 640x480 may become 1024x512.
    if (!device || FAILED(D3DXCheckTextureRequirements(device, &w, &h, nullptr, D3DUSAGE_RENDERTARGET, &format,
                                                       D3DPOOL_DEFAULT))) {
        LOG_MSG(util::MSG_WARNING) << "unable to check texture requirements for render to texture " << width << ", "
                                   << height;
        return;
    }
    // From here the members hold the adjusted size, and a later Restore starts from it.
    m_Width = static_cast<int>(w);
    m_Height = static_cast<int>(h);
    if (FAILED(device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &m_pTexture))) {
        m_pTexture = nullptr;
        LOG_MSG(util::MSG_WARNING) << "unable to create render to texture " << m_Width << ", " << m_Height;
        return;
    }
    if (FAILED(m_pTexture->GetSurfaceLevel(0, &m_pSurface))) {
        m_pSurface = nullptr;
        LOG_MSG(util::MSG_WARNING) << "unable to recover surface from R2T  [" << m_Width << ", " << m_Height << "]";
        return;
    }
    // The render object is made from the surface's actual size and format, since BeginScene needs
    // the two to match. No depth buffer is asked for.
    D3DSURFACE_DESC desc{};
    m_pSurface->GetDesc(&desc);
    if (FAILED(D3DXCreateRenderToSurface(device, desc.Width, desc.Height, desc.Format, FALSE, D3DFMT_UNKNOWN,
                                         &m_pRenderTarget))) {
        m_pRenderTarget = nullptr;
        LOG_MSG(util::MSG_WARNING) << "Unable to create render target object [" << m_Width << ", " << m_Height
                                   << "]";
    }
}

// Clears whatever target the device has bound, so it reaches this texture just between BeginRender
// and EndRender.
void DX8ImageCache::Clear(uint32_t color)
{
    IDirect3DDevice8* device = GetD3DDevice();
    if (m_pRenderTarget && device) device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 0.0f, 0);
}

// On false nothing may be drawn and EndRender is not due. Missing objects get one attempt at
// rebuilding, and then their contents are blank or undefined.
bool DX8ImageCache::BeginRender()
{
    IDirect3DDevice8* device = GetD3DDevice();
    Dx8Graphics* owner = Dx8Graphics::Instance();
    if (!device || (owner && owner->IsDeviceLost())) return false;
    if (!m_pRenderTarget) Restore();
    if (!m_pRenderTarget) return false;
    // The device was obtained through the same instance, so it is not null here.
    Graphics* graphics = Graphics::Instance();
    Graphics::Viewport viewport{0, 0, g_ScreenW, g_ScreenH, 0.0f, 1.0f};
    graphics->SetViewport(viewport);
    // There is one saved pair per cache. A second BeginRender before EndRender would save the
    // zeros and lose the real offsets.
    m_SavedOffsetX = g_DrawOffsetX;
    m_SavedOffsetY = g_DrawOffsetY;
    g_DrawOffsetX = 0;
    g_DrawOffsetY = 0;
    graphics->SetDefaultRenderStates();
    if (FAILED(m_pRenderTarget->BeginScene(m_pSurface, nullptr))) {
        LOG_MSG(util::MSG_ERROR) << "SUCCEEDED(hr)";
        g_DrawOffsetX = m_SavedOffsetX;
        g_DrawOffsetY = m_SavedOffsetY;
        return false;
    }
    return true;
}

void DX8ImageCache::EndRender()
{
    if (!m_pRenderTarget) return;
    m_pRenderTarget->EndScene();
    g_DrawOffsetX = m_SavedOffsetX;
    g_DrawOffsetY = m_SavedOffsetY;
}

// Null checks and resets make a repeated call harmless, which Create relies on.
void DX8ImageCache::Release()
{
    if (m_pRenderTarget) m_pRenderTarget->Release();
    if (m_pSurface) m_pSurface->Release();
    if (m_pTexture) m_pTexture->Release();
    m_pRenderTarget = nullptr;
    m_pSurface = nullptr;
    m_pTexture = nullptr;
}

void DX8ImageCache::Restore()
{
    LOG_MSG(util::MSG_INIT) << "recreating render target " << m_Width << "x" << m_Height;
    Create(m_Width, m_Height, m_Depth);
}

// Without a texture the stage keeps its earlier binding.
void DX8ImageCache::SetTexture(unsigned stage)
{
    IDirect3DDevice8* device = GetD3DDevice();
    if (m_pTexture && device) device->SetTexture(stage, m_pTexture);
}
