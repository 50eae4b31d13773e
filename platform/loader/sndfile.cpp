/*
 * Defines the accessor sndfile.h declares, with that header's redirecting macros off.
 */
#define TARVIK_LOADER_DEFINITIONS
#include "loader/sndfile.h"

namespace loader {

TARVIK_LOADER_DEFINE(SndfileApi, Sndfile, TARVIK_SNDFILE_FUNCTIONS, "libsndfile.so.1")

}  // namespace loader
