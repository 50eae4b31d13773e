/*
 * Lays out a RIFF AVI file as little-endian bytes in vectors, from the inside out: a chunk's size
 * stands ahead of its body, so a body is complete before Chunk or List wraps it. MakeAvi builds
 * the headers first, then the frames, noting where each movi chunk starts, and last the index made
 * from those notes. Pixel and PaletteIndex give the picture as a pure function of frame and
 * position, so a test can ask Pixel what a decoded frame should show. WriteFile is separate and
 * takes any bytes.
 */
#include "avi_writer.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace avitest {

namespace {

// Sixteen entries, a number that the modulus in PaletteIndex and the colour count in the 8-bit
// stream format both rely on.
const Rgb PALETTE[16] = {{0, 0, 0},       {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                         {255, 255, 0},   {0, 255, 255}, {255, 0, 255}, {255, 255, 255},
                         {128, 0, 0},     {0, 128, 0},   {0, 0, 128},   {128, 128, 0},
                         {0, 128, 128},   {128, 0, 128}, {64, 64, 64},  {192, 192, 192}};

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The size field holds the length without the pad byte, while the chunk itself is kept even so
// that the next one starts on a 16-bit boundary. A body of 5 bytes gives size 5 and 8 + 5 + 1 = 14
// bytes in all.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    PutTag(out, tag);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
    return out;
}

// The type tag is part of the body, so the LIST size counts its 4 bytes as well as the children.
std::vector<uint8_t> List(const char* type, const std::vector<std::vector<uint8_t>>& children)
{
    std::vector<uint8_t> body;
    PutTag(body, type);
    for (const auto& c : children) body.insert(body.end(), c.begin(), c.end());
    return Chunk("LIST", body);
}

// The factors make neighbouring pixels, rows and frames differ, so a shifted or swapped picture
// shows. Frame 2 at x 3, y 2 gives (14 + 10 + 3) % 16 = 11.
int PaletteIndex(int frame, int x, int y) { return (frame * 7 + y * 5 + x) % 16; }

std::vector<uint8_t> EncodeJpeg(const AviSpec& spec, int frame)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const Rgb p = Pixel(spec, frame, x, y);
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null buffer and size 0, libjpeg allocates the output itself and may replace it as it
    // grows; the pointer is final only after jpeg_finish_compress, and freeing it is left to the
    // caller.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = spec.width;
    info.image_height = spec.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so they come after it; they also set the sampling
    // factors, so those are changed afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // Full-resolution colour for every component: subsampling would blend the colours of adjacent
    // rows, which differ in Motion-JPEG pictures.
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + info.next_scanline * spec.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

std::vector<uint8_t> RawFrame(const AviSpec& spec, int frame)
{
    // Rows are padded to a multiple of 4 bytes. At width 5 and 24 bits: (120 + 31) / 32 = 4 words,
    // so 16 bytes, of which 15 hold pixels.
    const size_t stride = ((static_cast<size_t>(spec.width) * spec.bits + 31) / 32) * 4;
    std::vector<uint8_t> out(stride * spec.height, 0);
    for (int y = 0; y < spec.height; ++y) {
        uint8_t* row = out.data() + (spec.height - 1 - y) * stride;  // bottom-up
        for (int x = 0; x < spec.width; ++x) {
            const Rgb p = Pixel(spec, frame, x, y);
            if (spec.bits == 8) {
                row[x] = static_cast<uint8_t>(PaletteIndex(frame, x, y));
            } else {
                uint8_t* q = row + x * (spec.bits / 8);
                q[0] = p.b;
                q[1] = p.g;
                q[2] = p.r;
                if (spec.bits == 32) q[3] = 0;
            }
        }
    }
    return out;
}

}  // namespace

Rgb Pixel(const AviSpec& spec, int frame, int x, int y)
{
    // The list wraps when there are more frames than colours: with two colours, frame 2 is
    // solid[0] again.
    if (!spec.solid.empty()) return spec.solid[static_cast<size_t>(frame) % spec.solid.size()];
    if (spec.mjpeg) {
        static const Rgb rows[3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}};
        // Each frame moves the three colours up by one row: frame 1 has in row 0 what frame 0 has
        // in row 1.
        return rows[(frame + y) % 3];
    }
    return PALETTE[PaletteIndex(frame, x, y)];
}

std::vector<uint8_t> MakeAvi(const AviSpec& spec)
{
    std::vector<uint8_t> avih;
    Put32(avih, spec.microSecPerFrame);
    Put32(avih, 0);
    Put32(avih, 0);
    // The flag is set exactly when an idx1 chunk is written below.
    Put32(avih, spec.index == Index::NONE ? 0 : 0x10);
    Put32(avih, spec.frames);
    Put32(avih, 0);
    Put32(avih, spec.withAudio ? 2 : 1);
    Put32(avih, 0);
    Put32(avih, spec.width);
    Put32(avih, spec.height);
    for (int i = 0; i < 4; ++i) Put32(avih, 0);

    std::vector<uint8_t> strh;
    PutTag(strh, "vids");
    PutTag(strh, spec.mjpeg ? "MJPG" : "DIB ");
    Put32(strh, 0);
    Put16(strh, 0);
    Put16(strh, 0);
    Put32(strh, 0);
    Put32(strh, spec.scale);
    Put32(strh, spec.rate);
    Put32(strh, 0);
    Put32(strh, spec.frames);
    Put32(strh, 0);
    Put32(strh, 0xFFFFFFFF);
    Put32(strh, 0);
    Put16(strh, 0);
    Put16(strh, 0);
    Put16(strh, spec.width);
    Put16(strh, spec.height);

    const int bits = spec.mjpeg ? 24 : spec.bits;
    std::vector<uint8_t> strf;
    Put32(strf, 40);
    Put32(strf, spec.width);
    // A positive height means rows stored bottom-up, the order RawFrame writes.
    Put32(strf, spec.height);
    Put16(strf, 1);
    Put16(strf, bits);
    if (spec.mjpeg) PutTag(strf, "MJPG"); else Put32(strf, 0);
    Put32(strf, 0);
    Put32(strf, 0);
    Put32(strf, 0);
    // The colour count must match the palette that follows the 40-byte header; with its 16 entries
    // of 4 bytes, strf is 104 bytes long.
    Put32(strf, !spec.mjpeg && bits == 8 ? 16 : 0);
    Put32(strf, 0);
    if (!spec.mjpeg && bits == 8)
        for (const Rgb& c : PALETTE) strf.insert(strf.end(), {c.b, c.g, c.r, 0});

    std::vector<std::vector<uint8_t>> hdrl = {Chunk("avih", avih)};
    // The two digits are the stream's number in the order of the strl lists. Audio is listed
    // first, so it takes 00 and moves the video to 01.
    const char* videoTag = "00db";
    if (spec.withAudio) {
        std::vector<uint8_t> ash;
        PutTag(ash, "auds");
        ash.resize(56, 0);
        hdrl.push_back(List("strl", {Chunk("strh", ash), Chunk("strf", std::vector<uint8_t>(16, 0))}));
        videoTag = "01db";
    }
    if (spec.mjpeg) videoTag = spec.withAudio ? "01dc" : "00dc";
    hdrl.push_back(List("strl", {Chunk("strh", strh), Chunk("strf", strf)}));
    const std::vector<uint8_t> header = List("hdrl", hdrl);

    // movi: frames, each preceded by an audio chunk when there is audio.
    std::vector<uint8_t> movi;
    // The tag goes in first so that movi.size() is an offset from the tag itself: the first chunk
    // is at 4.
    PutTag(movi, "movi");
    struct Entry {
        std::string tag;
        uint32_t offset, size;
    };
    std::vector<Entry> entries;
    for (int f = 0; f < spec.frames; ++f) {
        if (spec.withAudio) {
            entries.push_back({"00wb", static_cast<uint32_t>(movi.size()), 4});
            auto c = Chunk("00wb", std::vector<uint8_t>(4, 0));
            movi.insert(movi.end(), c.begin(), c.end());
        }
        std::vector<uint8_t> body = spec.mjpeg ? EncodeJpeg(spec, f) : RawFrame(spec, f);
        // A damaged JPEG keeps its length and its first two bytes, so it still starts like one and
        // fails only in decoding. A raw frame loses its second half: 48 bytes become 24.
        if (f == spec.truncatedFrame) {
            if (spec.mjpeg) {
                for (size_t i = 2; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 37);
            } else {
                body.resize(body.size() / 2);
            }
        }
        // Done after the cut, so a frame named by both settings ends up empty. It still gets a
        // chunk and an index entry, with size 0.
        if (f == spec.emptyFrame) body.clear();
        entries.push_back({videoTag, static_cast<uint32_t>(movi.size()), static_cast<uint32_t>(body.size())});
        auto c = Chunk(videoTag, body);
        movi.insert(movi.end(), c.begin(), c.end());
    }
    // Chunk and not List, since movi already begins with its type tag.
    const std::vector<uint8_t> moviChunk = Chunk("LIST", movi);

    std::vector<uint8_t> riffBody;
    PutTag(riffBody, "AVI ");
    riffBody.insert(riffBody.end(), header.begin(), header.end());
    // 'movi' tag position in the file: RIFF head (8) + body so far + LIST head (8).
    const uint32_t moviTagInFile = static_cast<uint32_t>(8 + riffBody.size() + 8);
    riffBody.insert(riffBody.end(), moviChunk.begin(), moviChunk.end());
    if (spec.index != Index::NONE) {
        std::vector<uint8_t> idx;
        for (const Entry& e : entries) {
            PutTag(idx, e.tag.c_str());
            Put32(idx, 0x10);
            // Both forms point at the chunk's header, not its data: relative offsets count from
            // the movi tag, absolute ones from the start of the file.
            Put32(idx, e.offset + (spec.index == Index::ABSOLUTE ? moviTagInFile : 0));
            Put32(idx, e.size);
        }
        auto c = Chunk("idx1", idx);
        riffBody.insert(riffBody.end(), c.begin(), c.end());
    }
    std::vector<uint8_t> file;
    PutTag(file, "RIFF");
    Put32(file, static_cast<uint32_t>(riffBody.size()));
    file.insert(file.end(), riffBody.begin(), riffBody.end());
    return file;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The file is closed whatever the write gave, and a failed close counts as failure because
    // buffered bytes may reach the disk only then.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace avitest
