/*
 * Renders a pass into a surface of a size fixed at creation, and turns Direct3D result codes into
 * their names. BeginScene saves the device's target and viewport, switches to the caller's surface
 * and opens a scene if none is open; EndScene undoes this. The two must come in pairs, with
 * m_Active telling whether a pass is open. The object keeps a reference on the device for its
 * whole life.
 */
#include "d3d8/d3dx8.h"
#include "d3d8/internal.h"

ID3DXRenderToSurface::ID3DXRenderToSurface(IDirect3DDevice8* device, const D3DXRTS_DESC& desc)
    : m_pDevice(device), m_Desc(desc)
{
    m_pDevice->AddRef();
}

ID3DXRenderToSurface::~ID3DXRenderToSurface()
{
    // An open pass is closed while the reference on the device is still held, since EndScene calls
    // into the device.
    if (m_Active) EndScene();
    m_pDevice->Release();
}

HRESULT D3DXCreateRenderToSurface(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format,
                                  BOOL depthStencil, D3DFORMAT depthStencilFormat, ID3DXRenderToSurface** out)
{
    if (!device || !out || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    *out = new ID3DXRenderToSurface(device, {width, height, format, depthStencil, depthStencilFormat});
    return D3D_OK;
}

HRESULT ID3DXRenderToSurface::GetDevice(IDirect3DDevice8** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    *device = m_pDevice;
    return D3D_OK;
}

HRESULT ID3DXRenderToSurface::GetDesc(D3DXRTS_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_Desc;
    return D3D_OK;
}

HRESULT ID3DXRenderToSurface::BeginScene(IDirect3DSurface8* surface, const D3DVIEWPORT8* viewport)
{
    if (!surface || m_Active) return D3DERR_INVALIDCALL;
    // The surface must match the description exactly: for one of 256 x 256, a 256 x 128 surface is
    // refused.
    if (surface->Width() != m_Desc.Width || surface->Height() != m_Desc.Height) return D3DERR_INVALIDCALL;
    // Saved before the switch, because the device's SetRenderTarget resets the viewport to the
    // whole new target. The saved target comes with a reference that EndScene gives back.
    m_pDevice->GetRenderTarget(&m_pSaved);
    m_pDevice->GetViewport(&m_SavedViewport);
    HRESULT hr = m_pDevice->SetRenderTarget(surface, nullptr);
    if (FAILED(hr)) {
        if (m_pSaved) m_pSaved->Release();
        m_pSaved = nullptr;
        return hr;
    }
    if (viewport) m_pDevice->SetViewport(viewport);
    // Drawing into a surface may happen inside the frame's own scene.
    m_OwnScene = !m_pDevice->InScene();
    if (m_OwnScene) {
        hr = m_pDevice->BeginScene();
        if (FAILED(hr)) {
            m_pDevice->SetRenderTarget(m_pSaved, nullptr);
            m_pSaved->Release();
            m_pSaved = nullptr;
            return hr;
        }
    }
    m_Active = true;
    return D3D_OK;
}

HRESULT ID3DXRenderToSurface::EndScene()
{
    if (!m_Active) return D3DERR_INVALIDCALL;
    m_Active = false;
    // A scene that was already open when the pass began belongs to the frame and stays open.
    if (m_OwnScene) m_pDevice->EndScene();
    if (m_pSaved) {
        // Target first, then viewport: the other way round, the switch of target would overwrite
        // the restored viewport.
        m_pDevice->SetRenderTarget(m_pSaved, nullptr);
        m_pDevice->SetViewport(&m_SavedViewport);
        m_pSaved->Release();
        m_pSaved = nullptr;
    }
    return D3D_OK;
}

// Searches the table in order and answers a string literal that the caller must not free, or null
// for a code not listed.
const char* DXGetErrorString8A(HRESULT hr)
{
    struct Entry {
        HRESULT code;
        const char* name;
    };
    static const Entry table[] = {
        {D3D_OK, "S_OK"},
        {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
        {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG"},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
        {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG"},
        {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS"},
        {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER"},
        {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE"},
        {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE"},
        {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
        {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
        {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {E_NOTIMPL, "E_NOTIMPL"},
    };
    for (const Entry& e : table)
        if (e.code == hr) return e.name;
    return nullptr;
}
