/*
 * Defines Glu(), which fills the tessellator table on first use.
 */
#define TARVIK_LOADER_DEFINITIONS
#include "loader/glu.h"

namespace loader {

TARVIK_LOADER_DEFINE(GluApi, Glu, TARVIK_GLU_FUNCTIONS, "libGLU.so.1")

}  // namespace loader
