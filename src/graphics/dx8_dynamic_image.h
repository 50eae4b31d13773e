#pragma once
#include "d3d8/d3d8.h"
#include "graphics/image.h"

// A dynamic image on a Direct3D 8 dynamic texture in the default pool.
class Dx8DynamicImage : public DynamicImage {
public:
    Dx8DynamicImage(uint16_t width, uint16_t height, uint16_t depth) : DynamicImage(width, height, depth) {}
    ~Dx8DynamicImage() override;

    Surface* GetSurfaceV() override { return nullptr; }
    bool SetTexture(unsigned stage) override;
    bool Upload(const uint32_t* pixels) override;
    bool Create() override;
    void ReleaseTexture() override;

    IDirect3DTexture8* GetTexture() const { return m_pTexture; }
    static D3DFORMAT FormatForDepth(uint16_t depth);

private:
    IDirect3DTexture8* m_pTexture = nullptr;
};
