#include "vfs/file_faults.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "util/log.h"
#include "vfs/vfs.h"
#include "win32/files.h"

namespace vfs {

namespace {

FileFaultHandler s_FileFaultHandler = nullptr;
// The files said to the handler: a panel asked for on every visit of its
// screen is said the first time only.
std::set<std::string>& FilesSaid()
{
    static std::set<std::string> files;
    return files;
}

// Whether nothing stands at `file` in a mounted archive or on the disk.
bool Nowhere(const std::string& file) { return NothingAt(file) && !VFS::Instance().FileExists(file); }

}  // namespace

void SetFileFaultHandler(FileFaultHandler handler)
{
    s_FileFaultHandler = handler;
    FilesSaid().clear();
}

void ReportFileFault(const std::string& file, const std::string& fault, const std::string& instead)
{
    if (!s_FileFaultHandler) return;
    // The file as it stands on the disk, however the data named it. Where
    // the disk holds nothing at the name (an archive's entry, a file that
    // is not there) letter case tells no two files apart.
    const std::string onDisk = win32::HostPath(file.c_str());
    std::string said = onDisk;
    if (NothingAt(onDisk))
        std::transform(said.begin(), said.end(), said.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!FilesSaid().insert(said).second) return;
    s_FileFaultHandler(onDisk, fault, instead);
}

// WhyNotReadable and NothingAt look where the engine's open looks, so a name
// written with "\" or in another letter case, which the open finds, is
// judged by what it reaches rather than said to be nothing.
std::string WhyNotReadable(const std::string& fileName)
{
    namespace fs = std::filesystem;
    if (NothingAt(fileName)) return std::string();
    const std::string host = win32::HostPath(fileName.c_str());
    std::error_code error;
    const fs::file_status kind = fs::status(host, error);
    if (fs::is_directory(kind)) return "it is a folder, not a file";
    if (!fs::exists(kind)) return "it is a link to nothing";
    if (fs::is_fifo(kind)) return "it is a FIFO, not a file";
    if (!fs::is_regular_file(kind)) return "it is not a file";
    std::FILE* file = std::fopen(host.c_str(), "rb");
    if (!file) return std::string("it cannot be read: ") + std::strerror(errno);
    std::fclose(file);
    return std::string();
}

bool NothingAt(const std::string& fileName)
{
    std::error_code error;
    return fileName.empty() ||
           !std::filesystem::exists(std::filesystem::symlink_status(win32::HostPath(fileName.c_str()), error));
}

void ReportPresentFileFault(const std::string& file, const std::string& fault, const std::string& instead)
{
    if (Nowhere(file)) return;
    ReportFileFault(file, fault, instead);
}

void ReportNamedFileFault(const std::string& file, const std::string& fault, const std::string& instead)
{
    ReportFileFault(file, Nowhere(file) ? "did not load: it is not there" : fault, instead);
}

void ReportAbsentFileFault(const std::string& file, const std::string& instead)
{
    if (!file.empty() && Nowhere(file)) ReportFileFault(file, "did not load: it is not there", instead);
}

void ReportUnreadableFileFault(const std::string& file, const std::string& instead)
{
    const std::string why = WhyNotReadable(file);
    if (why.empty()) return;
    // An image's ".dds" is tried at every load of the image: its line is
    // logged once a run, not at each screen that shows the image.
    static std::set<std::string> logged;
    if (logged.insert(win32::HostPath(file.c_str())).second)
        LOG_MSG(util::MSG_ERROR) << "Unable to load file " << file << " : " << why;
    ReportFileFault(file, "did not load: " + why, instead);
}

}  // namespace vfs
