#pragma once
// The decoders behind the movie's bitmaps: zlib, JPEG (libjpeg) and PNG (libpng).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gameswf/gameswf_image.h"

namespace gameswf {

// Inflates a zlib stream that must give exactly `expected` bytes.
bool inflate_exact(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out);

// Decodes a JPEG image, with its tables given apart (or null). The bogus
// end-and-start marker pairs some encoders put in are removed first.
image::rgb* decode_jpeg(const uint8_t* tables, size_t tables_size, const uint8_t* data, size_t size);

bool is_png(const uint8_t* data, size_t size);
bool is_gif(const uint8_t* data, size_t size);
image::rgba* decode_png(const uint8_t* data, size_t size);

}  // namespace gameswf
