/*
 * Decodes bytes, bit fields and small records from the caller's buffer through one shared cursor.
 * Byte reads drop the unread bits of the current byte, while bit reads go on where the last one
 * stopped, so the record readers align before and after. Failure is sticky: later reads don't
 * clear it.
 */
#include "gameswf/swf_stream.h"

namespace gameswf {

uint8_t swf_stream::read_u8()
{
    align();
    if (m_pos >= m_size) {
        m_failed = true;
        return 0;
    }
    return m_data[m_pos++];
}

uint16_t swf_stream::read_u16()
{
    // Read in its own statement because the operands of | have no fixed order. Bytes 34 12 (hex)
    // give 0x1234.
    const uint16_t lo = read_u8();
    return static_cast<uint16_t>(lo | (read_u8() << 8));
}

uint32_t swf_stream::read_u32()
{
    const uint32_t lo = read_u16();
    return lo | (static_cast<uint32_t>(read_u16()) << 16);
}

uint32_t swf_stream::read_ubits(int bits)
{
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
        if (m_bit_count == 0) {
            if (m_pos >= m_size) {
                m_failed = true;
                // Bits gathered before the end are discarded, not returned as a partial value.
                return 0;
            }
            m_bits = m_data[m_pos++];
            m_bit_count = 8;
        }
        --m_bit_count;
        value = (value << 1) | ((m_bits >> m_bit_count) & 1);
    }
    return value;
}

int32_t swf_stream::read_sbits(int bits)
{
    if (bits <= 0) return 0;
    uint32_t value = read_ubits(bits);
    // Copies the sign bit upwards: 5 bits 11110 read as 30, become -2. A shift by 32 would be
    // undefined, hence the width test.
    if (bits < 32 && (value & (1u << (bits - 1)))) value |= ~0u << bits;
    return static_cast<int32_t>(value);
}

std::string swf_stream::read_string()
{
    align();
    std::string out;
    while (m_pos < m_size && m_data[m_pos] != 0) out.push_back(static_cast<char>(m_data[m_pos++]));
    if (m_pos < m_size) ++m_pos;
    return out;
}

const uint8_t* swf_stream::read_bytes(size_t count)
{
    align();
    // Compared with the remainder, as m_pos + count could wrap around.
    if (count > m_size - m_pos) {
        m_failed = true;
        m_pos = m_size;
        return nullptr;
    }
    const uint8_t* p = m_data + m_pos;
    m_pos += count;
    return p;
}

void swf_stream::read_rect(rect& r)
{
    align();
    const int bits = static_cast<int>(read_ubits(5));
    r.m_x_min = static_cast<float>(read_sbits(bits));
    r.m_x_max = static_cast<float>(read_sbits(bits));
    r.m_y_min = static_cast<float>(read_sbits(bits));
    r.m_y_max = static_cast<float>(read_sbits(bits));
    align();
}

void swf_stream::read_matrix(matrix& m)
{
    align();
    m.set_identity();
    if (read_ubits(1)) {
        const int bits = static_cast<int>(read_ubits(5));
        // 16.16 fixed point: raw 98304 gives 1.5. Without this flag the scale stays 1.
        m.m_[0][0] = read_sbits(bits) / 65536.0f;
        m.m_[1][1] = read_sbits(bits) / 65536.0f;
    }
    if (read_ubits(1)) {
        const int bits = static_cast<int>(read_ubits(5));
        m.m_[1][0] = read_sbits(bits) / 65536.0f;
        m.m_[0][1] = read_sbits(bits) / 65536.0f;
    }
    // Translation has no presence flag; a width of 0 means none.
    const int bits = static_cast<int>(read_ubits(5));
    m.m_[0][2] = static_cast<float>(read_sbits(bits));
    m.m_[1][2] = static_cast<float>(read_sbits(bits));
    align();
}

void swf_stream::read_cxform(cxform& cx, bool with_alpha)
{
    align();
    cx.set_identity();
    const bool has_add = read_ubits(1) != 0;
    const bool has_mult = read_ubits(1) != 0;
    const int bits = static_cast<int>(read_ubits(4));
    const int channels = with_alpha ? 4 : 3;
    // Multipliers precede addends, though the addend flag came first. They are 8.8 fixed point:
    // 128 gives 0.5.
    if (has_mult)
        for (int i = 0; i < channels; ++i) cx.m_[i][0] = read_sbits(bits) / 256.0f;
    if (has_add)
        for (int i = 0; i < channels; ++i) cx.m_[i][1] = static_cast<float>(read_sbits(bits));
    align();
}

rgba swf_stream::read_rgb()
{
    // Separate declarators run left to right; constructor arguments need not.
    const uint8_t r = read_u8(), g = read_u8(), b = read_u8();
    return rgba(r, g, b, 255);
}

rgba swf_stream::read_rgba()
{
    const uint8_t r = read_u8(), g = read_u8(), b = read_u8(), a = read_u8();
    return rgba(r, g, b, a);
}

}  // namespace gameswf
