#pragma once
// Shared by the fuzzers: a quiet log and a scratch file per process.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "util/log.h"

namespace fuzz {

inline void QuietLog()
{
    static bool done = false;
    if (done) return;
    done = true;
    for (int level = 0; level < util::MSG_LEVEL_COUNT; ++level) util::Log::Instance().SetLevelMask(level, 0);
}

inline std::string WriteTemp(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = "fuzz_" + std::to_string(::getpid()) + "_" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace fuzz
