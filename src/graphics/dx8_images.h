#pragma once
// The image factory of the Direct3D 8 device: images from files and from
// memory, composed images, dynamic images, image caches and screenshots.
// The device's own members hand their work to these.
#include <string>
#include <vector>

#include "d3d8/d3d8.h"
#include "graphics/graphics_util.h"

class Image;
class DynamicImage;
class ImageCache;

namespace Dx8Images {

void RegisterImageFormats();
Image* LoadImage(const std::string& name);
Image* LoadImageFromMemory(const void* data, unsigned size);
Image* ComposeImage(int width, int height, int depth, const std::vector<ImagePart>& parts);
DynamicImage* CreateDynamicImage(uint16_t width, uint16_t height, uint16_t depth);
ImageCache* CreateImageCache(int width, int height, int depth);
// Writes name + ".bmp" from the back buffer; false when the back buffer
// could not be had, so the request stays for the next frame.
bool TakeScreenshot(IDirect3DDevice8* device, const std::string& name, bool halfSize);

}  // namespace Dx8Images
