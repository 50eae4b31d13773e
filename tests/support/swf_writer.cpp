/*
 * Builds small SWF files in memory, together with the JPEG and PNG images that can go into them or
 * be compared with them. Bits packs values most significant bit first and realigns to a byte
 * before whole-byte fields. Movie methods fill a local Bits with one record body and hand it to
 * tag(), which adds the header and appends the result to m_tags in call order. build() then puts
 * the file header in front of those tags and may compress the result. The order of calls is
 * therefore the order of tags in the file, so define a character before placing it.
 */
#include "swf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace swftest {

// Takes the low n bits of v, highest first, so ubits(5, 3) appends 1, 0, 1. Up to seven bits wait
// in m_acc until later calls or flush() complete the byte.
void Bits::ubits(uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        m_acc = static_cast<uint8_t>((m_acc << 1) | ((v >> i) & 1));
        if (++m_used == 8) {
            m_bytes.push_back(m_acc);
            m_acc = 0;
            m_used = 0;
        }
    }
}

void Bits::flush()
{
    if (m_used) {
        // Shifts the pending bits to the top of the byte and fills the rest with zeros: pending
        // 101 becomes 0xA0. On a byte boundary nothing is written, so repeated flushes are
        // harmless.
        m_bytes.push_back(static_cast<uint8_t>(m_acc << (8 - m_used)));
        m_acc = 0;
        m_used = 0;
    }
}

void Bits::u8(uint32_t v)
{
    // Byte fields start on a byte boundary, so a half-filled byte is closed first. The mask keeps
    // only the low 8 bits, which lets u16 and u32 pass wider values down and come out
    // little-endian.
    flush();
    m_bytes.push_back(v & 0xFF);
}
void Bits::u16(uint32_t v)
{
    u8(v);
    u8(v >> 8);
}
void Bits::u32(uint32_t v)
{
    u16(v);
    u16(v >> 16);
}
void Bits::str(const std::string& s)
{
    flush();
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    m_bytes.push_back(0);
}
void Bits::raw(const std::vector<uint8_t>& b)
{
    flush();
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
}

// Smallest two's complement width that holds v, sign bit included. 0 and -1 need 1 bit, 1 needs 2,
// 20 needs 6 (range -32 to 31). The n < 32 test comes first and keeps the shift at 30 or below.
int SignedBits(int32_t v)
{
    int n = 1;
    while (n < 32 && !(v >= -(1 << (n - 1)) && v < (1 << (n - 1)))) ++n;
    return n;
}

void Bits::rect(int x0, int x1, int y0, int y1)
{
    flush();
    int n = 1;
    // The four fields share one width, so the widest value decides. For 0, 11000, 0, 8000 that is
    // 15 bits, because 11000 is below 16384. The count itself has 5 bits, so it must not exceed
    // 31.
    for (int v : {x0, x1, y0, y1}) n = std::max(n, SignedBits(v));
    ubits(n, 5);
    for (int v : {x0, x1, y0, y1}) sbits(v, n);
    flush();
}

void Bits::matrix(double sx, double sy, int tx, int ty)
{
    flush();
    const bool scale = sx != 1.0 || sy != 1.0;
    ubits(scale, 1);
    if (scale) {
        // Scales are 16.16 fixed point: 20 becomes 1310720, which needs 22 bits.
        const int a = static_cast<int>(std::lround(sx * 65536)), d = static_cast<int>(std::lround(sy * 65536));
        const int n = std::max(SignedBits(a), SignedBits(d));
        ubits(n, 5);
        sbits(a, n);
        sbits(d, n);
    }
    // Clear flag for rotation and skew, so no such terms follow.
    ubits(0, 1);
    const int n = std::max({SignedBits(tx), SignedBits(ty), 1});
    ubits(n, 5);
    sbits(tx, n);
    sbits(ty, n);
    flush();
}

void Bits::cxform(const int mult[4], const int add[4])
{
    flush();
    // The add flag precedes the multiply flag, yet the multiply terms come first in the data
    // below. Either pointer may be null, and its terms are then left out.
    ubits(add != nullptr, 1);
    ubits(mult != nullptr, 1);
    int n = 1;
    for (int i = 0; i < 4; ++i) {
        if (mult) n = std::max(n, SignedBits(mult[i]));
        if (add) n = std::max(n, SignedBits(add[i]));
    }
    // Only 4 bits hold the width, so terms must fit in 15 signed bits.
    ubits(n, 4);
    if (mult)
        for (int i = 0; i < 4; ++i) sbits(mult[i], n);
    if (add)
        for (int i = 0; i < 4; ++i) sbits(add[i], n);
    flush();
}

Movie::Movie(int w, int h, double rate, int frames) : m_w(w), m_h(h), m_rate(rate), m_frames(frames) {}

void Movie::tag(int code, const std::vector<uint8_t>& body, bool long_form)
{
    Bits b;
    // The short header keeps the length in its low 6 bits, where 63 is reserved to announce a
    // separate 32-bit length. Bodies up to 62 bytes can use it: code 9 with 3 bytes gives 0x0243.
    // long_form forces the longer header whatever the size.
    if (body.size() < 63 && !long_form) {
        b.u16((code << 6) | static_cast<int>(body.size()));
    } else {
        b.u16((code << 6) | 0x3F);
        b.u32(static_cast<uint32_t>(body.size()));
    }
    b.raw(body);
    auto& bytes = b.bytes();
    m_tags.insert(m_tags.end(), bytes.begin(), bytes.end());
}

void Movie::background(Color c) { tag(9, {c.r, c.g, c.b}); }

namespace {
// A negative bitmap_id selects a solid RGBA fill; otherwise the bitmap is used, clamped at its
// edges or repeated.
void FillStyle(Bits& b, Color fill, int bitmap_id, bool clamp)
{
    if (bitmap_id < 0) {
        b.u8(0x00);
        b.u8(fill.r), b.u8(fill.g), b.u8(fill.b), b.u8(fill.a);
    } else {
        b.u8(clamp ? 0x41 : 0x40);
        b.u16(bitmap_id);
        // Shape coordinates are twips, 20 to a pixel, so a scale of 20 shows one bitmap pixel per
        // screen pixel. With no translation the bitmap starts at the shape's origin, not at the
        // rectangle's corner.
        b.matrix(20, 20, 0, 0);
    }
}

// A negative fill0 or line leaves that selection out of the record. Indices are written in 1 bit,
// so they must be 0 or 1 and the shape must declare 1-bit index widths.
void StyleChange(Bits& b, bool move, int x, int y, int fill0, int line)
{
    b.ubits(0, 1);
    b.ubits((line >= 0 ? 0x08 : 0) | (fill0 >= 0 ? 0x02 : 0) | (move ? 0x01 : 0), 5);
    if (move) {
        const int n = std::max(SignedBits(x), SignedBits(y));
        b.ubits(n, 5);
        b.sbits(x, n);
        b.sbits(y, n);
    }
    if (fill0 >= 0) b.ubits(fill0, 1);
    if (line >= 0) b.ubits(line, 1);
}

void StraightEdge(Bits& b, int dx, int dy)
{
    // The width is stored minus 2 in 4 bits, hence the minimum of 2 and a limit of 17 bits per
    // delta.
    const int n = std::max({SignedBits(dx), SignedBits(dy), 2});
    b.ubits(1, 1);
    b.ubits(1, 1);
    b.ubits(n - 2, 4);
    b.ubits(1, 1);  // general line
    b.sbits(dx, n);
    b.sbits(dy, n);
}

// The control point is relative to the current position, and the anchor is relative to the control
// point.
void CurvedEdge(Bits& b, int cx, int cy, int ax, int ay)
{
    const int n = std::max({SignedBits(cx), SignedBits(cy), SignedBits(ax), SignedBits(ay), 2});
    b.ubits(1, 1);
    b.ubits(0, 1);
    b.ubits(n - 2, 4);
    b.sbits(cx, n);
    b.sbits(cy, n);
    b.sbits(ax, n);
    b.sbits(ay, n);
}
}  // namespace

void Movie::rect_shape(int id, int x0, int y0, int x1, int y1, Color fill, int bitmap_id, bool clamp, int line_width,
                       Color line)
{
    Bits b;
    b.u16(id);
    b.rect(x0, x1, y0, y1);
    b.u8(1);
    FillStyle(b, fill, bitmap_id, clamp);
    b.u8(line_width > 0 ? 1 : 0);
    if (line_width > 0) {
        b.u16(line_width);
        b.u8(line.r), b.u8(line.g), b.u8(line.b), b.u8(line.a);
    }
    b.flush();
    // Index widths for fills and lines. They must match what StyleChange writes: 1 bit for the
    // fill, and 1 for the line only when there is a stroke.
    b.ubits(1, 4);
    b.ubits(line_width > 0 ? 1 : 0, 4);
    StyleChange(b, true, x0, y0, 1, line_width > 0 ? 1 : -1);
    // Four deltas walk around the rectangle and return to the start, closing the outline.
    StraightEdge(b, x1 - x0, 0);
    StraightEdge(b, 0, y1 - y0);
    StraightEdge(b, x0 - x1, 0);
    StraightEdge(b, 0, y0 - y1);
    // Six zero bits end the shape: a non-edge record with no flags set.
    b.ubits(0, 6);
    tag(32, b.bytes());
}

void Movie::circle_shape(int id, int cx, int cy, int r, Color fill)
{
    Bits b;
    b.u16(id);
    b.rect(cx - r, cx + r, cy - r, cy + r);
    b.u8(1);
    FillStyle(b, fill, -1, false);
    b.u8(0);
    b.flush();
    b.ubits(1, 4);
    b.ubits(0, 4);
    StyleChange(b, true, cx + r, cy, 1, -1);
    // Four quarter arcs, each a quadratic through the square's corner.
    const int dirs[4][4] = {{0, r, -r, 0}, {-r, 0, 0, -r}, {0, -r, r, 0}, {r, 0, 0, r}};
    for (const auto& d : dirs) CurvedEdge(b, d[0], d[1], d[2], d[3]);
    b.ubits(0, 6);
    tag(32, b.bytes());
}

void Movie::place(int depth, int id, int tx, int ty, int clip_depth, const int* mult, const int* add)
{
    Bits b;
    const bool cx = mult || add;
    // The flags announce which optional fields follow, so each must agree with the writes below.
    // Matrix and character id are always present. A clip_depth of 0 means the character is not a
    // mask.
    b.u8((clip_depth ? 0x40 : 0) | (cx ? 0x08 : 0) | 0x04 | 0x02);
    b.u16(depth);
    b.u16(id);
    b.matrix(1, 1, tx, ty);
    if (cx) b.cxform(mult, add);
    if (clip_depth) b.u16(clip_depth);
    tag(26, b.bytes());
}

void Movie::move(int depth, int tx, int ty)
{
    Bits b;
    // Sets the move flag without the character flag, so the object already at this depth stays and
    // only its matrix is replaced.
    b.u8(0x04 | 0x01);
    b.u16(depth);
    b.matrix(1, 1, tx, ty);
    tag(26, b.bytes());
}

void Movie::remove(int depth)
{
    Bits b;
    b.u16(depth);
    tag(28, b.bytes());
}

void Movie::fscommand(const std::string& command, const std::string& arg)
{
    Bits payload;
    payload.str("FSCommand:" + command);
    payload.str(arg);
    Bits b;
    // GetURL action with its byte length, holding two zero-terminated strings: the URL and the
    // target. The zero byte after it ends the action list.
    b.u8(0x83);
    b.u16(static_cast<uint32_t>(payload.bytes().size()));
    b.raw(payload.bytes());
    b.u8(0);
    tag(12, b.bytes());
}

// Sends the same command through the stack: the URL comes from a constant pool, the argument is
// pushed as a literal string, and GetURL2 takes both. The URL must be pushed first, as the target
// is popped before it.
void Movie::fscommand2(const std::string& command, const std::string& arg)
{
    Bits pool;
    pool.u16(1);
    pool.str("FSCommand:" + command);
    Bits push;
    push.u8(8);  // constant 0
    push.u8(0);
    push.u8(0);  // string
    push.str(arg);
    Bits b;
    b.u8(0x88);
    b.u16(static_cast<uint32_t>(pool.bytes().size()));
    b.raw(pool.bytes());
    b.u8(0x96);
    b.u16(static_cast<uint32_t>(push.bytes().size()));
    b.raw(push.bytes());
    b.u8(0x9A);
    b.u16(1);
    b.u8(0);
    b.u8(0);
    tag(12, b.bytes());
}

void Movie::stop_action() { tag(12, {0x07, 0x00}); }

void Movie::define_sound(int id, int format, int rate_code, bool bits16, bool stereo, uint32_t samples,
                         const std::vector<uint8_t>& data)
{
    Bits b;
    b.u16(id);
    // Format sits in the top 4 bits, rate code in the next 2, then sample size and channels.
    // Format 2 at rate 3, 16-bit stereo, gives 0x2F.
    b.u8((format << 4) | (rate_code << 2) | (bits16 ? 2 : 0) | (stereo ? 1 : 0));
    b.u32(samples);
    b.raw(data);
    tag(14, b.bytes(), true);
}

void Movie::start_sound(int id, bool stop, int loops)
{
    Bits b;
    b.u16(id);
    b.u8((stop ? 0x20 : 0) | (loops ? 0x04 : 0));
    if (loops) b.u16(loops);
    tag(15, b.bytes());
}

namespace {
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in)
{
    // compressBound gives the worst-case size, so the output fits in one call; compress2 then sets
    // size to the real length for the trim.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), 9);
    out.resize(size);
    return out;
}
}  // namespace

void Movie::lossless(int id, int w, int h, const std::vector<Color>& pixels, bool with_alpha)
{
    std::vector<uint8_t> raw;
    // Four bytes per pixel, alpha first, so rows need no padding. Without alpha the first byte is
    // zero and the tag code changes to match.
    for (const Color& c : pixels) raw.insert(raw.end(), {static_cast<uint8_t>(with_alpha ? c.a : 0), c.r, c.g, c.b});
    Bits b;
    b.u16(id);
    b.u8(5);
    b.u16(w);
    b.u16(h);
    b.raw(Deflate(raw));
    tag(with_alpha ? 36 : 20, b.bytes(), true);
}

void Movie::lossless_palette(int id, int w, int h, const std::vector<Color>& palette, const std::vector<uint8_t>& index)
{
    std::vector<uint8_t> raw;
    for (const Color& c : palette) raw.insert(raw.end(), {c.r, c.g, c.b});
    // Rows of indices are padded to a multiple of 4 bytes: a width of 5 takes 8. The palette
    // precedes them in the same compressed block.
    const int row = (w + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < row; ++x) raw.push_back(x < w ? index[y * w + x] : 0);
    Bits b;
    b.u16(id);
    b.u8(3);
    b.u16(w);
    b.u16(h);
    // Stores the entry count minus one, so the palette must have 1 to 256 colors.
    b.u8(static_cast<uint32_t>(palette.size() - 1));
    b.raw(Deflate(raw));
    tag(20, b.bytes(), true);
}

void Movie::jpeg2(int id, const std::vector<uint8_t>& data)
{
    Bits b;
    b.u16(id);
    b.raw(data);
    tag(21, b.bytes(), true);
}

void Movie::jpeg3(int id, const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alpha)
{
    Bits b;
    b.u16(id);
    // The JPEG length tells a reader where the compressed alpha data begins.
    b.u32(static_cast<uint32_t>(jpeg.size()));
    b.raw(jpeg);
    b.raw(Deflate(alpha));
    tag(35, b.bytes(), true);
}

// Carries no id: one set of tables serves the images written by bits(), which hold no tables of
// their own.
void Movie::jpeg_tables(const std::vector<uint8_t>& tables) { tag(8, tables, true); }

void Movie::bits(int id, const std::vector<uint8_t>& image)
{
    Bits b;
    b.u16(id);
    b.raw(image);
    tag(6, b.bytes(), true);
}

void Movie::sprite(int id, int frames, const Movie& inner)
{
    Bits b;
    b.u16(id);
    b.u16(frames);
    // Copies the tags inner has gathered so far; later additions to it have no effect here. Its
    // size and rate are not used. The zero word that follows is the End tag closing the sprite's
    // own list.
    b.raw(inner.m_tags);
    b.u16(0);
    tag(39, b.bytes(), true);
}

std::vector<uint8_t> Movie::build(bool compressed) const
{
    Bits body;
    body.rect(0, m_w * 20, 0, m_h * 20);
    // Frame rate is 8.8 fixed point, so 12 is stored as 3072.
    body.u16(static_cast<uint32_t>(std::lround(m_rate * 256)));
    body.u16(m_frames);
    body.raw(m_tags);
    std::vector<uint8_t> payload = body.bytes();
    std::vector<uint8_t> out = {static_cast<uint8_t>(compressed ? 'C' : 'F'), 'W', 'S', 8};
    // Counts the 8 header bytes plus the uncompressed payload, so it must be taken before Deflate.
    // The header itself stays uncompressed in both forms.
    const uint32_t length = static_cast<uint32_t>(payload.size() + 8);
    for (int i = 0; i < 4; ++i) out.push_back((length >> (8 * i)) & 0xFF);
    if (compressed) payload = Deflate(payload);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

namespace {
// The caller must keep errors, buffer and size alive while info is in use, since the library holds
// pointers to them, and must free the buffer afterwards.
void StartJpeg(jpeg_compress_struct& info, jpeg_error_mgr& errors, int w, int h, unsigned char** buffer,
               unsigned long* size)
{
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Defaults depend on the input color space, so that is set first. Quality comes after, because
    // the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
}

void WriteRows(jpeg_compress_struct& info, int w, Color c)
{
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), {c.r, c.g, c.b});
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    // Finishing flushes the encoder and stores the final buffer address and size, so callers read
    // them only after this.
    jpeg_finish_compress(&info);
}
}  // namespace

std::vector<uint8_t> EncodeJpeg(int w, int h, Color c, bool prefix_bogus_markers)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    StartJpeg(info, errors, w, h, &buffer, &size);
    jpeg_start_compress(&info, TRUE);
    WriteRows(info, w, c);
    // An end-of-image marker followed by a start-of-image marker, placed ahead of the real
    // stream's own start.
    const std::vector<uint8_t> markers = {0xFF, 0xD9, 0xFF, 0xD8};
    std::vector<uint8_t> out(prefix_bogus_markers ? markers.size() : 0);
    if (prefix_bogus_markers) std::copy(markers.begin(), markers.end(), out.begin());
    out.resize(out.size() + size);
    std::copy(buffer, buffer + size, out.end() - static_cast<std::ptrdiff_t>(size));
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

void EncodeJpegSplit(int w, int h, Color c, std::vector<uint8_t>& tables, std::vector<uint8_t>& image)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    StartJpeg(info, errors, w, h, &buffer, &size);
    // Writes a tables-only stream and marks the tables as sent. The FALSE passed to
    // jpeg_start_compress then keeps them out of the image stream.
    jpeg_write_tables(&info);
    tables.assign(buffer, buffer + size);
    free(buffer);
    // Clearing the pointer and size makes the next jpeg_mem_dest allocate a fresh buffer instead
    // of reusing the freed one.
    buffer = nullptr;
    size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    jpeg_start_compress(&info, FALSE);
    WriteRows(info, w, c);
    image.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
}

std::vector<uint8_t> EncodePng(int w, int h, const std::vector<Color>& rgba)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = w;
    png.height = h;
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels;
    for (const Color& c : rgba) pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the size needed; the second call writes the data.
    // A row stride of 0 means tightly packed rows, so rgba must hold w * h colors.
    png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs first so the file is closed even after a short write, and its result counts
    // because buffered data may fail only at that point.
    return std::fclose(f) == 0 && ok;
}

}  // namespace swftest
