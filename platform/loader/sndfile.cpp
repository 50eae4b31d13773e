#define TARVIK_LOADER_DEFINITIONS
#include "loader/sndfile.h"

namespace loader {

namespace {

SndfileApi Load()
{
    static const char* const SONAMES[] = {"libsndfile.so.1", nullptr};
    Library library(SONAMES);
    SndfileApi api;
    bool ok = library.IsOpen();
    TARVIK_SNDFILE_FUNCTIONS(TARVIK_LOADER_RESOLVE)
    if (!ok) return SndfileApi();
    api.loaded = true;
    return api;
}

}  // namespace

const SndfileApi& Sndfile()
{
    static const SndfileApi api = Load();
    return api;
}

}  // namespace loader
