/*
 * Allocates the pixel buffers of the three picture layouts and writes single RGBA pixels. The
 * create functions go through Make, which checks the size before a constructor multiplies it and
 * turns a failed allocation into null.
 */
#include "gameswf/gameswf_image.h"

#include <cstddef>
#include <new>

namespace gameswf {
namespace image {

namespace {
// A picture this large would not fit a texture anyway.
const int MAX_SIDE = 8192;

bool SizeOk(int w, int h) { return w > 0 && h > 0 && w <= MAX_SIDE && h <= MAX_SIDE; }

// The nothrow form gives null, which Make looks for in m_data. The trailing parentheses zero the
// buffer, so pixels that a decoder skips stay 0.
uint8_t* Pixels(int pitch, int height) { return new (std::nothrow) uint8_t[static_cast<std::size_t>(pitch) * height](); }
}  // namespace

// The pitch rounds up to a multiple of four: a width of 5 needs 15 bytes and gets 16.
rgb::rgb(int width, int height)
    : image_base(Pixels((width * 3 + 3) & ~3, height), width, height, (width * 3 + 3) & ~3, RGB) {}

rgba::rgba(int width, int height) : image_base(Pixels(width * 4, height), width, height, width * 4, RGBA) {}

void rgba::set_pixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    uint8_t* p = m_data + static_cast<std::size_t>(y) * m_pitch + x * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

alpha::alpha(int width, int height) : image_base(Pixels(width, height), width, height, width, ALPHA) {}

template <class T>
static T* Make(int w, int h)
{
    if (!SizeOk(w, h)) return nullptr;
    T* im = new T(w, h);
    if (!im->m_data) {
        delete im;
        return nullptr;
    }
    return im;
}

rgb* create_rgb(int width, int height) { return Make<rgb>(width, height); }
rgba* create_rgba(int width, int height) { return Make<rgba>(width, height); }
alpha* create_alpha(int width, int height) { return Make<alpha>(width, height); }

}  // namespace image
}  // namespace gameswf
