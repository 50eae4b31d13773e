#pragma once
// The drawable image handle of the engine, the texture resource behind a
// file-backed image, and the kind of image the program fills from memory.
#include <cstdint>
#include <string>
#include <vector>

#include "math/vector.h"
#include "resman/resource_file.h"

// The alpha of every pixel of a surface, rows from the top; owned by the caller.
struct AlphaMask {
    AlphaMask() = default;
    AlphaMask(const AlphaMask&) = delete;
    AlphaMask& operator=(const AlphaMask&) = delete;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> data;
};

class Surface : public res::ResourceFile {
public:
    Surface();
    ~Surface() override;

    void Restore() override;
    void Release() override;
    void ReleaseDeviceObject() override;

    virtual bool SetTexture(unsigned stage) = 0;
    virtual AlphaMask* GetAlphaMask() = 0;
    // width x height raw ARGB words, rows from the top; the caller deletes[].
    virtual uint32_t* GetPixels32() = 0;
    // width x height x 4 floats from 0 to 255 in memory order (blue, green,
    // red, alpha); the caller deletes[].
    virtual float* GetPixelsFloat() = 0;
    virtual void GetMemoryUsage(uint32_t& total, uint32_t& compressed, uint32_t& uncompressed, uint32_t& other) = 0;
    virtual void CreateTexture() = 0;

    bool GetMemoryUsage(MemoryUsage& usage) const override;

    void SetForced(bool forced) { m_Forced = forced; }
    bool IsForced() const { return m_Forced; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetMemorySize() const { return m_MemorySize; }
    bool IsCube() const { return m_Cube; }

protected:
    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_MemorySize = 0;
    bool m_Cube = false;
    bool m_Forced = false;
};

class Image {
public:
    Image() = default;
    virtual ~Image();

    virtual bool Load(const std::string& name);
    // The image takes the surface's size, as one loaded by name does.
    virtual void SetSurface(Surface* surface)
    {
        m_pSurface = surface;
        if (surface) {
            m_Width = surface->GetWidth();
            m_Height = surface->GetHeight();
        }
    }
    virtual bool Update() { return true; }
    virtual Surface* GetSurfaceV() { return m_pSurface; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const std::string& GetName() const { return m_Name; }
    Surface* GetSurface() const { return m_pSurface; }
    // Binds the image's texture to a stage. Virtual so that the device's
    // bind reaches the textures dynamic images and movies keep themselves:
    // every drawing part hands its images to the device the same way.
    virtual bool SetTexture(unsigned stage);
    // The share of the texture's width and height the picture covers, from
    // its left and top edges. Textures the program fills itself (movies,
    // dynamic images) are padded past the picture's right and bottom edges
    // on a device that wants sides of powers of two; whoever draws one
    // scales its UVs by these so that UV 1 is the picture's far edge.
    float GetPictureU() const { return m_PictureU; }
    float GetPictureV() const { return m_PictureV; }
    // A UV of the picture as the texture's.
    math::Vec2 TextureUV(const math::Vec2& uv) const { return math::Vec2(uv.x * m_PictureU, uv.y * m_PictureV); }

protected:
    std::string m_Name;
    int32_t m_Width = 256;
    int32_t m_Height = 256;
    Surface* m_pSurface = nullptr;
    float m_PictureU = 1.0f;
    float m_PictureV = 1.0f;

private:
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

// An image whose texture the program fills from memory. Every dynamic image
// is listed so that the device can drop their default-pool textures before
// a reset and make them again after it.
class DynamicImage : public Image {
public:
    static const uint32_t TYPE_TAG = 0x64796E78;  // 'dynx'

    DynamicImage(uint16_t width, uint16_t height, uint16_t depth);
    ~DynamicImage() override;

    bool Load(const std::string& name) override;
    bool Update() override { return false; }
    bool SetTexture(unsigned stage) override = 0;
    virtual uint32_t GetType() const { return TYPE_TAG; }
    virtual bool Upload(const uint32_t* pixels) = 0;
    virtual bool Create() = 0;
    // Drops the device texture; Create makes it again.
    virtual void ReleaseTexture() = 0;

    uint16_t GetDepth() const { return m_Depth; }

    static void ReleaseAll();
    static void RestoreAll();
    static const std::vector<DynamicImage*>& GetAll();

protected:
    uint16_t m_Depth;
};
