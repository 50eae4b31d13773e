#define TARVIK_LOADER_DEFINITIONS
#include "loader/osmesa.h"

namespace loader {

namespace {

OSMesaApi Load()
{
    static const char* const SONAMES[] = {"libOSMesa.so.8", "libOSMesa.so.6", nullptr};
    Library library(SONAMES);
    OSMesaApi api;
    bool ok = library.IsOpen();
    TARVIK_OSMESA_FUNCTIONS(TARVIK_LOADER_RESOLVE)
    if (!ok) return OSMesaApi();
    api.loaded = true;
    return api;
}

}  // namespace

const OSMesaApi& OSMesa()
{
    static const OSMesaApi api = Load();
    return api;
}

}  // namespace loader
