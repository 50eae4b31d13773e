/*
 * Turns whole buffers into zlib streams and back again. Both functions fetch the calling thread's
 * codec, create the half they need on first use and keep it for later calls, so a thread that only
 * inflates never allocates a compressor. When that creation fails the pointer stays null, and the
 * next call tries again.
 */
#include "vfs/deflate.h"

#include <new>

#include <libdeflate.h>

namespace vfs {

namespace {
// The compressor holds a few hundred kilobytes of match-finder tables and the
// decompressor its code tables; each thread keeps one of each for its life.
struct ThreadCodec {
    libdeflate_compressor* compressor = nullptr;
    libdeflate_decompressor* decompressor = nullptr;
    ThreadCodec() = default;
    ThreadCodec(const ThreadCodec&) = delete;
    ThreadCodec& operator=(const ThreadCodec&) = delete;
    ~ThreadCodec()
    {
        if (compressor) libdeflate_free_compressor(compressor);
        if (decompressor) libdeflate_free_decompressor(decompressor);
    }
};

ThreadCodec& Codec()
{
    thread_local ThreadCodec codec;
    return codec;
}
}  // namespace

bool DeflateZlib(const uint8_t* data, size_t size, DeflatedBuffer& out)
{
    ThreadCodec& codec = Codec();
    if (!codec.compressor) codec.compressor = libdeflate_alloc_compressor(ARCHIVE_DEFLATE_LEVEL);
    if (!codec.compressor) return false;
    // The bound is the worst case for this input size, so the output block cannot turn out too
    // small.
    const size_t bound = libdeflate_zlib_compress_bound(codec.compressor, size);
    out.data.reset(new (std::nothrow) uint8_t[bound]);
    out.size = 0;
    if (!out.data) return false;
    // Gives libdeflate a real address for an empty input; null data is valid only with size 0.
    static const uint8_t nothing = 0;
    out.size = libdeflate_zlib_compress(codec.compressor, data ? data : &nothing, size, out.data.get(), bound);
    return out.size > 0;
}

bool InflateZlib(const uint8_t* stored, size_t storedSize, uint8_t* out, size_t size)
{
    ThreadCodec& codec = Codec();
    if (!codec.decompressor) codec.decompressor = libdeflate_alloc_decompressor();
    if (!codec.decompressor || !stored || storedSize == 0) return false;
    static uint8_t nowhere = 0;
    size_t actual = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(codec.decompressor, stored, storedSize, size ? out : &nowhere, size, &actual);
    // Because &actual is passed, libdeflate reports success for a stream that ends early too, so
    // the length is compared here.
    return result == LIBDEFLATE_SUCCESS && actual == size;
}

}  // namespace vfs
