/*
 * Plays the video stream of an AVI file through Video for Windows, one frame at a time, into a
 * 32-bit bitmap. Load opens the stream, the bitmap and the frame reader and sets m_Ready last;
 * Update then turns elapsed time into a frame number, and ShowFrame decodes that frame, draws it
 * through the memory DC and calls CopyFrame. A frame that fails pauses the movie instead of ending
 * it. CloseVideo undoes a full or partial Load and clears m_Ready, which keeps Update and Restart
 * away from a closed stream.
 */
#include "graphics/avi.h"

#include <cstring>
#include <string>

#include "util/file_io.h"
#include "util/frame_timer.h"
#include "util/log.h"
#include "vfs/file_faults.h"
#include "vfs/vfs.h"

namespace {

// What the game does without a movie that did not load.
const char WITHOUT_MOVIE[] = "the game draws nothing in its place";

// Why the video stream of `path` did not open, from what the open answered.
std::string WhyNoStream(const std::string& path, HRESULT result)
{
    // A failed open is split into a missing file and one that exists but cannot be read, as the
    // two need different remedies.
    if (result == AVIERR_FILEOPEN) {
        if (vfs::NothingAt(path)) return "it is not there";
        const std::string why = vfs::WhyNotReadable(path);
        return why.empty() ? "it cannot be read" : why;
    }
    if (result == AVIERR_BADFORMAT) return "its picture is of no size the game plays (1 to 8192 pixels a side)";
    // Any other answer, even success without a stream, ends here; an empty file gets its own
    // reason.
    util::FileIO file;
    if (file.Open(path, util::FILE_READ | util::FILE_BINARY) && file.GetSize64() == 0) return "it is empty";
    return "it is no AVI video the game can read";
}

}  // namespace

AVI::AVI()
{
    std::memset(&m_StreamInfo, 0, sizeof(m_StreamInfo));
    std::memset(&m_BitmapHeader, 0, sizeof(m_BitmapHeader));
    m_Width = 0;
    m_Height = 0;
    // The DC is made to match the screen and serves every movie this object loads; CloseVideo
    // leaves it alone.
    m_hMemoryDC = CreateCompatibleDC(nullptr);
}

AVI::~AVI()
{
    CloseVideo();
    if (m_hMemoryDC) DeleteDC(m_hMemoryDC);
    m_hMemoryDC = nullptr;
}

// Each handle is tested and then nulled, so this may run after a Load that stopped halfway, or
// twice in a row. The name, size and frame count stay.
void AVI::CloseVideo()
{
    if (m_hDrawDib) DrawDibClose(m_hDrawDib);
    m_hDrawDib = nullptr;
    if (m_hBitmap) DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    // The reader was opened on the stream, so it closes before the stream is released.
    if (m_pFrameReader) AVIStreamGetFrameClose(m_pFrameReader);
    m_pFrameReader = nullptr;
    if (m_pStream) AVIStreamRelease(m_pStream);
    m_pStream = nullptr;
    // AVIFileInit and AVIFileExit are counted in pairs; the flag makes sure each init gets exactly
    // one exit.
    if (m_FileInitialised) AVIFileExit();
    m_FileInitialised = false;
    // These two point into the bitmap's and the reader's memory, so they must not outlive them.
    m_ResizeDataA = nullptr;
    m_pFramePixels = nullptr;
    m_Ready = false;
}

bool AVI::Load(const std::string& name)
{
    LOG_MSG(util::MSG_WARNING) << "Loading AVI file " << name;
    // A movie that fails keeps the name it was given: its owner still
    // saves and compares the clip it asked for.
    m_Name = name;
    // Movies stream from disk; a pack archive cannot hold them.
    const std::string path = vfs::VFS::Instance().ResolvePath(name);
    // Returning here comes before CloseVideo, so a movie loaded earlier stays open.
    if (path.empty()) {
        LOG_MSG(util::MSG_WARNING) << "Unable to find AVI " << name;
        return false;
    }
    // A second Load replaces the movie on show.
    CloseVideo();
    LOG_MSG(util::MSG_WARNING) << "\tFile Loaded into memory";
    m_hDrawDib = DrawDibOpen();
    LOG_MSG(util::MSG_WARNING) << "\tDevice Independent Bitmap open";
    AVIFileInit();
    m_FileInitialised = true;
    LOG_MSG(util::MSG_WARNING) << "\tAVI files initialized";

    const HRESULT opened = AVIStreamOpenFromFile(&m_pStream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr);
    if (opened != AVIERR_OK || !m_pStream) {
        // Nulled so that CloseVideo does not release a stream that never opened.
        m_pStream = nullptr;
        const std::string why = WhyNoStream(path, opened);
        LOG_MSG(util::MSG_ERROR) << "Unable to load Video " << name;
        vfs::ReportFileFault(path, "did not load: " + why, WITHOUT_MOVIE);
        CloseVideo();
        return false;
    }
    LOG_MSG(util::MSG_WARNING) << "\tAVI stream open from " << path;

    AVIStreamInfoA(m_pStream, &m_StreamInfo, sizeof(m_StreamInfo));
    m_Width = m_StreamInfo.rcFrame.right - m_StreamInfo.rcFrame.left;
    m_Height = m_StreamInfo.rcFrame.bottom - m_StreamInfo.rcFrame.top;
    m_FrameCount = AVIStreamLength(m_pStream);
    // An empty stream has no frame to show and no frame time to divide out.
    if (m_FrameCount <= 0 || m_Width <= 0 || m_Height <= 0) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Video " << name << ": it has no frames";
        vfs::ReportFileFault(path, "did not load: it has no frames", WITHOUT_MOVIE);
        m_FrameCount = 0;
        CloseVideo();
        return false;
    }
    // Average whole milliseconds per frame, rounded down: 300 frames in 10000 ms give 33, and 2000
    // frames in 1000 ms give 0, which Update treats apart. The time is negative when the
    // conversion fails, hence the clamp.
    m_FrameTime = AVIStreamSampleToTime(m_pStream, m_FrameCount) / m_FrameCount;
    if (m_FrameTime < 0) m_FrameTime = 0;
    LOG_MSG(util::MSG_WARNING) << "\tAVI : [" << m_Width << " x " << m_Height << "] Frames : " << m_FrameCount;

    m_BitmapHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_BitmapHeader.biWidth = m_Width;
    // A positive height means the rows are stored bottom up.
    m_BitmapHeader.biHeight = m_Height;
    m_BitmapHeader.biPlanes = 1;
    // At 32 bits a pixel fills one uint32_t, so rows need no padding and m_ResizeDataA can be
    // indexed by pixel.
    m_BitmapHeader.biBitCount = 32;
    m_BitmapHeader.biCompression = BI_RGB;
    m_BitmapHeader.biSizeImage = 0;
    m_BitmapHeader.biXPelsPerMeter = 0;
    m_BitmapHeader.biYPelsPerMeter = 0;
    m_BitmapHeader.biClrUsed = 0;
    m_BitmapHeader.biClrImportant = 0;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof(info));
    info.bmiHeader = m_BitmapHeader;
    void* bits = nullptr;
    // The bitmap owns the memory that bits points to; m_ResizeDataA is a view of it, not a
    // separate buffer.
    m_hBitmap = CreateDIBSection(m_hMemoryDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_ResizeDataA = m_hBitmap ? static_cast<uint32_t*>(bits) : nullptr;
    LOG_MSG(util::MSG_WARNING) << "\tBitmap created";
    // Drawing to the DC reaches those pixels only while the bitmap is selected into it.
    if (m_hBitmap) SelectObject(m_hMemoryDC, m_hBitmap);
    LOG_MSG(util::MSG_WARNING) << "\tBitmap selected as drawing context";

    // Null leaves the choice of decoded format to the system, so ShowFrame must read each frame's
    // header.
    m_pFrameReader = AVIStreamGetFrameOpen(m_pStream, nullptr);
    if (!m_pFrameReader) {
        LOG_MSG(util::MSG_ERROR) << "Unable to open frame from " << name;
        vfs::ReportFileFault(path, "did not load: its frames are coded in a way the game cannot decode", WITHOUT_MOVIE);
        CloseVideo();
        return false;
    }
    LOG_MSG(util::MSG_WARNING) << "\tFile stream open. Frame acquired";
    m_TimeLeft = static_cast<float>(m_FrameTime) / 1000.0f;
    m_CurrentFrame = 0;
    LOG_MSG(util::MSG_WARNING) << "\tAttempting to intialize texture";
    // m_Ready is still false from CloseVideo, so without a texture Update and Restart read no
    // frames.
    if (!CreateTexture()) {
        vfs::ReportFileFault(path,
                             "did not load: no texture of its " + std::to_string(m_Width) + " x " +
                                 std::to_string(m_Height) + " pixels could be made",
                             WITHOUT_MOVIE);
        return false;
    }
    LOG_MSG(util::MSG_WARNING) << "\tTexture successfully initialized";
    m_Ready = true;
    // The first frame is on show from now until its time is up. One that
    // cannot be read leaves the movie paused on the blank bitmap.
    if (!ShowFrame("the movie stays black")) CopyFrame();
    LOG_MSG(util::MSG_WARNING) << "\tFinished initial blit to set up texture";
    return true;
}

// True only in a call that passes the last frame and shows its result. A looping movie answers so
// at each wrap; one that does not loop stays on its last frame and answers so again after each
// further frame time, until paused.
bool AVI::Update()
{
    if (m_Paused || !m_Ready) return false;
    bool reachedEnd = false;
    int passed = 0;
    const auto passFrame = [&]() {
        ++passed;
        // With 300 frames, stepping on from frame 299 gives 300: the end is noted and the number
        // becomes 0 when looping, 299 otherwise.
        if (++m_CurrentFrame >= m_FrameCount) {
            reachedEnd = true;
            m_CurrentFrame = m_Looping ? 0 : m_FrameCount - 1;
        }
    };
    if (m_FrameTime <= 0) {
        // Frames shorter than a millisecond: one frame each update, since
        // the catch-up below would never get the time left above 0.
        m_TimeLeft = 0.0f;
        passFrame();
    } else {
        const float frameSeconds = static_cast<float>(m_FrameTime) / 1000.0f;
        m_TimeLeft -= util::FrameTimer::Instance().GetDelta();
        // A slow update skips frames to keep time. With 33 ms frames, 0.033 s left and a delta of
        // 0.1 s, the time goes to -0.067, -0.034, -0.001 and 0.032: three frames pass and only the
        // third is decoded.
        while (m_TimeLeft <= 0.0f) {
            m_TimeLeft += frameSeconds;
            passFrame();
        }
    }
    if (passed == 0) return false;
    // ShowFrame stands first so that it runs for every passed frame, not only at the end.
    return ShowFrame("the movie stops at the frame before it") && reachedEnd;
}

void AVI::Restart()
{
    // m_Paused is not touched, so a paused movie shows its first frame and stays paused.
    m_CurrentFrame = 0;
    m_TimeLeft = static_cast<float>(m_FrameTime) / 1000.0f;
    if (m_Ready) ShowFrame("the movie stops at the frame it showed");
}

bool AVI::ShowFrame(const char* instead)
{
    // The reader returns a packed bitmap in its own memory: header, colour table, then pixels. It
    // holds only until the next frame is read or the reader closes.
    const BITMAPINFOHEADER* frame =
        static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(m_pFrameReader, m_CurrentFrame));
    if (!frame) {
        LOG_MSG(util::MSG_WARNING) << "Illegal AVI frame found.. pausing movie";
        // Frames are counted from 0 here but from 1 in the report.
        vfs::ReportFileFault(m_Name,
                             "did not load whole: its frame " + std::to_string(m_CurrentFrame + 1) + " of " +
                                 std::to_string(m_FrameCount) + " cannot be read",
                             instead);
        m_Paused = true;
        return false;
    }
    // A colour table of 0 entries at 8 bits or below holds every colour of the depth.
    uint32_t colours = frame->biClrUsed;
    if (colours == 0 && frame->biBitCount <= 8) colours = 1u << frame->biBitCount;
    // Each table entry takes 4 bytes. An 8-bit frame with a 40-byte header and biClrUsed 0 has 256
    // entries, so its pixels start at 40 + 1024 = 1064; a 24-bit one without a table starts at 40.
    m_pFramePixels = reinterpret_cast<const uint8_t*>(frame) + frame->biSize + 4 * colours;
    // Source and target have the same size, so nothing is scaled; DrawDib converts the frame's
    // colour depth to the bitmap's 32 bits.
    if (!DrawDibDraw(m_hDrawDib, m_hMemoryDC, 0, 0, m_Width, m_Height, const_cast<BITMAPINFOHEADER*>(frame),
                     const_cast<uint8_t*>(m_pFramePixels), 0, 0, m_Width, m_Height, 0)) {
        LOG_MSG(util::MSG_WARNING) << "AVI: Unable to draw frame to memory. Pausing movie";
        m_Paused = true;
        return false;
    }
    // Reached only after a successful draw, so a failed frame is never copied.
    CopyFrame();
    return true;
}
