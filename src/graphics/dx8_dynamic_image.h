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
    // A dynamic default-pool texture for a picture of `width` x `height`
    // pixels that the program fills itself; `pictureU` and `pictureV` get the
    // share of it the picture covers. Null when none can be made, also when
    // the largest the device makes is smaller than the picture.
    static IDirect3DTexture8* CreatePictureTexture(UINT width, UINT height, D3DFORMAT format, float& pictureU,
                                                   float& pictureV);

private:
    IDirect3DTexture8* m_pTexture = nullptr;
};
