#define TARVIK_LOADER_DEFINITIONS
#include "loader/x11.h"

namespace loader {

// libX11 1.8 is the first that lets a program live on after its display is
// lost (XSetIOErrorExitHandler); an older one is treated as missing.
TARVIK_LOADER_DEFINE(X11Api, X11, TARVIK_X11_FUNCTIONS, "libX11.so.6")

}  // namespace loader
