#pragma once
// The files tests write for themselves: text, raw bytes, and pictures as PNG,
// TGA and DXT5 DDS. Folders on the way are made. Writers answer whether the
// whole file was written.
#include <cstdint>
#include <string>
#include <vector>

namespace testfiles {

bool WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& name);
// `count` bytes of noise, the same at every call: a file no loader reads.
std::vector<uint8_t> Noise(size_t count = 20000);
bool WriteText(const std::string& name, const std::string& text);
std::string ReadText(const std::string& name);
// What may stand at a data file's name in place of a file the engine reads:
// a folder, a FIFO, a link to nothing, a device (a link to /dev/null, as
// making a node needs rights a test may lack), or a file of its own text
// that its owner may not read (mode 0; root reads it all the same, see
// permissions.h). Whatever stood there goes first; folders on the way are
// made. True when it stands there.
enum class NotAFile { FOLDER, FIFO, LINK_TO_NOTHING, DEVICE, UNREADABLE };
bool PlaceAt(const std::string& name, NotAFile what);
// The processor's model as the "model name" line of /proc/cpuinfo gives it,
// empty where there is none.
std::string CpuModelName();

// A PNG with alpha from ARGB words, rows from the top.
bool WritePng(const std::string& name, int width, int height, const std::vector<uint32_t>& argb);
// A PNG of one colour.
bool WriteSolidPng(const std::string& name, int width, int height, uint32_t argb);
// A 24-bit BMP from ARGB words, rows from the top; alpha is dropped.
bool WriteBmp(const std::string& name, int width, int height, const std::vector<uint32_t>& argb);
// A DXT5 DDS of the pixels (width and height multiples of 4).
bool WriteDxt5(const std::string& name, int width, int height, const std::vector<uint32_t>& argb);
// What the DXT5 blocks of the pixels decode to, ARGB words: the reference a
// read-back of the file must match.
std::vector<uint32_t> Dxt5RoundTrip(int width, int height, const std::vector<uint32_t>& argb);

// An uncompressed TGA of ARGB words, rows from the top; 32 bits keep alpha,
// 24 drop it.
std::vector<uint8_t> TgaBytes(int width, int height, const std::vector<uint32_t>& argb, int bits = 32);
bool WriteTga(const std::string& name, int width, int height, const std::vector<uint32_t>& argb, int bits = 32);
// A 2 x 2 32-bit TGA of one colour.
std::vector<uint8_t> SolidTga(uint32_t argb);
bool WriteSolidTga(const std::string& name, uint32_t argb);

}  // namespace testfiles
