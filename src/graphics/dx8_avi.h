#pragma once
// The Direct3D 8 movie texture: a dynamic texture that receives every frame
// the movie decodes.
#include "d3d8/d3d8.h"
#include "graphics/avi.h"

class Dx8AVI : public AVI {
public:
    Dx8AVI();
    ~Dx8AVI() override;

    Surface* GetSurfaceV() override { return nullptr; }
    bool SetTexture(unsigned stage) override;
    void CopyFrame() override;
    bool CreateTexture() override;
    bool DeleteTexture() override;

    IDirect3DTexture8* GetTexture() const { return m_pTexture; }

private:
    IDirect3DTexture8* m_pTexture = nullptr;
};
