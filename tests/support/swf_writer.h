#pragma once
// Builds small SWF files in memory for the tests: a bit writer for the
// record layouts and helpers for the tags the player reads.
#include <cstdint>
#include <string>
#include <vector>

namespace swftest {

class Bits {
public:
    void ubits(uint32_t v, int n);
    void sbits(int32_t v, int n) { ubits(static_cast<uint32_t>(v), n); }
    void flush();
    void u8(uint32_t v);
    void u16(uint32_t v);
    void u32(uint32_t v);
    void str(const std::string& s);
    void raw(const std::vector<uint8_t>& b);
    void rect(int x0, int x1, int y0, int y1);
    // Scale (1.0 = 65536) and translation in twips.
    void matrix(double sx, double sy, int tx, int ty);
    // Multipliers as 8.8 (256 = 1.0) and addends, four channels.
    void cxform(const int mult[4], const int add[4]);
    std::vector<uint8_t>& bytes()
    {
        flush();
        return m_bytes;
    }

private:
    std::vector<uint8_t> m_bytes;
    uint8_t m_acc = 0;
    int m_used = 0;
};

// Bits needed to hold v as a signed field.
int SignedBits(int32_t v);

struct Color {
    uint8_t r, g, b, a;
};

class Movie {
public:
    Movie(int width_px, int height_px, double rate, int frames);
    void tag(int code, const std::vector<uint8_t>& body, bool long_form = false);
    void background(Color c);
    // A DefineShape3 rectangle (twips) filled with a colour or a bitmap, with
    // an optional line around it.
    void rect_shape(int id, int x0, int y0, int x1, int y1, Color fill, int bitmap_id = -1, bool clamp = true,
                    int line_width = 0, Color line = {0, 0, 0, 255});
    // A DefineShape3 approximated circle of quadratic curves.
    void circle_shape(int id, int cx, int cy, int r, Color fill);
    void place(int depth, int id, int tx, int ty, int clip_depth = 0, const int* mult = nullptr,
               const int* add = nullptr);
    void move(int depth, int tx, int ty);
    void remove(int depth);
    void show_frame() { tag(1, {}); }
    void end() { tag(0, {}); }
    void fscommand(const std::string& command, const std::string& arg);
    // The same through the stack form of getURL.
    void fscommand2(const std::string& command, const std::string& arg);
    void stop_action();
    void define_sound(int id, int format, int rate_code, bool bits16, bool stereo, uint32_t samples,
                      const std::vector<uint8_t>& data);
    void start_sound(int id, bool stop, int loops);
    // RGB or premultiplied ARGB pixels, rows from the top.
    void lossless(int id, int w, int h, const std::vector<Color>& pixels, bool with_alpha);
    void lossless_palette(int id, int w, int h, const std::vector<Color>& palette, const std::vector<uint8_t>& index);
    void jpeg2(int id, const std::vector<uint8_t>& jpeg_or_png);
    void jpeg3(int id, const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alpha);
    void jpeg_tables(const std::vector<uint8_t>& tables);
    void bits(int id, const std::vector<uint8_t>& abbreviated_jpeg);

    // A movie clip whose timeline holds the control tags added to inner.
    void sprite(int id, int frames, const Movie& inner);

    std::vector<uint8_t> build(bool compressed) const;

private:
    int m_w, m_h;
    double m_rate;
    int m_frames;
    std::vector<uint8_t> m_tags;
};

// Encoders for the bitmap tests. A flat picture of one colour.
std::vector<uint8_t> EncodeJpeg(int w, int h, Color c, bool prefix_bogus_markers = false);
void EncodeJpegSplit(int w, int h, Color c, std::vector<uint8_t>& tables, std::vector<uint8_t>& image);
std::vector<uint8_t> EncodePng(int w, int h, const std::vector<Color>& rgba);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace swftest
