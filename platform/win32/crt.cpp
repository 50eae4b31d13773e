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
#include <climits>
#include <clocale>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <locale.h>
#include <random>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include "win32/files.h"
#include "win32/file_names.h"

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

// The longest file name the folder of the host path takes: what its file
// system says, or the system's own limit where it cannot be asked (the
// folder does not exist yet).
size_t LongestNameIn(const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0                ? std::string("/")
                                                           : hostPath.substr(0, slash);
    const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<size_t>(most) : static_cast<size_t>(NAME_MAX);
}

// Why the folder can hold no file at the host path: a last part longer
// than its file system takes, or a path longer than the system takes. Empty
// when it can. Said before anything is made, so that a name no save can
// take is told when the game starts, not when its first save fails.
std::string WhyNameNotHeld(const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    const size_t name = slash == std::string::npos ? hostPath.size() : hostPath.size() - slash - 1;
    const size_t longest = LongestNameIn(hostPath);
    if (name > longest)
        return "its name is " + std::to_string(name) + " bytes long, and the folder takes names of at most " +
               std::to_string(longest) + " bytes";
    if (hostPath.size() >= PATH_MAX)
        return "its path is " + std::to_string(hostPath.size()) +
               " bytes long, and the system takes paths of at most " + std::to_string(PATH_MAX - 1) + " bytes";
    return {};
}

// What a node that is no regular file is called in a refusal.
std::string WhyNotReplacedNode(mode_t mode)
{
    return S_ISDIR(mode) ? "a folder has that name"
                         : "it is not a regular file (a FIFO, device or socket is never written)";
}

// Why no file may replace what stands at the host path: empty where nothing,
// a regular file or a link stands there, and the name is one its folder
// can hold.
std::string WhyNotReplaced(const std::string& hostPath)
{
    std::string why = WhyNameNotHeld(hostPath);
    if (!why.empty()) return why;
    // Looked at without following a link: a link is replaced like a file.
    // Anything else that is no regular file is left alone, since a rename
    // would take its name (a FIFO or socket somebody listens on, a device
    // every process uses).
    struct stat there;
    if (::lstat(hostPath.c_str(), &there) != 0 || S_ISREG(there.st_mode) || S_ISLNK(there.st_mode)) return {};
    return WhyNotReplacedNode(there.st_mode);
}

// Called between a move's last look at the name and the move itself.
std::function<void(const std::string&)>& BeforeMoveHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Puts the finished file at the temporary name in place of what stands at
// the host path, in one step with no moment between a look and the move.
// Where nothing stands there, the move refuses whatever came to the name
// since the last look; otherwise the two names are exchanged, and then
// what came out is looked at. A folder, FIFO, device or socket that came to
// the name is exchanged back and refused, so no node is ever lost; a file
// or link that came out is deleted, as a rename would have dropped it.
// Empty on success; the temporary file is then gone either way.
std::string ExchangeIn(const std::string& tempName, const std::string& host)
{
    // Each turn fails only when the name came or went between two calls;
    // a name that keeps doing so is given up after a few.
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (::renameat2(AT_FDCWD, tempName.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE) == 0) return {};
        const bool standing = errno == EEXIST;
        if (standing && ::renameat2(AT_FDCWD, tempName.c_str(), AT_FDCWD, host.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat old;
            if (::lstat(tempName.c_str(), &old) != 0 || S_ISREG(old.st_mode) || S_ISLNK(old.st_mode)) {
                ::unlink(tempName.c_str());
                return {};
            }
            if (::renameat2(AT_FDCWD, tempName.c_str(), AT_FDCWD, host.c_str(), RENAME_EXCHANGE) != 0)
                return WhyNotReplacedNode(old.st_mode) + "; it could not be put back, and stands at " + tempName +
                       ": " + std::strerror(errno);
            ::unlink(tempName.c_str());
            return WhyNotReplacedNode(old.st_mode);
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system that can neither refuse to replace nor exchange
            // two names: the look right before the move is the best there is.
            std::string why = WhyNotReplaced(host);
            if (why.empty() && ::rename(tempName.c_str(), host.c_str()) != 0)
                why = std::string("it could not replace the file: ") + std::strerror(errno);
            if (!why.empty()) ::unlink(tempName.c_str());
            return why;
        }
        // What stood at the name went before the exchange: the next turn
        // moves without replacing.
        if (!standing || errno != ENOENT) break;
    }
    const std::string why = std::string("it could not replace the file: ") + std::strerror(errno);
    ::unlink(tempName.c_str());
    return why;
}
}  // namespace

namespace {
// True when nothing stands at the host path, or a regular file. Otherwise
// false with errno: ELOOP for a link, EISDIR for a folder, ENXIO for a FIFO,
// device or socket.
bool IsFileOrNothing(const std::string& hostPath)
{
    struct stat there;
    if (::lstat(hostPath.c_str(), &there) != 0) return errno == ENOENT;
    if (S_ISREG(there.st_mode)) return true;
    errno = S_ISLNK(there.st_mode) ? ELOOP : S_ISDIR(there.st_mode) ? EISDIR : ENXIO;
    return false;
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
        // overwrites. It is not emptied at the open either, but only once
        // it is known to be a file of its own.
        flags |= O_CREAT | O_NOFOLLOW | (mode[0] == 'a' ? O_APPEND : 0);
        FailWritesPastTheSizeLimit();
    } else {
        errno = EINVAL;
        return nullptr;
    }
    const std::string host = win32::HostPath(path);
    const bool writes = mode[0] != 'r';
    // What stands at a name written in place is looked at before it is
    // opened: a FIFO's reader never sees a writer come and go.
    if (writes && !IsFileOrNothing(host)) return nullptr;
    const int fd = OpenRegularFile(host.c_str(), flags);
    if (fd < 0) return nullptr;
    // A file with other names (hard links) is never written, since the
    // write would change what those names hold too. That is looked at
    // through the open file, which nothing can swap, and only then is the
    // file emptied: a second name made at any moment before is seen, and
    // none loses a byte.
    if (writes) {
        struct stat opened;
        int error = 0;
        if (::fstat(fd, &opened) != 0)
            error = errno;
        else if (opened.st_nlink > 1)
            error = EMLINK;
        else if (mode[0] == 'w' && ::ftruncate(fd, 0) != 0)
            error = errno;
        if (error) {
            ::close(fd);
            errno = error;
            return nullptr;
        }
    }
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

bool HasOtherNames(const char* path)
{
    if (!path) return false;
    struct stat st;
    return ::lstat(win32::HostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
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
    // Room for the suffix (".XXXXXX.tmp") within the longest name the
    // folder takes, 255 bytes on most file systems.
    const size_t longest = LongestNameIn(host);
    const size_t kept = longest > 11 + 200 ? 200 : longest > 12 ? longest - 11 : 1;
    if (base.size() > kept) base.resize(kept);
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
    // What came to the name since the temporary file was made is no more
    // replaced than what stood there before.
    reason = WhyNotReplaced(host);
    if (!reason.empty()) {
        ::unlink(tempName.c_str());
        return false;
    }
    if (BeforeMoveHook()) BeforeMoveHook()(host);
    reason = ExchangeIn(tempName, host);
    return reason.empty();
}

namespace {
// The entry of the open folder whose name equals `name` without regard to
// letter case (the first in byte order), as the engine's paths look names
// up; empty when there is none.
std::string FindCaselessIn(int folder, const std::string& name)
{
    const int listed = ::dup(folder);
    if (listed < 0) return {};
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(entries))
        if (::strcasecmp(entry->d_name, name.c_str()) == 0 && (found.empty() || found > entry->d_name))
            found = entry->d_name;
    ::closedir(entries);
    return found;
}

// Opens the folder `part` inside the open folder `parent`, made when it is
// missing, without following a link at its name. -1 with `reason` set
// otherwise; `refused` tells a link or a file in the way from a failure of
// the system.
int OpenFolderInside(int parent, const std::string& part, const std::string& shown, std::string& reason,
                     bool& refused)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    std::string name = part;
    int fd = ::openat(parent, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        const std::string other = FindCaselessIn(parent, part);
        if (!other.empty()) name = other;
        if (other.empty() && ::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
            reason = "the folder " + shown + " cannot be made: " + std::strerror(errno);
            return -1;
        }
        fd = ::openat(parent, name.c_str(), flags);
    }
    if (fd >= 0) return fd;
    const int error = errno;
    struct stat there;
    const bool seen = ::fstatat(parent, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen && S_ISLNK(there.st_mode)) {
        refused = true;
        reason = shown + " is a link: nothing is written through it, as it may lead out of the folder";
    } else if (seen && !S_ISDIR(there.st_mode)) {
        refused = true;
        reason = shown + " is not a folder";
    } else {
        reason = "the folder " + shown + " cannot be opened: " + std::strerror(error);
    }
    return -1;
}
}  // namespace

bool WriteWholeFileBeneath(const char* folder, const char* relative, const void* data, size_t size,
                           std::string& reason, bool& refused)
{
    reason.clear();
    refused = false;
    if (!folder || !*folder || !relative || !*relative) {
        reason = "no file name";
        return false;
    }
    // The folder itself is the caller's choice, a link to it included;
    // below it, each folder is opened inside the one before, never through
    // a link, and the file is written in the last one as it was opened
    // (through the process's own name of that open folder), so that nothing
    // swapped in on the way leads the write outside.
    int current = ::open(win32::HostPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) {
        reason = std::string("the folder cannot be opened: ") + std::strerror(errno);
        return false;
    }
    std::string shown = folder;
    std::string rest = relative;
    size_t slash;
    while ((slash = rest.find('/')) != std::string::npos) {
        const std::string part = rest.substr(0, slash);
        rest.erase(0, slash + 1);
        if (part.empty() || part == ".") continue;
        shown += "/" + part;
        const int next = OpenFolderInside(current, part, shown, reason, refused);
        ::close(current);
        if (next < 0) return false;
        current = next;
    }
    const std::string inside = "/proc/self/fd/" + std::to_string(current);
    bool written = false;
    if (::access(inside.c_str(), X_OK) != 0)
        reason = "the folder cannot be reached by its open handle: " + std::string(std::strerror(errno));
    else
        written = WriteWholeFile((inside + "/" + rest).c_str(), data, size, reason);
    ::close(current);
    return written;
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

void win32::testing::SetBeforeMoveHook(BeforeMoveHook hook) { crt::BeforeMoveHook() = std::move(hook); }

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
