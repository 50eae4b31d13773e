// DDS texture files: the header, the pixel format, the level and face sizes
// against the bytes present, and the blocks decoded (DXT1 to DXT5 and the
// uncompressed formats).
#include "fuzz_common.h"
#include "texture_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    fuzz::TextureDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Anything else goes to the image fuzzer's decoders; kept out here so
    // this one spends its time on DDS headers and blocks.
    if (fuzz::IsDds(data, size)) fuzz::LoadTexture(data, size);
    return 0;
}
