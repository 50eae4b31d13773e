// The image-making members of the Direct3D 8 device; the work is done by the
// image factory in dx8_images.cpp.
#include "graphics/dx8_graphics.h"
#include "graphics/dx8_images.h"
#include "graphics/image.h"

void Dx8Graphics::RegisterImageFormats() { Dx8Images::RegisterImageFormats(); }

Image* Dx8Graphics::LoadImage(const std::string& name) { return Dx8Images::LoadImage(name); }

Image* Dx8Graphics::LoadImageFromMemory(const void* data, unsigned size)
{
    return Dx8Images::LoadImageFromMemory(data, size);
}

DynamicImage* Dx8Graphics::CreateDynamicImage(uint16_t width, uint16_t height, uint16_t format)
{
    return Dx8Images::CreateDynamicImage(width, height, format);
}

ImageCache* Dx8Graphics::CreateImageCache(int width, int height, int depth)
{
    return Dx8Images::CreateImageCache(width, height, depth);
}

Image* Dx8Graphics::ComposeImage(int width, int height, int depth, const std::vector<ImagePart>& parts)
{
    return Dx8Images::ComposeImage(width, height, depth, parts);
}

void Dx8Graphics::TakeScreenshot()
{
    if (m_ScreenshotName.empty()) return;
    // A back buffer that cannot be had keeps the request for the next frame.
    if (Dx8Images::TakeScreenshot(m_pd3dDevice, m_ScreenshotName, m_ScreenshotHalf)) m_ScreenshotName.clear();
}

void Dx8Graphics::ReleaseDynamicImages() { DynamicImage::ReleaseAll(); }

void Dx8Graphics::RestoreDynamicImages() { DynamicImage::RestoreAll(); }
