/*
 * Unpacks zlib data and decodes JPEG and PNG pictures held in memory into the image types.
 * inflate_exact fills a buffer of a size known beforehand, and the picture decoders return a new
 * image that the caller owns, or null. The JPEG path is split over several functions because
 * libjpeg reports fatal errors by a callback that must not return: JpegError jumps back into
 * RunJpegDecode, and decode_jpeg cleans up afterwards on either outcome.
 */
#include "gameswf/swf_codecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace gameswf {

bool inflate_exact(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out)
{
    out.assign(expected, 0);
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(expected);
    int result = Z_OK;
    while (result == Z_OK && z.avail_out > 0) result = inflate(&z, Z_NO_FLUSH);
    // The loop ends on a full buffer or on any result but Z_OK, such as the error for input that
    // runs out. Z_OK counts as success too, because the last byte may be written before zlib has
    // reached the end mark of the stream.
    const bool full = z.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END);
    inflateEnd(&z);
    return full;
}

namespace {

// base must stay the first member: libjpeg only knows a pointer to it, and JpegError casts that
// pointer back to the whole struct.
struct JpegErrors {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement may not return to the library.
void JpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void JpegMessage(j_common_ptr, int) {}

const int MAX_SIDE = 8192;

// Free of objects with destructors: libjpeg leaves by longjmp on bad data.
image::rgb* DecodeJpeg(jpeg_decompress_struct* info, const uint8_t* data, size_t size, image::rgb** out)
{
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return nullptr;
    // Must come between reading the header, which sets the defaults, and starting the
    // decompression, which uses them.
    info->out_color_space = JCS_RGB;
    if (info->image_width == 0 || info->image_height == 0 || info->image_width > MAX_SIDE ||
        info->image_height > MAX_SIDE) {
        return nullptr;
    }
    // The picture is stored through out as soon as it exists, so decode_jpeg can still free it
    // when a later call leaves by longjmp.
    jpeg_start_decompress(info);
    *out = image::create_rgb(static_cast<int>(info->output_width), static_cast<int>(info->output_height));
    if (!*out || info->output_components != 3) return nullptr;
    while (info->output_scanline < info->output_height) {
        // libjpeg moves output_scanline on with each row read, so the row pointer is worked out
        // anew every time.
        JSAMPROW row = (*out)->m_data + static_cast<size_t>(info->output_scanline) * (*out)->m_pitch;
        if (jpeg_read_scanlines(info, &row, 1) != 1) return nullptr;
    }
    jpeg_finish_decompress(info);
    return *out;
}

// Everything a JPEG decode touches, kept outside the frame that calls setjmp:
// after a longjmp that frame's own variables could hold stale values.
struct JpegDecode {
    jpeg_decompress_struct info;
    JpegErrors errors;
    image::rgb* out = nullptr;
    bool ok = false;
};

void RunJpegDecode(JpegDecode* job, const uint8_t* data, size_t size)
{
    // longjmp needs the frame that called setjmp to be still active, so the decode has to run
    // inside this call.
    if (setjmp(job->errors.jump) == 0) job->ok = DecodeJpeg(&job->info, data, size, &job->out) != nullptr;
}

}  // namespace

image::rgb* decode_jpeg(const uint8_t* tables, size_t tables_size, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> joined;
    if (tables && tables_size) joined.assign(tables, tables + tables_size);
    if (data && size) joined.insert(joined.end(), data, data + size);
    // Drop every EOI-SOI pair: it stands between the tables and the image, or
    // at the start of the data. Inside entropy-coded data 0xFF is always
    // followed by a zero or a restart marker, so no real bytes are lost.
    std::vector<uint8_t> clean;
    clean.reserve(joined.size() + 2);
    for (size_t i = 0; i < joined.size();) {
        // With tables FF D8 .. FF D9 followed by an image FF D8 .. FF D9, the four bytes at the
        // seam go, which leaves one stream with a single start and a single end.
        if (i + 3 < joined.size() && joined[i] == 0xFF && joined[i + 1] == 0xD9 && joined[i + 2] == 0xFF &&
            joined[i + 3] == 0xD8) {
            i += 4;
            continue;
        }
        clean.push_back(joined[i++]);
    }
    if (clean.size() < 4) return nullptr;

    JpegDecode job;
    // Fills in the default callbacks, so the two replacements below have to come after it.
    job.info.err = jpeg_std_error(&job.errors.base);
    job.errors.base.error_exit = JpegError;
    job.errors.base.emit_message = JpegMessage;
    jpeg_create_decompress(&job.info);
    RunJpegDecode(&job, clean.data(), clean.size());
    jpeg_destroy_decompress(&job.info);
    if (!job.ok) {
        // May be a half-filled picture, or null if the failure came before it was made.
        delete job.out;
        return nullptr;
    }
    return job.out;
}

bool is_png(const uint8_t* data, size_t size)
{
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return data && size >= 8 && std::memcmp(data, sig, 8) == 0;
}

bool is_gif(const uint8_t* data, size_t size) { return data && size >= 6 && std::memcmp(data, "GIF8", 4) == 0; }

image::rgba* decode_png(const uint8_t* data, size_t size)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) return nullptr;
    if (png.width == 0 || png.height == 0 || png.width > MAX_SIDE || png.height > MAX_SIDE) {
        png_image_free(&png);
        return nullptr;
    }
    // Makes libpng convert palette, grey and 16-bit pictures to eight-bit RGBA, the layout that
    // create_rgba allocates.
    png.format = PNG_FORMAT_RGBA;
    std::unique_ptr<image::rgba> out(image::create_rgba(static_cast<int>(png.width), static_cast<int>(png.height)));
    if (!out || !png_image_finish_read(&png, nullptr, out->m_data, out->m_pitch, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    return out.release();
}

}  // namespace gameswf
