#pragma once
// The C runtime names the engine uses that the POSIX runtime lacks or spells
// differently.
#include <cstddef>
#include <cstdio>
#include <string>

namespace crt {
// The one way the engine opens a file it reads or writes: open(2) of a host
// path (taken as written) with the given flags, answered only for a regular
// file. Whatever else stands at the name, a FIFO, a device or a socket, is
// never waited on (a FIFO without its other end would hold the open, and so
// the whole run, for ever) and never handed back: the answer is -1 with
// errno EISDIR for a folder and ENXIO for anything else that is not a
// regular file. Otherwise as open(2): the descriptor (close-on-exec) or -1.
int OpenRegularFile(const char* hostPath, int flags, int mode = 0666);
// True when OpenRegularFile opens the host path to read: for names another
// library opens by itself (fonts, Lua's file searches), so that a FIFO there
// never holds it at its open.
bool IsRegularFileToRead(const char* hostPath);

// The C runtime's fopen as the engine's paths expect it: "\" and "/" both
// separate folders, and a name that does not exist as written is looked up
// without regard to letter case. Only a regular file is opened (see
// OpenRegularFile): a folder, FIFO, device or socket at the name fails the
// open at once. A file opened to write or append ("w", "a" modes) is never
// reached through a link at its name: the open fails instead.
FILE* fopen(const char* path, const char* mode);
// True when the name (looked up as fopen looks it up) is a link.
bool IsLink(const char* path);
// True when the name (looked up as fopen looks it up, through a link) holds
// something fopen never opens that is not a folder: a FIFO, a device or a
// socket.
bool IsSpecialFile(const char* path);

// Wide-character tests and comparisons over UTF-16 units (wchar_t is 32 bits
// here). They classify by Unicode whatever the process locale, as the
// Windows runtime does: é and か are letters. Decimal digits are "0" to "9"
// and the full-width digits U+FF10 to U+FF19; no other character is both a
// letter and a digit. Surrogates are neither.
int iswalpha(char16_t c);
int iswdigit(char16_t c);
int iswspace(char16_t c);
size_t wcslen(const char16_t* text);
int wcscmp(const char16_t* a, const char16_t* b);

// Every writer that replaces a file at a name goes through the three calls
// below. None of them replaces anything but a regular file or a link (which
// is replaced, never followed): a folder, FIFO, device or socket at the name
// stays as it was, and the refusal says why, in the words "a folder has that
// name" or "it is not a regular file (a FIFO, device or socket is never
// written)". A write past the process's limit on the size of files fails
// with EFBIG ("File too large"), as on a full disk, instead of ending the
// process: the first of these calls (as the first fopen to write) has the
// process ignore SIGXFSZ where nothing else handles it.

// The temporary file of a save that replaces `target` once it is complete: a
// new file with a unique name ("<target's name>.XXXXXX.tmp") in the target's
// folder, opened for binary writing. It is created exclusively and never
// through a link, so a file or link already at any such name is left alone.
// It takes the permissions of the file at `target`, which it will replace;
// with none there (or a link) it is made as fopen makes a new file.
// Returns null when the folder takes no new file, or when what stands at
// `target` is no file to replace; `reason` then says why (a refusal, or what
// strerror says). `tempName` receives the name to write, rename or delete.
FILE* CreateTempFileBeside(const char* target, std::string& tempName, std::string& reason);
// Moves the finished temporary file of a save (named as CreateTempFileBeside
// names it) over `target` (an engine path, as fopen takes it), replacing the
// file or link there. What stands at the name is looked at again right
// before the move, so something put there while the file was written is
// refused as well. False with `reason` (the refusal, or "it could not
// replace the file: " and what strerror says) on failure; the temporary file
// is then deleted.
bool MoveTempOver(const std::string& tempName, const char* target, std::string& reason);
// Replaces the file at `target` (an engine path, as fopen takes it) by one
// holding exactly the given bytes, as every writer replaces a file: they go
// to a temporary file beside it (CreateTempFileBeside), which is renamed
// over the name only once the write, the flush and the close all
// succeeded; otherwise it is deleted and whatever was at the name stays as
// it was. A folder, FIFO, device or socket there is refused before anything
// is made. False with `reason` saying why on failure.
bool WriteWholeFile(const char* target, const void* data, size_t size, std::string& reason);

// The process's heap policy, set once where a program starts (the tool, the
// game's host) and by the renderer, so that every program that draws has it:
// a freed block smaller than HEAP_MAPPED_FROM stays with the process for the
// next one, and the heap hands memory back to the system only once more than
// HEAP_KEPT_FREE lies free at its top. Blocks of HEAP_MAPPED_FROM and more
// are mapped on their own and go back to the system as they are freed.
// True when the C runtime took the policy; false where it keeps its own, as
// under a sanitizer's allocator. Later calls answer as the first.
const size_t HEAP_MAPPED_FROM = size_t{32} << 20;
const size_t HEAP_KEPT_FREE = size_t{128} << 20;
bool SetProcessHeapPolicy();
// Bytes the process's heap holds from the system (its arena and its mapped
// blocks), or 0 where that cannot be told, as under a sanitizer's allocator.
size_t HeapBytes();
}  // namespace crt

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
char* _strupr(char* text);
char* _strlwr(char* text);
// Letter case is ignored for "A" to "Z" only, as in the runtime's "C" locale.
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count);
