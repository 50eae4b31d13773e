#pragma once
// Pixel conversion between DIB layouts, shared by the frame reader and DrawDib.
#include <cstddef>
#include <cstdint>

#include "win32/gdi.h"

namespace vfw {

struct DibView {
    int width = 0;
    int height = 0;  // always positive; see bottomUp
    bool bottomUp = true;
    int bitCount = 0;  // 8, 24 or 32
    size_t stride = 0;
    const RGBQUAD* colours = nullptr;
    int colourCount = 0;
    uint8_t* bits = nullptr;
};

inline size_t DibStride(int width, int bitCount)
{
    return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
}

// Describes a DIB from its header; false for layouts we cannot read or write.
bool MakeView(const BITMAPINFOHEADER& header, const RGBQUAD* colours, int colourCount, void* bits,
              DibView& view);

// Copies (and stretches, nearest pixel) a source rectangle onto a destination
// rectangle; both in picture coordinates, y down from the top row. The
// destination is clipped to its bitmap; the source is clamped to its picture.
// 32-bit destinations get an opaque fourth byte.
bool Blit(const DibView& src, int xSrc, int ySrc, int wSrc, int hSrc, const DibView& dst, int xDst, int yDst,
          int wDst, int hDst);

}  // namespace vfw
