// The animation pack ("anim/mega.pak"): entry heads, then every binary
// animation inside it, each played.
#include <cstdint>

#include "bones_play.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteTemp("mega.pak", data, size);
    bones::BipedAnimManager manager;
    if (manager.LoadPak(path)) fuzz::PlayAll(manager);
    return 0;
}
