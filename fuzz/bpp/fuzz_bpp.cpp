// Binary animations (".bpp") as a mod hands them over: the reader, every key
// played, and the written-back copy read again.
#include <cstdint>

#include "bones_play.h"
#include "fuzz_common.h"
#include "util/file_io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    bones::BipedAnimManager manager;
    if (!manager.LoadBinary("anim/fuzz.bpp", data, static_cast<uint32_t>(size))) return 0;
    fuzz::PlayAll(manager);

    // What the reader took, the writer must store and the reader take again.
    const bones::BipedAnimation* pAnimation = manager.GetAnimation("fuzz");
    if (!pAnimation) __builtin_trap();
    util::MemoryFile memory;
    if (!memory.Open("Memfile", util::FILE_WRITE | util::FILE_BINARY)) return 0;
    if (manager.WriteBinary(pAnimation, &memory) < 0) return 0;  // too large to store: refused with a log line
    bones::BipedAnimManager again;
    if (!again.LoadBinary("anim/again.bpp", memory.GetData(), memory.GetSize())) __builtin_trap();
    return 0;
}
