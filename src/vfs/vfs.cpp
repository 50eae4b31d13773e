/*
 * Finds a file by name and reads it whole into a FileBuffer, and takes paths apart for that search
 * and for other callers. A lookup shortens the name to its last folder and file, hashes that and
 * asks the mounted archives in mount order; only then is the disk tried, under the name as given.
 * An archive mounted earlier therefore hides the same name in a later one and on the disk.
 * Loading, existence checks and listing share the one list of archives, so an archive has to be
 * mounted before the first call that should see it.
 */
#include "vfs/vfs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "num/crc32.h"
#include "util/file_io.h"
#include "util/log.h"
#include "vfs/archive.h"
#include "vfs/file_faults.h"

namespace vfs {

namespace {
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
// 1073741824 as "1,073,741,824", as the README states sizes.
std::string Grouped(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Working from the right keeps the positions still to come valid: 1234567 gets a comma at 4,
    // then at 1. The strict "> 3" spares a three-digit number a leading comma.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}
}  // namespace

std::string DescribeOverBudget(uint64_t size)
{
    return "it is " + Grouped(size) + " bytes, past the read budget of " + Grouped(WHOLE_FILE_BUDGET) +
           " bytes of a file read whole";
}

// The move constructor comes through here too; its member defaults leave Free nothing to delete.
FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept
{
    // Without this check Free would delete the very block being taken over.
    if (this == &other) return *this;
    Free();
    m_Name = std::move(other.m_Name);
    m_Size = other.m_Size;
    m_pData = other.m_pData;
    m_Position = other.m_Position;
    m_OwnsData = other.m_OwnsData;
    // The source lets go of the block, so only one of the two buffers deletes it.
    other.m_pData = nullptr;
    other.m_Size = 0;
    other.m_Position = 0;
    return *this;
}

bool FileBuffer::Read(void* destination, uint32_t length)
{
    // Free leaves m_Position alone, so it can lie past the end of a smaller block; clamping it
    // keeps the subtraction below from wrapping.
    const uint32_t position = std::min(m_Position, m_Size);
    // With size 10 and position 8, a length of 3 exceeds the 2 left: nothing is copied and the
    // position becomes 10.
    if (length > m_Size - position) {
        m_Position = m_Size;
        return false;
    }
    if (length) std::memcpy(destination, m_pData + position, length);
    m_Position = position + length;
    return true;
}

// The name and the read position survive, which is why Reset clears the position itself.
void FileBuffer::Free()
{
    if (m_OwnsData) delete[] m_pData;
    m_pData = nullptr;
    m_Size = 0;
}

bool FileBuffer::Allocate(uint32_t size)
{
    // The old contents go first, so a failed allocation leaves the buffer empty rather than
    // unchanged.
    Free();
    m_pData = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1];
    if (!m_pData) return false;
    m_pData[size] = 0;
    m_Size = size;
    m_OwnsData = true;
    return true;
}

VFS& VFS::Instance()
{
    static VFS vfs;
    return vfs;
}

// Defined here because deleting the archives needs the complete Archive type, which vfs.h only
// declares.
VFS::~VFS() = default;

void VFS::UnmountAll() { m_Archives.clear(); }

bool VFS::LoadFile(const std::string& name, FileBuffer& buffer, std::string* why)
{
    if (name.empty()) return false;
    // "data/img/a.png" is looked up as "img/a.png", so paths that share this tail reach the same
    // entry.
    std::string shortName = name;
    NormalizePath(shortName);
    const uint32_t key = num::HashString(shortName.c_str(), true);
    for (auto& archive : m_Archives) {
        if (archive->GetFileByKey(key, buffer, why)) {
            buffer.m_Name = shortName;
            return true;
        }
    }
    // An entry that an archive refused also ends up here, with `why` perhaps already holding the
    // archive's reason.
    if (LoadLooseFile(name, buffer, 0, why)) return true;
    LOG_MSG(util::MSG_ERROR) << "Couldn't find file " << shortName << " in archives";
    return false;
}

bool VFS::LoadLooseFile(const std::string& name, FileBuffer& buffer, uint32_t flags, std::string* why)
{
    util::FileIO file;
    // The caller's flags replace only the 32; the bits of 133 are always set, so flags of 0 open
    // with 165.
    if (!file.Open(name, (flags ? flags : 32u) | 133u)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load file " << name;
        // What stands at the name in place of a file says why; nothing
        // standing there leaves a reason an archive gave before.
        const std::string notReadable = WhyNotReadable(name);
        if (why && !notReadable.empty()) *why = notReadable;
        return false;
    }
    // Compared in 64 bits before the cast: a file of 4 GiB and 10 bytes would otherwise pass as
    // one of 10 bytes.
    const uint64_t wholeSize = file.GetSize64();
    if (wholeSize > WHOLE_FILE_BUDGET) {
        const std::string overBudget = DescribeOverBudget(wholeSize);
        LOG_MSG(util::MSG_ERROR) << "Unable to load file " << name << " : " << overBudget;
        if (why) *why = overBudget;
        return false;
    }
    const uint32_t size = static_cast<uint32_t>(wholeSize);
    const uint32_t position = buffer.m_Position;
    if (!buffer.Allocate(size)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load file " << name << " : out of memory for " << size << " bytes";
        return false;
    }
    buffer.m_Position = position;
    buffer.m_Name = name;
    // A file that shrank between the size query and the read is reported,
    // not handed on with undefined bytes at its end.
    if (size > 0 && !file.Read(buffer.m_pData, size)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load file " << name << " : short read";
        buffer.Free();
        return false;
    }
    return true;
}

Archive* VFS::MountArchive(const std::string& name, bool preload)
{
    std::unique_ptr<Archive> archive(new Archive());
    if (!archive->LoadArchive(name)) return nullptr;
    if (preload) archive->Preload();
    // Growing the list moves the unique_ptrs, not the archives, so a returned pointer holds until
    // UnmountAll or the end of the program.
    m_Archives.push_back(std::move(archive));
    return m_Archives.back().get();
}

// Searches in the same order as LoadFile. True does not promise a load, since a file past the
// budget exists and is still refused.
bool VFS::FileExists(const std::string& name)
{
    std::string shortName = name;
    NormalizePath(shortName);
    for (auto& archive : m_Archives)
        if (archive->FileExists(shortName)) return true;
    return util::FileExists(name);
}

int VFS::ListFiles(std::vector<std::string>& list, const std::string& directory, const std::string& extension)
{
    int count = 0;
    for (auto& archive : m_Archives) count += archive->ListFiles(list, directory, extension);
    return count;
}

void NormalizePath(std::string& path)
{
    const size_t last = LastSeparator(path);
    if (last == std::string::npos) return;
    const std::string file = path.substr(last + 1);
    // For "/c.txt", last - 1 would wrap to the largest size_t and the search would find the same
    // separator again.
    if (last == 0) {
        path = "/" + file;
        return;
    }
    const size_t previous = path.find_last_of("/\\", last - 1);
    const size_t start = previous == std::string::npos ? 0 : previous + 1;
    path = path.substr(start, last - start) + "/" + file;
}

// Keeps at most three characters, so "A.JPEG" gives "jpe".
std::string GetExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    return Lower(path.substr(dot + 1, 3));
}

// Without a dot the result is empty, whereas GetFileTitle then returns the name itself.
std::string StripExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    return Lower(path.substr(0, dot));
}

std::string GetFileTitle(const std::string& path)
{
    const size_t last = LastSeparator(path);
    const size_t start = last == std::string::npos ? 0 : last + 1;
    const size_t dot = path.rfind('.');
    // A dot before the file name belongs to a folder: in "maps.v2/town" dot is 4 and start is 8,
    // so "town" comes back whole.
    if (dot == std::string::npos || dot < start) return path.substr(start);
    return path.substr(start, dot - start);
}

// "/a.txt" gives an empty string, while a bare name gives "./".
std::string GetDirectory(const std::string& path)
{
    const size_t last = LastSeparator(path);
    if (last == std::string::npos) return "./";
    return path.substr(0, last);
}

std::string GetFileName(const std::string& path)
{
    const size_t last = LastSeparator(path);
    if (last == std::string::npos) return path;
    return path.substr(last + 1);
}

}  // namespace vfs
