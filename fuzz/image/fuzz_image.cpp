// PNG, JPEG, TGA and BMP texture files: our glue around the image libraries
// (size checks, pixel conversion, resizing, colour keys) from the decoder's
// output to the texture's levels.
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
    if (!fuzz::IsDds(data, size)) fuzz::LoadTexture(data, size);
    return 0;
}
