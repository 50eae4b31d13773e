#pragma once
// Shared pieces of our Direct3D 8 layer, not seen by the engine.
#include <cstdint>
#include <vector>

#include "d3d8/d3d8.h"
#include "d3d8/gl_context.h"

namespace d3d8 {

SDL_Window* ResolveWindow(HWND window);

struct FormatInfo {
    UINT bytesPerPixel = 0;  // 0 for block-compressed formats
    UINT blockBytes = 0;     // bytes per 4x4 block for DXT formats
    GLenum glInternal = 0;
    GLenum glFormat = 0;
    GLenum glType = 0;
    bool hasAlpha = false;
};

// False for formats we cannot store as textures or surfaces.
bool GetFormatInfo(D3DFORMAT format, FormatInfo* info);
bool IsCompressed(D3DFORMAT format);
UINT RowPitch(D3DFORMAT format, UINT width);
// Rows of storage: pixel rows, or rows of 4x4 blocks.
UINT StorageRows(D3DFORMAT format, UINT height);
UINT LevelBytes(D3DFORMAT format, UINT width, UINT height);

uint32_t PixelToARGB(D3DFORMAT format, const uint8_t* pixel);
void ARGBToPixel(D3DFORMAT format, uint32_t argb, uint8_t* pixel);
// Whole images between a format and 32-bit ARGB words (DXT through squish).
bool DecodeImage(D3DFORMAT format, UINT width, UINT height, const uint8_t* bits, UINT pitch, uint32_t* out);
bool EncodeImage(D3DFORMAT format, UINT width, UINT height, const uint32_t* in, uint8_t* bits, UINT pitch);

// Draws through the device's current states.
class Renderer {
public:
    explicit Renderer(IDirect3DDevice8* device);
    ~Renderer();
    void BindTarget(IDirect3DSurface8* target);
    void InvalidateAll();
    void RenderStateChanged(D3DRENDERSTATETYPE state);
    void StageChanged(DWORD stage);
    void TransformChanged();
    void ViewportChanged();
    bool Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount, UINT stride,
              const void* indices, bool index32, UINT indexCount, INT baseVertex);
    void Clear(DWORD flags, D3DCOLOR color, float z, DWORD stencil, const D3DRECT* rects, DWORD count);
    unsigned WhiteTexture();

private:
    void ApplyRenderStates();
    void ApplyStages();
    void ApplyTransforms(bool pretransformed);
    void ApplyViewport();

    IDirect3DDevice8* m_pDevice;
    bool m_RenderStatesDirty = true;
    bool m_StagesDirty = true;
    bool m_TransformsDirty = true;
    bool m_ViewportDirty = true;
    int m_LastPretransformed = -1;
    unsigned m_White = 0;
    unsigned m_CurrentFramebuffer = 0;
    std::vector<float> m_Positions;
    std::vector<uint32_t> m_Colors;
    std::vector<float> m_Tex[2];
    std::vector<uint32_t> m_Indices;
    std::vector<uint32_t> m_LineEnds;  // the last pixels of lines, kept between draws
};

}  // namespace d3d8
