#include "win32/crt.h"

#include <cctype>
#include <cerrno>
#include <random>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

FILE* CreateTempFileBeside(const char* target, std::string& tempName)
{
    tempName.clear();
    if (!target || !*target) return nullptr;
    const std::string host = win32::HostPath(target);
    const size_t slash = host.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    // Room for the suffix within the 255 bytes a folder entry may have.
    if (base.size() > 200) base.resize(200);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random(std::random_device{}() ^ static_cast<uint32_t>(::getpid()));
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(letters)) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + base + ".";
        for (int i = 0; i < 6; ++i) name += letters[pick(random)];
        name += ".tmp";
        // O_EXCL with O_CREAT fails on any existing entry, a dangling link
        // included, so the write can only land in a file made here.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        FILE* stream = ::fdopen(fd, "wb");
        if (!stream) {
            ::close(fd);
            ::unlink(name.c_str());
            return nullptr;
        }
        tempName = name;
        return stream;
    }
    return nullptr;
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
