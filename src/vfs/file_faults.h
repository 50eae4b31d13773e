#pragma once
// A data file of the game that did not load (or could not be made), said to
// whoever started the game: `fault` says what happened ("did not load: " and
// why), `instead` what the game uses in its place. The loader has logged it
// at its own level already; this is for a game's host, which installs a
// handler to say it where the player looks (the sample's says it on standard
// error). Each file is handed on once per handler, under the name it has on
// the disk: a name written with "\" or in another letter case, which the
// engine's open finds (win32::HostPath), is that file; without a handler (the
// tool, which prints its log) nothing more is said. It lives beside the file
// system so that every loader, from images up to scripts, reaches it.
#include <string>

namespace vfs {

using FileFaultHandler = void (*)(const std::string& file, const std::string& fault, const std::string& instead);
// Installs the handler (null removes it) and forgets the files said so far.
void SetFileFaultHandler(FileFaultHandler handler);
void ReportFileFault(const std::string& file, const std::string& fault, const std::string& instead);
// ReportFileFault for a data file the engine only tries, which a game may go
// without (scripts/swear.lua, a sound bank): said when anything stands at
// its name (in an archive or on the disk), not when it is absent.
void ReportPresentFileFault(const std::string& file, const std::string& fault, const std::string& instead);
// ReportFileFault for a data file that another one names (a panel's image, a
// particle file, a bitmap font): one that is nowhere, neither in an archive
// nor on the disk, is said with "did not load: it is not there" in place of
// `fault`, as a link to nothing is: a misspelt name is the commonest fault.
void ReportNamedFileFault(const std::string& file, const std::string& fault, const std::string& instead);
// "did not load: it is not there" for a data file that another one names
// (a sound a bank names), when nothing stands at its name in an archive or
// on the disk; nothing otherwise, as what stands there and does not load is
// its loader's to say.
void ReportAbsentFileFault(const std::string& file, const std::string& instead);
// ReportFileFault for a file the engine only tries and opens as a file
// itself, not through a loader that says why (an image's precompressed
// ".dds", the animation pack): when what stands at its name on the disk is
// not a file it can read (a folder, a FIFO, a link to nothing, a file it may
// not read), it is logged at the error level (once a run) and said with why
// (WhyNotReadable); nothing when nothing stands there or the file reads.
void ReportUnreadableFileFault(const std::string& file, const std::string& instead);
// Why `fileName` cannot be read as a file from the disk: "it is a folder, not
// a file", "it is a link to nothing", "it is a FIFO, not a file", "it is not
// a file", "it cannot be read: " and the system's reason; empty for a file
// that can be opened, and for a name where nothing stands on the disk. A
// FIFO is never opened, so asking never waits for a writer.
std::string WhyNotReadable(const std::string& fileName);
// Whether nothing at all stands at `fileName` on the disk: neither a file nor
// anything else, not even a link to nothing. A data file a game may leave
// out (a screen's level) is said only when something stands there that does
// not load.
bool NothingAt(const std::string& fileName);

}  // namespace vfs
