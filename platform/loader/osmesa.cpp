/*
 * Defines the accessor osmesa.h declares, with that header's redirecting macros off.
 */
#define TARVIK_LOADER_DEFINITIONS
#include "loader/osmesa.h"

namespace loader {

TARVIK_LOADER_DEFINE(OSMesaApi, OSMesa, TARVIK_OSMESA_FUNCTIONS, "libOSMesa.so.8", "libOSMesa.so.6")

}  // namespace loader
