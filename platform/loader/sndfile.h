#pragma once
// libsndfile: the sample decoder of the audio layer.
#include <sndfile.h>

#include "loader/library.h"

#define TARVIK_SNDFILE_FUNCTIONS(X) \
    X(sf_close) \
    X(sf_open_virtual) \
    X(sf_readf_float)

namespace loader {

struct SndfileApi {
    bool loaded = false;
    TARVIK_SNDFILE_FUNCTIONS(TARVIK_LOADER_SLOT)
};

// The table, the library opened on the first call (from any thread).
const SndfileApi& Sndfile();
// Opens the library when it is not open yet; false when it cannot be used.
inline bool SndfileAvailable() { return Sndfile().loaded; }

}  // namespace loader

#ifndef TARVIK_LOADER_DEFINITIONS
#define sf_close (::loader::Sndfile().sf_close)
#define sf_open_virtual (::loader::Sndfile().sf_open_virtual)
#define sf_readf_float (::loader::Sndfile().sf_readf_float)
#endif
