#pragma once
#include <cstdio>

namespace crt {
// The C runtime's fopen as the engine's paths expect it: "\" and "/" both
// separate folders, and a name that does not exist as written is looked up
// without regard to letter case. A folder is never opened as a file.
FILE* fopen(const char* path, const char* mode);
}  // namespace crt
