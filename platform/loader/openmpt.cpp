#define TARVIK_LOADER_DEFINITIONS
#include "loader/openmpt.h"

namespace loader {

namespace {

OpenMptApi Load()
{
    static const char* const SONAMES[] = {"libopenmpt.so.0", nullptr};
    Library library(SONAMES);
    OpenMptApi api;
    bool ok = library.IsOpen();
    TARVIK_OPENMPT_FUNCTIONS(TARVIK_LOADER_RESOLVE)
    if (!ok) return OpenMptApi();
    api.loaded = true;
    return api;
}

}  // namespace

const OpenMptApi& OpenMpt()
{
    static const OpenMptApi api = Load();
    return api;
}

}  // namespace loader
