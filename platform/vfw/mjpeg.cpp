/*
 * Decodes one JPEG image through libjpeg into bottom-up blue, green, red rows. DecodeMjpegFrame
 * owns the buffers and the libjpeg state and sets the jump target, Decode makes the library calls
 * in order, and OnError jumps out of them on a fatal error. Whether Decode returns or is jumped
 * out of, control reaches the destroy call that frees libjpeg's memory.
 */
#include "vfw/mjpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "vfw/dib_blit.h"

namespace vfw {

namespace {

struct ErrorManager {
    // Must stay the first member: OnError casts the pointer to it back to ErrorManager.
    jpeg_error_mgr base;
    jmp_buf jump;
};

void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

// Kept free of objects with destructors: libjpeg reports errors by longjmp.
bool Decode(jpeg_decompress_struct* info, const uint8_t* data, size_t size, int width, int height,
            uint8_t* out, size_t stride, uint8_t* row)
{
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    // Checked before any row is written, because row and out were sized from width and height.
    if (static_cast<int>(info->output_width) != width || static_cast<int>(info->output_height) != height ||
        info->output_components != 3) {
        return false;
    }
    while (info->output_scanline < info->output_height) {
        const int y = static_cast<int>(info->output_scanline);
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(info, rows, 1) != 1) return false;
        // JPEG rows arrive top first; at height 480, row 0 goes to memory row 479.
        uint8_t* dst = out + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = row[x * 3 + 2];
            dst[x * 3 + 1] = row[x * 3 + 1];
            dst[x * 3 + 2] = row[x * 3 + 0];
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

bool DecodeMjpegFrame(const uint8_t* data, size_t size, int width, int height, std::vector<uint8_t>& dib)
{
    if (!data || size < 4 || width <= 0 || height <= 0) return false;
    const size_t stride = DibStride(width, 24);
    dib.assign(stride * height, 0);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);

    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    jpeg_create_decompress(&info);
    // Volatile, so that its value is still defined after a longjmp.
    volatile bool ok = false;
    if (setjmp(errors.jump) == 0) {
        ok = Decode(&info, data, size, width, height, dib.data(), stride, row.data());
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace vfw
