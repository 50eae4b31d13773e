/*
 * Computes two unrelated 32-bit values: a multiplicative hash that starts at 17, over strings or
 * raw bytes, and a table-driven CRC-32. The CRC table is filled once, when Instance first runs,
 * and is only read afterwards.
 */
#include "num/crc32.h"

#include <cassert>
#include <cctype>
#include <cstring>
#include <string>

namespace num {

uint32_t HashString(const char* text, bool caseless)
{
    uint32_t h = 17;
    if (!text) return h;
    for (; *text; ++text) {
        // The sign extension matters from 0x80 up: byte 0xE9 enters the hash as 0xFFFFFFE9, while
        // HashBytes takes it as 0xE9.
        uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
        if (caseless && c >= 'a' && c <= 'z') c -= 'a' - 'A';
        h = (h * 65599u) ^ c;
    }
    return h;
}

uint32_t HashBytes(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t h = 17;
    for (size_t i = 0; i < length; ++i) h = (h * 65599u) ^ bytes[i];
    return h;
}

Crc32& Crc32::Instance()
{
    static Crc32 crc;
    return crc;
}

Crc32::Crc32()
{
    for (uint32_t i = 0; i < 256; ++i) {
        // For i = 128 the reflected byte is 1; seven shifts bring it to the top bit, the eighth
        // leaves 0x04C11DB7, stored reflected as 0xEDB88320.
        uint32_t t = Reflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit) t = (t & 0x80000000u) ? (t << 1) ^ 0x04C11DB7u : (t << 1);
        m_Table[i] = Reflect(t, 32);
    }
}

uint32_t Crc32::Reflect(uint32_t value, int bits)
{
    uint32_t result = 0;
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i)) result |= 1u << (bits - 1 - i);
    return result;
}

uint32_t Crc32::Compute(const void* data, size_t length) const
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) c = (c >> 8) ^ m_Table[(c ^ bytes[i]) & 0xFF];
    return c;
}

// Strings of any length are hashed: the copy is a std::string, not a fixed
// 1024-byte buffer.
uint32_t Crc32::ComputeString(const char* text, bool upperCase) const
{
    assert(text && "_szStr");
    // With asserts compiled out, null gives the same value as an empty string.
    if (!text) return 0xFFFFFFFFu;
    std::string copy(text);
    if (upperCase)
        for (char& ch : copy) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return Compute(copy.data(), copy.size());
}

}  // namespace num
