#pragma once
// Whole-buffer zlib streams (a two-byte header, deflate data and the Adler-32
// of the bytes), as every zlib reader reads them, made and read through
// libdeflate. Safe to call from several threads at once: every thread keeps
// its own compressor and decompressor.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vfs {

// Pack archives are written at this level: the last one before the levels
// that search for the best parse, which cost two to five times the processor
// time for well under one percent of size. Archives still come out smaller
// than zlib's level 9 (and zip -9) makes the same files.
const int ARCHIVE_DEFLATE_LEVEL = 7;

struct DeflatedBuffer {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// False when memory runs out.
bool DeflateZlib(const uint8_t* data, size_t size, DeflatedBuffer& out);

// True only when the stream is sound and inflates to exactly `size` bytes.
bool InflateZlib(const uint8_t* stored, size_t storedSize, uint8_t* out, size_t size);

}  // namespace vfs
