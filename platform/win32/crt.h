#pragma once
// The C runtime names the engine uses that the POSIX runtime lacks or spells
// differently.
#include <cstdio>

namespace crt {
// The C runtime's fopen as the engine's paths expect it: "\" and "/" both
// separate folders, and a name that does not exist as written is looked up
// without regard to letter case. A folder is never opened as a file.
FILE* fopen(const char* path, const char* mode);
}  // namespace crt

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
char* _strupr(char* text);
char* _strlwr(char* text);
