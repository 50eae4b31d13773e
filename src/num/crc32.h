#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace num {

// The name hash of every name-keyed container: h = 17, then h * 65599 ^ c for
// each character (taken as signed, upper-cased first when caseless).
uint32_t HashString(const char* text, bool caseless = true);
inline uint32_t HashString(const std::string& text, bool caseless = true) { return HashString(text.c_str(), caseless); }

// The same hash over raw bytes; the check value of the save image.
uint32_t HashBytes(const void* data, size_t length);

// Table-driven reflected CRC-32 of polynomial 0x04C11DB7, started at
// 0xFFFFFFFF and returned without the final inversion.
class Crc32 {
public:
    static Crc32& Instance();
    uint32_t Compute(const void* data, size_t length) const;
    uint32_t ComputeString(const char* text, bool upperCase) const;
    static uint32_t Reflect(uint32_t value, int bits);
    uint32_t TableEntry(int index) const { return m_Table[index & 0xFF]; }

private:
    Crc32();
    uint32_t m_Table[256];
};

}  // namespace num
