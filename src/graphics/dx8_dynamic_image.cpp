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

void Dx8DynamicImage::ReleaseTexture()
{
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

bool Dx8DynamicImage::Create()
{
    // Called again after a device reset: the old texture goes first.
    ReleaseTexture();
    IDirect3DDevice8* device = GetD3DDevice();
    IDirect3DTexture8* texture = nullptr;
    if (!device || FAILED(D3DXCreateTexture(device, static_cast<UINT>(m_Width), static_cast<UINT>(m_Height), 1,
                                            D3DUSAGE_DYNAMIC, FormatForDepth(m_Depth), D3DPOOL_DEFAULT, &texture))) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create dynamic texture " << m_Width << "x" << m_Height;
        return false;
    }
    m_pTexture = texture;
    // A new picture starts transparent black.
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(m_pTexture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
        std::memset(locked.pBits, 0, static_cast<size_t>(locked.Pitch) * static_cast<size_t>(m_Height));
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
    D3DLOCKED_RECT locked{};
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) return false;
    const bool copied = GraphicsUtil::CopyRows(static_cast<uint8_t*>(locked.pBits),
                                               reinterpret_cast<const uint8_t*>(pixels), static_cast<unsigned>(m_Width),
                                               static_cast<unsigned>(m_Height), static_cast<unsigned>(locked.Pitch), 4);
    m_pTexture->UnlockRect(0);
    // A texture whose rows are too short for 32-bit pixels received nothing.
    return copied;
}
