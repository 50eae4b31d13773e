/*
 * Defines the accessor openmpt.h declares, with that header's redirecting macros off.
 */
#define TARVIK_LOADER_DEFINITIONS
#include "loader/openmpt.h"

namespace loader {

TARVIK_LOADER_DEFINE(OpenMptApi, OpenMpt, TARVIK_OPENMPT_FUNCTIONS, "libopenmpt.so.0")

}  // namespace loader
