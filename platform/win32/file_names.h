#pragma once
// What stands at a name before a file is written there, beyond what
// crt::fopen and the temporary-file writers of win32/crt.h refuse (a link,
// a folder, FIFO, device or socket): a file shared by other names, and
// folders on the way to a file that lead elsewhere.
//
// Every opening to write of crt::fopen ("w", "a") looks at the name before
// it opens it, so that a FIFO's reader never sees a writer come and go, and
// refuses a regular file with other names (hard links), since writing it
// would change what those names hold too: errno ELOOP for a link, EISDIR
// for a folder, ENXIO for a FIFO, device or socket, EMLINK for a file with
// other names. "w" empties the file only once it is known to be a regular
// file of its own.
//
// The temporary-file writers also refuse a name its folder cannot hold (a
// last part longer than the folder's file system takes, or a path longer
// than the system takes), before anything is made: "its name is 300 bytes
// long, and the folder takes names of at most 255 bytes". Their move over
// the name exchanges the two names in one step and then looks at what came
// out, so that a folder, FIFO, device or socket made at the name in the
// instant between the last look and the move is put back and refused
// (where the file system cannot exchange names, the look comes right
// before the move).
#include <cstddef>
#include <functional>
#include <string>

namespace crt {
// True when the name (looked up as fopen looks it up) is a regular file
// with other names (hard links), which fopen never opens to write.
bool HasOtherNames(const char* path);

// WriteWholeFile of `relative` (folders separated by "/", no "..") inside
// `folder`: the folders on the way are made where missing and opened one
// inside the other without following a link, so that the write never leaves
// `folder`, whatever stands or comes at a name on the way. A link there, or
// a file where a folder should be, is refused: false with `refused` set and
// `reason` naming it ("out/sub is a link: ..."). Other failures as
// WriteWholeFile, with `refused` false.
bool WriteWholeFileBeneath(const char* folder, const char* relative, const void* data, size_t size,
                           std::string& reason, bool& refused);
}  // namespace crt

namespace win32 {
namespace testing {
// Called where every writer moves a finished file over its name
// (crt::MoveTempOver), after its last look at what stands there and right
// before the move, with the name's host path: a test puts a folder or FIFO
// there as another process might in that instant. nullptr removes it.
typedef std::function<void(const std::string& hostPath)> BeforeMoveHook;
void SetBeforeMoveHook(BeforeMoveHook hook);
}  // namespace testing
}  // namespace win32
