/*
 * Reads AVI files and draws DIBs behind the Video for Windows calls. AVIStreamOpenFromFile walks
 * the RIFF chunks, picks one stream and lists where its frames lie; AVIStreamGetFrameOpen prepares
 * an output bitmap, and AVIStreamGetFrame reads, decodes and converts one frame into it. A frame
 * reader holds a reference on its stream, so the stream outlives the caller's own release.
 * Streams, readers and draw handles share one set of live handles. DrawDibDraw stands apart from
 * the files and blits a caller's DIB into the bitmap selected in a device context.
 */
#include "vfw/vfw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "vfw/dib_blit.h"
#include "vfw/mjpeg.h"
#include "win32/crt.h"

namespace {

const DWORD FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
const DWORD FOURCC_AVI = mmioFOURCC('A', 'V', 'I', ' ');
const DWORD FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
const DWORD FOURCC_HDRL = mmioFOURCC('h', 'd', 'r', 'l');
const DWORD FOURCC_AVIH = mmioFOURCC('a', 'v', 'i', 'h');
const DWORD FOURCC_STRL = mmioFOURCC('s', 't', 'r', 'l');
const DWORD FOURCC_STRH = mmioFOURCC('s', 't', 'r', 'h');
const DWORD FOURCC_STRF = mmioFOURCC('s', 't', 'r', 'f');
const DWORD FOURCC_MOVI = mmioFOURCC('m', 'o', 'v', 'i');
const DWORD FOURCC_REC = mmioFOURCC('r', 'e', 'c', ' ');
const DWORD FOURCC_IDX1 = mmioFOURCC('i', 'd', 'x', '1');
const DWORD FOURCC_MJPG = mmioFOURCC('M', 'J', 'P', 'G');
const DWORD FOURCC_MJPG_LOWER = mmioFOURCC('m', 'j', 'p', 'g');

// Pictures larger than this are refused before anything is allocated.
const LONG MAX_SIDE = 8192;
// Compared with the size that an index entry or chunk header claims, before AVIStreamGetFrame
// allocates a buffer for it.
const DWORD MAX_FRAME_BYTES = 64u * 1024u * 1024u;
// Walk and CollectFromMovi call themselves for nested lists; this bounds the recursion whatever
// the file contains.
const int RIFF_DEPTH_LIMIT = 4;

// Built from shifts, so neither the host's byte order nor the alignment of p matters. The first
// byte lands in the low bits, which matches how mmioFOURCC packs its characters.
DWORD Le32(const uint8_t* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

WORD Le16(const uint8_t* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f) std::fclose(f);
    }
};

}  // namespace

// One opened stream: the file, the headers of the chosen stream and the positions of its frames.
// It starts with one reference, which belongs to whoever opened it, and AVIStreamRelease deletes
// it when the count reaches zero.
struct IAVIStream {
    struct Frame {
        uint64_t offset;  // of the frame's bytes
        DWORD size;
    };
    ULONG refs = 1;
    std::unique_ptr<FILE, FileCloser> file;
    uint64_t fileSize = 0;
    AVISTREAMINFOA info;
    BITMAPINFOHEADER format;
    std::vector<RGBQUAD> colours;
    std::vector<Frame> frames;
    // Taken from the main AVI header; the time conversions use it only when the stream header has
    // no rate or scale.
    DWORD microSecPerFrame = 0;

    bool ReadAt(uint64_t pos, void* out, size_t bytes)
    {
        // Subtracting from fileSize instead of adding to pos keeps the test from wrapping. In a
        // file of 100 bytes, 20 bytes at position 90 are refused because only 10 remain.
        if (pos > fileSize || bytes > fileSize - pos) return false;
        if (fseeko(file.get(), static_cast<off_t>(pos), SEEK_SET) != 0) return false;
        return std::fread(out, 1, bytes, file.get()) == bytes;
    }
};

// State of one frame reader. packed is the block handed to the caller, and each converted frame
// overwrites the one before; chunk and decoded are scratch buffers kept between calls so that
// their memory can be reused.
struct IGetFrame {
    PAVISTREAM stream = nullptr;
    bool mjpeg = false;
    int outBits = 0;
    std::vector<uint8_t> packed;  // header, colour table, pixels
    size_t pixelOffset = 0;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> decoded;
};

// Holds no drawing state; its address merely serves as a handle.
struct HDRAWDIB__ {
    int unused = 0;
};

namespace {

// Live handles: calls with a handle that was never made or is gone already
// fail instead of touching freed memory.
std::unordered_set<const void*>& LiveHandles()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static std::unordered_set<const void*> live;
    return live;
}

bool IsLive(const void* handle) { return handle && LiveHandles().count(handle) != 0; }

int g_FileLibraryUsers = 0;

// Links the caller's request to what the parser finds. wanted counts streams of one type, index
// counts all of them: in a file with audio, video, audio, asking for audio stream 1 gives index 2,
// the number that the frame chunk ids carry.
struct StreamChoice {
    DWORD type;
    LONG wanted;
    LONG seen = 0;       // streams of the type so far
    LONG index = -1;     // number of the chosen stream among all streams
    LONG streamCount = 0;
    bool haveFormat = false;
};

// Fills in the stream's headers and notes where the frame data and the index lie, without reading
// either. The caller uses those positions after Parse has succeeded.
class RiffParser {
public:
    RiffParser(IAVIStream& s, StreamChoice& c) : m_S(s), m_Choice(c) {}

    bool Parse()
    {
        uint8_t head[12];
        if (!m_S.ReadAt(0, head, 12) || Le32(head) != FOURCC_RIFF || Le32(head + 8) != FOURCC_AVI) return false;
        // The RIFF size leaves out its own 8-byte header. Clipping to the real file size lets a
        // truncated file be walked as far as it goes.
        const uint64_t end = std::min<uint64_t>(8ull + Le32(head + 4), m_S.fileSize);
        Walk(12, end, 0);
        return m_Choice.index >= 0 && m_Choice.haveFormat;
    }

    uint64_t moviStart = 0, moviEnd = 0;
    uint64_t idx1Start = 0, idx1Size = 0;

private:
    // Visits the chunks between pos and end, descending into the header lists but only recording
    // the bounds of the first 'movi' list and the first index.
    void Walk(uint64_t pos, uint64_t end, int depth)
    {
        uint8_t head[12];
        while (pos + 8 <= end) {
            if (!m_S.ReadAt(pos, head, 8)) return;
            const DWORD id = Le32(head);
            const uint64_t size = Le32(head + 4);
            const uint64_t data = pos + 8;
            // A chunk that claims to run past its parent is cut at the parent's end. Sizes are
            // 32-bit and positions 64-bit, so the sum does not wrap.
            const uint64_t dataEnd = std::min(data + size, end);
            if (id == FOURCC_LIST && dataEnd >= data + 4 && m_S.ReadAt(data, head + 8, 4)) {
                const DWORD type = Le32(head + 8);
                if (type == FOURCC_HDRL && depth < RIFF_DEPTH_LIMIT) {
                    Walk(data + 4, dataEnd, depth + 1);
                } else if (type == FOURCC_STRL && depth < RIFF_DEPTH_LIMIT) {
                    // ReadStreamHeader raises this flag for the chosen stream, and only then is a
                    // format chunk read. Clearing it on both sides keeps the format of another
                    // stream out, and means that 'strh' has to precede 'strf'.
                    m_InChosen = false;
                    Walk(data + 4, dataEnd, depth + 1);
                    m_InChosen = false;
                    // Raised after the nested walk, so that ReadStreamHeader sees the zero-based
                    // number of the stream it is in.
                    ++m_Choice.streamCount;
                } else if (type == FOURCC_MOVI && moviStart == 0) {
                    moviStart = data;  // chunk offsets in idx1 count from the 'movi' tag
                    moviEnd = dataEnd;
                }
            } else if (id == FOURCC_AVIH) {
                uint8_t avih[4];
                if (size >= 4 && m_S.ReadAt(data, avih, 4)) m_S.microSecPerFrame = Le32(avih);
            } else if (id == FOURCC_STRH) {
                ReadStreamHeader(data, size);
            } else if (id == FOURCC_STRF && m_InChosen) {
                ReadFormat(data, size);
            } else if (id == FOURCC_IDX1 && idx1Start == 0) {
                idx1Start = data;
                idx1Size = dataEnd - data;
            }
            // Chunks are padded to an even length that size does not count: a 5-byte chunk at 100
            // is followed by one at 114. Each step moves at least 8 bytes, so the loop ends even
            // on zero sizes.
            pos = data + size + (size & 1);
        }
    }

    void ReadStreamHeader(uint64_t data, uint64_t size)
    {
        uint8_t h[56];
        std::memset(h, 0, sizeof(h));
        // The first 48 bytes reach through dwSampleSize. The frame rectangle needs 56, and a
        // shorter header leaves it zero.
        if (size < 48 || !m_S.ReadAt(data, h, std::min<uint64_t>(size, sizeof(h)))) return;
        if (Le32(h) != m_Choice.type || m_Choice.index >= 0) return;
        // Counts the stream whether or not it is taken: with wanted 1, the first match is passed
        // over and the second chosen.
        if (m_Choice.seen++ != m_Choice.wanted) return;
        m_Choice.index = m_Choice.streamCount;
        m_InChosen = true;
        AVISTREAMINFOA& info = m_S.info;
        info.fccType = Le32(h);
        info.fccHandler = Le32(h + 4);
        info.dwFlags = Le32(h + 8);
        info.wPriority = Le16(h + 12);
        info.wLanguage = Le16(h + 14);
        info.dwInitialFrames = Le32(h + 16);
        info.dwScale = Le32(h + 20);
        info.dwRate = Le32(h + 24);
        info.dwStart = Le32(h + 28);
        info.dwLength = Le32(h + 32);
        info.dwSuggestedBufferSize = Le32(h + 36);
        info.dwQuality = Le32(h + 40);
        info.dwSampleSize = Le32(h + 44);
        if (size >= 56) {
            // The file holds the rectangle as 16-bit values; the signed cast keeps negative
            // coordinates negative.
            info.rcFrame.left = static_cast<int16_t>(Le16(h + 48));
            info.rcFrame.top = static_cast<int16_t>(Le16(h + 50));
            info.rcFrame.right = static_cast<int16_t>(Le16(h + 52));
            info.rcFrame.bottom = static_cast<int16_t>(Le16(h + 54));
        }
    }

    void ReadFormat(uint64_t data, uint64_t size)
    {
        uint8_t h[40];
        if (size < 40 || !m_S.ReadAt(data, h, 40)) return;
        BITMAPINFOHEADER& f = m_S.format;
        // Only these 40 bytes are kept, so the stored size says 40 even when the file's header is
        // longer.
        f.biSize = 40;
        f.biWidth = static_cast<LONG>(Le32(h + 4));
        f.biHeight = static_cast<LONG>(Le32(h + 8));
        f.biPlanes = Le16(h + 12);
        f.biBitCount = Le16(h + 14);
        f.biCompression = Le32(h + 16);
        f.biSizeImage = Le32(h + 20);
        f.biXPelsPerMeter = static_cast<LONG>(Le32(h + 24));
        f.biYPelsPerMeter = static_cast<LONG>(Le32(h + 28));
        f.biClrUsed = Le32(h + 32);
        f.biClrImportant = Le32(h + 36);
        // The colour table begins after the header size the file claims, but no earlier than the
        // 40 bytes just read.
        const DWORD headerSize = std::max<DWORD>(40, Le32(h));
        if (f.biBitCount == 8 && f.biCompression == BI_RGB) {
            // The colour table follows the header; it may be shorter than it claims.
            DWORD count = f.biClrUsed == 0 || f.biClrUsed > 256 ? 256 : f.biClrUsed;
            // Entries that fit in the chunk: 1064 bytes with a 40-byte header leave room for 256.
            const uint64_t room = size > headerSize ? (size - headerSize) / 4 : 0;
            count = static_cast<DWORD>(std::min<uint64_t>(count, room));
            std::vector<uint8_t> raw(count * 4);
            m_S.colours.clear();
            if (count && m_S.ReadAt(data + headerSize, raw.data(), raw.size())) {
                m_S.colours.resize(count);
                for (DWORD i = 0; i < count; ++i) {
                    m_S.colours[i] = RGBQUAD{raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], 0};
                }
            }
            // A table of 0 entries would read as 256 to whoever gets the frames.
            if (m_S.colours.empty()) m_S.colours.assign(256, RGBQUAD{0, 0, 0, 0});
            f.biClrUsed = static_cast<DWORD>(m_S.colours.size());
        }
        m_Choice.haveFormat = true;
    }

    IAVIStream& m_S;
    StreamChoice& m_Choice;
    bool m_InChosen = false;
};

// Frame chunks are named by the stream number in two decimal digits and then 'db' or 'dc', so
// stream 1 matches '01dc'. The first character sits in the lowest byte of the id.
bool IsFrameId(DWORD id, LONG streamIndex)
{
    const char tens = static_cast<char>('0' + (streamIndex / 10) % 10);
    const char ones = static_cast<char>('0' + streamIndex % 10);
    if ((id & 0xFF) != static_cast<DWORD>(tens) || ((id >> 8) & 0xFF) != static_cast<DWORD>(ones)) return false;
    const DWORD kind = id >> 16;
    return kind == (static_cast<DWORD>('d') | (static_cast<DWORD>('b') << 8)) ||
           kind == (static_cast<DWORD>('d') | (static_cast<DWORD>('c') << 8));
}

void CollectFromIndex(IAVIStream& s, const RiffParser& p, LONG streamIndex)
{
    // Index entries are 16 bytes long, with the chunk id at 0, the offset at 8 and the size at 12.
    // A trailing partial entry is dropped.
    const uint64_t count = p.idx1Size / 16;
    std::vector<uint8_t> index(static_cast<size_t>(count) * 16);
    if (count == 0 || !s.ReadAt(p.idx1Start, index.data(), index.size())) return;
    // Offsets count from the 'movi' tag in most files and from the start of
    // the file in some; the first entry tells which.
    uint64_t base = p.moviStart;
    {
        const DWORD id = Le32(index.data());
        const uint64_t offset = Le32(index.data() + 8);
        uint8_t tag[4];
        // The base moves to the file start only if the id is missing at the 'movi' position and
        // present at the absolute one; if neither place matches, it stays at 'movi'.
        if (!(s.ReadAt(base + offset, tag, 4) && Le32(tag) == id) && s.ReadAt(offset, tag, 4) && Le32(tag) == id) {
            base = 0;
        }
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = index.data() + i * 16;
        if (!IsFrameId(Le32(e), streamIndex)) continue;
        // The offset points at the chunk's header, and 8 more bytes skip its id and size. With the
        // 'movi' tag at 2000 and an offset of 4, the frame's bytes start at 2012.
        s.frames.push_back({base + Le32(e + 8) + 8, Le32(e + 12)});
    }
}

// Finds frames without an index by stepping through the chunks in file order. It descends into
// 'rec ' lists, starting 12 bytes in to pass the list's id, size and type.
void CollectFromMovi(IAVIStream& s, uint64_t pos, uint64_t end, LONG streamIndex, int depth)
{
    uint8_t head[12];
    while (pos + 8 <= end) {
        if (!s.ReadAt(pos, head, 8)) return;
        const DWORD id = Le32(head);
        const uint64_t size = Le32(head + 4);
        if (id == FOURCC_LIST && depth < RIFF_DEPTH_LIMIT && s.ReadAt(pos + 8, head + 8, 4) &&
            Le32(head + 8) == FOURCC_REC) {
            CollectFromMovi(s, pos + 12, std::min(pos + 8 + size, end), streamIndex, depth + 1);
        } else if (IsFrameId(id, streamIndex)) {
            s.frames.push_back({pos + 8, static_cast<DWORD>(size)});
        }
        pos += 8 + size + (size & 1);
    }
}

// Reports whether frames of this format can be turned into pixels. The bit count is not tested for
// Motion-JPEG, because the decoder delivers 24 bits whatever the header says.
bool CanDecode(const BITMAPINFOHEADER& f, bool& mjpeg)
{
    mjpeg = f.biCompression == FOURCC_MJPG || f.biCompression == FOURCC_MJPG_LOWER;
    if (mjpeg) return true;
    return f.biCompression == BI_RGB && (f.biBitCount == 8 || f.biBitCount == 24 || f.biBitCount == 32);
}

}  // namespace

void AVIFileInit(void) { ++g_FileLibraryUsers; }

void AVIFileExit(void)
{
    // A surplus exit leaves the count at zero instead of making it negative.
    if (g_FileLibraryUsers > 0) --g_FileLibraryUsers;
}

// Opens stream number lParam among those of type fccType. The frame list can only be built after
// parsing, since it needs the stream's index and the bounds of 'movi'.
HRESULT AVIStreamOpenFromFile(PAVISTREAM* stream, LPCSTR file, DWORD fccType, LONG lParam, UINT, _GUID*)
{
    if (!stream) return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!file || lParam < 0) return AVIERR_BADPARAM;
    // The unique_ptr owns the stream until the end, so a failure on the way closes the file and
    // leaves the caller's pointer null.
    auto s = std::make_unique<IAVIStream>();
    s->file.reset(crt::fopen(file, "rb"));
    if (!s->file) return AVIERR_FILEOPEN;
    if (fseeko(s->file.get(), 0, SEEK_END) != 0) return AVIERR_FILEOPEN;
    const off_t size = ftello(s->file.get());
    if (size < 0) return AVIERR_FILEOPEN;
    s->fileSize = static_cast<uint64_t>(size);
    std::memset(&s->info, 0, sizeof(s->info));
    std::memset(&s->format, 0, sizeof(s->format));

    StreamChoice choice{fccType, lParam};
    RiffParser parser(*s, choice);
    if (!parser.Parse()) return AVIERR_NODATA;
    if (fccType == streamtypeVIDEO) {
        const BITMAPINFOHEADER& f = s->format;
        // Widened first: the most negative height has no positive twin.
        const int64_t tall = f.biHeight < 0 ? -static_cast<int64_t>(f.biHeight) : f.biHeight;
        // Later code negates the height as a LONG and keeps the image size in a DWORD; this limit
        // makes both fit. At 8192 x 8192 and 32 bits the image takes 268435456 bytes.
        if (f.biWidth <= 0 || f.biWidth > MAX_SIDE || tall <= 0 || tall > MAX_SIDE) return AVIERR_BADFORMAT;
        const LONG height = static_cast<LONG>(tall);
        RECT& r = s->info.rcFrame;
        // A missing or empty rectangle is replaced by the picture's own size.
        if (r.right - r.left <= 0 || r.bottom - r.top <= 0) r = RECT{0, 0, f.biWidth, height};
    }
    // The index is tried first; the scan runs only if that gave no frames. It starts 4 bytes in to
    // skip the 'movi' tag.
    if (parser.idx1Size >= 16) CollectFromIndex(*s, parser, choice.index);
    if (s->frames.empty() && parser.moviStart) CollectFromMovi(*s, parser.moviStart + 4, parser.moviEnd, choice.index, 0);
    // The frames actually present decide the length; a header that promises
    // more would make readers ask for frames that are not there.
    s->info.dwLength = static_cast<DWORD>(s->frames.size());
    // Samples are numbered from 0 here, in step with AVIStreamStart and the positions
    // AVIStreamGetFrame accepts.
    s->info.dwStart = 0;
    if (s->info.dwSuggestedBufferSize == 0) s->info.dwSuggestedBufferSize = s->format.biSizeImage;

    *stream = s.release();
    LiveHandles().insert(*stream);
    return AVIERR_OK;
}

ULONG AVIStreamAddRef(PAVISTREAM stream)
{
    if (!IsLive(stream)) return 0;
    return ++stream->refs;
}

ULONG AVIStreamRelease(PAVISTREAM stream)
{
    if (!IsLive(stream)) return 0;
    // Open frame readers hold references too, so the stream may live on after the caller's last
    // release.
    if (--stream->refs > 0) return stream->refs;
    LiveHandles().erase(stream);
    delete stream;
    return 0;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size)
{
    if (!IsLive(stream) || !info || size < 0) return AVIERR_BADPARAM;
    // Copies no more than the caller's buffer size, so a smaller structure receives just the
    // leading fields.
    std::memcpy(info, &stream->info, std::min<size_t>(static_cast<size_t>(size), sizeof(AVISTREAMINFOA)));
    return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream) { return IsLive(stream) ? 0 : -1; }

LONG AVIStreamLength(PAVISTREAM stream) { return IsLive(stream) ? static_cast<LONG>(stream->info.dwLength) : -1; }

LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample)
{
    if (!IsLive(stream)) return -1;
    const AVISTREAMINFOA& i = stream->info;
    int64_t ms = 0;
    if (i.dwRate != 0 && i.dwScale != 0) {
        // dwRate / dwScale is samples per second. At 30000 / 1001, sample 30 gives 30 * 1001 *
        // 1000 / 30000 = 1001 ms.
        ms = static_cast<int64_t>(sample) * i.dwScale * 1000 / i.dwRate;
    } else {
        // No rate in the stream header: the main header's frame period, or 0.
        ms = static_cast<int64_t>(sample) * stream->microSecPerFrame / 1000;
    }
    // The 64-bit result may lie outside LONG, so it is pinned to the nearest end instead of
    // wrapping.
    return static_cast<LONG>(std::clamp<int64_t>(ms, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG time)
{
    if (!IsLive(stream)) return -1;
    const AVISTREAMINFOA& i = stream->info;
    int64_t sample = 0;
    if (i.dwRate != 0 && i.dwScale != 0) {
        // Rounds down to the sample showing at that time: at 25 per second, 40 to 79 ms all give
        // sample 1.
        sample = static_cast<int64_t>(time) * i.dwRate / (static_cast<int64_t>(i.dwScale) * 1000);
    } else if (stream->microSecPerFrame != 0) {
        sample = static_cast<int64_t>(time) * 1000 / stream->microSecPerFrame;
    }
    // Negative times give sample 0, and so does a stream without any timing.
    return static_cast<LONG>(std::clamp<int64_t>(sample, 0, std::numeric_limits<LONG>::max()));
}

// Chooses the output depth and lays out the block that later holds each picture. Null keeps the
// native depth; otherwise the caller may ask for 24 or 32 bits, or for 8 if the stream is 8-bit
// itself. The width and height in wanted are not looked at, as the output has the stream's size.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted)
{
    if (!IsLive(stream) || stream->info.fccType != streamtypeVIDEO) return nullptr;
    bool mjpeg = false;
    if (!CanDecode(stream->format, mjpeg)) return nullptr;
    const int nativeBits = mjpeg ? 24 : stream->format.biBitCount;
    int outBits = nativeBits;
    // This constant is a marker and not a real pointer, so it has to be compared before wanted is
    // dereferenced.
    if (wanted == reinterpret_cast<LPBITMAPINFOHEADER>(AVIGETFRAMEF_BESTDISPLAYFMT)) {
        outBits = 32;
    } else if (wanted) {
        if (wanted->biCompression != BI_RGB) return nullptr;
        if (wanted->biBitCount == 24 || wanted->biBitCount == 32) {
            outBits = wanted->biBitCount;
        } else if (wanted->biBitCount != 8 || nativeBits != 8) {
            return nullptr;
        }
    }
    auto reader = std::make_unique<IGetFrame>();
    reader->mjpeg = mjpeg;
    reader->outBits = outBits;
    const LONG width = stream->format.biWidth;
    const LONG height = stream->format.biHeight < 0 ? -stream->format.biHeight : stream->format.biHeight;
    const size_t colourCount = outBits == 8 ? stream->colours.size() : 0;
    BITMAPINFOHEADER h;
    std::memset(&h, 0, sizeof(h));
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    // Positive, so the output is bottom-up even when the stream stores its rows top-down.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(outBits);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(vfw::DibStride(width, outBits) * height);
    h.biClrUsed = static_cast<DWORD>(colourCount);
    // With 256 colours the pixels start at 40 + 1024 = 1064.
    reader->pixelOffset = sizeof(h) + colourCount * sizeof(RGBQUAD);
    // Zeroed, because an empty frame fetched before any other returns this block as it is.
    reader->packed.assign(reader->pixelOffset + h.biSizeImage, 0);
    std::memcpy(reader->packed.data(), &h, sizeof(h));
    if (colourCount) {
        std::memcpy(reader->packed.data() + sizeof(h), stream->colours.data(), colourCount * sizeof(RGBQUAD));
    }
    // Paired with the release in AVIStreamGetFrameClose; it keeps reader->stream valid for as long
    // as the reader lives.
    AVIStreamAddRef(stream);
    reader->stream = stream;
    PGETFRAME handle = reader.release();
    LiveHandles().insert(handle);
    return handle;
}

// Returns the reader's own packed block: header, colours and pixels. The caller must not free it,
// and it is gone once the reader is closed. Null means a dead handle, a position out of range or a
// frame that cannot be read or converted.
LPVOID AVIStreamGetFrame(PGETFRAME reader, LONG position)
{
    if (!IsLive(reader)) return nullptr;
    IAVIStream& s = *reader->stream;
    if (position < 0 || static_cast<size_t>(position) >= s.frames.size()) return nullptr;
    const IAVIStream::Frame& frame = s.frames[position];
    // An empty chunk repeats the picture before it.
    if (frame.size == 0) return reader->packed.data();
    // Both limits come before the resize, so a false size in the file cannot cause a huge
    // allocation.
    if (frame.size > MAX_FRAME_BYTES || frame.size > s.fileSize) return nullptr;
    reader->chunk.resize(frame.size);
    if (!s.ReadAt(frame.offset, reader->chunk.data(), frame.size)) return nullptr;

    BITMAPINFOHEADER source = s.format;
    void* sourceBits = reader->chunk.data();
    if (reader->mjpeg) {
        const LONG height = source.biHeight < 0 ? -source.biHeight : source.biHeight;
        if (!vfw::DecodeMjpegFrame(reader->chunk.data(), reader->chunk.size(), source.biWidth, height,
                                   reader->decoded)) {
            return nullptr;
        }
        // From here on the source is described as the decoder wrote it, since MakeView refuses any
        // compression but BI_RGB.
        source.biCompression = BI_RGB;
        source.biBitCount = 24;
        source.biHeight = height;
        sourceBits = reader->decoded.data();
    } else {
        const LONG height = source.biHeight < 0 ? -source.biHeight : source.biHeight;
        // A raw frame must hold every row, padding included: 101 x 10 at 24 bits needs 10 rows of
        // 304 bytes, 3040 in all.
        if (frame.size < vfw::DibStride(source.biWidth, source.biBitCount) * height) return nullptr;
    }
    vfw::DibView in, out;
    if (!vfw::MakeView(source, s.colours.data(), static_cast<int>(s.colours.size()), sourceBits, in)) return nullptr;
    BITMAPINFOHEADER outHeader;
    std::memcpy(&outHeader, reader->packed.data(), sizeof(outHeader));
    vfw::MakeView(outHeader, nullptr, 0, reader->packed.data() + reader->pixelOffset, out);
    // Blit refuses 8-bit destinations, so the colour indices are copied row by row and turned
    // bottom-up where needed. The source is 8-bit too and has the same width, so the strides
    // agree.
    if (reader->outBits == 8) {
        for (int y = 0; y < out.height; ++y) {
            const uint8_t* src = in.bits + static_cast<size_t>(in.bottomUp ? in.height - 1 - y : y) * in.stride;
            std::memcpy(out.bits + static_cast<size_t>(out.height - 1 - y) * out.stride, src, out.stride);
        }
    } else if (!vfw::Blit(in, 0, 0, in.width, in.height, out, 0, 0, out.width, out.height)) {
        return nullptr;
    }
    return reader->packed.data();
}

HRESULT AVIStreamGetFrameClose(PGETFRAME reader)
{
    if (!IsLive(reader)) return AVIERR_BADPARAM;
    LiveHandles().erase(reader);
    // May delete the stream if the caller has already released it, so nothing may use the stream
    // through this reader afterwards.
    AVIStreamRelease(reader->stream);
    delete reader;
    return AVIERR_OK;
}

HDRAWDIB DrawDibOpen(void)
{
    HDRAWDIB hdd = new HDRAWDIB__();
    LiveHandles().insert(hdd);
    return hdd;
}

BOOL DrawDibClose(HDRAWDIB hdd)
{
    if (!IsLive(hdd)) return FALSE;
    LiveHandles().erase(hdd);
    delete hdd;
    return TRUE;
}

// Draws a DIB into the bitmap selected in hdc, stretching it if the two sizes differ. The final
// UINT of flags is ignored.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER lpbi,
                 LPVOID lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT)
{
    if (!IsLive(hdd) || !lpbi) return FALSE;
    HGDIOBJ target = GetCurrentObject(hdc, OBJ_BITMAP);
    DIBSECTION ds;
    // GetObjectA fills a whole DIBSECTION only for a DIB section; other bitmaps give a smaller
    // size and are refused, because their pixels cannot be reached through a pointer.
    if (!target || GetObjectA(target, sizeof(ds), &ds) != sizeof(ds)) return FALSE;
    // biSize serves below as an offset to the colours and pixels, so it is bounded first.
    if (lpbi->biSize < sizeof(BITMAPINFOHEADER) || lpbi->biSize > 1024) return FALSE;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(lpbi);
    const RGBQUAD* colours = reinterpret_cast<const RGBQUAD*>(base + lpbi->biSize);
    int colourCount = 0;
    if (lpbi->biBitCount == 8) colourCount = lpbi->biClrUsed == 0 || lpbi->biClrUsed > 256 ? 256 : lpbi->biClrUsed;
    // Null bits mean a packed DIB, with the pixels straight after the colour table. That is the
    // layout AVIStreamGetFrame returns, so its result can be passed as lpbi alone.
    if (!lpBits) lpBits = const_cast<uint8_t*>(base + lpbi->biSize + colourCount * sizeof(RGBQUAD));
    vfw::DibView in, out;
    if (!vfw::MakeView(*lpbi, colours, colourCount, lpBits, in)) return FALSE;
    // No colour table is needed for the target: Blit only writes to it and refuses 8-bit
    // destinations.
    if (!vfw::MakeView(ds.dsBmih, nullptr, 0, ds.dsBm.bmBits, out)) return FALSE;
    // The source size has to be settled first, because a negative destination size falls back to
    // it. With a picture 320 wide and -1 for both widths, each becomes 320.
    if (dxSrc < 0) dxSrc = in.width;
    if (dySrc < 0) dySrc = in.height;
    if (dxDst < 0) dxDst = dxSrc;
    if (dyDst < 0) dyDst = dySrc;
    return vfw::Blit(in, xSrc, ySrc, dxSrc, dySrc, out, xDst, yDst, dxDst, dyDst) ? TRUE : FALSE;
}
