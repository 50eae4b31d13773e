/*
 * Creates and fills the dynamic Direct3D 8 textures behind pictures whose pixels the program
 * supplies. Create makes the texture and blanks it, Upload then copies a whole picture into it,
 * and SetTexture binds it for drawing. The device may hand out a larger texture than asked for, so
 * CreatePictureTexture reports which share of it the picture covers and Upload extends the
 * picture's edges into the rest. The textures sit in the default pool, so they must be released
 * before a device reset and created anew after it.
 */
#include "graphics/dx8_dynamic_image.h"

#include <cstring>

#include "d3d8/d3dx8.h"
#include "graphics/dx8_surface.h"
#include "graphics/graphics_util.h"
#include "util/log.h"

Dx8DynamicImage::~Dx8DynamicImage() { ReleaseTexture(); }

D3DFORMAT Dx8DynamicImage::FormatForDepth(uint16_t depth)
{
    if (depth == 16) return D3DFMT_R5G6B5;
    if (depth == 24) return D3DFMT_R8G8B8;
    return D3DFMT_A8R8G8B8;
}

// On success the caller owns the one reference and must release it. The two shares are written
// only then, so after a null result they keep their old values.
IDirect3DTexture8* Dx8DynamicImage::CreatePictureTexture(UINT width, UINT height, D3DFORMAT format,
                                                        float& pictureU, float& pictureV)
{
    IDirect3DDevice8* device = GetD3DDevice();
    if (!device || width == 0 || height == 0) return nullptr;
    UINT askedWidth = width, askedHeight = height;
    // At most two tries. On a device that rounds sizes up to powers of two, a width of 255 first
    // gives 256, one spare column; asking for 257 then gives 512. The second result is kept
    // whatever its spare.
    for (int round = 0; round < 2; ++round) {
        IDirect3DTexture8* texture = nullptr;
        if (FAILED(D3DXCreateTexture(device, askedWidth, askedHeight, 1, D3DUSAGE_DYNAMIC, format, D3DPOOL_DEFAULT,
                                     &texture)) ||
            !texture)
            return nullptr;
        D3DSURFACE_DESC desc{};
        // D3DX can shrink a request to the largest size the device supports, which would cut the
        // picture off.
        if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width < width || desc.Height < height) {
            texture->Release();
            return nullptr;
        }
        // A single spare column (or row) would have to repeat both the
        // picture's far edge and, for a wrapping sample, its near edge: a
        // texture with two or more spare is asked for instead.
        const bool oneSpareColumn = desc.Width == width + 1, oneSpareRow = desc.Height == height + 1;
        if (round == 0 && (oneSpareColumn || oneSpareRow)) {
            texture->Release();
            if (oneSpareColumn) askedWidth = width + 2;
            if (oneSpareRow) askedHeight = height + 2;
            continue;
        }
        // A picture 640 pixels wide in a texture 1024 wide gives a pictureU of 0.625.
        pictureU = static_cast<float>(width) / static_cast<float>(desc.Width);
        pictureV = static_cast<float>(height) / static_cast<float>(desc.Height);
        return texture;
    }
    return nullptr;
}

void Dx8DynamicImage::ReleaseTexture()
{
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

bool Dx8DynamicImage::Create()
{
    // Called again after a device reset: the old texture goes first.
    ReleaseTexture();
    m_pTexture = CreatePictureTexture(static_cast<UINT>(m_Width), static_cast<UINT>(m_Height),
                                      FormatForDepth(m_Depth), m_PictureU, m_PictureV);
    if (!m_pTexture) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create dynamic texture " << m_Width << "x" << m_Height;
        return false;
    }
    // A new picture starts transparent black, its padding too.
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(m_pTexture->GetLevelDesc(0, &desc)) &&
        SUCCEEDED(m_pTexture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
        // Rows can be longer than their pixels, so the size is reckoned from the pitch.
        if (locked.pBits && locked.Pitch > 0)
            std::memset(locked.pBits, 0, static_cast<size_t>(locked.Pitch) * desc.Height);
        m_pTexture->UnlockRect(0);
    }
    return true;
}

bool Dx8DynamicImage::SetTexture(unsigned stage)
{
    IDirect3DDevice8* device = GetD3DDevice();
    if (m_pTexture && device) device->SetTexture(stage, m_pTexture);
    return true;
}

bool Dx8DynamicImage::Upload(const uint32_t* pixels)
{
    if (!m_pTexture || !pixels) return false;
    D3DSURFACE_DESC desc{};
    if (FAILED(m_pTexture->GetLevelDesc(0, &desc))) return false;
    D3DLOCKED_RECT locked{};
    // Discard drops the old contents, so each upload has to supply the whole picture.
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) return false;
    if (!locked.pBits) {
        m_pTexture->UnlockRect(0);
        return false;
    }
    uint8_t* destination = static_cast<uint8_t*>(locked.pBits);
    const unsigned pitch = locked.Pitch > 0 ? static_cast<unsigned>(locked.Pitch) : 0;
    const bool copied =
        GraphicsUtil::CopyRows(destination, reinterpret_cast<const uint8_t*>(pixels), static_cast<unsigned>(m_Width),
                               static_cast<unsigned>(m_Height), pitch, 4);
    if (copied)
        GraphicsUtil::ExtendEdges(destination, pitch, 4, static_cast<unsigned>(m_Width),
                                  static_cast<unsigned>(m_Height), desc.Width, desc.Height);
    m_pTexture->UnlockRect(0);
    // A texture whose rows are too short for 32-bit pixels received nothing.
    return copied;
}
