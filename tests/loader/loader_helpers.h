#pragma once
// What the loader's rows share: whether a library is mapped into this
// process, and a device of the headless renderer, whose first use maps the
// GL libraries the rows watch.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "d3d8/d3d8.h"
#include "support/leak_check.h"

namespace loadertest {

using leakcheck::Mapped;

// A small windowed device, made and released around `use`: headless, or
// over `window` when one is given.
inline void WithDevice(const std::function<void(IDirect3DDevice8*)>& use, HWND window = nullptr)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = window;
    IDirect3DDevice8* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    if (device) {
        use(device);
        device->Release();
    }
    d3d->Release();
}

}  // namespace loadertest
