#include "graphics/dx8_avi.h"

#include <algorithm>

#include "d3d8/d3dx8.h"
#include "graphics/dx8_dynamic_image.h"
#include "graphics/dx8_graphics.h"
#include "graphics/dx8_surface.h"
#include "graphics/graphics_util.h"
#include "util/log.h"

namespace {

void ReleaseMovieTexture(AVI* movie) { movie->ReleaseTexture(); }
void RestoreMovieTexture(AVI* movie) { movie->RestoreTexture(); }

}  // namespace

Dx8AVI::Dx8AVI() {}

Dx8AVI::~Dx8AVI() { DeleteTexture(); }

bool Dx8AVI::SetTexture(unsigned stage)
{
    IDirect3DDevice8* device = GetD3DDevice();
    if (m_pTexture && device) device->SetTexture(stage, m_pTexture);
    return true;
}

bool Dx8AVI::DeleteTexture()
{
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
    return true;
}

bool Dx8AVI::CreateTexture()
{
    DeleteTexture();
    // 24 bits are asked for; D3DX gives the nearest format the device has,
    // and CopyFrame writes whatever that turned out to be.
    if (m_Width > 0 && m_Height > 0)
        m_pTexture = Dx8DynamicImage::CreatePictureTexture(static_cast<UINT>(m_Width), static_cast<UINT>(m_Height),
                                                           D3DFMT_R8G8B8, m_PictureU, m_PictureV);
    if (m_pTexture) return true;
    LOG_MSG(util::MSG_ERROR) << "Unable to create a " << m_Width << " x " << m_Height
                             << " texture surface for the AVI file";
    CloseVideo();
    return false;
}

void Dx8AVI::CopyFrame()
{
    if (!m_ResizeDataA) return;
    if (!m_pTexture) {
        LOG_MSG(util::MSG_INIT) << "  AVI: Initializing texture";
        CreateTexture();
        LOG_MSG(util::MSG_INIT) << "  AVI: Texture initialized";
        if (!m_pTexture || !m_ResizeDataA) return;
    }
    D3DSURFACE_DESC desc{};
    if (FAILED(m_pTexture->GetLevelDesc(0, &desc))) return;
    unsigned bytesPerPixel = 0;
    switch (desc.Format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
        bytesPerPixel = 4;
        break;
    case D3DFMT_R8G8B8:
        bytesPerPixel = 3;
        break;
    default:
        LOG_MSG(util::MSG_ERROR) << "AVI: texture format " << static_cast<int>(desc.Format)
                                 << " cannot hold movie frames";
        return;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) return;
    if (!locked.pBits) {
        m_pTexture->UnlockRect(0);
        return;
    }
    uint8_t* destination = static_cast<uint8_t*>(locked.pBits);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(m_ResizeDataA);
    const unsigned width = static_cast<unsigned>(m_Width), height = static_cast<unsigned>(m_Height);
    const unsigned pitch = locked.Pitch > 0 ? static_cast<unsigned>(locked.Pitch) : 0;
    if (bytesPerPixel == 4) {
        GraphicsUtil::CopyRows(destination, source, width, height, pitch, 4);
        // The bitmap's fourth byte is not alpha; a texture with alpha shows
        // the movie opaque.
        if (desc.Format == D3DFMT_A8R8G8B8 && pitch >= width * 4)
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x) destination[y * pitch + x * 4 + 3] = 0xFF;
    } else if (pitch >= width * 3) {
        // The texture's rows are narrower than the bitmap's: pixel by pixel.
        for (unsigned y = 0; y < height; ++y) {
            const uint8_t* in = source + static_cast<size_t>(y) * width * 4;
            uint8_t* out = destination + static_cast<size_t>(y) * pitch;
            for (unsigned x = 0; x < width; ++x) {
                out[x * 3 + 0] = in[x * 4 + 0];
                out[x * 3 + 1] = in[x * 4 + 1];
                out[x * 3 + 2] = in[x * 4 + 2];
            }
        }
    }
    // The widget draws only the picture's part of a padded texture, but a
    // filtered sample at the picture's border reaches one texel past it.
    GraphicsUtil::ExtendEdges(destination, pitch, bytesPerPixel, width, height, desc.Width, desc.Height);
    m_pTexture->UnlockRect(0);
}

// ---- The device's movie slots ----------------------------------------------

AVI* Dx8Graphics::CreateMovie(const std::string& name)
{
    SetMovieHooks(&ReleaseMovieTexture, &RestoreMovieTexture);
    Dx8AVI* movie = new Dx8AVI;
    // A movie that does not load stays listed, not ready, for its owner to delete.
    movie->Load(name);
    m_Movies.push_back(movie);
    return movie;
}

void Dx8Graphics::DeleteMovie(AVI* movie)
{
    if (!movie) return;
    auto found = std::find(m_Movies.begin(), m_Movies.end(), movie);
    if (found == m_Movies.end()) {
        LOG_MSG(util::MSG_ERROR) << "Trying to delete invalid movie!";
        return;
    }
    m_Movies.erase(found);
    delete movie;
}
