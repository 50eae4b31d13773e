#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vfw {

// Decodes one Motion-JPEG frame (a JPEG image, Huffman tables optional) of
// exactly width x height into a bottom-up 24-bit DIB body (BGR, rows padded to
// four bytes). False for data libjpeg rejects or a picture of another size.
bool DecodeMjpegFrame(const uint8_t* data, size_t size, int width, int height, std::vector<uint8_t>& dib);

}  // namespace vfw
