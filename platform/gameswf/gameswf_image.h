#pragma once
// Decoded pictures as the player hands them to the render handler: rows from
// the top, m_pitch bytes apart. The image owns its pixels.
#include <cstdint>

namespace gameswf {
namespace image {

enum id_image { INVALID = 0, RGB = 1, RGBA = 2, ALPHA = 3 };

struct image_base {
    id_image m_type;
    uint8_t* m_data;
    int m_width;
    int m_height;
    int m_pitch;

    image_base(uint8_t* data, int width, int height, int pitch, id_image type)
        : m_type(type), m_data(data), m_width(width), m_height(height), m_pitch(pitch) {}
    virtual ~image_base() { delete[] m_data; }
    image_base(const image_base&) = delete;
    image_base& operator=(const image_base&) = delete;
};

// Three bytes a pixel: red, green, blue; rows padded to four bytes.
struct rgb : image_base {
    rgb(int width, int height);
};

// Four bytes a pixel: red, green, blue, alpha (not premultiplied).
struct rgba : image_base {
    rgba(int width, int height);
    void set_pixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
};

// One byte a pixel.
struct alpha : image_base {
    alpha(int width, int height);
};

// Null for sizes that are not positive or too large to hold.
rgb* create_rgb(int width, int height);
rgba* create_rgba(int width, int height);
alpha* create_alpha(int width, int height);

}  // namespace image
}  // namespace gameswf
