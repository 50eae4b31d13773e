#pragma once
// The C runtime names the engine uses that the POSIX runtime lacks or spells
// differently.
#include <cstdio>
#include <string>

namespace crt {
// The C runtime's fopen as the engine's paths expect it: "\" and "/" both
// separate folders, and a name that does not exist as written is looked up
// without regard to letter case. A folder is never opened as a file.
FILE* fopen(const char* path, const char* mode);

// The temporary file of a save that replaces `target` once it is complete: a
// new file with a unique name ("<target's name>.XXXXXX.tmp") in the target's
// folder, opened for binary writing. It is created exclusively and never
// through a link, so a file or link already at any such name is left alone.
// Returns null when the folder takes no new file; `tempName` receives the
// name to write, rename or delete.
FILE* CreateTempFileBeside(const char* target, std::string& tempName);
}  // namespace crt

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
char* _strupr(char* text);
char* _strlwr(char* text);
