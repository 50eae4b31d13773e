#pragma once
// An off-screen picture the engine draws into and then uses as a texture.
// The device back end gives the implementation; every cache registers
// itself with the Graphics singleton so it takes part in device release
// and restore.
#include <cstdint>

class ImageCache {
public:
    virtual ~ImageCache() {}
    virtual void Create(int width, int height, int depth) = 0;
    virtual void Clear(uint32_t color) = 0;
    virtual bool BeginRender() = 0;
    virtual void EndRender() = 0;
    virtual void Release() = 0;
    virtual void Restore() = 0;
    virtual void SetTexture(unsigned stage) = 0;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetDepth() const { return m_Depth; }

protected:
    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 32;
};
