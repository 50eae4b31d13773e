#pragma once
// Hooks of our Direct3D 8 device for tests and tools: the capability
// profile the object reports, injected failures, call statistics, live
// default-pool objects with a strict Reset, and back-buffer read-back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d3d8/d3d8.h"

namespace d3d8 {

// What the object and its adapters report. The default is a common card of
// the era with hardware transform and lighting and pixel shader 1.1.
struct CapabilityProfile {
    UINT adapterCount = 1;
    bool halSupported = true;  // CheckDeviceType for the hardware type
    bool capsReadable = true;  // GetDeviceCaps on the first adapter
    bool secondCapsReadable = true;
    std::string description;
    std::string driver;
    std::string deviceName;
    DWORD vendorId = 0;
    DWORD deviceId = 0;
    DWORD driverVersionHigh = 0;
    DWORD driverVersionLow = 0;
    D3DCAPS8 caps{};
    // The desktop mode and the mode list come from the shared fake display
    // of the window layer unless the profile brings its own.
    bool ownDesktop = false;
    bool ownModes = false;
    D3DDISPLAYMODE desktop{};
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<D3DFORMAT> textureFormats;  // formats CheckDeviceFormat accepts as textures
    std::vector<D3DFORMAT> renderTargetFormats;
    UINT availableTextureMem = 64u << 20;
};

const CapabilityProfile& DefaultProfile();
const CapabilityProfile& CurrentProfile();
void SetProfile(const CapabilityProfile& profile);
void ResetProfile();
// Loads a profile from "key value" lines over the default (see profile.cpp
// for the keys); false with a log line when the file cannot be read.
bool LoadProfile(const std::string& path);

enum FailPoint {
    FAIL_CREATE_OBJECT,  // Direct3DCreate8
    FAIL_BEGIN_SCENE,
    FAIL_RESET,
    FAIL_PRESENT_LOST,  // Present returns D3DERR_DEVICELOST and the device is lost
    FAIL_LOCK,          // LockRect / Lock of any resource
    FAIL_CREATE_TEXTURE,
    FAIL_CREATE_BUFFER,
    FAIL_DRAW,
    FAIL_POINT_COUNT
};

// The next `times` calls at the point fail (after `skip` successful ones).
void FailNext(FailPoint point, int times = 1, int skip = 0);
// CreateDevice fails for this device type and vertex-processing flag
// (D3DCREATE_HARDWARE_/MIXED_/SOFTWARE_VERTEXPROCESSING) while set.
void FailCreateDevice(D3DDEVTYPE type, DWORD vertexProcessing, bool fail = true);
// Results that the coming TestCooperativeLevel calls return, in order,
// before the device answers for itself again.
void QueueCooperativeLevel(const std::vector<HRESULT>& results);
// The device behaves as lost: TestCooperativeLevel reports
// D3DERR_DEVICENOTRESET and Present D3DERR_DEVICELOST until a Reset.
void LoseDevice(IDirect3DDevice8* device);
void ClearFailures();
// Used by the device: true when an injected failure fires now.
bool ShouldFail(FailPoint point);
bool ShouldFailCreateDevice(D3DDEVTYPE type, DWORD behaviorFlags);
bool NextCooperativeLevel(HRESULT* result);

struct CallStats {
    uint32_t setRenderState = 0;
    uint32_t setTextureStageState = 0;
    uint32_t setTexture = 0;
    uint32_t setTransform = 0;
    uint32_t setViewport = 0;
    uint32_t setVertexShader = 0;
    uint32_t draws = 0;
    uint32_t primitives = 0;
    uint32_t clears = 0;
    uint32_t beginScene = 0;
    uint32_t endScene = 0;
    uint32_t present = 0;
    uint32_t reset = 0;
    uint32_t testCooperativeLevel = 0;
    uint32_t locks = 0;
    uint32_t createTexture = 0;
    uint32_t createVertexBuffer = 0;
    uint32_t createIndexBuffer = 0;
    uint32_t createSurface = 0;
    uint32_t createDevice = 0;
    uint32_t renderStateCalls[D3D_RENDERSTATE_COUNT] = {};
    uint32_t stageStateCalls[D3D_TEXTURESTAGE_COUNT][D3D_TEXTURESTAGESTATE_COUNT] = {};
};
CallStats& Stats();
void ResetStats();

// Default-pool objects (textures, buffers, render targets) alive on the
// device. In strict mode Reset fails with D3DERR_INVALIDCALL while any is
// alive, as the platform's does.
int LiveDefaultPoolObjects(IDirect3DDevice8* device);
void SetStrictReset(bool strict);
bool StrictReset();

// The current back buffer as 32-bit ARGB words, rows from the top.
bool ReadBackBuffer(IDirect3DDevice8* device, std::vector<uint32_t>& pixels, UINT* width, UINT* height);

// Waits until the device has drawn everything it was given (for timing).
void Finish(IDirect3DDevice8* device);

// The adapter's current display mode and its mode list, as the object
// reports them.
D3DDISPLAYMODE AdapterMode();
std::vector<D3DDISPLAYMODE> AdapterModes();

// True when devices render headless (OSMesa) rather than into a window.
bool IsHeadless();

}  // namespace d3d8
