#pragma once
// libsquish: DXT blocks made and read for compressed textures. It brings the
// OpenMP runtime, whose start-up alone costs more than a short run of the
// tool. Its functions are C++, so the table is looked up by their mangled
// names and called as loader::Squish().Name.
#include <squish.h>

#include "loader/library.h"

#define TARVIK_SQUISH_FUNCTIONS(X)                           \
    X(CompressMasked, "_ZN6squish14CompressMaskedEPKhiPviPf") \
    X(Decompress, "_ZN6squish10DecompressEPhPKvi")

namespace loader {

struct SquishApi {
    bool loaded = false;
#define TARVIK_SQUISH_SLOT(name, symbol) decltype(&squish::name) name = nullptr;
    TARVIK_SQUISH_FUNCTIONS(TARVIK_SQUISH_SLOT)
#undef TARVIK_SQUISH_SLOT
};

// The table, the library opened on the first call (from any thread).
const SquishApi& Squish();
// Opens the library when it is not open yet; false when it cannot be used.
inline bool SquishAvailable() { return Squish().loaded; }

}  // namespace loader
