#pragma once
// Drawn pictures against the reference pictures kept beside the tests (PNG,
// TGA or BMP, by the file's extension). TARVIK_WRITE_REFERENCE=1 writes what
// was drawn over the reference instead of comparing: the one switch for every
// suite, used after a deliberate change of the drawing.
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // rows from the top
};

// Empty when the file is not a picture.
Picture Read(const std::string& path);
bool Write(const std::string& path, const Picture& picture);

// How far a drawn picture may stray from its reference: each of red, green
// and blue within `channel`, except at most `share` of the pixels. Alpha is
// not compared.
struct Tolerance {
    int channel = 0;
    double share = 0.0;
};

bool Rerecording();

// Compares `drawn` with the picture at `reference`, failing the test with the
// first differing pixels and keeping `drawn` in the test's scratch folder as
// "drawn_" and the reference's name; writes `drawn` over the reference
// instead when re-recording.
void ExpectMatchesReference(const Picture& drawn, const std::string& reference, Tolerance tolerance = {});

}  // namespace pictures
