/*
 * Keeps file-backed and program-filled images usable while the device comes and goes. A Surface
 * turns its file bytes into a texture in Restore and then drops them, so a later Restore goes
 * through Load again. An Image finds its Surface by name in the resource manager and passes binds
 * on to it. Dynamic images share one list, which ReleaseAll and RestoreAll walk.
 */
#include "graphics/image.h"

#include <algorithm>

#include "resman/resman.h"
#include "util/log.h"

// ---- Surface ---------------------------------------------------------------

Surface::Surface() { m_ResourceType = TYPE_TEXTURE; }

Surface::~Surface() { m_FileBuffer.Reset(); }

void Surface::Restore()
{
    if (m_State == STATE_RELEASED) {
        // Load reads the file again and comes back here to make the texture.
        Load();
        return;
    }
    if (m_State != STATE_LOADED) {
        LOG_MSG(util::MSG_WARNING) << "Surface " << m_Name << " not yet loaded!";
        return;
    }
    // The buffer is empty once a texture has been made from it, so restoring a loaded surface
    // again reads the file again.
    if (m_FileBuffer.GetSize() == 0) {
        Load();
        if (m_FileBuffer.GetSize() == 0) return;
        // Load has made the texture through its own Restore.
        if (m_State != STATE_LOADED) return;
    }
    CreateTexture();
    m_FileBuffer.Reset();
}

void Surface::Release()
{
    if (m_Forced) return;
    m_FileBuffer.Reset();
    m_State = STATE_RELEASED;
}

void Surface::ReleaseDeviceObject()
{
    // The forced flag keeps a texture through the game's releases, not past
    // its device; it holds again for the texture made on the next device.
    const bool forced = m_Forced;
    // Release returns at once while the flag is set, so it is cleared for this call.
    m_Forced = false;
    Release();
    m_Forced = forced;
}

bool Surface::GetMemoryUsage(MemoryUsage& usage) const
{
    Surface* self = const_cast<Surface*>(this);
    self->GetMemoryUsage(usage.total, usage.compressed, usage.uncompressed, usage.other);
    usage.width = static_cast<uint32_t>(m_Width);
    usage.height = static_cast<uint32_t>(m_Height);
    return true;
}

// ---- Image -----------------------------------------------------------------

Image::~Image() {}

bool Image::Load(const std::string& name)
{
    m_Name = name;
    // When the lookup fails, the new name stays and the surface is null, but width and height keep
    // their earlier values.
    m_pSurface = static_cast<Surface*>(res::ResMan::Instance().GetResource(name));
    if (!m_pSurface) return false;
    m_Width = m_pSurface->GetWidth();
    m_Height = m_pSurface->GetHeight();
    return true;
}

bool Image::SetTexture(unsigned stage)
{
    if (m_pSurface) m_pSurface->SetTexture(stage);
    return true;
}

// ---- DynamicImage ----------------------------------------------------------

namespace {

std::vector<DynamicImage*>& DynamicImages()
{
    // Built on first use, so an image constructed during static initialisation finds the list
    // ready.
    static std::vector<DynamicImage*> images;
    return images;
}

}  // namespace

DynamicImage::DynamicImage(uint16_t width, uint16_t height, uint16_t depth) : m_Depth(depth)
{
    m_Width = width;
    m_Height = height;
    DynamicImages().push_back(this);
}

DynamicImage::~DynamicImage()
{
    auto& images = DynamicImages();
    images.erase(std::remove(images.begin(), images.end(), this), images.end());
}

bool DynamicImage::Load(const std::string&)
{
    const bool made = Create();
    m_Name = "dynamic";
    return made;
}

void DynamicImage::ReleaseAll()
{
    // ReleaseTexture must not construct or destroy a dynamic image, since that would change the
    // list under this loop.
    for (DynamicImage* image : DynamicImages()) image->ReleaseTexture();
}

void DynamicImage::RestoreAll()
{
    for (DynamicImage* image : DynamicImages()) image->Create();
}

const std::vector<DynamicImage*>& DynamicImage::GetAll() { return DynamicImages(); }
