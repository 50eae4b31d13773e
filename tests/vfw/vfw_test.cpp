/*
 * Checks AVI reading, GDI bitmap handles and DrawDib drawing through the Video for Windows calls.
 * Most AVI cases build a file from an AviSpec, save it and open it with Player, which decodes a
 * frame and draws it into a 32-bit DIB section. Pixels read from there are compared with what
 * avitest::Pixel gives for the same spec. The GDI and DrawDib cases make their handles directly,
 * and the last case plays randomly damaged files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/avi_writer.h"
#include "vfw/vfw.h"

using avitest::AviSpec;
using avitest::Index;

namespace {

// Plays a file the way the engine's movie texture does: a 32-bit bottom-up
// DIB section in a memory DC, the default frame format, DrawDib in between.
class Player {
public:
    // If the stream does not open, the constructor stops early and the reader, bitmap and pixel
    // pointer stay null. Callers therefore check m_Open before using Show or At.
    explicit Player(const std::string& path)
    {
        m_Dc = CreateCompatibleDC(nullptr);
        m_Draw = DrawDibOpen();
        AVIFileInit();
        m_Open = AVIStreamOpenFromFile(&m_Stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr);
        if (m_Open != AVIERR_OK) return;
        AVIStreamInfo(m_Stream, &m_Info, sizeof(m_Info));
        m_Width = m_Info.rcFrame.right - m_Info.rcFrame.left;
        m_Height = m_Info.rcFrame.bottom - m_Info.rcFrame.top;
        BITMAPINFO bi;
        std::memset(&bi, 0, sizeof(bi));
        // The positive height makes the section bottom-up, and 32-bit pixels need no row padding,
        // so At can index the memory as a plain array.
        bi.bmiHeader = {40, m_Width, m_Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // m_Pixels points into memory that belongs to m_Bitmap and is valid only as long as the
        // bitmap is.
        m_Bitmap = CreateDIBSection(m_Dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_Pixels), nullptr, 0);
        SelectObject(m_Dc, m_Bitmap);
        // A null format asks for the default one, which the format tests expect to have the file's
        // own bit depth.
        m_Reader = AVIStreamGetFrameOpen(m_Stream, nullptr);
    }
    ~Player()
    {
        // The reader is closed before the stream it reads from. The null checks cover a failed
        // open, while AVIFileExit runs in either case because AVIFileInit did too.
        if (m_Reader) AVIStreamGetFrameClose(m_Reader);
        if (m_Bitmap) DeleteObject(m_Bitmap);
        if (m_Stream) AVIStreamRelease(m_Stream);
        AVIFileExit();
        DrawDibClose(m_Draw);
        DeleteDC(m_Dc);
    }

    // Decodes a frame into the DIB section; false when the frame is unreadable.
    bool Show(int frame)
    {
        auto* packed = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(m_Reader, frame));
        if (!packed) return false;
        // A packed DIB is a header, a colour table of 4-byte entries and then the pixels. With 16
        // colours the pixels start at 40 + 64 = 104, and without a table at 40.
        uint8_t* bits = reinterpret_cast<uint8_t*>(packed) + packed->biSize + 4 * packed->biClrUsed;
        return DrawDibDraw(m_Draw, m_Dc, 0, 0, m_Width, m_Height, packed, bits, 0, 0, m_Width, m_Height, 0) != 0;
    }

    // Pixel of the picture (y from the top) as 0xAARRGGBB.
    uint32_t At(int x, int y) const
    {
        // Memory row 0 is the bottom line, so in a picture of height 3, y = 0 reads row 2.
        const size_t memoryRow = m_Height - 1 - y;
        return m_Pixels[memoryRow * m_Width + x];
    }

    HRESULT m_Open = AVIERR_FILEOPEN;
    HDC m_Dc = nullptr;
    HDRAWDIB m_Draw = nullptr;
    PAVISTREAM m_Stream = nullptr;
    PGETFRAME m_Reader = nullptr;
    HBITMAP m_Bitmap = nullptr;
    uint32_t* m_Pixels = nullptr;
    AVISTREAMINFO m_Info{};
    LONG m_Width = 0, m_Height = 0;
};

// The alpha byte is set because the drawn pixels are expected to be opaque and are compared as
// whole words.
uint32_t Packed(avitest::Rgb c) { return 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b; }

// Returns the largest difference in a single channel, alpha included. For 0xFF102030 and
// 0xFF0C2035 the channels differ by 0, 4, 0 and 5, so the result is 5.
int Distance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return worst;
}

// Returns the name so that the call can stand directly in a Player constructor. EXPECT is used
// because ASSERT cannot appear in a function that returns a value.
std::string Save(const std::string& name, const AviSpec& spec)
{
    EXPECT_TRUE(avitest::WriteFile(name, avitest::MakeAvi(spec)));
    return name;
}

// nativeBits is the depth the default reader must deliver, and tolerance the largest channel error
// allowed: 0 for uncompressed frames, 12 for lossy MJPEG. The name becomes both the file name and
// the test suffix, so it is limited to letters, digits and underscores.
struct FormatCase {
    const char* name;
    int bits;
    bool mjpeg;
    Index index;
    bool withAudio;
    int nativeBits;
    int tolerance;
};

class AviFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AviFormats, DecodesEveryFrameIntoBottomUpRows)
{
    const FormatCase& c = GetParam();
    AviSpec spec;
    spec.bits = c.bits;
    spec.mjpeg = c.mjpeg;
    spec.index = c.index;
    spec.withAudio = c.withAudio;
    const std::string path = Save(std::string(c.name) + ".avi", spec);

    Player p(path);
    ASSERT_EQ(p.m_Open, AVIERR_OK);
    EXPECT_EQ(p.m_Info.fccType, streamtypeVIDEO);
    EXPECT_EQ(p.m_Width, 5);
    EXPECT_EQ(p.m_Height, 3);
    EXPECT_EQ(AVIStreamLength(p.m_Stream), 3);
    EXPECT_EQ(AVIStreamSampleToTime(p.m_Stream, 3), 300);
    ASSERT_NE(p.m_Reader, nullptr);

    auto* packed = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(p.m_Reader, 0));
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->biBitCount, c.nativeBits);
    EXPECT_EQ(packed->biWidth, 5);
    EXPECT_EQ(packed->biHeight, 3);
    // The 8-bit files declare 16 colours rather than 256, so a reader that assumed a full table
    // would misplace the pixels.
    EXPECT_EQ(packed->biClrUsed, c.nativeBits == 8 ? 16u : 0u);

    // Going back to frame 1 checks that reading does not depend on forward order. It also leaves
    // frame 1 in the bitmap for the m_Pixels[0] check after the loop.
    for (int frame : {0, 1, 2, 1}) {
        ASSERT_TRUE(p.Show(frame)) << frame;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_LE(Distance(p.At(x, y), Packed(avitest::Pixel(spec, frame, x, y))), c.tolerance)
                    << "frame " << frame << " at " << x << "," << y;
    }
    // The first word in memory is the bottom-left pixel of the picture.
    EXPECT_LE(Distance(p.m_Pixels[0], Packed(avitest::Pixel(spec, 1, 0, 2))), c.tolerance);
    // Three frames make 0 to 2 the valid range, so both neighbours of that range must give null.
    EXPECT_EQ(AVIStreamGetFrame(p.m_Reader, 3), nullptr);
    EXPECT_EQ(AVIStreamGetFrame(p.m_Reader, -1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AviFormats, ::testing::Values(
    FormatCase{"rgb24", 24, false, Index::RELATIVE, false, 24, 0},
    FormatCase{"rgb32", 32, false, Index::RELATIVE, false, 32, 0},
    FormatCase{"pal8", 8, false, Index::RELATIVE, false, 8, 0},
    FormatCase{"mjpeg", 24, true, Index::RELATIVE, false, 24, 12},
    FormatCase{"absolute_index", 24, false, Index::ABSOLUTE, false, 24, 0},
    FormatCase{"no_index", 32, false, Index::NONE, false, 32, 0},
    FormatCase{"audio_first", 8, false, Index::RELATIVE, true, 8, 0},
    FormatCase{"audio_first_no_index", 24, true, Index::NONE, true, 24, 12}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(AviFrames, BrokenFrameFailsAloneAndEmptyFrameRepeatsThePictureBefore)
{
    for (bool mjpeg : {false, true}) {
        AviSpec spec;
        spec.mjpeg = mjpeg;
        // Only the damaged frame may fail; the frames on both sides must still decode, for raw and
        // MJPEG data alike.
        spec.truncatedFrame = 1;
        Player p(Save(mjpeg ? "broken_mjpeg.avi" : "broken_raw.avi", spec));
        ASSERT_EQ(p.m_Open, AVIERR_OK);
        EXPECT_TRUE(p.Show(0));
        EXPECT_FALSE(p.Show(1)) << mjpeg;
        EXPECT_TRUE(p.Show(2));
    }
    AviSpec spec;
    spec.emptyFrame = 2;
    Player p(Save("dropped.avi", spec));
    ASSERT_TRUE(p.Show(1));
    ASSERT_TRUE(p.Show(2));
    // Frame 2 holds no data, so showing it succeeds with the picture of frame 1.
    EXPECT_EQ(p.At(0, 0), Packed(avitest::Pixel(spec, 1, 0, 0)));
}

TEST(AviFrames, AskedFormatsConvertTheFrame)
{
    AviSpec spec;
    spec.bits = 8;
    Player p(Save("wanted.avi", spec));
    BITMAPINFOHEADER want{40, 5, 3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    PGETFRAME reader = AVIStreamGetFrameOpen(p.m_Stream, &want);
    ASSERT_NE(reader, nullptr);
    auto* packed = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(reader, 2));
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->biBitCount, 32);
    // A 32-bit uncompressed DIB has no colour table here, so the pixels follow the header
    // directly. The first one is bottom-left, which is (0, 2) in a picture of height 3.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(packed + 1);
    EXPECT_EQ(px[0], Packed(avitest::Pixel(spec, 2, 0, 2)));
    // A format nobody can produce is refused.
    BITMAPINFOHEADER compressed = want;
    compressed.biCompression = mmioFOURCC('X', 'V', 'I', 'D');
    EXPECT_EQ(AVIStreamGetFrameOpen(p.m_Stream, &compressed), nullptr);
    // The reader keeps its stream alive after the stream is released.
    AVIStreamRelease(p.m_Stream);
    // Cleared so that the destructor of Player does not release the stream a second time.
    p.m_Stream = nullptr;
    EXPECT_NE(AVIStreamGetFrame(reader, 0), nullptr);
    EXPECT_EQ(AVIStreamGetFrameClose(reader), AVIERR_OK);
    // A second close must report an error instead of freeing the reader again.
    EXPECT_NE(AVIStreamGetFrameClose(reader), AVIERR_OK);
}

TEST(AviTiming, RatesWithoutDivisionByZero)
{
    struct Case {
        uint32_t scale, rate, usPerFrame;
        // Expected time of sample 3, which is 3 * 1000 * scale / rate: 1/10 gives 300, and
        // 1001/30000 gives 100.1, cut to 100. With scale and rate both 0 the frame duration from
        // the header is used, 3 * 40000 us = 120 ms. When nothing usable is left the time is 0.
        LONG msForThree;
    } cases[] = {{1, 10, 0, 300}, {1001, 30000, 0, 100}, {0, 0, 40000, 120}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    int n = 0;
    for (const Case& c : cases) {
        AviSpec spec;
        spec.scale = c.scale;
        spec.rate = c.rate;
        spec.microSecPerFrame = c.usPerFrame;
        Player p(Save("rate" + std::to_string(n++) + ".avi", spec));
        ASSERT_EQ(p.m_Open, AVIERR_OK);
        // n was already advanced when the file was named, so a failure printed as 1 belongs to
        // rate0.avi.
        EXPECT_EQ(AVIStreamSampleToTime(p.m_Stream, 3), c.msForThree) << n;
        EXPECT_GE(AVIStreamTimeToSample(p.m_Stream, 1000), 0);
    }
    // A stream without frames opens with length 0 and reads no frame.
    AviSpec empty;
    empty.frames = 0;
    Player p(Save("empty.avi", empty));
    ASSERT_EQ(p.m_Open, AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(p.m_Stream), 0);
    EXPECT_EQ(AVIStreamGetFrame(p.m_Reader, 0), nullptr);
}

TEST(AviOpen, BadFilesAreRefusedWithoutAStream)
{
    std::vector<uint8_t> good = avitest::MakeAvi(AviSpec{});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"not_riff", std::vector<uint8_t>(100, 'x')},
        {"header_only", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"cut_in_hdrl", std::vector<uint8_t>(good.begin(), good.begin() + 90)},
    };
    AviSpec huge;
    huge.width = 100000;
    // A stream without frames is acceptable by itself, as the timing test shows, so the refusal
    // has to come from the width.
    huge.frames = 0;
    cases.push_back({"huge", avitest::MakeAvi(huge)});
    // A top-down height of -2^31 has no positive twin to be checked as.
    std::vector<uint8_t> lowest = good;
    // In a strf chunk the id and size take 8 bytes, then biSize and biWidth 4 each, which puts
    // biHeight at offset 16. The loop bound keeps those 4 bytes inside the vector. Stored
    // little-endian, 00 00 00 80 is 0x80000000, or -2^31.
    for (size_t i = 0; i + 20 <= lowest.size(); ++i) {
        if (std::memcmp(&lowest[i], "strf", 4) != 0) continue;
        const uint8_t height[4] = {0x00, 0x00, 0x00, 0x80};
        std::memcpy(&lowest[i + 16], height, 4);
        break;
    }
    cases.push_back({"most_negative_height", lowest});
    for (const Case& c : cases) {
        const std::string path = std::string(c.name) + ".avi";
        ASSERT_TRUE(avitest::WriteFile(path, c.bytes));
        // Starts as a non-null value to prove that a failed open writes null through the pointer.
        PAVISTREAM s = reinterpret_cast<PAVISTREAM>(1);
        EXPECT_NE(AVIStreamOpenFromFile(&s, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK) << c.name;
        EXPECT_EQ(s, nullptr) << c.name;
    }
    PAVISTREAM s = nullptr;
    // A missing file must give this exact code, while the malformed files above may give any
    // error.
    EXPECT_EQ(AVIStreamOpenFromFile(&s, "missing.avi", streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_FILEOPEN);
    // A file cut inside its frames still opens; the missing frames fail alone.
    std::vector<uint8_t> cut(good.begin(), good.end() - 120);
    ASSERT_TRUE(avitest::WriteFile("cut_frames.avi", cut));
    Player p("cut_frames.avi");
    ASSERT_EQ(p.m_Open, AVIERR_OK);
    EXPECT_TRUE(p.Show(0));
    // Asking for a second video stream where there is one gives nothing.
    EXPECT_NE(AVIStreamOpenFromFile(&s, "cut_frames.avi", streamtypeVIDEO, 1, OF_READ, nullptr), AVIERR_OK);
}

TEST(GdiHandles, EveryHandleIsFreedOnce)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof(bi));
    bi.bmiHeader = {40, 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    ASSERT_NE(bits, nullptr);
    // The section has 4 x 2 = 8 pixels, so index 7 is the last one, and new memory is expected to
    // be zeroed.
    EXPECT_EQ(static_cast<uint32_t*>(bits)[7], 0u);
    // SelectObject returns the previous bitmap, and a new DC here starts without one.
    EXPECT_EQ(SelectObject(dc, bmp), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bmp);
    DIBSECTION ds;
    EXPECT_EQ(GetObject(bmp, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    // Four pixels of 4 bytes make a row of 16 bytes.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    // Deleting the selected bitmap leaves the DC without one.
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr);
    HDRAWDIB hdd = DrawDibOpen();
    BITMAPINFOHEADER src{40, 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    uint32_t pixel = 0x123456;
    // The draw is refused because the DC has lost its bitmap and there is nothing to draw into.
    EXPECT_FALSE(DrawDibDraw(hdd, dc, 0, 0, 1, 1, &src, &pixel, 0, 0, 1, 1, 0));
    EXPECT_TRUE(DrawDibClose(hdd));
    EXPECT_FALSE(DrawDibClose(hdd));
    EXPECT_FALSE(DrawDibDraw(hdd, dc, 0, 0, 1, 1, &src, &pixel, 0, 0, 1, 1, 0));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // Layouts a DIB section cannot have.
    bi.bmiHeader.biBitCount = 16;
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // bits still held the address from the first section, so null shows that the failed call
    // cleared it.
    EXPECT_EQ(bits, nullptr);
    // The depth is made valid again so that the zero width is the sole reason for the next
    // refusal.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biWidth = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(DrawDib, StretchesAndClipsIntoTheSelectedBitmap)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof(bi));
    bi.bmiHeader = {40, 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    uint32_t* dst = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&dst), nullptr, 0);
    SelectObject(dc, bmp);
    HDRAWDIB hdd = DrawDibOpen();
    // A 2 x 2 top-down 24-bit source: red green / blue white.
    BITMAPINFOHEADER src{40, 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Bytes are in blue, green, red order. Two pixels take 6 bytes and each row is padded to a
    // multiple of 4, so a row occupies 8.
    const uint8_t pixels[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    // Doubling the size makes each source pixel a 2 x 2 block, so the four corners of the
    // destination show the four source colours.
    ASSERT_TRUE(DrawDibDraw(hdd, dc, 0, 0, 4, 4, &src, const_cast<uint8_t*>(pixels), 0, 0, 2, 2, 0));
    // Bottom-up destination: memory row 0 is the bottom of the picture.
    EXPECT_EQ(dst[0], 0xFF0000FFu);
    EXPECT_EQ(dst[3], 0xFFFFFFFFu);
    EXPECT_EQ(dst[12], 0xFFFF0000u);
    EXPECT_EQ(dst[15], 0xFF00FF00u);
    // Drawn partly outside: only the inside changes.
    ASSERT_TRUE(DrawDibDraw(hdd, dc, 3, 3, 2, 2, &src, const_cast<uint8_t*>(pixels), 0, 0, 2, 2, 0));
    EXPECT_EQ(dst[3], 0xFFFF0000u);
    EXPECT_EQ(dst[2], 0xFFFFFFFFu);
    DrawDibClose(hdd);
    DeleteObject(bmp);
    DeleteDC(dc);
}

}  // namespace

namespace {

// Damaged copies of good files: opening and playing them must stay inside
// their bytes, whatever frames come out.
TEST(AviOpen, DamagedFilesNeverReachOutsideTheirBytes)
{
    std::vector<std::vector<uint8_t>> sources;
    for (bool mjpeg : {false, true}) {
        AviSpec spec;
        spec.mjpeg = mjpeg;
        spec.bits = 8;
        spec.withAudio = true;
        sources.push_back(avitest::MakeAvi(spec));
    }
    // A fixed seed repeats the same sequence of numbers, so a failing round can be reproduced.
    uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat after short periods, so the lowest 8 are
        // dropped.
        return seed >> 8;
    };
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = sources[round % 2];
        const int flips = 1 + next() % 4;
        for (int i = 0; i < flips; ++i) bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        // Every seventh round also cuts the file to a random shorter length, possibly 0. As 7 is
        // odd, the cuts fall on both the raw and the MJPEG source.
        if (round % 7 == 0) bytes.resize(next() % bytes.size());
        ASSERT_TRUE(avitest::WriteFile("damaged.avi", bytes));
        Player p("damaged.avi");
        if (p.m_Open != AVIERR_OK) continue;
        ++opened;
        // Damaged headers can open and still leave no reader or no bitmap, and Show and At need
        // both.
        if (!p.m_Reader || !p.m_Pixels) continue;
        // The result of Show is ignored, since a damaged frame may decode or fail.
        for (int frame = 0; frame < AVIStreamLength(p.m_Stream); ++frame) p.Show(frame);
    }
    // Guards against a loop that proves nothing because nearly all files are refused: more than
    // 100 of the 400 must open.
    EXPECT_GT(opened, 100);
}

}  // namespace
