#include "win32/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
thread_local DWORD g_LastError = ERROR_SUCCESS;

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    default: return ERROR_INVALID_PARAMETER;
    }
}

BOOL Fail(DWORD error)
{
    g_LastError = error;
    return FALSE;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// The entry of a folder whose name equals the given one without regard to
// case; the first in byte order when there are several, so the choice does
// not depend on the order the file system lists them in.
bool FindCaseless(const std::string& dir, const std::string& name, std::string& found)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) != 0) continue;
        if (!any || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
        any = true;
    }
    ::closedir(d);
    return any;
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool MatchHere(const char* p, const char* n)
{
    // Iterative match with one backtrack point for the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && std::tolower(static_cast<unsigned char>(*p)) ==
                                           std::tolower(static_cast<unsigned char>(*n)))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

void ToFileTime(const timespec& t, FILETIME& out)
{
    const uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                           static_cast<uint64_t>(t.tv_nsec) / 100;
    out.dwLowDateTime = static_cast<DWORD>(ticks);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// A FIFO, device or socket, or a link that leads nowhere, is neither a file
// nor a folder: it is marked as the system's, so a directory scan can pass
// over what no open of the engine reads.
DWORD Attributes(const struct stat& st)
{
    DWORD attributes = S_ISDIR(st.st_mode)   ? FILE_ATTRIBUTE_DIRECTORY
                       : S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_ARCHIVE
                                             : FILE_ATTRIBUTE_SYSTEM;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

struct FindEntry {
    std::string name;
    struct stat st;
};

struct FindState {
    std::vector<FindEntry> entries;
    size_t next = 0;
};

std::set<FindState*>& LiveFinds()
{
    static std::set<FindState*> live;
    return live;
}

void Fill(const FindEntry& entry, LPWIN32_FIND_DATAA data)
{
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = Attributes(entry.st);
    // A POSIX name that starts with a dot is what Windows calls hidden.
    if (entry.name.size() > 1 && entry.name[0] == '.' && entry.name != "..") {
        data->dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    ToFileTime(entry.st.st_ctim, data->ftCreationTime);
    ToFileTime(entry.st.st_atim, data->ftLastAccessTime);
    ToFileTime(entry.st.st_mtim, data->ftLastWriteTime);
    if (!S_ISDIR(entry.st.st_mode)) {
        const uint64_t size = static_cast<uint64_t>(entry.st.st_size);
        data->nFileSizeLow = static_cast<DWORD>(size);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    std::strncpy(data->cFileName, entry.name.c_str(), MAX_PATH - 1);
}

bool SortsBefore(const FindEntry& a, const FindEntry& b)
{
    const int rankA = a.name == "." ? 0 : a.name == ".." ? 1 : 2;
    const int rankB = b.name == "." ? 0 : b.name == ".." ? 1 : 2;
    if (rankA != rankB) return rankA < rankB;
    const int caseless = ::strcasecmp(a.name.c_str(), b.name.c_str());
    if (caseless != 0) return caseless < 0;
    return a.name < b.name;
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

namespace win32 {
std::string HostPath(const char* path)
{
    std::string posix(path ? path : "");
    std::replace(posix.begin(), posix.end(), '\\', '/');
    if (posix.empty() || Exists(posix)) return posix;

    std::string resolved = posix[0] == '/' ? "/" : "";
    bool resolving = true;
    size_t start = resolved.size();
    while (start <= posix.size()) {
        size_t end = posix.find('/', start);
        if (end == std::string::npos) end = posix.size();
        const std::string part = posix.substr(start, end - start);
        const bool last = end == posix.size();
        if (!part.empty()) {
            std::string name = part;
            if (resolving && part != "." && part != "..") {
                const std::string dir = resolved.empty() ? std::string() : resolved;
                if (!Exists(Join(dir, part))) {
                    std::string found;
                    if (FindCaseless(dir, part, found))
                        name = found;
                    else
                        resolving = false;
                }
            }
            resolved = Join(resolved, name);
        }
        if (!last) {
            if (!resolved.empty() && resolved.back() != '/') resolved += '/';
            if (resolved.empty()) resolved = "/";
        }
        start = end + 1;
    }
    return resolved;
}

bool MatchWildcard(const char* pattern, const char* name)
{
    if (!pattern || !name) return false;
    if (MatchHere(pattern, name)) return true;
    const size_t length = std::strlen(pattern);
    // "name.*" also matches a name without any extension, and "*." matches
    // exactly the names that have no dot.
    if (length >= 2 && pattern[length - 1] == '*' && pattern[length - 2] == '.' && !std::strchr(name, '.')) {
        const std::string head(pattern, length - 2);
        return MatchHere(head.c_str(), name);
    }
    if (length >= 1 && pattern[length - 1] == '.' && !std::strchr(name, '.')) {
        const std::string head(pattern, length - 1);
        return MatchHere(head.c_str(), name);
    }
    return false;
}
}  // namespace win32

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    if (!pattern || !data) {
        g_LastError = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    std::string full(pattern);
    std::replace(full.begin(), full.end(), '\\', '/');
    const size_t slash = full.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash == 0 ? 1 : slash);
    const std::string file = slash == std::string::npos ? full : full.substr(slash + 1);

    if (!dir.empty()) dir = win32::HostPath(dir.c_str());
    struct stat dirStat;
    if (::stat(dir.empty() ? "." : dir.c_str(), &dirStat) != 0) {
        // No folder there is no match; one that is there but out of reach
        // (a folder above it that cannot be entered) is a failure.
        g_LastError = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    if (!S_ISDIR(dirStat.st_mode)) {
        g_LastError = ERROR_PATH_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }

    // A folder that is there is listed whole or not at all: an entry that
    // cannot be looked at (a folder that can be read but not entered), or a
    // folder that cannot be read, fails the search instead of leaving
    // entries out in silence. An entry that went since it was listed is
    // passed over.
    std::vector<FindEntry> entries;
    int failed = 0;
    auto add = [&](const std::string& name) {
        FindEntry entry;
        entry.name = name;
        const std::string path = Join(dir, name);
        if (::stat(path.c_str(), &entry.st) != 0 && ::lstat(path.c_str(), &entry.st) != 0) {
            if (errno != ENOENT && !failed) failed = errno;
            return;
        }
        entries.push_back(entry);
    };
    if (!file.empty() && !HasWildcard(file)) {
        std::string found = file;
        struct stat st;
        // A name the system refuses to look up (the folder cannot be
        // entered) fails the search; one too long for any folder to hold
        // is not there.
        if (::lstat(Join(dir, file).c_str(), &st) == 0) {
            add(found);
        } else if (errno != ENOENT && errno != ENAMETOOLONG) {
            failed = errno;
        } else {
            errno = 0;
            if (FindCaseless(dir, file, found))
                add(found);
            else if (errno != 0)
                failed = errno;
        }
    } else if (!file.empty()) {
        DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
        if (!d) failed = errno;
        while (d) {
            errno = 0;
            dirent* e = ::readdir(d);
            if (!e) {
                if (errno != 0 && !failed) failed = errno;
                break;
            }
            if (win32::MatchWildcard(file.c_str(), e->d_name)) add(e->d_name);
        }
        if (d) ::closedir(d);
    }
    if (failed) {
        g_LastError = ErrorFromErrno(failed);
        return INVALID_HANDLE_VALUE;
    }
    if (entries.empty()) {
        g_LastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    std::sort(entries.begin(), entries.end(), SortsBefore);

    FindState* state = new FindState;
    state->entries = std::move(entries);
    Fill(state->entries[0], data);
    state->next = 1;
    LiveFinds().insert(state);
    g_LastError = ERROR_SUCCESS;
    return static_cast<HANDLE>(state);
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data)
{
    FindState* state = static_cast<FindState*>(find);
    if (!data || !LiveFinds().count(state)) return Fail(ERROR_INVALID_HANDLE);
    if (state->next >= state->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    Fill(state->entries[state->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    FindState* state = static_cast<FindState*>(find);
    if (!LiveFinds().erase(state)) return Fail(ERROR_INVALID_HANDLE);
    delete state;
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    struct stat st;
    const std::string name = win32::HostPath(path);
    if (name.empty() || ::stat(name.c_str(), &st) != 0) {
        g_LastError = ERROR_FILE_NOT_FOUND;
        return INVALID_FILE_ATTRIBUTES;
    }
    return Attributes(st);
}

BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES*)
{
    const std::string name = WithoutTrailingSlash(win32::HostPath(path));
    if (name.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    if (::mkdir(name.c_str(), 0777) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    const std::string name = WithoutTrailingSlash(win32::HostPath(path));
    if (::rmdir(name.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    const std::string name = win32::HostPath(path);
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(name.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags)
{
    const std::string source = win32::HostPath(from);
    const std::string target = win32::HostPath(to);
    if (!Exists(source)) return Fail(ERROR_FILE_NOT_FOUND);
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && source != target) {
        // The kernel refuses a taken name in the same step as the move, so a
        // file made at the target after any look of ours is never replaced.
        // A file system that does not know the flag (EINVAL) or a kernel
        // without the call (ENOSYS) gets the look, then the move.
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
        if (errno != EINVAL && errno != ENOSYS) return Fail(ErrorFromErrno(errno));
        if (Exists(target)) return Fail(ERROR_ALREADY_EXISTS);
    }
    if (::rename(source.c_str(), target.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

DWORD GetCurrentDirectoryA(DWORD length, LPSTR buffer)
{
    char path[4096];
    if (!::getcwd(path, sizeof(path))) return Fail(ErrorFromErrno(errno));
    const DWORD needed = static_cast<DWORD>(std::strlen(path));
    if (!buffer || length <= needed) return needed + 1;
    std::memcpy(buffer, path, needed + 1);
    return needed;
}

DWORD GetFullPathNameA(LPCSTR path, DWORD length, LPSTR buffer, LPSTR* namePart)
{
    if (namePart) *namePart = nullptr;
    if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
    std::string host = win32::HostPath(path);
    if (host[0] != '/') {
        char here[4096];
        if (!::getcwd(here, sizeof(here))) return Fail(ErrorFromErrno(errno));
        host = std::string(here) + "/" + host;
    }
    // "." and ".." go by the letter, as the system's own does, and doubled
    // separators with them.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= host.size()) {
        size_t end = host.find('/', start);
        if (end == std::string::npos) end = host.size();
        const std::string part = host.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    if (full.empty() || host.back() == '/') full += "/";
    const DWORD needed = static_cast<DWORD>(full.size());
    if (!buffer || length <= needed) return needed + 1;
    std::memcpy(buffer, full.c_str(), needed + 1);
    if (namePart && full.back() != '/') *namePart = buffer + full.find_last_of('/') + 1;
    return needed;
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (::chdir(win32::HostPath(path).c_str()) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

DWORD GetLastError() { return g_LastError; }

void SetLastError(DWORD error) { g_LastError = error; }
