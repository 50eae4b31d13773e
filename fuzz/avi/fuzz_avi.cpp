// AVI movies as the engine plays them: the RIFF reader, the stream info, the
// frame reader in the stream's own layout and in 32 bits, and DrawDib into a
// DIB section of the frame's size.
#include <cstdint>
#include <cstring>

#include "fuzz_common.h"
#include "vfw/vfw.h"
#include "win32/windows.h"

namespace {

const LONG kMaxSide = 2048;  // the movie texture's own bound; larger frames are not drawn here
// Bounds the cost of one input: with the four probes, each Play call asks for at most 16 frames,
// however long the stream claims to be.
const LONG kMaxFrames = 12;

// A null `wanted` asks for the stream's own layout. A null `dc` turns drawing off, but every
// position is still requested from the reader.
void Play(PAVISTREAM stream, LPBITMAPINFOHEADER wanted, HDC dc, HDRAWDIB draw, LONG width, LONG height)
{
    PGETFRAME reader = AVIStreamGetFrameOpen(stream, wanted);
    if (!reader) return;
    const LONG start = AVIStreamStart(stream);
    const LONG length = AVIStreamLength(stream);
    // Positions around and far beyond the stream's range. With start 0 and length 5 they are -1,
    // 5, 6 and the largest LONG; they follow the sequential frames, so the reader has state by
    // then.
    const LONG probes[] = {start - 1, length, length + 1, 0x7FFFFFFF};
    for (LONG frame = 0; frame < kMaxFrames + 4; ++frame) {
        const LONG position = frame < kMaxFrames ? start + frame : probes[frame - kMaxFrames];
        auto* packed = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(reader, position));
        if (!packed || !dc) continue;
        // The pixels follow the header and its colour table of 4-byte entries: a 40-byte header
        // with 256 colours puts them at byte 1064.
        uint8_t* bits = reinterpret_cast<uint8_t*>(packed) + packed->biSize + 4 * packed->biClrUsed;
        DrawDibDraw(draw, dc, 0, 0, width, height, packed, bits, 0, 0, width, height, 0);
        // The same frame again with -1 for the sizes, which leaves DrawDibDraw to work them out
        // itself.
        DrawDibDraw(draw, dc, 0, 0, -1, -1, packed, bits, 0, 0, -1, -1, 0);
    }
    AVIStreamGetFrameClose(reader);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    AVIFileInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteTemp("movie.avi", data, size);
    PAVISTREAM stream = nullptr;
    if (AVIStreamOpenFromFile(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) != AVIERR_OK) {
        if (stream) __builtin_trap();  // a failed open hands out no stream
        return 0;
    }
    AVISTREAMINFO info{};
    AVIStreamInfo(stream, &info, sizeof(info));
    // The results are dropped; the calls are made for the time arithmetic on the file's own header
    // values.
    AVIStreamSampleToTime(stream, AVIStreamLength(stream));
    AVIStreamTimeToSample(stream, 1000);
    AVIStreamTimeToSample(stream, 0x7FFFFFFF);

    const LONG width = info.rcFrame.right - info.rcFrame.left;
    const LONG height = info.rcFrame.bottom - info.rcFrame.top;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HDRAWDIB draw = DrawDibOpen();
    // Outside these bounds `dc` and `bitmap` stay null, so both passes below read frames without
    // drawing.
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof(bi));
        bi.bmiHeader = {40, width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        uint32_t* pixels = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
        if (bitmap) SelectObject(dc, bitmap);
    }
    Play(stream, nullptr, bitmap ? dc : nullptr, draw, width, height);
    BITMAPINFOHEADER best{};
    best.biSize = sizeof(best);
    best.biWidth = width;
    best.biHeight = height;
    best.biPlanes = 1;
    best.biBitCount = 32;
    best.biCompression = BI_RGB;
    // Second pass over the same stream, now requesting 32-bit frames of the header's size.
    Play(stream, &best, bitmap ? dc : nullptr, draw, width, height);

    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    DrawDibClose(draw);
    AVIStreamRelease(stream);
    return 0;
}
