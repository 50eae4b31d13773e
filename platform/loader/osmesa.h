#pragma once
// OSMesa: the software GL renderer headless devices draw with. It brings
// the LLVM library, the largest of all.
#include <GL/osmesa.h>

#include "loader/library.h"

#define TARVIK_OSMESA_FUNCTIONS(X) \
    X(OSMesaCreateContextExt) \
    X(OSMesaDestroyContext) \
    X(OSMesaGetProcAddress) \
    X(OSMesaMakeCurrent)

namespace loader {

struct OSMesaApi {
    bool loaded = false;
    TARVIK_OSMESA_FUNCTIONS(TARVIK_LOADER_SLOT)
};

// The table, the library opened on the first call (from any thread).
const OSMesaApi& OSMesa();
// Opens the library when it is not open yet; false when it cannot be used.
inline bool OSMesaAvailable() { return OSMesa().loaded; }

}  // namespace loader

#ifndef TARVIK_LOADER_DEFINITIONS
#define OSMesaCreateContextExt (::loader::OSMesa().OSMesaCreateContextExt)
#define OSMesaDestroyContext (::loader::OSMesa().OSMesaDestroyContext)
#define OSMesaGetProcAddress (::loader::OSMesa().OSMesaGetProcAddress)
#define OSMesaMakeCurrent (::loader::OSMesa().OSMesaMakeCurrent)
#endif
