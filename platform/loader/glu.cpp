#define TARVIK_LOADER_DEFINITIONS
#include "loader/glu.h"

namespace loader {

namespace {

GluApi Load()
{
    static const char* const SONAMES[] = {"libGLU.so.1", nullptr};
    Library library(SONAMES);
    GluApi api;
    bool ok = library.IsOpen();
    TARVIK_GLU_FUNCTIONS(TARVIK_LOADER_RESOLVE)
    if (!ok) return GluApi();
    api.loaded = true;
    return api;
}

}  // namespace

const GluApi& Glu()
{
    static const GluApi api = Load();
    return api;
}

}  // namespace loader
