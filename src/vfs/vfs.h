#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vfs {

class Archive;

// One whole file loaded into memory. The data holds exactly m_Size meaningful
// bytes; the loaders of this module put one zero byte after them, which
// readers must not rely on for files from elsewhere.
class FileBuffer {
public:
    FileBuffer() = default;
    ~FileBuffer() { Free(); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    FileBuffer(FileBuffer&& other) noexcept { *this = std::move(other); }
    FileBuffer& operator=(FileBuffer&& other) noexcept;

    // Copies length bytes from the read position; when fewer remain, moves
    // the position to the end and returns false.
    bool Read(void* destination, uint32_t length);
    void Free();
    void Reset()
    {
        Free();
        m_Position = 0;
    }
    // Takes a new block of size bytes (plus the zero byte after them).
    bool Allocate(uint32_t size);

    const uint8_t* GetData() const { return m_pData; }
    uint8_t* GetData() { return m_pData; }
    const char* GetText() const { return reinterpret_cast<const char*>(m_pData); }
    uint32_t GetSize() const { return m_Size; }
    const std::string& GetName() const { return m_Name; }

    std::string m_Name;
    uint32_t m_Size = 0;
    uint8_t* m_pData = nullptr;
    uint32_t m_Position = 0;
    bool m_OwnsData = true;
};

// The most the engine reads of one file whole: 256 MiB (268,435,456 bytes),
// whether a data file from the disk, an archive's entry or its table of
// contents, a sprite cache or an animation pack. No file of a game nears it
// (the sample's largest, its font, is 742 KB; a 4096 x 4096 texture of 32-bit
// pixels with its mip levels is 85 MiB), while a file of a gigabyte, or an
// entry that claims one, would hold the start for seconds and take a good
// part of a 32-bit process's 2 GiB. A larger file is refused by its size,
// before a byte of it is read.
const uint32_t WHOLE_FILE_BUDGET = 256u << 20;
// Why a file of `size` bytes is not read whole: "it is 1,073,741,824 bytes,
// past the read budget of 268,435,456 bytes of a file read whole".
std::string DescribeOverBudget(uint64_t size);

// The one road by which the engine reads a whole file: the mounted pack
// archives first, in mount order, then the disk. A file or entry past
// WHOLE_FILE_BUDGET is not loaded; `why`, when given, receives
// DescribeOverBudget for it, or for a disk file that does not open what
// stands at its name in place of a file (WhyNotReadable), and stays as it
// was where nothing stands there.
class VFS {
public:
    static VFS& Instance();
    ~VFS();

    bool LoadFile(const std::string& name, FileBuffer& buffer, std::string* why = nullptr);
    bool LoadLooseFile(const std::string& name, FileBuffer& buffer, uint32_t flags, std::string* why = nullptr);
    Archive* MountArchive(const std::string& name, bool preload);
    bool FileExists(const std::string& name);
    int ListFiles(std::vector<std::string>& list, const std::string& directory, const std::string& extension);
    std::string ResolvePath(const std::string& name) const { return name; }

    int GetArchiveCount() const { return static_cast<int>(m_Archives.size()); }
    // Drops every mounted archive (for tests and tools that remount).
    void UnmountAll();

private:
    VFS() = default;
    VFS(const VFS&) = delete;
    VFS& operator=(const VFS&) = delete;

    std::vector<std::unique_ptr<Archive>> m_Archives;
};

// Path helpers; "/" and "\" both separate, and the last separator is the last
// of either kind.
void NormalizePath(std::string& path);
std::string GetExtension(const std::string& path);
std::string StripExtension(const std::string& path);
std::string GetFileTitle(const std::string& path);
std::string GetDirectory(const std::string& path);
std::string GetFileName(const std::string& path);

}  // namespace vfs
