#pragma once
// Builds small RIFF AVI files in memory for the tests: one video stream of
// uncompressed or Motion-JPEG frames, with or without an idx1 index.
#include <cstdint>
#include <string>
#include <vector>

namespace avitest {

enum class Index { RELATIVE, ABSOLUTE, NONE };

struct Rgb {
    uint8_t r, g, b;
};

struct AviSpec {
    int width = 5;
    int height = 3;
    int bits = 24;  // 8, 24 or 32; ignored for Motion-JPEG
    bool mjpeg = false;
    int frames = 3;
    uint32_t scale = 1;
    uint32_t rate = 10;
    uint32_t microSecPerFrame = 100000;
    Index index = Index::RELATIVE;
    int truncatedFrame = -1;  // this frame's chunk is cut short (or garbage for JPEG)
    int emptyFrame = -1;      // this frame's chunk has no bytes
    bool withAudio = false;   // an audio stream before the video one
    // When set, frame f is all solid[f] (24 or 32 bits, or Motion-JPEG).
    std::vector<Rgb> solid;
};

// The picture of a frame, y from the top. Motion-JPEG frames use rows of one
// colour so lossy coding stays within a small tolerance.
Rgb Pixel(const AviSpec& spec, int frame, int x, int y);

std::vector<uint8_t> MakeAvi(const AviSpec& spec);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace avitest
