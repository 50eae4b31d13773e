// The device's SWF render handler lives with the flash code; the device
// only hands it its Direct3D device.
#include "flash/dx8_flash_driver.h"
#include "graphics/dx8_graphics.h"

void* Dx8Graphics::CreateFlashRenderHandler()
{
    if (!m_pd3dDevice) return nullptr;
    return gameswf::create_render_handler_d3d(m_pd3dDevice);
}
