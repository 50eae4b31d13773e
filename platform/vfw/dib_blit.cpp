/*
 * Turns DIB headers into views that hold size, row order and stride, and copies pixels between two
 * such views. MakeView accepts uncompressed 8, 24 and 32 bit layouts; Blit walks the destination,
 * maps each pixel back to a source pixel and writes blue, green, red. Row hides the difference
 * between bottom-up and top-down storage. A view borrows its pixels and colours, so they must
 * outlive it.
 */
#include "vfw/dib_blit.h"

#include <algorithm>

namespace vfw {

bool MakeView(const BITMAPINFOHEADER& header, const RGBQUAD* colours, int colourCount, void* bits,
              DibView& view)
{
    if (header.biCompression != BI_RGB || !bits) return false;
    if (header.biBitCount != 8 && header.biBitCount != 24 && header.biBitCount != 32) return false;
    if (header.biWidth <= 0 || header.biHeight == 0) return false;
    view.width = header.biWidth;
    view.bottomUp = header.biHeight > 0;
    view.height = view.bottomUp ? header.biHeight : -header.biHeight;
    view.bitCount = header.biBitCount;
    view.stride = DibStride(view.width, view.bitCount);
    view.colours = colours;
    view.colourCount = header.biBitCount == 8 ? colourCount : 0;
    view.bits = static_cast<uint8_t*>(bits);
    return true;
}

namespace {

uint8_t* Row(const DibView& v, int y)
{
    // In a bottom-up picture of height 100, picture row 0 is memory row 99.
    const int memoryRow = v.bottomUp ? v.height - 1 - y : y;
    return v.bits + static_cast<size_t>(memoryRow) * v.stride;
}

}  // namespace

bool Blit(const DibView& src, int xSrc, int ySrc, int wSrc, int hSrc, const DibView& dst, int xDst, int yDst,
          int wDst, int hDst)
{
    if (!src.bits || !dst.bits || dst.bitCount == 8) return false;
    if (wSrc <= 0 || hSrc <= 0 || wDst <= 0 || hDst <= 0) return false;
    const int dstBytes = dst.bitCount / 8;
    // Clipping moves only the loop bounds; the mapping below still counts from xDst and yDst, so a
    // partly hidden picture keeps its scale.
    const int x0 = std::max(xDst, 0), x1 = std::min(xDst + wDst, dst.width);
    const int y0 = std::max(yDst, 0), y1 = std::min(yDst + hDst, dst.height);
    for (int y = y0; y < y1; ++y) {
        // The product is 64 bits wide so that it cannot overflow. Stretching 100 rows to 200,
        // destination row 51 reads source row 25.
        int sy = ySrc + static_cast<int>(static_cast<int64_t>(y - yDst) * hSrc / hDst);
        sy = std::clamp(sy, 0, src.height - 1);
        const uint8_t* in = Row(src, sy);
        uint8_t* out = Row(dst, y) + static_cast<size_t>(x0) * dstBytes;
        for (int x = x0; x < x1; ++x, out += dstBytes) {
            int sx = xSrc + static_cast<int>(static_cast<int64_t>(x - xDst) * wSrc / wDst);
            sx = std::clamp(sx, 0, src.width - 1);
            uint8_t b = 0, g = 0, r = 0;
            if (src.bitCount == 8) {
                const int index = in[sx];
                // An index past the colour table stays black instead of reading beyond the table.
                if (index < src.colourCount) {
                    b = src.colours[index].rgbBlue;
                    g = src.colours[index].rgbGreen;
                    r = src.colours[index].rgbRed;
                }
            } else {
                const uint8_t* p = in + static_cast<size_t>(sx) * (src.bitCount / 8);
                b = p[0];
                g = p[1];
                r = p[2];
            }
            out[0] = b;
            out[1] = g;
            out[2] = r;
            if (dstBytes == 4) out[3] = 0xFF;
        }
    }
    return true;
}

}  // namespace vfw
