/*
 * Makes, reads and replaces the files tests work on. Text, TGA and DDS are built in memory and go
 * out through WriteBytes, while PNG and BMP are handed to stb_image_write once their folders
 * exist. Pixels come in as ARGB words and are reordered for each format. For PNG, BMP and DXT5 the
 * vector must hold at least width times height words, because the encoders go by the sizes and not
 * by the vector's length.
 */
#include "support/files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "loader/squish.h"

namespace testfiles {

namespace {

// An error is not reported here: if the folder is missing, opening the file fails and the writer
// answers false. A bare name has no parent and needs no folder.
void MakeFolders(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
}

// Bytes come out as R, G, B, A: 0x80FF2010 gives FF 20 10 80.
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

// Little-endian whatever the host: 124 is stored as 7C 00 00 00. The vector must already reach to
// at + 4.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

std::vector<uint8_t> Noise(size_t count)
{
    std::vector<uint8_t> noise(count);
    // A xorshift generator: the start value must not be zero, as shifts and xors of zero stay zero
    // and the noise would be all zero bytes.
    uint32_t x = 2463534242u;
    for (uint8_t& byte : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<uint8_t>(x);
    }
    return noise;
}

bool WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    MakeFolders(name);
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    // An empty vector may have a null data pointer, so nothing is written and the empty file
    // counts as a success.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes the buffer, so a full disk may show only here. The close stands first in the
    // condition so that it also runs after a short write.
    return std::fclose(f) == 0 && written;
}

// A file that cannot be opened reads as empty, the same as one with no bytes.
std::vector<uint8_t> ReadBytes(const std::string& name)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

bool WriteText(const std::string& name, const std::string& text)
{
    return WriteBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

bool PlaceAt(const std::string& name, NotAFile what)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Removes a link itself and not its target, so replacing the /dev/null link leaves the device
    // alone.
    fs::remove_all(name, error);
    const fs::path parent = fs::path(name).parent_path();
    if (!parent.empty()) fs::create_directories(parent, error);
    switch (what) {
    case NotAFile::FOLDER:
        return fs::create_directory(name, error);
    case NotAFile::FIFO:
        return ::mkfifo(name.c_str(), 0600) == 0;
    case NotAFile::LINK_TO_NOTHING:
        // This overload returns nothing and clears the error when it succeeds, so the test below
        // speaks for the link alone and not for the calls before it.
        fs::create_symlink("nowhere", name, error);
        return !error;
    case NotAFile::DEVICE:
        fs::create_symlink("/dev/null", name, error);
        return !error;
    case NotAFile::UNREADABLE:
        // The text is written first, as mode 0 would keep an ordinary user from opening the file
        // afterwards.
        return WriteText(name, "unread") && ::chmod(name.c_str(), 0) == 0;
    }
    return false;
}

std::string ReadText(const std::string& name)
{
    const std::vector<uint8_t> bytes = ReadBytes(name);
    return std::string(bytes.begin(), bytes.end());
}

std::string CpuModelName()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model;
    while (model.empty() && std::getline(cpuinfo, line)) {
        if (line.compare(0, 10, "model name") != 0) continue;
        model = line.substr(line.find(':') + 1);
        // Drops the blanks after the colon. If nothing but blanks follows, the whole text is
        // erased and the loop goes on to the next such line.
        model.erase(0, model.find_first_not_of(" \t"));
    }
    return model;
}

bool WritePng(const std::string& name, int width, int height, const std::vector<uint32_t>& argb)
{
    MakeFolders(name);
    const std::vector<uint8_t> rgba = ToRgba(argb);
    return stbi_write_png(name.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

bool WriteSolidPng(const std::string& name, int width, int height, uint32_t argb)
{
    return WritePng(name, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

bool WriteBmp(const std::string& name, int width, int height, const std::vector<uint32_t>& argb)
{
    MakeFolders(name);
    std::vector<uint8_t> rgb;
    // The shifts 16, 8 and 0 pick red, green and blue: 0x80FF2010 gives FF 20 10.
    for (uint32_t c : argb)
        for (int shift = 16; shift >= 0; shift -= 8) rgb.push_back(static_cast<uint8_t>(c >> shift));
    return stbi_write_bmp(name.c_str(), width, height, 3, rgb.data()) != 0;
}

namespace {

// DXT5 blocks through the engine's own handle on libsquish, block by block
// as the library's whole-image calls do: test programs must not map it
// before the engine first needs it.
std::vector<uint8_t> CompressDxt5(const std::vector<uint8_t>& rgba, int width, int height)
{
    // Rounds up to whole blocks of 4 pixels: a width of 6 gives (6 + 3) / 4 = 2 across. Each block
    // takes 16 bytes.
    const int across = (width + 3) / 4;
    const int down = (height + 3) / 4;
    std::vector<uint8_t> blocks(static_cast<size_t>(across) * static_cast<size_t>(down) * 16);
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx) {
            uint8_t block[64] = {};
            int mask = 0;
            for (int py = 0; py < 4; ++py)
                for (int px = 0; px < 4; ++px) {
                    const int x = bx * 4 + px;
                    const int y = by * 4 + py;
                    // Pixels past the edge stay zero with their mask bit unset, so the compressor
                    // leaves them out. At width 6 the second block has two real columns, and with
                    // four full rows its mask is 0x3333.
                    if (x >= width || y >= height) continue;
                    std::memcpy(&block[(py * 4 + px) * 4], &rgba[(static_cast<size_t>(y) * width + x) * 4], 4);
                    mask |= 1 << (py * 4 + px);
                }
            loader::Squish().CompressMasked(block, mask, &blocks[(static_cast<size_t>(by) * across + bx) * 16],
                                            squish::kDxt5, nullptr);
        }
    return blocks;
}

// The reverse walk over the same block order. Whole blocks are decoded, and the pixels beyond the
// picture's edge are dropped.
std::vector<uint8_t> DecompressDxt5(const std::vector<uint8_t>& blocks, int width, int height)
{
    const int across = (width + 3) / 4;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int by = 0; by * 4 < height; ++by)
        for (int bx = 0; bx < across; ++bx) {
            uint8_t block[64];
            loader::Squish().Decompress(block, &blocks[(static_cast<size_t>(by) * across + bx) * 16], squish::kDxt5);
            for (int py = 0; py < 4; ++py)
                for (int px = 0; px < 4; ++px) {
                    const int x = bx * 4 + px;
                    const int y = by * 4 + py;
                    if (x < width && y < height)
                        std::memcpy(&rgba[(static_cast<size_t>(y) * width + x) * 4], &block[(py * 4 + px) * 4], 4);
                }
        }
    return rgba;
}

}  // namespace

bool WriteDxt5(const std::string& name, int width, int height, const std::vector<uint32_t>& argb)
{
    // The 4-byte magic and the 124-byte header make 128 bytes. The offsets below count from the
    // start of the file, and fields not set stay zero.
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
    std::vector<uint8_t> blocks = CompressDxt5(rgba, width, height);
    f.insert(f.end(), blocks.begin(), blocks.end());
    return WriteBytes(name, f);
}

// Compresses just as WriteDxt5 does, so the loss of the format is already in the answer. The
// decoded R, G, B, A bytes are packed back into ARGB words.
std::vector<uint32_t> Dxt5RoundTrip(int width, int height, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> rgba = ToRgba(argb);
    std::vector<uint8_t> decoded = DecompressDxt5(CompressDxt5(rgba, width, height), width, height);
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 < decoded.size(); i += 4)
        out.push_back((static_cast<uint32_t>(decoded[i + 3]) << 24) | (static_cast<uint32_t>(decoded[i]) << 16) |
                      (static_cast<uint32_t>(decoded[i + 1]) << 8) | decoded[i + 2]);
    return out;
}

std::vector<uint8_t> TgaBytes(int width, int height, const std::vector<uint32_t>& argb, int bits)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    // Sizes are stored low byte first: a width of 300 becomes 2C 01. Only 16 bits are kept, so
    // 65535 is the largest size that fits.
    bytes[12] = static_cast<uint8_t>(width);
    bytes[13] = static_cast<uint8_t>(width >> 8);
    bytes[14] = static_cast<uint8_t>(height);
    bytes[15] = static_cast<uint8_t>(height >> 8);
    bytes[16] = static_cast<uint8_t>(bits);
    // Bit 0x20 puts the first row at the top, and 0x08 declares eight alpha bits, which only the
    // 32-bit form has.
    bytes[17] = bits == 32 ? 0x28 : 0x20;
    for (uint32_t p : argb) {
        // TGA keeps blue first: 0x80FF2010 becomes 10 20 FF, then 80 when alpha is kept.
        bytes.push_back(static_cast<uint8_t>(p));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        if (bits == 32) bytes.push_back(static_cast<uint8_t>(p >> 24));
    }
    return bytes;
}

bool WriteTga(const std::string& name, int width, int height, const std::vector<uint32_t>& argb, int bits)
{
    return WriteBytes(name, TgaBytes(width, height, argb, bits));
}

std::vector<uint8_t> SolidTga(uint32_t argb) { return TgaBytes(2, 2, std::vector<uint32_t>(4, argb)); }

bool WriteSolidTga(const std::string& name, uint32_t argb) { return WriteBytes(name, SolidTga(argb)); }

}  // namespace testfiles
