/*
 * Maps Direct3D 8 pixel formats to their OpenGL equivalents and storage sizes, and converts whole
 * images between those formats and 32-bit ARGB. GetFormatInfo is the root: the size helpers and
 * both image converters ask it first, so a format it rejects is rejected by them too. A nonzero
 * blockBytes then splits the work, sending block-compressed data through the squish library 4x4
 * texels at a time and everything else through the per-pixel converters. No state is kept between
 * calls.
 */
#include <cstring>

#include "d3d8/internal.h"
#include "loader/squish.h"

namespace d3d8 {

// Each entry starts with bytes per pixel and bytes per block, exactly one of which is nonzero;
// callers rely on that to tell the two layouts apart. A format added here also needs a case in
// both PixelToARGB and ARGBToPixel, or in SquishFlags if compressed.
bool GetFormatInfo(D3DFORMAT format, FormatInfo* info)
{
    FormatInfo f;
    switch (format) {
    case D3DFMT_A8R8G8B8:
        f = {4, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true};
        break;
    case D3DFMT_X8R8G8B8:
        // The RGB8 internal format drops the X byte, so sampling returns opaque alpha whatever the
        // application left there.
        f = {4, 0, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false};
        break;
    case D3DFMT_R8G8B8:
        f = {3, 0, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false};
        break;
    case D3DFMT_R5G6B5:
        f = {2, 0, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
        break;
    case D3DFMT_X1R5G5B5:
        // The REV packed types put the first component, blue, in the lowest bits, which matches
        // the Direct3D 16-bit layout with alpha or X at the top.
        f = {2, 0, GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
        break;
    case D3DFMT_A1R5G5B5:
        f = {2, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
        break;
    case D3DFMT_A4R4G4B4:
        f = {2, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true};
        break;
    case D3DFMT_X4R4G4B4:
        f = {2, 0, GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
        break;
    case D3DFMT_A8:
        f = {1, 0, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, true};
        break;
    case D3DFMT_L8:
        f = {1, 0, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, false};
        break;
    case D3DFMT_A8L8:
        f = {2, 0, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, true};
        break;
    case D3DFMT_DXT1:
        // Compressed uploads take no pixel format or type, hence the two zeros.
        f = {0, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
        break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        f = {0, 16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
        break;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        f = {0, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
        break;
    default:
        return false;
    }
    // A null info turns the call into a plain support query. On failure the caller's struct is
    // left untouched.
    if (info) *info = f;
    return true;
}

bool IsCompressed(D3DFORMAT format)
{
    FormatInfo f;
    return GetFormatInfo(format, &f) && f.blockBytes != 0;
}

UINT RowPitch(D3DFORMAT format, UINT width)
{
    FormatInfo f;
    if (!GetFormatInfo(format, &f)) return 0;
    // Partial blocks count as whole ones: a DXT1 row 5 texels wide needs (5 + 3) / 4 = 2 blocks,
    // or 16 bytes. For compressed formats the pitch therefore spans one row of blocks, not one row
    // of texels.
    if (f.blockBytes) return ((width + 3) / 4) * f.blockBytes;
    return width * f.bytesPerPixel;
}

UINT StorageRows(D3DFORMAT format, UINT height) { return IsCompressed(format) ? (height + 3) / 4 : height; }

// A 5x6 DXT5 level takes 2 blocks of 16 bytes across and 2 block rows, 64 bytes in total. An
// unsupported format gives 0 because its pitch is 0.
UINT LevelBytes(D3DFORMAT format, UINT width, UINT height)
{
    return RowPitch(format, width) * StorageRows(format, height);
}

namespace {
// Widens a channel to 8 bits by repeating its high bits in the low ones, so that full scale
// reaches 255: 5-bit 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. The value must
// already be masked to its width.
inline uint32_t Expand(uint32_t v, int bits)
{
    switch (bits) {
    case 1:
        return v ? 255 : 0;
    case 4:
        return v * 17;
    case 5:
        return (v << 3) | (v >> 2);
    case 6:
        return (v << 2) | (v >> 4);
    default:
        return v;
    }
}
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
}  // namespace

// Channels are stored low byte first, so 16-bit pixels are assembled from single bytes,
// independent of alignment and host byte order. Formats without alpha come back opaque, and
// compressed or unknown ones give 0.
uint32_t PixelToARGB(D3DFORMAT format, const uint8_t* p)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return Pack(p[3], p[2], p[1], p[0]);
    case D3DFMT_X8R8G8B8:
        return Pack(255, p[2], p[1], p[0]);
    case D3DFMT_R8G8B8:
        return Pack(255, p[2], p[1], p[0]);
    case D3DFMT_R5G6B5: {
        uint32_t v = p[0] | (p[1] << 8);
        return Pack(255, Expand(v >> 11, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        uint32_t v = p[0] | (p[1] << 8);
        uint32_t a = format == D3DFMT_A1R5G5B5 ? Expand(v >> 15, 1) : 255;
        return Pack(a, Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        uint32_t v = p[0] | (p[1] << 8);
        uint32_t a = format == D3DFMT_A4R4G4B4 ? Expand(v >> 12, 4) : 255;
        return Pack(a, Expand((v >> 8) & 15, 4), Expand((v >> 4) & 15, 4), Expand(v & 15, 4));
    }
    case D3DFMT_A8:
        return Pack(p[0], 0, 0, 0);
    case D3DFMT_L8:
        return Pack(255, p[0], p[0], p[0]);
    case D3DFMT_A8L8:
        return Pack(p[1], p[0], p[0], p[0]);
    default:
        return 0;
    }
}

// Narrows by dropping low bits, which exactly undoes Expand: 132 >> 3 is 16 again. Unused X bits
// are written as ones, and an unhandled format leaves the destination unwritten.
void ARGBToPixel(D3DFORMAT format, uint32_t c, uint8_t* p)
{
    uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    uint32_t v;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = format == D3DFMT_X8R8G8B8 ? 255 : a;
        return;
    case D3DFMT_R8G8B8:
        p[0] = b;
        p[1] = g;
        p[2] = r;
        return;
    case D3DFMT_R5G6B5:
        v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One-bit alpha is a threshold at half: 127 becomes clear, 128 becomes set.
        v = ((format == D3DFMT_X1R5G5B5 || a >= 128) ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        v = ((format == D3DFMT_X4R4G4B4 ? 15 : a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        break;
    case D3DFMT_A8:
        p[0] = a;
        return;
    case D3DFMT_L8:
        // The weights sum to 256, so the shift keeps a grey value unchanged and white stays at
        // 255.
        p[0] = static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8);
        return;
    case D3DFMT_A8L8:
        p[0] = static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8);
        p[1] = a;
        return;
    default:
        return;
    }
    // Only the 16-bit formats get here; the others have already returned.
    p[0] = v & 255;
    p[1] = (v >> 8) & 255;
}

namespace {
// Expects a compressed format, since anything unlisted is treated as DXT5. DXT2 and DXT4 share the
// block layouts of DXT3 and DXT5, and their premultiplied colour passes through unchanged.
int SquishFlags(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_DXT1:
        return squish::kDxt1;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        return squish::kDxt3;
    default:
        return squish::kDxt5;
    }
}
}  // namespace

// The output is tightly packed, width * height pixels, while pitch is the byte distance between
// source rows, or between block rows when compressed. Both failure returns happen before anything
// is written.
bool DecodeImage(D3DFORMAT format, UINT width, UINT height, const uint8_t* bits, UINT pitch, uint32_t* out)
{
    FormatInfo f;
    if (!GetFormatInfo(format, &f)) return false;
    if (f.blockBytes) {
        if (!loader::SquishAvailable()) return false;
        const int flags = SquishFlags(format);
        uint8_t rgba[16 * 4];
        for (UINT by = 0; by < (height + 3) / 4; ++by) {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                loader::Squish().Decompress(rgba, bits + by * pitch + bx * f.blockBytes, flags);
                for (UINT py = 0; py < 4; ++py) {
                    for (UINT px = 0; px < 4; ++px) {
                        UINT x = bx * 4 + px, y = by * 4 + py;
                        // Edge blocks decode to 16 texels even when the image covers fewer; at
                        // width 5 the second block holds x = 4 to 7 and only 4 is kept. Without
                        // this test the rest would spill into the next row or past the end.
                        if (x >= width || y >= height) continue;
                        const uint8_t* s = rgba + (py * 4 + px) * 4;
                        // squish works in R, G, B, A byte order, so alpha comes from the fourth
                        // byte.
                        out[y * width + x] = Pack(s[3], s[0], s[1], s[2]);
                    }
                }
            }
        }
        return true;
    }
    for (UINT y = 0; y < height; ++y) {
        const uint8_t* row = bits + y * pitch;
        for (UINT x = 0; x < width; ++x) out[y * width + x] = PixelToARGB(format, row + x * f.bytesPerPixel);
    }
    return true;
}

bool EncodeImage(D3DFORMAT format, UINT width, UINT height, const uint32_t* in, uint8_t* bits, UINT pitch)
{
    FormatInfo f;
    if (!GetFormatInfo(format, &f)) return false;
    if (f.blockBytes) {
        if (!loader::SquishAvailable()) return false;
        // Iterative cluster fit is squish's slowest colour search, chosen over speed for better
        // quality.
        const int flags = SquishFlags(format) | squish::kColourIterativeClusterFit;
        uint8_t rgba[16 * 4];
        for (UINT by = 0; by < (height + 3) / 4; ++by) {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                int mask = 0;
                for (UINT py = 0; py < 4; ++py) {
                    for (UINT px = 0; px < 4; ++px) {
                        UINT x = bx * 4 + px, y = by * 4 + py;
                        uint8_t* d = rgba + (py * 4 + px) * 4;
                        if (x >= width || y >= height) {
                            // Texels outside the image are zeroed so that the block holds no
                            // uninitialised bytes; their mask bits stay clear.
                            std::memset(d, 0, 4);
                            continue;
                        }
                        // Bit py * 4 + px marks a real texel, so padding does not influence the
                        // fitted colours. For the second block of a 5x4 image only the left column
                        // is set, giving 0x1111.
                        mask |= 1 << (py * 4 + px);
                        uint32_t c = in[y * width + x];
                        d[0] = (c >> 16) & 255;
                        d[1] = (c >> 8) & 255;
                        d[2] = c & 255;
                        d[3] = c >> 24;
                    }
                }
                loader::Squish().CompressMasked(rgba, mask, bits + by * pitch + bx * f.blockBytes, flags, nullptr);
            }
        }
        return true;
    }
    for (UINT y = 0; y < height; ++y) {
        uint8_t* row = bits + y * pitch;
        // Only width pixels are written per row, so padding bytes up to pitch keep their contents.
        for (UINT x = 0; x < width; ++x) ARGBToPixel(format, in[y * width + x], row + x * f.bytesPerPixel);
    }
    return true;
}

}  // namespace d3d8
