#include "win32/crt.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A sanitizer's allocator serves the process in place of glibc's heap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVIK_GLIBC_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARVIK_GLIBC_HEAP 0
#endif
#endif
#if !defined(TARVIK_GLIBC_HEAP) && defined(__GLIBC__)
#define TARVIK_GLIBC_HEAP 1
#elif !defined(TARVIK_GLIBC_HEAP)
#define TARVIK_GLIBC_HEAP 0
#endif

#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <random>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include "win32/files.h"

namespace crt {
namespace {
// A limit on the size of files (RLIMIT_FSIZE, "ulimit -f") ends a process
// that writes past it with SIGXFSZ before the write returns: a save would
// end the game with nothing said and leave its temporary file behind.
// Ignored, such a write fails with EFBIG ("File too large") as one to a full
// disk does, and the writer says so and keeps the previous file. A handler
// the program set for itself is left in place. Looked at before every file
// opened to write, so that it holds whoever changed it in between.
void FailWritesPastTheSizeLimit()
{
    struct sigaction current;
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// Why no file may replace what stands at the host path: empty where nothing,
// a regular file or a link stands there.
std::string WhyNotReplaced(const std::string& hostPath)
{
    // Looked at without following a link: a link is replaced like a file.
    // Anything else that is no regular file is left alone, since a rename
    // would take its name (a FIFO or socket somebody listens on, a device
    // every process uses).
    struct stat there;
    if (::lstat(hostPath.c_str(), &there) != 0 || S_ISREG(there.st_mode) || S_ISLNK(there.st_mode)) return {};
    return S_ISDIR(there.st_mode) ? "a folder has that name"
                                  : "it is not a regular file (a FIFO, device or socket is never written)";
}
}  // namespace

int OpenRegularFile(const char* hostPath, int flags, int mode)
{
    if (!hostPath) {
        errno = EINVAL;
        return -1;
    }
    // Without waiting: a FIFO opens at once to read, and to write fails
    // (ENXIO) while nobody reads it; a device does not wait to be ready.
    // Only a regular file is then kept, and it is put back to blocking
    // reads and writes. Creating and truncating touch regular files only.
    const int fd = ::open(hostPath, flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int error = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
    }
    return fd;
}

bool IsRegularFileToRead(const char* hostPath)
{
    const int fd = OpenRegularFile(hostPath, O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

FILE* fopen(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = update ? O_RDWR : O_WRONLY;
    if (mode[0] == 'r') {
        flags = update ? O_RDWR : O_RDONLY;
    } else if (mode[0] == 'w' || mode[0] == 'a') {
        // A file written in place is never reached through a link at its
        // name: whoever placed the link would choose what the engine
        // overwrites.
        flags |= O_CREAT | O_NOFOLLOW | (mode[0] == 'w' ? O_TRUNC : O_APPEND);
        FailWritesPastTheSizeLimit();
    } else {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenRegularFile(win32::HostPath(path).c_str(), flags);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, mode);
    if (!stream) ::close(fd);
    return stream;
}

bool IsLink(const char* path)
{
    if (!path) return false;
    struct stat st;
    return ::lstat(win32::HostPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsSpecialFile(const char* path)
{
    if (!path) return false;
    struct stat st;
    return ::stat(win32::HostPath(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

namespace {
// The classification of the C library's "C.UTF-8" locale, held apart from the
// process locale so that setlocale anywhere changes nothing here. Debian's C
// library has it built in; should it be missing, a short table of the scripts
// the engine's texts use stands in.
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

bool InTable(char16_t c)
{
    static const char16_t RANGES[][2] = {
        {u'A', u'Z'}, {u'a', u'z'}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA},
        {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02AF}, {0x0370, 0x03FF}, {0x0400, 0x052F},
        {0x1E00, 0x1FFF}, {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
        {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFF9F}};
    for (const auto& r : RANGES)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}
}  // namespace

int iswdigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19); }

int iswalpha(char16_t c)
{
    if (iswdigit(c) || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    const locale_t locale = UnicodeLocale();
    if (locale) return ::iswalpha_l(static_cast<wint_t>(c), locale) ? 1 : 0;
    return InTable(c) ? 1 : 0;
}

int iswspace(char16_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    const locale_t locale = UnicodeLocale();
    if (locale) return ::iswspace_l(static_cast<wint_t>(c), locale) ? 1 : 0;
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x3000 ? 1 : 0;
}

size_t wcslen(const char16_t* text)
{
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

FILE* CreateTempFileBeside(const char* target, std::string& tempName, std::string& reason)
{
    tempName.clear();
    reason.clear();
    if (!target || !*target) {
        errno = ENOENT;
        reason = "no file name";
        return nullptr;
    }
    FailWritesPastTheSizeLimit();
    const std::string host = win32::HostPath(target);
    // Nothing is made for a name the finished file could not take.
    reason = WhyNotReplaced(host);
    if (!reason.empty()) return nullptr;
    const size_t slash = host.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    // The new file will stand in for the file at the name, so it takes that
    // file's permissions: a save the player keeps private stays private. A
    // link there is replaced, not followed, and a first file gets the usual
    // mode under the umask.
    struct stat replaced;
    const bool keepMode = ::lstat(host.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    const mode_t mode = keepMode ? replaced.st_mode & 0777 : 0666;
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
        // included, so the write can only land in a file made here. It is
        // no wider than the old file from the start (the umask may narrow
        // it, and fchmod then gives back the old mode exactly), so nobody
        // the old file kept out can open the new one meanwhile.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            reason = std::strerror(errno);
            return nullptr;
        }
        // On a file system without Unix modes this may fail; the file then
        // has the one mode that system gives every file.
        if (keepMode) ::fchmod(fd, mode);
        FILE* stream = ::fdopen(fd, "wb");
        if (!stream) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = error;
            reason = std::strerror(error);
            return nullptr;
        }
        tempName = name;
        return stream;
    }
    errno = EEXIST;
    reason = "the folder takes no new file: every name tried was taken";
    return nullptr;
}

bool WriteWholeFile(const char* target, const void* data, size_t size, std::string& reason)
{
    reason.clear();
    if (!target || !*target) {
        reason = "no file name";
        return false;
    }
    // A name no file can replace is refused in the words of the refusal
    // alone; the temporary file's own failures say where they happened.
    reason = WhyNotReplaced(win32::HostPath(target));
    if (!reason.empty()) return false;
    std::string temp;
    FILE* f = CreateTempFileBeside(target, temp, reason);
    if (!f) {
        reason = "no new file can be made beside it: " + reason;
        return false;
    }
    // The first error says why: a full disk fails the write, and the close
    // after it fails again for the same reason.
    errno = 0;
    int error = 0;
    if (size > 0 && std::fwrite(data, 1, size, f) != size) error = errno ? errno : EIO;
    if (std::fflush(f) != 0 && !error) error = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !error) error = errno ? errno : EIO;
    if (error) {
        reason = std::strerror(error);
        ::unlink(temp.c_str());
        return false;
    }
    return MoveTempOver(temp, target, reason);
}

bool MoveTempOver(const std::string& tempName, const char* target, std::string& reason)
{
    reason.clear();
    if (!target || !*target) {
        reason = "it could not replace the file: no file name";
        ::unlink(tempName.c_str());
        return false;
    }
    const std::string host = win32::HostPath(target);
    // Looked at again right before the move: what came to the name since
    // the temporary file was made is no more replaced than what stood there
    // before.
    reason = WhyNotReplaced(host);
    if (reason.empty() && ::rename(tempName.c_str(), host.c_str()) != 0)
        reason = std::string("it could not replace the file: ") + std::strerror(errno);
    if (reason.empty()) return true;
    ::unlink(tempName.c_str());
    return false;
}

// glibc maps a block of its mmap threshold or more on its own and unmaps it
// when freed, and out of the box it slides that threshold up to the size of
// each mapped block freed (up to 32 MiB), with its trim threshold at twice
// the mmap threshold: a free that leaves more than that at the heap's top
// hands the top back to the system. Scripts that build and drop strings,
// one size after another, thus land at sizes where each string's pages are
// handed back and faulted in afresh, as a mapping of its own or as the
// heap's top: a join of 1 MiB cost ten times as much as one of 512 KiB.
// Setting either threshold stops the sliding, so both are set: the mmap
// threshold at the most glibc takes on a 64-bit system, so that only a block
// of 32 MiB or more is mapped (and faulted in afresh, as under lua5.2), and
// the trim threshold high enough to keep a few blocks of nearly that size
// between two collections.
bool SetProcessHeapPolicy()
{
#if TARVIK_GLIBC_HEAP
    static const bool set = mallopt(M_MMAP_THRESHOLD, static_cast<int>(HEAP_MAPPED_FROM)) != 0 &&
                            mallopt(M_TRIM_THRESHOLD, static_cast<int>(HEAP_KEPT_FREE)) != 0;
    return set;
#else
    return false;
#endif
}

size_t HeapBytes()
{
#if TARVIK_GLIBC_HEAP && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    const struct mallinfo2 info = mallinfo2();
    return info.arena + info.hblkhd;
#else
    return 0;
#endif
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

namespace {
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }
}  // namespace

int _wcsicmp(const char16_t* a, const char16_t* b) { return _wcsnicmp(a, b, static_cast<size_t>(-1)); }

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const char16_t x = FoldAscii(a[i]);
        const char16_t y = FoldAscii(b[i]);
        if (x != y || x == 0) return static_cast<int>(x) - static_cast<int>(y);
    }
    return 0;
}
