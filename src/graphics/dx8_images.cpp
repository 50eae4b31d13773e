#include "graphics/dx8_images.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "d3d8/d3dx8.h"
#include "graphics/dx8_avi.h"
#include "graphics/dx8_dynamic_image.h"
#include "graphics/dx8_image_cache.h"
#include "graphics/dx8_surface.h"
#include "graphics/image.h"
#include "util/log.h"
#include "vfs/file_faults.h"
#include "vfs/vfs.h"

namespace Dx8Images {

namespace {

std::string ToLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An image over a surface the resource manager does not keep (bytes from
// memory, a composed picture): nobody else would ever free that surface.
class OwnSurfaceImage : public Image {
public:
    ~OwnSurfaceImage() override { delete m_pSurface; }
};

}  // namespace

void RegisterImageFormats() { Dx8Surface::RegisterFileFormats(); }

Image* LoadImage(const std::string& name)
{
    if (name.empty()) {
        LOG_MSG(util::MSG_WARNING) << "Trying to load texture, but no file-name given";
        return nullptr;
    }
    if (name.size() < 4 || name[name.size() - 4] != '.') {
        LOG_MSG(util::MSG_WARNING) << "Unable to find the file-type of image file " << name;
        return nullptr;
    }
    std::string extension = ToLower(name.substr(name.size() - 3));
    std::string fileName = name;
    if (extension != "dds") {
        // A precompressed sibling is preferred where it has been made.
        const std::string sibling = ToLower(vfs::StripExtension(name)) + ".DDS";
        if (vfs::VFS::Instance().FileExists(sibling)) {
            fileName = sibling;
            extension = "dds";
        } else {
            // Something at the sibling's name that is no file is a fault of
            // the data, as one that does not load is; the image is used.
            vfs::ReportUnreadableFileFault(sibling, "the game draws " + name + " in its place");
        }
    }
    static const char* const IMAGE_TYPES[] = {"dds", "tga", "bmp", "jpg", "png", "ddc", "tex"};
    if (std::find(std::begin(IMAGE_TYPES), std::end(IMAGE_TYPES), extension) == std::end(IMAGE_TYPES)) {
        if (extension != "avi") return nullptr;
        // The caller owns a movie made here; it is not in the device's movie list.
        Dx8AVI* movie = new Dx8AVI;
        if (!movie->Load(fileName)) {
            delete movie;
            return nullptr;
        }
        return movie;
    }
    Image* image = new Image;
    if (!image->Load(fileName)) {
        delete image;
        return nullptr;
    }
    return image;
}

Image* LoadImageFromMemory(const void* data, unsigned size)
{
    Image* image = new OwnSurfaceImage;
    Dx8Surface* surface = static_cast<Dx8Surface*>(Dx8Surface::Create());
    surface->LoadFromMemory(data, size);
    surface->CreateTexture();
    image->SetSurface(surface);
    return image;
}

Image* ComposeImage(int width, int height, int depth, const std::vector<ImagePart>& parts)
{
    IDirect3DDevice8* device = GetD3DDevice();
    if (depth != 32 || width <= 0 || height <= 0 || !device) {
        LOG_MSG(util::MSG_ERROR) << "Unable to compose image " << width << "x" << height << " of depth " << depth;
        return nullptr;
    }
    // One level: only the top level is written, and lower levels left black
    // would show as the image shrinks.
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, &texture))) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create composed texture " << width << "x" << height;
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        LOG_MSG(util::MSG_ERROR) << "Unable to lock composed texture " << width << "x" << height;
        texture->Release();
        return nullptr;
    }
    uint8_t* rows = static_cast<uint8_t*>(locked.pBits);
    std::memset(rows, 0, static_cast<size_t>(locked.Pitch) * static_cast<size_t>(height));
    for (const ImagePart& part : parts) {
        if (!part.pImage) continue;
        Surface* surface = part.pImage->GetSurfaceV();
        if (!surface) continue;
        // Every surface of this device is a Dx8Surface.
        static_cast<Dx8Surface*>(surface)->BlendInto(rows, static_cast<uint32_t>(locked.Pitch), width, height,
                                                     part.x, part.y);
    }
    texture->UnlockRect(0);
    Image* image = new OwnSurfaceImage;
    image->SetSurface(Dx8Surface::CreateFromTexture(texture, width, height));
    return image;
}

DynamicImage* CreateDynamicImage(uint16_t width, uint16_t height, uint16_t depth)
{
    Dx8DynamicImage* image = new Dx8DynamicImage(width, height, depth);
    image->Load("");
    return image;
}

ImageCache* CreateImageCache(int width, int height, int depth)
{
    DX8ImageCache* cache = new DX8ImageCache;
    cache->Create(width, height, depth);
    return cache;
}

bool TakeScreenshot(IDirect3DDevice8* device, const std::string& name, bool halfSize)
{
    if (name.empty() || !device) return true;
    IDirect3DSurface8* back = nullptr;
    const HRESULT result = device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (FAILED(result) || !back) {
        const char* text = DXGetErrorString8A(result);
        LOG_MSG(util::MSG_WARNING) << "Unable to take screenshot";
        LOG_MSG(util::MSG_WARNING) << "DX Error: " << (text ? text : "Unknown error");
        return false;
    }
    const std::string fileName = name + ".bmp";
    LOG_MSG(util::MSG_COMMENT) << "Saving screenshot at " << fileName;
    if (!halfSize) {
        D3DXSaveSurfaceToFileA(fileName.c_str(), D3DXIFF_BMP, back, nullptr, nullptr);
    } else {
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        IDirect3DSurface8* half = nullptr;
        if (SUCCEEDED(device->CreateImageSurface(desc.Width >> 1, desc.Height >> 1, desc.Format, &half)) && half) {
            // No colour key: white parts of the picture must stay white.
            D3DXLoadSurfaceFromSurface(half, nullptr, nullptr, back, nullptr, nullptr, D3DX_FILTER_BOX, 0);
            D3DXSaveSurfaceToFileA(fileName.c_str(), D3DXIFF_BMP, half, nullptr, nullptr);
            half->Release();
        }
    }
    back->Release();
    return true;
}

}  // namespace Dx8Images
