#pragma once
// Reads the little-endian bytes and the most-significant-first bit fields of
// a SWF body. Reading past the end yields zeros and marks the stream failed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gameswf/gameswf_types.h"

namespace gameswf {

class swf_stream {
public:
    swf_stream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t read_u8();
    uint16_t read_u16();
    int16_t read_s16() { return static_cast<int16_t>(read_u16()); }
    uint32_t read_u32();
    uint32_t read_ubits(int bits);
    int32_t read_sbits(int bits);
    void align() { m_bit_count = 0; }
    // A zero-terminated string; the rest of the stream when there is no zero.
    std::string read_string();
    // Pointer to the next count bytes, or null (and failed) when fewer remain.
    const uint8_t* read_bytes(size_t count);
    void skip(size_t count) { read_bytes(count); }

    void read_rect(rect& r);
    void read_matrix(matrix& m);
    void read_cxform(cxform& cx, bool with_alpha);
    rgba read_rgb();
    rgba read_rgba();

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    const uint8_t* here() const { return m_data + m_pos; }
    bool failed() const { return m_failed; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    uint8_t m_bits = 0;
    int m_bit_count = 0;
    bool m_failed = false;
};

}  // namespace gameswf
