// The sprite cache ("HTP$"): a file the set takes is walked with the sprite
// clock and frame corners, written again and must read back to the same set.
#include <cstdint>

#include "fuzz_common.h"
#include "ui/sprite_set.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteTemp("sprites.cache", data, size);
    ui::SpriteSet set;
    if (!set.LoadCache(path)) {
        if (set.GetSpriteC() != 0) __builtin_trap();
        return 0;
    }
    set.ForEach([](ui::SpriteInstance* sprite) {
        math::Vec2 a, b, size;
        int loops = 0;
        float time = 0;
        for (int i = 0; i < 4; ++i) sprite->AdvanceTime(loops, time, 0.3f, i % 2 == 0);
        sprite->GetFrameUV(time, a, b);
        sprite->GetFrameUVByIndex(-7, a, b);
        sprite->GetFrameSize(size);
    });
    const std::string again = fuzz::WriteTemp("sprites_again.cache", nullptr, 0);
    if (!set.SaveCache(again)) return 0;
    ui::SpriteSet reread;
    if (!reread.LoadCache(again) || reread.GetSpriteC() != set.GetSpriteC()) __builtin_trap();
    return 0;
}
