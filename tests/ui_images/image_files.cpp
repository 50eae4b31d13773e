/*
 * Writes small image files and raw byte files, and reads bytes back. ARGB words pass through
 * ToRgba first, because both the PNG writer and squish take pixels as R, G, B, A bytes. The DXT5
 * writer puts a header it fills in by hand before the squish blocks and leaves the output to
 * WriteBytes, while Dxt5RoundTrip compresses with the same flag and decodes in memory.
 */
#include "image_files.h"

#include <squish.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace uitest {

namespace {

// Makes each folder prefix in turn: "a/b/c.png" makes "a", then "a/b", and the part after the last
// slash is left alone. The result of mkdir is ignored, so folders that already exist do no harm.
void MakeFolders(const std::string& name)
{
    for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
        ::mkdir(name.substr(0, at).c_str(), 0777);
}

// Shifts instead of a memory copy keep the result independent of host byte order: 0xFF112233
// becomes 11 22 33 FF.
std::vector<uint8_t> ToRgba(const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> out;
    for (uint32_t c : argb) {
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 24));
    }
    return out;
}

// Stores x with the lowest byte first, over bytes that must already exist: the vector is not
// grown.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

void WritePng(const std::string& name, int width, int height, const std::vector<uint32_t>& argb)
{
    MakeFolders(name);
    const std::vector<uint8_t> rgba = ToRgba(argb);
    stbi_write_png(name.c_str(), width, height, 4, rgba.data(), width * 4);
}

void WriteSolidPng(const std::string& name, int width, int height, uint32_t argb)
{
    WritePng(name, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

void WriteDxt5(const std::string& name, int width, int height, const std::vector<uint32_t>& argb)
{
    // The 4 byte magic and 124 header bytes. Fields not set below stay zero. Note that height goes
    // in before width.
    std::vector<uint8_t> f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    Put32(f, 4, 124);
    Put32(f, 8, 0x1007);
    Put32(f, 12, static_cast<uint32_t>(height));
    Put32(f, 16, static_cast<uint32_t>(width));
    Put32(f, 76, 32);
    Put32(f, 80, 0x4);
    std::memcpy(&f[84], "DXT5", 4);
    Put32(f, 108, 0x1000);
    std::vector<uint8_t> rgba = ToRgba(argb);
    // DXT5 takes 16 bytes for each 4 x 4 block, so 8 x 8 pixels need 64 bytes.
    std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(width, height, squish::kDxt5)));
    squish::CompressImage(rgba.data(), width, height, blocks.data(), squish::kDxt5);
    f.insert(f.end(), blocks.begin(), blocks.end());
    MakeFolders(name);
    WriteBytes(name, f);
}

std::vector<uint32_t> Dxt5RoundTrip(int width, int height, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> rgba = ToRgba(argb);
    std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(width, height, squish::kDxt5)));
    squish::CompressImage(rgba.data(), width, height, blocks.data(), squish::kDxt5);
    std::vector<uint8_t> decoded(rgba.size());
    squish::DecompressImage(decoded.data(), width, height, blocks.data(), squish::kDxt5);
    std::vector<uint32_t> out;
    // Undoes ToRgba. Writing the bound as i + 3 < size avoids an unsigned wrap when there are no
    // pixels.
    for (size_t i = 0; i + 3 < decoded.size(); i += 4)
        out.push_back((static_cast<uint32_t>(decoded[i + 3]) << 24) | (static_cast<uint32_t>(decoded[i]) << 16) |
                      (static_cast<uint32_t>(decoded[i + 1]) << 8) | decoded[i + 2]);
    return out;
}

void WriteText(const std::string& name, const std::string& text)
{
    WriteBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadBytes(const std::string& name)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        // An int, so that a 0xFF byte stays distinct from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    MakeFolders(name);
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        // An empty vector still leaves an empty file, since the open has already created or
        // truncated it.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace uitest
