#include "win32/files.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/crt.h"

namespace {
std::string ToPosix(const char* path)
{
    std::string out(path ? path : "");
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}
}  // namespace

namespace crt {
FILE* fopen(const char* path, const char* mode)
{
    const std::string name = ToPosix(path);
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return ::fopen(name.c_str(), mode);
}
}  // namespace crt

BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES*)
{
    return ::mkdir(ToPosix(path).c_str(), 0777) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileA(LPCSTR path) { return ::unlink(ToPosix(path).c_str()) == 0 ? TRUE : FALSE; }
