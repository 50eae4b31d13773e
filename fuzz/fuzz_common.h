#pragma once
// Shared by the fuzzers: a quiet log and a scratch file per process.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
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

// The scratch folder: memory-backed when the machine has one, since a file
// rewritten in place on ext4 is flushed on every close and that, not the
// reader, would set the pace.
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        const char* chosen = std::getenv("TARVIK_FUZZ_SCRATCH");
        if (chosen && *chosen) return std::string(chosen);
        return std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : ".");
    }();
    return folder;
}

// Writes the input to a file of this process and returns its path. The file
// is removed at a normal exit (a single input replayed); libFuzzer's own end
// skips that, so fuzz/run.sh gives every run a scratch folder it removes.
inline std::string WriteTemp(const char* name, const uint8_t* data, size_t size)
{
    static std::vector<std::string> made;
    const std::string path = ScratchFolder() + "/tarvik_fuzz_" + std::to_string(::getpid()) + "_" + name;
    if (std::find(made.begin(), made.end(), path) == made.end()) {
        if (made.empty()) std::atexit([] {
            for (const std::string& p : made) std::remove(p.c_str());
        });
        made.push_back(path);
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace fuzz
