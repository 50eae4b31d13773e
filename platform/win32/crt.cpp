#include "win32/crt.h"

#include <cctype>
#include <strings.h>
#include <sys/stat.h>

#include "win32/files.h"

namespace crt {
FILE* fopen(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    const std::string name = win32::HostPath(path);
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return ::fopen(name.c_str(), mode);
}
}  // namespace crt

int _stricmp(const char* a, const char* b) { return ::strcasecmp(a, b); }

int _strnicmp(const char* a, const char* b, size_t count) { return ::strncasecmp(a, b, count); }

char* _strupr(char* text)
{
    for (char* p = text; p && *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

char* _strlwr(char* text)
{
    for (char* p = text; p && *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}
