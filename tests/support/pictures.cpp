/*
 * Loads picture files into packed 32-bit pixels, writes them back, and compares a drawn picture
 * with a stored one. A comparison gets the reference through Read and counts the pixels that stray
 * past the tolerance; the test fails when they exceed the allowed share. With the re-recording
 * variable set, the drawn picture goes out through Write and nothing is compared. stb_image
 * detects the format from a file's content when reading, while writing goes by the path's ending.
 */
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/files.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace pictures {

namespace {

bool EndsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    // The length is tested first, as the unsigned subtraction would wrap for a text shorter than
    // the ending. Case counts: ".PNG" does not match ".png".
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }

}  // namespace

Picture Read(const std::string& path)
{
    Picture picture;
    int w = 0, h = 0, channels = 0;
    unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!rgba) return picture;
    picture.width = w;
    picture.height = h;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    picture.argb.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = rgba + 4 * i;
        // Bytes 10 20 30 FF (hex, in RGBA order) become 0xFF102030.
        picture.argb[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    stbi_image_free(rgba);
    return picture;
}

bool Write(const std::string& path, const Picture& picture)
{
    if (EndsWith(path, ".tga")) return testfiles::WriteTga(path, picture.width, picture.height, picture.argb);
    if (EndsWith(path, ".png")) return testfiles::WritePng(path, picture.width, picture.height, picture.argb);
    if (EndsWith(path, ".bmp")) return testfiles::WriteBmp(path, picture.width, picture.height, picture.argb);
    return false;
}

bool Rerecording() { return std::getenv("TARVIK_WRITE_REFERENCE") != nullptr; }

void ExpectMatchesReference(const Picture& drawn, const std::string& reference, Tolerance tolerance)
{
    // Checked before re-recording, so an empty picture never replaces a reference.
    ASSERT_GT(drawn.width, 0) << "nothing drawn to compare with " << reference;
    if (Rerecording()) {
        EXPECT_TRUE(Write(reference, drawn)) << reference;
        return;
    }
    const Picture want = Read(reference);
    // An unreadable reference has width 0 and stops here; the size checks also keep the loop's
    // index inside both arrays.
    ASSERT_EQ(want.width, drawn.width) << reference;
    ASSERT_EQ(want.height, drawn.height) << reference;
    ASSERT_EQ(want.argb.size(), drawn.argb.size()) << reference;
    size_t off = 0;
    std::string first;  // the first few differing pixels, for the message
    for (size_t i = 0; i < drawn.argb.size(); ++i) {
        // Shifts 0, 8 and 16 are blue, green and red, reported as channels 0, 1 and 2.
        for (int shift = 0; shift < 24; shift += 8) {
            const int got = Channel(drawn.argb[i], shift);
            const int expected = Channel(want.argb[i], shift);
            if (std::abs(got - expected) > tolerance.channel) {
                if (++off <= 5)
                    first += "\n  pixel " + std::to_string(i % drawn.width) + "," + std::to_string(i / drawn.width) +
                             " channel " + std::to_string(shift / 8) + ": " + std::to_string(got) + " vs " +
                             std::to_string(expected);
                // One stray channel settles the pixel, so it counts once.
                break;
            }
        }
    }
    // With a share of 0.25, a 4 x 4 picture may have 4 stray pixels; a fifth fails.
    if (static_cast<double>(off) <= tolerance.share * static_cast<double>(drawn.argb.size())) return;
    // What was drawn stays in the failed test's scratch folder for a look.
    const std::string kept = "drawn_" + std::filesystem::path(reference).filename().string();
    Write(kept, drawn);
    ADD_FAILURE() << off << " pixels of " << drawn.width << " x " << drawn.height << " differ from " << reference
                  << "; the drawn picture is " << std::filesystem::absolute(kept).string() << first;
}

}  // namespace pictures
