/*
 * Appends little-endian words and UTF-16 units to one growing byte vector, through calls that
 * return the writer and so can be chained. Nothing is checked against the format, so malformed
 * tables can be built as easily as good ones.
 */
#pragma once
// Language tables ("bcol") built byte by byte, for tests and fuzz seeds.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace lang_test {

class BcolWriter {
public:
    explicit BcolWriter(bool magic = true)
    {
        // Low byte first, this word spells "bcol"; pass false for a table without it.
        if (magic) Word(0x6C6F6362);
    }
    BcolWriter& Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i) m_Bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    BcolWriter& Units(const std::u16string& text)
    {
        for (char16_t u : text) {
            m_Bytes.push_back(static_cast<uint8_t>(u & 0xFF));
            m_Bytes.push_back(static_cast<uint8_t>(u >> 8));
        }
        return *this;
    }
    // One record: K, the key, T, the text.
    BcolWriter& Record(const std::u16string& key, const std::u16string& text)
    {
        // Lengths count UTF-16 units, not bytes: the key "ab" gives 02 00 00 00 61 00 62 00.
        Word(static_cast<uint32_t>(key.size())).Units(key);
        return Word(static_cast<uint32_t>(text.size())).Units(text);
    }
    BcolWriter& Cut(size_t bytes)
    {
        // Cutting more than there is leaves an empty table.
        m_Bytes.resize(m_Bytes.size() > bytes ? m_Bytes.size() - bytes : 0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    bool Save(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
        return static_cast<bool>(out);
    }

private:
    std::vector<uint8_t> m_Bytes;
};

}  // namespace lang_test
