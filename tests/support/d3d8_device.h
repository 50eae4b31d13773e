/*
 * Gives each test a fresh 64 x 64 device with a scene already open, so a test can draw at once and
 * compare what it reads back. Create and Destroy are a pair: for another size or format, a test
 * calls Destroy and then Create, and TearDown destroys whichever device is there last. Near
 * compares colours where blending or filtering may round.
 */
#pragma once
// A headless device of a given size for pixel tests, with helpers to draw
// pre-transformed quads and read pixels back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "d3d8/d3d8.h"
#include "d3d8/testing.h"

namespace d3d8test {

// The fields must stay in the order kFvf declares: position with rhw (16 bytes), colour (4), one
// texture coordinate pair (8). DrawPrimitiveUP gets the 28-byte size as its stride.
struct Vertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
const DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { Create(64, 64, D3DFMT_A8R8G8B8); }
    void TearDown() override { Destroy(); }

    void Create(UINT w, UINT h, D3DFORMAT format) {
        d3d8::ClearFailures();
        d3d8::SetStrictReset(false);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = w;
        pp.BackBufferHeight = h;
        pp.BackBufferFormat = format;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
                  D3D_OK);
        width = w;
        height = h;
        dev->SetVertexShader(kFvf);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->BeginScene();
    }

    void Destroy() {
        if (dev) {
            if (dev->InScene()) dev->EndScene();
            // A count above 0 means that something still holds the device, so a test has to
            // release what it made first.
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) d3d->Release();
        // Cleared so that a second Destroy, from TearDown, does nothing to them.
        dev = nullptr;
        d3d = nullptr;
        d3d8::ClearFailures();
        d3d8::ResetProfile();
    }

    // Two triangles in the order the engine's quad builder writes them.
    void Quad(float left, float top, float right, float bottom, uint32_t color, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1) {
        Vertex v[6] = {{left, bottom, 0, 1, color, u0, v1},  {left, top, 0, 1, color, u0, v0},
                       {right, bottom, 0, 1, color, u1, v1}, {right, top, 0, 1, color, u1, v0},
                       {right, bottom, 0, 1, color, u1, v1}, {left, top, 0, 1, color, u0, v0}};
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex)), D3D_OK);
    }

    // A quad covering whole pixels [x0, x1) x [y0, y1), with the engine's
    // half-pixel shift.
    void PixelQuad(int x0, int y0, int x1, int y1, uint32_t color) {
        // Direct3D 8 has pixel centres at whole coordinates, so the edges go halfway between: x
        // from 0 to 2 becomes -0.5 to 1.5, which covers the centres 0 and 1.
        Quad(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, color);
    }

    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> p;
        UINT w = 0, h = 0;
        EXPECT_TRUE(d3d8::ReadBackBuffer(dev, p, &w, &h));
        return p;
    }
    // Each call reads the whole back buffer; to look at many pixels, take Pixels() once. At width
    // 64, x 3 and y 2 is index 131.
    uint32_t Pixel(int x, int y) { return Pixels()[y * width + x]; }

    void Clear(uint32_t color) { dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, color, 1.0f, 0); }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
    UINT width = 0, height = 0;
};

inline int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }

// True when every channel is within `tolerance`.
inline bool Near(uint32_t a, uint32_t b, int tolerance) {
    // All four channels count, alpha included, and the tolerance is inclusive: at 2, 0x10 is near
    // 0x12 but not 0x13.
    for (int s = 0; s < 32; s += 8)
        if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
    return true;
}

}  // namespace d3d8test
