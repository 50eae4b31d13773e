#pragma once
// Files, folders and directory scans of the Windows layer. Paths may use "\"
// or "/" and any letter case: a name that does not exist as written is looked
// up folder by folder without regard to case.
#include <string>

#include "win32/types.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFF))

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NO_MORE_FILES 18
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_ALREADY_EXISTS 183

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// Scans list "." and ".." first, then the other names sorted, so runs are
// reproducible. Wildcards follow the Windows rules: case is ignored, "*" and
// "?" match any run and any one character, and "*.*" also matches names
// without a dot. Attributes: a folder is DIRECTORY and a regular file
// ARCHIVE; anything else at a name (a FIFO, device or socket, or a link that
// leads nowhere) is SYSTEM, which no open of a file reads. READONLY without
// the owner's write bit, HIDDEN for a name starting with ".".
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

DWORD GetFileAttributesA(LPCSTR path);
BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* attributes);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
BOOL MoveFileA(LPCSTR from, LPCSTR to);
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
DWORD GetCurrentDirectoryA(DWORD length, LPSTR buffer);
// The absolute path of a file as the system writes it: the host path
// (win32::HostPath), from the working folder when relative, with "." and
// ".." parts gone. Its length without the terminator, or the size the
// buffer needs when it is too small; `namePart` (may be null) points at the
// file's name in the buffer.
DWORD GetFullPathNameA(LPCSTR path, DWORD length, LPSTR buffer, LPSTR* namePart);
BOOL SetCurrentDirectoryA(LPCSTR path);

DWORD GetLastError();
void SetLastError(DWORD error);

namespace win32 {
// The host path of a Windows-style path: separators turned to "/", and every
// part that does not exist as written replaced by the existing entry whose
// name matches it without regard to case (the first in byte order when
// several do). Parts that exist in no letter case are kept as written, so the
// result also names files about to be created.
std::string HostPath(const char* path);

// Windows wildcard match of one file name, letter case ignored.
bool MatchWildcard(const char* pattern, const char* name);
}  // namespace win32
