/*
 * Answers the Direct3D 8 questions asked before a device exists, and creates the device. The
 * answers come from the current capability profile and the adapter mode functions rather than from
 * the GL driver, so changing the profile changes what the caller sees. CreateDevice checks its
 * arguments against that same profile, then makes sure the GL context exists, and finally runs the
 * new device through Reset, which applies the presentation parameters.
 */
#include <algorithm>
#include <cstring>

#include "d3d8/internal.h"
#include "d3d8/testing.h"

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    // The version is checked first, so a call with the wrong one does not use up a queued
    // FAIL_CREATE_OBJECT failure.
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (d3d8::ShouldFail(d3d8::FAIL_CREATE_OBJECT)) return nullptr;
    return new IDirect3D8();
}

namespace {
bool ValidAdapter(UINT adapter) { return adapter < d3d8::CurrentProfile().adapterCount; }
bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}
bool DisplayFormat(D3DFORMAT f)
{
    return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A8R8G8B8 ||
           f == D3DFMT_A1R5G5B5;
}
}  // namespace

UINT IDirect3D8::GetAdapterCount() { return d3d8::CurrentProfile().adapterCount; }

HRESULT IDirect3D8::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id)
{
    if (!id || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    const d3d8::CapabilityProfile& p = d3d8::CurrentProfile();
    std::memset(id, 0, sizeof(*id));
    std::snprintf(id->Driver, sizeof(id->Driver), "%s", p.driver.c_str());
    std::snprintf(id->Description, sizeof(id->Description), "%s", p.description.c_str());
    id->DriverVersion.u.HighPart = static_cast<LONG>(p.driverVersionHigh);
    id->DriverVersion.u.LowPart = p.driverVersionLow;
    id->VendorId = p.vendorId;
    id->DeviceId = p.deviceId;
    // Packs both ids into one word: vendor 0x10DE and device 0x0200 give 0x10DE0200. The rest of
    // the identifier stays zero from the memset.
    id->DeviceIdentifier.Data1 = p.vendorId << 16 | p.deviceId;
    id->WHQLLevel = 1;
    return D3D_OK;
}

UINT IDirect3D8::GetAdapterModeCount(UINT adapter)
{
    return ValidAdapter(adapter) ? static_cast<UINT>(d3d8::AdapterModes().size()) : 0;
}

HRESULT IDirect3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out)
{
    // One copy serves both the range check and the read. AdapterModes may build a new list on each
    // call, so asking twice could check against one list and index another.
    const std::vector<D3DDISPLAYMODE> modes = d3d8::AdapterModes();
    if (!out || !ValidAdapter(adapter) || mode >= modes.size()) return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return D3D_OK;
}

HRESULT IDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out)
{
    if (!out || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    *out = d3d8::AdapterMode();
    return D3D_OK;
}

HRESULT IDirect3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                    BOOL windowed)
{
    if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    if (type == D3DDEVTYPE_HAL && !d3d8::CurrentProfile().halSupported) return D3DERR_NOTAVAILABLE;
    if (!DisplayFormat(displayFormat)) return D3DERR_NOTAVAILABLE;
    // D3DFMT_UNKNOWN passes as a back buffer format, but not as the display format tested above.
    if (backBufferFormat != D3DFMT_UNKNOWN && !DisplayFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT IDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    const d3d8::CapabilityProfile& p = d3d8::CurrentProfile();
    if (type == D3DDEVTYPE_HAL && !p.halSupported) return D3DERR_NOTAVAILABLE;
    // Depth usage is decided before anything else about the resource, from a fixed set of formats
    // that the profile cannot change.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return (checkFormat == D3DFMT_D24S8 || checkFormat == D3DFMT_D16 || checkFormat == D3DFMT_D24X8)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_SURFACE && (usage & D3DUSAGE_RENDERTARGET))
        return Contains(p.renderTargetFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET)
        return Contains(p.renderTargetFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_CUBETEXTURE && !(p.caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP))
        return D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_SURFACE)
        return d3d8::GetFormatInfo(checkFormat, nullptr) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return Contains(p.textureFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE samples)
{
    if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    return samples == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depthStencil)
{
    if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    return (depthStencil == D3DFMT_D24S8 || depthStencil == D3DFMT_D16 || depthStencil == D3DFMT_D24X8)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps)
{
    if (!caps || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    const d3d8::CapabilityProfile& p = d3d8::CurrentProfile();
    // Adapter 0 has its own readable flag and all other adapters share the second one, so a
    // profile can have one adapter answer while another refuses.
    if (adapter == 0 && !p.capsReadable) return D3DERR_NOTAVAILABLE;
    if (adapter != 0 && !p.secondCapsReadable) return D3DERR_NOTAVAILABLE;
    if (type == D3DDEVTYPE_HAL && !p.halSupported) return D3DERR_NOTAVAILABLE;
    *caps = p.caps;
    // The profile stores a single set of caps for all adapters and types, so the two fields that
    // depend on the question are overwritten in the caller's copy.
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

HRESULT IDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device)
{
    // Counted before any check, so refused calls are included.
    d3d8::Stats().createDevice++;
    if (!device || !params) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
    const DWORD vp = behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING |
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    // Exactly one vertex-processing kind, as the platform insists.
    if (vp != D3DCREATE_HARDWARE_VERTEXPROCESSING && vp != D3DCREATE_MIXED_VERTEXPROCESSING &&
        vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    const d3d8::CapabilityProfile& p = d3d8::CurrentProfile();
    if (type == D3DDEVTYPE_HAL && !p.halSupported) return D3DERR_NOTAVAILABLE;
    // Mixed processing needs hardware transform as much as pure hardware does; without that cap
    // only software processing gets through.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(p.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    // Asked before the context is made, so a simulated refusal leaves the GL state untouched.
    if (d3d8::ShouldFailCreateDevice(type, behaviorFlags)) return D3DERR_NOTAVAILABLE;
    // The window in the parameters wins over the focus window, which serves only when the other is
    // null.
    HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    // This comes after the argument checks because its effects last: a context once made is kept,
    // and a failure is remembered, so later calls fail too. A null window is not an error and
    // leads to a headless context.
    if (!d3d8::EnsureContext(d3d8::ResolveWindow(window))) return D3DERR_NOTAVAILABLE;
    IDirect3DDevice8* d = new IDirect3DDevice8(this, adapter, type, focusWindow, behaviorFlags);
    HRESULT hr = d->Reset(params);
    if (FAILED(hr)) {
        // The caller's pointer is still null here, as it is set only once Reset has succeeded.
        d->Release();
        return hr;
    }
    d3d8::Stats().reset--;  // creation is not a reset
    *device = d;
    return D3D_OK;
}
