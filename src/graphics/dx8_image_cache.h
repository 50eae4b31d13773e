#pragma once
#include "d3d8/d3d8.h"
#include "d3d8/d3dx8.h"
#include "graphics/image_cache.h"

// A render-target texture with its render-to-surface object. Its contents
// do not survive a release; the owner draws them again.
class DX8ImageCache : public ImageCache {
public:
    DX8ImageCache();
    ~DX8ImageCache() override;

    void Create(int width, int height, int depth) override;
    void Clear(uint32_t color) override;
    bool BeginRender() override;
    void EndRender() override;
    void Release() override;
    void Restore() override;
    void SetTexture(unsigned stage) override;

    bool IsReady() const { return m_pRenderTarget != nullptr; }
    IDirect3DTexture8* GetTexture() const { return m_pTexture; }
    static D3DFORMAT FormatForDepth(int depth);

private:
    ID3DXRenderToSurface* m_pRenderTarget = nullptr;
    IDirect3DTexture8* m_pTexture = nullptr;
    IDirect3DSurface8* m_pSurface = nullptr;
    int32_t m_SavedOffsetX = 0;
    int32_t m_SavedOffsetY = 0;
};
