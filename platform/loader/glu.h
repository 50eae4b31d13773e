#pragma once
// GLU: the tessellator the SWF player fills shapes with.
#include <GL/glu.h>

#include "loader/library.h"

#define TARVIK_GLU_FUNCTIONS(X) \
    X(gluDeleteTess) \
    X(gluNewTess) \
    X(gluTessBeginContour) \
    X(gluTessBeginPolygon) \
    X(gluTessCallback) \
    X(gluTessEndContour) \
    X(gluTessEndPolygon) \
    X(gluTessNormal) \
    X(gluTessProperty) \
    X(gluTessVertex)

namespace loader {

struct GluApi {
    bool loaded = false;
    TARVIK_GLU_FUNCTIONS(TARVIK_LOADER_SLOT)
};

// The table, the library opened on the first call (from any thread).
const GluApi& Glu();
// Opens the library when it is not open yet; false when it cannot be used.
inline bool GluAvailable() { return Glu().loaded; }

}  // namespace loader

#ifndef TARVIK_LOADER_DEFINITIONS
#define gluDeleteTess (::loader::Glu().gluDeleteTess)
#define gluNewTess (::loader::Glu().gluNewTess)
#define gluTessBeginContour (::loader::Glu().gluTessBeginContour)
#define gluTessBeginPolygon (::loader::Glu().gluTessBeginPolygon)
#define gluTessCallback (::loader::Glu().gluTessCallback)
#define gluTessEndContour (::loader::Glu().gluTessEndContour)
#define gluTessEndPolygon (::loader::Glu().gluTessEndPolygon)
#define gluTessNormal (::loader::Glu().gluTessNormal)
#define gluTessProperty (::loader::Glu().gluTessProperty)
#define gluTessVertex (::loader::Glu().gluTessVertex)
#endif
