#pragma once
// Screenshots the headless device wrote, read back and compared with the
// reference pictures of a test folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace shots {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

inline uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// A 24 or 32-bit uncompressed BMP; an empty picture for anything else.
inline Picture ReadBmp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Picture p;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return p;
    const uint32_t offset = Word(b, 10);
    const int32_t w = static_cast<int32_t>(Word(b, 18));
    const int32_t h = static_cast<int32_t>(Word(b, 22));
    const uint32_t bytes = (uint32_t(b[28]) | (uint32_t(b[29]) << 8)) / 8;
    if (w <= 0 || h == 0 || (bytes != 3 && bytes != 4)) return p;
    const uint32_t rows = static_cast<uint32_t>(h < 0 ? -h : h);
    const size_t stride = (static_cast<size_t>(w) * bytes + 3) & ~size_t(3);
    if (offset + stride * rows > b.size()) return p;
    p.width = static_cast<uint32_t>(w);
    p.height = rows;
    for (uint32_t y = 0; y < rows; ++y) {
        const size_t row = offset + stride * (h > 0 ? rows - 1 - y : y);
        for (uint32_t x = 0; x < p.width; ++x) {
            const size_t at = row + x * bytes;
            p.rgb.push_back(b[at + 2]);
            p.rgb.push_back(b[at + 1]);
            p.rgb.push_back(b[at]);
        }
    }
    return p;
}

// Pixels whose channels differ by more than 24 may make up 0.5 % of the
// picture: text edges may round differently between builds.
// TARVIK_WRITE_REFERENCE=1 copies the shot over the reference instead.
inline void ExpectLooksLike(const std::string& shot, const std::string& reference)
{
    const Picture got = ReadBmp(shot);
    ASSERT_GT(got.width, 0u) << shot << " is not a picture";
    if (std::getenv("TARVIK_WRITE_REFERENCE")) {
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    const Picture want = ReadBmp(reference);
    ASSERT_EQ(got.width, want.width) << reference;
    ASSERT_EQ(got.height, want.height) << reference;
    size_t off = 0;
    for (size_t i = 0; i < got.rgb.size(); i += 3) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(int(got.rgb[i + c]) - int(want.rgb[i + c])) > 24) {
                ++off;
                break;
            }
        }
    }
    EXPECT_LE(off * 200, got.rgb.size() / 3) << off << " pixels of " << shot << " differ from " << reference;
}

}  // namespace shots
