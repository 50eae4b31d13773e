#pragma once
// The Direct3D 8 texture behind a file-backed image: made by D3DX from the
// file's bytes in the managed pool, so it outlives a lost device by itself.
#include <cstdint>

#include "d3d8/d3d8.h"
#include "graphics/image.h"

// The device of the Graphics singleton, or null while there is none.
IDirect3DDevice8* GetD3DDevice();

class Dx8Surface : public Surface {
public:
    Dx8Surface() = default;
    ~Dx8Surface() override;

    static void RegisterFileFormats();
    static res::ResourceFile* Create();
    // Takes over the one reference of an A8R8G8B8 texture.
    static Dx8Surface* CreateFromTexture(IDirect3DTexture8* texture, int32_t width, int32_t height);

    void Release() override;
    bool SetTexture(unsigned stage) override;
    AlphaMask* GetAlphaMask() override;
    uint32_t* GetPixels32() override;
    float* GetPixelsFloat() override;
    void GetMemoryUsage(uint32_t& total, uint32_t& compressed, uint32_t& uncompressed, uint32_t& other) override;
    using Surface::GetMemoryUsage;
    void CreateTexture() override;

    // Blends this surface's pixels over the locked A8R8G8B8 rows of a
    // destination of width x height at (x, y), clipped to it.
    void BlendInto(uint8_t* rows, uint32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y);

    D3DFORMAT GetFormat() const { return m_Format; }
    IDirect3DBaseTexture8* GetTexture() const { return m_pTexture; }

private:
    void DropTexture();
    // The locked-for-reading top level in A8R8G8B8 or X8R8G8B8 (a DXT level is
    // decompressed into a copy); null when it cannot be had.
    IDirect3DSurface8* GetReadableLevel(bool alphaOnly);
    // Reads width x height words of the readable level; false on any failure.
    bool ReadPixels(bool alphaOnly, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

    IDirect3DBaseTexture8* m_pTexture = nullptr;
    D3DFORMAT m_Format = D3DFMT_UNKNOWN;
};
