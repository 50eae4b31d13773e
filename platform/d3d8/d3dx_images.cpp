// Image files to pixels, and pixels to textures and files.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "d3d8/d3dx8.h"
#include "d3d8/internal.h"
#include "d3d8/testing.h"
#include "d3d8/debug_line.h"
#include "win32/crt.h"
#include "win32/files.h"

namespace {

// Limits each side, so a picture has at most 16384 * 16384 = 2^28 pixels, or 1 GiB of ARGB words,
// and pixel indices in 32-bit arithmetic do not wrap.
const UINT kMaxSide = 16384;

// A decoded file: 32-bit ARGB pixels, or for DXT files the blocks of each
// level as stored.
struct Picture {
    // Filled in even when just the header is asked for; the pixel vectors below then stay empty.
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // what the file holds, as reported
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    UINT mipLevels = 1;
    bool cube = false;
    std::vector<uint32_t> argb;                // level 0 (face 0) pixels
    // ReadDds fills this for uncompressed DDS files too, so a non-empty vector means that the
    // picture came from a DDS file, not that it is compressed.
    std::vector<std::vector<uint8_t>> blocks;  // DXT: per face*levels+level
    // A flat DDS file gets one entry here and a cube six; the other readers leave it empty.
    std::vector<std::vector<uint32_t>> faces;  // cube: ARGB of each face's top level
};

D3DFORMAT AlphaFormat(bool alpha) { return alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8; }

// The readers check no length, so the caller must know that the bytes are there. Bytes 34 12 give
// 0x1234.
uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned before the shift; as a plain int, a value of 128 or more
// would run into the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// A file whose bytes cannot hold the picture its header claims is refused
// before anything is allocated for the picture: the decoders would fill the
// missing bytes in, so a few bytes could cost gigabytes. What a format can
// expand to bounds it: uncompressed pixels must be there in full, a TGA run
// packet covers at most 128 pixels, deflate inflates at most about 1032:1,
// and a Huffman-coded JPEG spends at least one bit on every 8 x 8 block.
bool HoldsPicture(const char* kind, uint64_t needed, uint64_t present, UINT size, UINT width, UINT height)
{
    // Callers put the smallest possible size in needed, so a picture that passes may still fail in
    // its decoder.
    if (needed <= present) return true;
    ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << kind << " file of " << size << " bytes cannot hold " << width << " x " << height
                             << " pixels";
    return false;
}

const uint64_t kDeflateMostRatio = 1032;
const uint64_t kTgaRunPixels = 128;

// Works out the least compressed data that could unpack to this picture and compares it with the
// IDAT bytes really in the file.
bool PngFitsFile(const uint8_t* data, UINT size, UINT width, UINT height)
{
    // The header was read already, so the IHDR chunk is whole.
    const uint32_t depth = data[24];
    // One channel fits greyscale and palette images, which reach the default case below.
    uint32_t channels = 1;
    switch (data[25]) {
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        break;
    }
    // The smallest filtered image: one filter byte per row (an interlaced
    // image has more rows, so this bounds it too).
    const uint64_t raw = (static_cast<uint64_t>(width) * channels * depth + 7) / 8 + 1;
    uint64_t idat = 0;
    // Positions are 64-bit, so a huge chunk length carries the position past the end and stops the
    // loop instead of wrapping. Each step is at least 12 bytes, so the walk ends.
    for (uint64_t at = 8; at + 8 <= size;) {
        const uint64_t length = Be32(data + at);
        // A chunk that claims more than the file has left counts with just the bytes present.
        const uint64_t present = std::min<uint64_t>(length, size - (at + 8));
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) idat += present;
        // The 12 bytes are the chunk's length, type and checksum, 4 each, around its data.
        at += 12 + length;
    }
    // Rounded up: a 100 x 100 image of 8-bit RGBA has rows of 401 bytes, 40100 in total, and so
    // needs at least 39 compressed bytes.
    return HoldsPicture("PNG", (raw * height + kDeflateMostRatio - 1) / kDeflateMostRatio, idat, size, width, height);
}

bool TgaFitsFile(const uint8_t* data, UINT size, UINT width, UINT height)
{
    // The fields read below lie within the 18-byte header. A shorter file goes through
    // HoldsPicture, so it is logged like the others.
    if (size < 18) return HoldsPicture("TGA", 18, size, size, width, height);
    const bool indexed = data[1] == 1;
    // TGA marks run-length coding by adding 8 to the image type, so types 9 to 11 are coded.
    const bool runs = data[2] >= 8;
    const uint32_t paletteBits = data[7];
    // Number of palette entries times their size in whole bytes: 256 entries of 24 bits take 768
    // bytes.
    const uint64_t paletteBytes = indexed ? Le16(data + 5) * static_cast<uint64_t>((paletteBits + 7) / 8) : 0;
    // Pixels start after the header, an identification text of data[0] bytes, and the palette.
    const uint64_t start = 18 + data[0] + paletteBytes;
    // 15 bits take 2 bytes. At least 1 is counted, so a header that gives no depth still needs
    // data for its pixels.
    const uint64_t pixelBytes = std::max<uint32_t>(1, (data[16] + 7u) / 8u);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // A coded file is measured at its best case: 256 pixels of 24 bits need 2 packets of 1 + 3
    // bytes, so 8 bytes, against 768 uncoded.
    const uint64_t body = runs ? (pixels + kTgaRunPixels - 1) / kTgaRunPixels * (1 + pixelBytes) : pixels * pixelBytes;
    return HoldsPicture("TGA", start + body, size, size, width, height);
}

bool BmpFitsFile(const uint8_t* data, UINT size, UINT width, UINT height)
{
    // 30 bytes reach to the end of the bit count at 28, the last field read here.
    if (size < 30) return HoldsPicture("BMP", 30, size, size, width, height);
    const uint32_t headerSize = Le32(data + 14);
    // The 12-byte header stores width and height in 16 bits each, which puts its bit count at 24
    // instead of 28.
    const uint32_t bits = headerSize == 12 ? Le16(data + 24) : Le16(data + 28);
    // BMP rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // The pixels cannot begin before the headers end, so a smaller offset in the file is raised to
    // that point.
    const uint64_t start = std::max<uint64_t>(Le32(data + 10), 14ull + headerSize);
    return HoldsPicture("BMP", start + stride * height, size, size, width, height);
}

// Uses libpng's simplified interface: begin reads the header, and finish converts the pixels to
// the format set in between.
bool ReadPng(const uint8_t* data, UINT size, Picture& out, bool infoOnly)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    // From here on, each early return must free the image, which holds libpng's read state.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return false;
    }
    // Taken before image.format is overwritten below, which would make each file look as if it had
    // alpha.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    out.width = image.width;
    out.height = image.height;
    out.format = AlphaFormat(alpha);
    out.fileFormat = D3DXIFF_PNG;
    // Both ways out share this branch: a header query succeeds, while a full read whose data
    // cannot hold the picture returns false.
    if (infoOnly || !PngFitsFile(data, size, image.width, image.height)) {
        png_image_free(&image);
        return infoOnly;
    }
    // Bytes in the order B, G, R, A read as a little-endian word give 0xAARRGGBB, so libpng can
    // write straight into the ARGB vector.
    image.format = PNG_FORMAT_BGRA;
    out.argb.assign(static_cast<size_t>(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, out.argb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// mgr must stay the first member: libjpeg hands back a pointer to it, and JpegFail casts that to
// the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process. Jumping back to
// ReadJpeg turns the error into a false result.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

// Decodes one row at a time. A libjpeg error leaves through the setjmp branch, so a local object
// with a destructor must not be alive across a libjpeg call.
bool ReadJpeg(const uint8_t* data, UINT size, Picture& out, bool infoOnly)
{
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) return false;
    jpeg_decompress_struct info;
    JpegError err;
    std::vector<uint8_t>& rows = *new std::vector<uint8_t>();  // freed below; survives longjmp
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    // Returns 0 when set and 1 when JpegFail jumps here. It has to come before the libjpeg calls
    // that may fail, or the jump would have no target.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        delete &rows;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<uint8_t*>(data), size);
    jpeg_read_header(&info, TRUE);
    // Checked by hand since these returns do not pass through the error branch; each must destroy
    // the decoder and delete rows itself.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
        info.image_height > kMaxSide) {
        jpeg_destroy_decompress(&info);
        delete &rows;
        return false;
    }
    out.width = info.image_width;
    out.height = info.image_height;
    out.format = D3DFMT_X8R8G8B8;
    out.fileFormat = D3DXIFF_JPG;
    if (infoOnly) {
        jpeg_destroy_decompress(&info);
        delete &rows;
        return true;
    }
    // Arithmetic coding has no useful lower bound on the bytes a block takes
    // (and was never part of the baseline decoders this stands in for).
    uint64_t blocks = 0;
    // Takes the component with the most blocks, as subsampled colour has fewer. At 1920 x 1080 a
    // full component has 240 x 135 = 32400 blocks, so the file needs at least 4050 bytes.
    for (int c = 0; c < info.num_components; ++c)
        blocks = std::max<uint64_t>(
            blocks, static_cast<uint64_t>(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks);
    if (info.arith_code) ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Arithmetic-coded JPEG files are not supported";
    if (info.arith_code || !HoldsPicture("JPEG", (blocks + 7) / 8, size, size, out.width, out.height)) {
        jpeg_destroy_decompress(&info);
        delete &rows;
        return false;
    }
    // Must stand between reading the header, which sets a default, and starting decompression,
    // which uses it. The loop below relies on 3 bytes per pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    rows.assign(static_cast<size_t>(info.output_width) * 3, 0);
    out.argb.assign(static_cast<size_t>(out.width) * out.height, 0);
    // jpeg_read_scanlines advances output_scanline, so the row number is taken before the call.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows.data();
        const UINT y = info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
        // JPEG has no alpha, so each pixel is made opaque.
        for (UINT x = 0; x < out.width; ++x)
            out.argb[y * out.width + x] = 0xFF000000u | (rows[x * 3] << 16) | (rows[x * 3 + 1] << 8) | rows[x * 3 + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete &rows;
    return true;
}

// Reads BMP and TGA through stb_image. TGA has no signature to test, so stbi_info decides whether
// the data is a picture of a supported kind.
bool ReadStb(const uint8_t* data, UINT size, Picture& out, bool infoOnly, D3DXIMAGE_FILEFORMAT kind)
{
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp)) return false;
    if (w <= 0 || h <= 0 || static_cast<UINT>(w) > kMaxSide || static_cast<UINT>(h) > kMaxSide) return false;
    out.width = w;
    out.height = h;
    // stb_image counts 2 components for grey with alpha and 4 for colour with alpha.
    out.format = AlphaFormat(comp == 2 || comp == 4);
    out.fileFormat = kind;
    if (infoOnly) return true;
    // Runs before the load, which is where memory for the pixels is taken.
    if (!(kind == D3DXIFF_BMP ? BmpFitsFile : TgaFitsFile)(data, size, out.width, out.height)) return false;
    // Asking for 4 components gives RGBA whatever the file holds, so the loop can step by 4 bytes.
    unsigned char* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4);
    if (!rgba) return false;
    out.argb.resize(static_cast<size_t>(w) * h);
    // Repacks R, G, B, A bytes into ARGB words.
    for (size_t i = 0; i < out.argb.size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        out.argb[i] = (static_cast<uint32_t>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    }
    stbi_image_free(rgba);
    return true;
}

// Maps the pixel-format block of a DDS header to a format by exact channel masks. pf points at the
// block's start, and UNKNOWN makes ReadDds refuse the file.
D3DFORMAT DdsFormat(const uint8_t* pf)
{
    const uint32_t flags = Le32(pf + 4), fourcc = Le32(pf + 8), bits = Le32(pf + 12);
    const uint32_t r = Le32(pf + 16), g = Le32(pf + 20), b = Le32(pf + 24), a = Le32(pf + 28);
    // With this flag the four-character code names the format and the masks are not consulted.
    if (flags & 0x4) {
        switch (fourcc) {
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return static_cast<D3DFORMAT>(fourcc);
        default:
            return D3DFMT_UNKNOWN;
        }
    }
    // Alpha counts when both this flag and the expected mask are present; a 32-bit file with the
    // flag but another alpha mask is taken as X8R8G8B8.
    const bool alpha = (flags & 0x1) != 0;
    if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
        return alpha && a == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return D3DFMT_R8G8B8;
    if (bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) return D3DFMT_R5G6B5;
    if (bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F)
        return alpha && a == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    if (bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF)
        return alpha && a == 0xF000 ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
    if (bits == 8 && alpha && a == 0xFF && r == 0) return D3DFMT_A8;
    // Greyscale formats are told by their flag and bit count; their masks are not compared.
    if (bits == 8 && (flags & 0x20000)) return D3DFMT_L8;
    if (bits == 16 && (flags & 0x20000) && alpha) return D3DFMT_A8L8;
    return D3DFMT_UNKNOWN;
}

bool ReadDds(const uint8_t* data, UINT size, Picture& out, bool infoOnly)
{
    // 128 bytes are the 4-byte signature and a header that gives its own size as 124.
    if (size < 128 || std::memcmp(data, "DDS ", 4) != 0 || Le32(data + 4) != 124) return false;
    // A DDS header stores height before width.
    const UINT height = Le32(data + 12), width = Le32(data + 16);
    UINT mips = Le32(data + 28);
    const uint32_t caps2 = Le32(data + 112);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    // The mip count is valid only when its header flag is set; otherwise there is just the top
    // level.
    if (!(Le32(data + 8) & 0x20000) || mips == 0) mips = 1;
    UINT most = 1;
    // Counts halvings down to 1 x 1: 256 x 64 takes 8, so it has 9 levels.
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++most;
    // Limits the loops below, and the shifts by level in them, whatever count the header claims.
    mips = std::min(mips, most);
    const D3DFORMAT format = DdsFormat(data + 76);
    if (format == D3DFMT_UNKNOWN) {
        ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Unsupported pixel format in a DDS file";
        return false;
    }
    out.width = width;
    out.height = height;
    out.format = format;
    out.fileFormat = D3DXIFF_DDS;
    out.mipLevels = mips;
    out.cube = (caps2 & 0x200) != 0;
    if (infoOnly) return true;
    // A cube is read as six full faces; a file holding fewer ends in the truncation error.
    const UINT faces = out.cube ? 6 : 1;
    size_t offset = 128;
    // The file stores all levels of one face before the next face, which gives blocks its face *
    // mips + level order.
    for (UINT f = 0; f < faces; ++f) {
        for (UINT l = 0; l < mips; ++l) {
            const UINT w = std::max(1u, width >> l), h = std::max(1u, height >> l);
            const size_t bytes = d3d8::LevelBytes(format, w, h);
            // Compared by subtraction so that a large size cannot overflow the sum; testing offset
            // first keeps the subtraction from going below zero.
            if (offset > size || bytes > size - offset) {
                ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Truncated DDS file";
                return false;
            }
            out.blocks.emplace_back(data + offset, data + offset + bytes);
            offset += bytes;
        }
    }
    out.faces.resize(faces);
    // Decodes just the top level of each face; the lower ones stay as stored in blocks.
    for (UINT f = 0; f < faces; ++f) {
        out.faces[f].resize(static_cast<size_t>(width) * height);
        d3d8::DecodeImage(format, width, height, out.blocks[f * mips].data(), d3d8::RowPitch(format, width),
                          out.faces[f].data());
    }
    // Lets code for flat textures use argb for any file; from a cube it gets face 0.
    out.argb = out.faces[0];
    return true;
}

// Picks the decoder by the first bytes, not by a file name. TGA comes last because it has no
// signature to recognise.
bool ReadPicture(const void* data, UINT size, Picture& out, bool infoOnly)
{
    if (!data || size == 0) return false;
    const uint8_t* d = static_cast<const uint8_t*>(data);
    if (size >= 4 && std::memcmp(d, "DDS ", 4) == 0) return ReadDds(d, size, out, infoOnly);
    if (size >= 8 && std::memcmp(d, "\x89PNG", 4) == 0) return ReadPng(d, size, out, infoOnly);
    if (size >= 2 && d[0] == 0xFF && d[1] == 0xD8) return ReadJpeg(d, size, out, infoOnly);
    if (size >= 2 && d[0] == 'B' && d[1] == 'M') return ReadStb(d, size, out, infoOnly, D3DXIFF_BMP);
    return ReadStb(d, size, out, infoOnly, D3DXIFF_TGA);
}

// Scales an ARGB picture. Point sampling for the point filter, otherwise
// the average of the source pixels each destination pixel covers.
std::vector<uint32_t> Resample(const std::vector<uint32_t>& src, UINT sw, UINT sh, UINT dw, UINT dh, DWORD filter)
{
    // Starts as transparent black, which stays wherever the unscaled copy below does not reach.
    std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh, 0);
    const DWORD kind = filter & 0xFFFF;
    // No scaling: the overlapping top left part is copied. This precedes the equal-size shortcut,
    // though both give the same result there.
    if (kind == D3DX_FILTER_NONE) {
        for (UINT y = 0; y < std::min(sh, dh); ++y)
            for (UINT x = 0; x < std::min(sw, dw); ++x) dst[y * dw + x] = src[y * sw + x];
        return dst;
    }
    if ((sw == dw && sh == dh)) return src;
    if (kind == D3DX_FILTER_POINT) {
        for (UINT y = 0; y < dh; ++y) {
            // Samples at pixel centres. From 2 rows to 4, rows 0 to 3 read 0, 0, 1, 1; from 4 to 2
            // they read 1 and 3.
            const UINT sy = static_cast<UINT>((static_cast<uint64_t>(y) * 2 + 1) * sh / (2ull * dh));
            for (UINT x = 0; x < dw; ++x) {
                const UINT sx = static_cast<UINT>((static_cast<uint64_t>(x) * 2 + 1) * sw / (2ull * dw));
                dst[y * dw + x] = src[sy * sw + sx];
            }
        }
        return dst;
    }
    // Reached by the linear, triangle and box filters alike. When enlarging, each range is a
    // single pixel, so pixels are repeated and not blended.
    for (UINT y = 0; y < dh; ++y) {
        UINT y0 = static_cast<UINT>(static_cast<uint64_t>(y) * sh / dh);
        // Neighbouring ranges meet without gaps: 5 rows to 2 gives rows 0 to 1 and 2 to 4. The max
        // keeps a range from being empty when enlarging, which would divide by zero below.
        UINT y1 = std::max(y0 + 1, static_cast<UINT>((static_cast<uint64_t>(y) + 1) * sh / dh));
        for (UINT x = 0; x < dw; ++x) {
            UINT x0 = static_cast<UINT>(static_cast<uint64_t>(x) * sw / dw);
            UINT x1 = std::max(x0 + 1, static_cast<UINT>((static_cast<uint64_t>(x) + 1) * sw / dw));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (UINT yy = y0; yy < y1; ++yy)
                for (UINT xx = x0; xx < x1; ++xx) {
                    const uint32_t p = src[yy * sw + xx];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (c * 8)) & 255;
                }
            const uint64_t n = static_cast<uint64_t>(y1 - y0) * (x1 - x0);
            uint32_t p = 0;
            // Adding n / 2 rounds to nearest: a sum of 511 over 4 pixels gives 128. Channels are
            // averaged separately, so the colour of transparent pixels counts in full.
            for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (c * 8);
            dst[y * dw + x] = p;
        }
    }
    return dst;
}

// Turns pixels equal to the key into transparent black. Alpha is part of the comparison:
// 0xFFFF00FF matches opaque magenta, not the same colour with zero alpha.
void ApplyColorKey(std::vector<uint32_t>& pixels, D3DCOLOR key)
{
    // By D3DX convention a key of 0 switches keying off.
    if (key == 0) return;
    for (uint32_t& p : pixels)
        if (p == key) p = 0;
}

// Smallest power of two not below v: 200 gives 256, 256 stays, and 0 gives 1.
UINT RoundPow2(UINT v)
{
    UINT p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Returns the wanted format if the device takes it for this usage and type, else the first
// fallback that it does take, else UNKNOWN.
D3DFORMAT Substitute(IDirect3DDevice8* device, D3DFORMAT wanted, DWORD usage, D3DRESOURCETYPE type)
{
    // GetDirect3D adds a reference; the function has a single exit so that the Release near the
    // end matches it.
    IDirect3D8* d3d = nullptr;
    device->GetDirect3D(&d3d);
    D3DDISPLAYMODE mode;
    device->GetDisplayMode(&mode);
    auto ok = [&](D3DFORMAT f) {
        return d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, usage, type, f) == D3D_OK;
    };
    D3DFORMAT result = D3DFMT_UNKNOWN;
    if (ok(wanted)) {
        result = wanted;
    } else {
        d3d8::FormatInfo info;
        // A format that GetFormatInfo does not know counts as having no alpha.
        const bool alpha = d3d8::GetFormatInfo(wanted, &info) && info.hasAlpha;
        // The first entry keeps alpha if the wanted format had it, so a refused DXT5 tries
        // A8R8G8B8 and a refused R8G8B8 tries X8R8G8B8. The repeated entry costs one more query at
        // most.
        const D3DFORMAT order[] = {alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,
                                   D3DFMT_A4R4G4B4, D3DFMT_R5G6B5};
        for (D3DFORMAT f : order)
            if (ok(f)) {
                result = f;
                break;
            }
    }
    d3d->Release();
    return result;
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info)
{
    Picture p;
    // Reading with infoOnly set decodes no pixels.
    if (!info || !ReadPicture(data, size, p, true)) return D3DXERR_INVALIDDATA;
    *info = {p.width,     p.height, 1, p.mipLevels, p.format, p.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE,
             p.fileFormat};
    return D3D_OK;
}

HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* mipLevels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL pool)
{
    if (!device) return D3DERR_INVALIDCALL;
    D3DCAPS8 caps;
    device->GetDeviceCaps(&caps);
    // Null, 0 and D3DX_DEFAULT all count as unspecified and give 256; the file loader puts in the
    // picture's size beforehand.
    UINT w = (width && *width && *width != D3DX_DEFAULT) ? *width : 256;
    UINT h = (height && *height && *height != D3DX_DEFAULT) ? *height : 256;
    D3DFORMAT f = (format && *format != D3DFMT_UNKNOWN && static_cast<DWORD>(*format) != D3DX_DEFAULT)
                      ? *format
                      : D3DFMT_A8R8G8B8;
    // Settled before the sizes, because the rounding to blocks below depends on the final format.
    f = Substitute(device, f, usage, D3DRTYPE_TEXTURE);
    if (f == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = RoundPow2(w);
        h = RoundPow2(h);
    }
    // Runs after the rounding to powers of two, so the larger side is still a power of two.
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
    while (w > caps.MaxTextureWidth) w = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) ? w / 2 : caps.MaxTextureWidth;
    while (h > caps.MaxTextureHeight) h = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) ? h / 2 : caps.MaxTextureHeight;
    // The short side grows rather than the long one shrinking: with a limit of 8, 1024 x 64 has
    // ratio 16 and becomes 1024 x 128.
    if (caps.MaxTextureAspectRatio) {
        while (w / h > caps.MaxTextureAspectRatio) h *= 2;
        while (h / w > caps.MaxTextureAspectRatio) w *= 2;
    }
    // Compressed textures consist of 4 x 4 blocks, so a side of 5 becomes 8.
    if (d3d8::IsCompressed(f)) {
        w = (w + 3) & ~3u;
        h = (h + 3) & ~3u;
    }
    if (width) *width = w;
    if (height) *height = h;
    if (format) *format = f;
    if (mipLevels) {
        UINT most = 1;
        for (UINT a = w, b = h; a > 1 || b > 1; a = std::max(1u, a / 2), b = std::max(1u, b / 2)) ++most;
        // Unspecified or too many levels become the full chain down to 1 x 1.
        if (*mipLevels == 0 || *mipLevels == D3DX_DEFAULT || *mipLevels > most) *mipLevels = most;
        if (usage & D3DUSAGE_RENDERTARGET) *mipLevels = 1;
    }
    return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture)
{
    if (!device || !texture) return D3DERR_INVALIDCALL;
    // The arguments are adjusted in place, so the texture may be larger than asked or in another
    // format; the caller reads the result from the texture.
    HRESULT hr = D3DXCheckTextureRequirements(device, &width, &height, &mipLevels, usage, &format, pool);
    if (FAILED(hr)) return hr;
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture);
}

namespace {
// Fills every level of a face from ARGB pixels of the top level, each level
// averaged from the one above.
bool FillLevels(IDirect3DBaseTexture8* t, UINT face, std::vector<uint32_t> level0, DWORD mipFilter)
{
    // Taken by value so that callers can move their pixels in; the vector is then replaced level
    // by level.
    std::vector<uint32_t> pixels = std::move(level0);
    for (UINT l = 0; l < t->GetLevelCount(); ++l) {
        const UINT w = t->Width(l), h = t->Height(l);
        if (l > 0)
            pixels = Resample(pixels, t->Width(l - 1), t->Height(l - 1), w, h,
                              mipFilter == D3DX_FILTER_POINT ? D3DX_FILTER_POINT : D3DX_FILTER_BOX);
        // Encodes directly into the texture's CPU copy, without a lock, which is why MarkDirty
        // must follow.
        if (!d3d8::EncodeImage(t->Format(), w, h, pixels.data(), t->LevelBits(face, l), t->LevelPitch(l))) return false;
        t->MarkDirty(face, l);
    }
    return true;
}
}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* sourceInfo, void*, IDirect3DTexture8** texture)
{
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    Picture p;
    if (!ReadPicture(data, size, p, false)) return D3DXERR_INVALIDDATA;
    // Reports the file as it is, before the size and format are fitted to the device.
    if (sourceInfo)
        *sourceInfo = {p.width,     p.height, 1,
                       p.mipLevels, p.format, p.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE,
                       p.fileFormat};
    UINT w = (width == 0 || width == D3DX_DEFAULT) ? p.width : width;
    UINT h = (height == 0 || height == D3DX_DEFAULT) ? p.height : height;
    D3DFORMAT f = (format == D3DFMT_UNKNOWN || static_cast<DWORD>(format) == D3DX_DEFAULT) ? p.format : format;
    // May be 0 or D3DX_DEFAULT here; the requirements check turns either into the full chain.
    UINT levels = mipLevels;
    HRESULT hr = D3DXCheckTextureRequirements(device, &w, &h, &levels, usage, &f, pool);
    if (FAILED(hr)) return hr;
    IDirect3DTexture8* t = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, f, pool, &t);
    if (FAILED(hr)) return hr;
    // The stored bytes can be used only if nothing would change them. Scaling, another format or a
    // colour key needs decoded pixels.
    const bool sameBlocks = !p.blocks.empty() && f == p.format && w == p.width && h == p.height && colorKey == 0;
    if (sameBlocks) {
        // Compressed data goes up as it is; the levels the file lacks are
        // made from its top level.
        std::vector<uint32_t> prev;
        for (UINT l = 0; l < t->GetLevelCount(); ++l) {
            // Face 0 comes first in blocks, so the level alone is the index, even for a cube file.
            if (l < p.mipLevels) {
                std::memcpy(t->LevelBits(0, l), p.blocks[l].data(),
                            std::min<size_t>(p.blocks[l].size(), t->LevelSize(l)));
                t->MarkDirty(0, l);
            } else {
                // There is no level -1 to worry about, since mipLevels is at least 1. Each added
                // level is decoded from the one just above, so a texture of 4 levels from a
                // 2-level file makes level 2 from 1 and 3 from 2.
                std::vector<uint32_t> src(static_cast<size_t>(t->Width(l - 1)) * t->Height(l - 1));
                d3d8::DecodeImage(f, t->Width(l - 1), t->Height(l - 1), t->LevelBits(0, l - 1), t->LevelPitch(l - 1),
                                  src.data());
                std::vector<uint32_t> down =
                    Resample(src, t->Width(l - 1), t->Height(l - 1), t->Width(l), t->Height(l), D3DX_FILTER_BOX);
                d3d8::EncodeImage(f, t->Width(l), t->Height(l), down.data(), t->LevelBits(0, l), t->LevelPitch(l));
                t->MarkDirty(0, l);
            }
        }
    } else {
        const DWORD fil = (filter == 0 || filter == D3DX_DEFAULT) ? D3DX_FILTER_BOX : filter;
        std::vector<uint32_t> top = Resample(p.argb, p.width, p.height, w, h, fil);
        // Keying follows scaling, so pixels blended with the key colour at an edge no longer match
        // and stay.
        ApplyColorKey(top, colorKey);
        if (!FillLevels(t, 0, std::move(top), mipFilter)) {
            // The texture has not been handed out yet, so its one reference is dropped here and
            // the caller keeps the null set above.
            t->Release();
            return D3DERR_INVALIDCALL;
        }
    }
    *texture = t;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size,
                                          IDirect3DTexture8** texture)
{
    // Takes size and format from the file, asks for a full mip chain in the managed pool, and uses
    // no colour key.
    return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                               nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* path, IDirect3DTexture8** texture)
{
    if (!path || !texture) return D3DERR_INVALIDCALL;
    FILE* f = crt::fopen(path, "rb");
    if (!f) return D3DERR_NOTFOUND;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    // An empty file arrives with size 0, which ReadPicture refuses, so it ends as
    // D3DXERR_INVALIDDATA.
    return D3DXCreateTextureFromFileInMemory(device, bytes.data(), static_cast<UINT>(bytes.size()), texture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size,
                                              IDirect3DCubeTexture8** texture)
{
    if (!device || !texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    Picture p;
    // Of the readers, ReadDds alone sets cube, so other file kinds stop here. Faces must be square
    // because the texture takes a single edge length.
    if (!ReadPicture(data, size, p, false) || !p.cube || p.width != p.height) return D3DXERR_INVALIDDATA;
    D3DFORMAT f = Substitute(device, p.format, 0, D3DRTYPE_CUBETEXTURE);
    if (f == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
    IDirect3DCubeTexture8* t = nullptr;
    // Level count 0 asks for the full chain.
    HRESULT hr = device->CreateCubeTexture(p.width, 0, 0, f, D3DPOOL_MANAGED, &t);
    if (FAILED(hr)) return hr;
    // Levels below the top are made from each face's top level; those stored in the file are not
    // used.
    for (UINT face = 0; face < 6; ++face) FillLevels(t, face, p.faces[face], D3DX_FILTER_BOX);
    *texture = t;
    return D3D_OK;
}

namespace {
// Signs are tested before the casts, since a negative value would become a huge unsigned one.
// Empty and reversed rectangles are refused as well.
bool ValidRect(const RECT& r, UINT w, UINT h)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<UINT>(r.right) <= w &&
           static_cast<UINT>(r.bottom) <= h;
}

// Shared end of both surface loads: scales the source to the destination rectangle, applies the
// key, and writes the surface back.
HRESULT PutPixels(IDirect3DSurface8* dest, const RECT* destRect, const std::vector<uint32_t>& src, UINT sw, UINT sh,
                  DWORD filter, D3DCOLOR colorKey)
{
    RECT dr = {0, 0, static_cast<LONG>(dest->Width()), static_cast<LONG>(dest->Height())};
    if (destRect) dr = *destRect;
    if (!ValidRect(dr, dest->Width(), dest->Height())) return D3DERR_INVALIDCALL;
    const UINT dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const DWORD fil = (filter == 0 || filter == D3DX_DEFAULT) ? D3DX_FILTER_BOX : filter;
    std::vector<uint32_t> scaled = Resample(src, sw, sh, dw, dh, fil);
    ApplyColorKey(scaled, colorKey);
    std::vector<uint32_t> whole;
    // A valid rectangle of full size must start at 0, 0, so the whole surface is replaced and its
    // old pixels need not be read.
    if (dw == dest->Width() && dh == dest->Height()) {
        whole = std::move(scaled);
    } else {
        // WriteARGB takes the complete surface, so a partial update reads it, overlays the
        // rectangle and writes it all back. A surface that cannot be read therefore refuses a
        // partial update.
        if (!dest->ReadARGB(whole)) return D3DERR_INVALIDCALL;
        for (UINT y = 0; y < dh; ++y)
            for (UINT x = 0; x < dw; ++x) whole[(dr.top + y) * dest->Width() + dr.left + x] = scaled[y * dw + x];
    }
    return dest->WriteARGB(whole) ? D3D_OK : D3DERR_INVALIDCALL;
}
}  // namespace

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* dest, const void*, const RECT* destRect,
                                   IDirect3DSurface8* source, const void*, const RECT* sourceRect, DWORD filter,
                                   D3DCOLOR colorKey)
{
    if (!dest || !source) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> all;
    // The source is copied out before anything is written, so source and destination may be the
    // same surface, even with overlapping rectangles.
    if (!source->ReadARGB(all)) return D3DERR_INVALIDCALL;
    RECT sr = {0, 0, static_cast<LONG>(source->Width()), static_cast<LONG>(source->Height())};
    if (sourceRect) sr = *sourceRect;
    if (!ValidRect(sr, source->Width(), source->Height())) return D3DERR_INVALIDCALL;
    const UINT sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    std::vector<uint32_t> part(static_cast<size_t>(sw) * sh);
    for (UINT y = 0; y < sh; ++y)
        for (UINT x = 0; x < sw; ++x) part[y * sw + x] = all[(sr.top + y) * source->Width() + sr.left + x];
    return PutPixels(dest, destRect, part, sw, sh, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* dest, const void*, const RECT* destRect, const void* sourceMemory,
                                  D3DFORMAT sourceFormat, UINT sourcePitch, const void*, const RECT* sourceRect,
                                  DWORD filter, D3DCOLOR colorKey)
{
    if (!dest || !sourceMemory || !sourceRect) return D3DERR_INVALIDCALL;
    const RECT& sr = *sourceRect;
    if (sr.left < 0 || sr.top < 0 || sr.right <= sr.left || sr.bottom <= sr.top) return D3DERR_INVALIDCALL;
    const UINT sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    // A DXT block covers 4 x 4 pixels and cannot be entered in the middle, so the left and top
    // edges must be multiples of 4.
    if (d3d8::IsCompressed(sourceFormat) && (sr.left % 4 || sr.top % 4)) return D3DERR_INVALIDCALL;
    d3d8::FormatInfo info;
    if (!d3d8::GetFormatInfo(sourceFormat, &info)) return D3DERR_INVALIDCALL;
    const uint8_t* base = static_cast<const uint8_t*>(sourceMemory);
    // For block formats the pitch spans a row of blocks. In DXT1, with 8-byte blocks, left 8 and
    // top 4 give row 1 and byte column 16.
    const UINT row = info.blockBytes ? sr.top / 4 : sr.top;
    const UINT col = info.blockBytes ? (sr.left / 4) * info.blockBytes : sr.left * info.bytesPerPixel;
    std::vector<uint32_t> part(static_cast<size_t>(sw) * sh);
    if (!d3d8::DecodeImage(sourceFormat, sw, sh, base + static_cast<size_t>(row) * sourcePitch + col, sourcePitch,
                           part.data()))
        return D3DERR_INVALIDCALL;
    return PutPixels(dest, destRect, part, sw, sh, filter, colorKey);
}

namespace {
// stb_image_write hands over the file in several pieces, so each is appended to what is already
// there.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}
}  // namespace

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface, const void*,
                               const RECT* sourceRect)
{
    if (!path || !surface) return D3DERR_INVALIDCALL;
    if (format != D3DXIFF_BMP) return E_NOTIMPL;
    std::vector<uint32_t> all;
    if (!surface->ReadARGB(all)) return D3DERR_INVALIDCALL;
    RECT sr = {0, 0, static_cast<LONG>(surface->Width()), static_cast<LONG>(surface->Height())};
    if (sourceRect) sr = *sourceRect;
    if (!ValidRect(sr, surface->Width(), surface->Height())) return D3DERR_INVALIDCALL;
    const UINT w = sr.right - sr.left, h = sr.bottom - sr.top;
    // Three bytes per pixel in R, G, B order, as stb_image_write takes them; it does the
    // reordering for BMP itself.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            const uint32_t p = all[(sr.top + y) * surface->Width() + sr.left + x];
            uint8_t* d = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            d[0] = (p >> 16) & 255;
            d[1] = (p >> 8) & 255;
            d[2] = p & 255;
        }
    // The whole file is made in memory first, so a failure never leaves a
    // half-written picture in place of a good one.
    std::vector<uint8_t> file;
    if (!stbi_write_bmp_to_func(&AppendBytes, &file, static_cast<int>(w), static_cast<int>(h), 3, rgb.data()))
        return E_FAIL;
    // Like every other writer: a new file made beside the target (never
    // through a link) and renamed over it once complete, so a failed write
    // leaves the previous picture as it was.
    std::string reason;
    if (!crt::WriteWholeFile(path, file.data(), file.size(), reason)) {
        ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Unable to write " << path << ": " << reason;
        return E_FAIL;
    }
    return D3D_OK;
}
