#pragma once
// Texture files through the device the way the resource manager loads them:
// the source info, a texture in the file's own format and size, one resized
// and converted, and (for DDS) a cube texture.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "d3d8/d3d8.h"
#include "d3d8/d3dx8.h"

namespace fuzz {

inline IDirect3DDevice8* TextureDevice()
{
    static IDirect3DDevice8* device = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
        IDirect3DDevice8* created = nullptr;
        if (!d3d) return created;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &created);
        return created;
    }();
    return device;
}

inline bool IsDds(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

inline void LoadTexture(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF) return;
    const UINT bytes = static_cast<UINT>(size);
    D3DXIMAGE_INFO info{};
    // No size limit of our own: the loader refuses a picture its file cannot
    // hold before allocating for it, so what it decodes stays in proportion
    // to the input.
    if (FAILED(D3DXGetImageInfoFromFileInMemory(data, bytes, &info))) return;
    IDirect3DDevice8* device = TextureDevice();
    if (!device) __builtin_trap();

    IDirect3DTexture8* texture = nullptr;
    D3DXIMAGE_INFO source{};
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, data, bytes, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                      0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                      0, &source, nullptr, &texture))) {
        if (source.Width != info.Width || source.Height != info.Height) __builtin_trap();
        texture->Release();
    }
    texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, data, bytes, 32, 16, 0, 0, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_BOX,
                                                      0xFF000000u, nullptr, nullptr, &texture)))
        texture->Release();
    if (info.ResourceType == D3DRTYPE_CUBETEXTURE) {
        IDirect3DCubeTexture8* cube = nullptr;
        if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemory(device, data, bytes, &cube))) cube->Release();
    }
}

}  // namespace fuzz
