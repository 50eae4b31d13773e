#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "num/named_set.h"

struct lua_State;

namespace util {
class FileIO;
}

namespace vfs {

class FileBuffer;

// The pack file: a 36-byte header of nine little-endian words, the stored
// bytes of every entry without gaps, then the zlib-compressed table of
// 276-byte entry records.
const uint32_t ARCHIVE_MAGIC = 0x56415243;  // "CRAV" in file order
const uint32_t ARCHIVE_VERSION = 1;
const uint32_t ARCHIVE_HEADER_SIZE = 36;
const uint32_t FILE_LENGTH = 256;       // name field, NUL included
const uint32_t FILE_ENTRY_SIZE = 276;   // one table record
const uint32_t ENTRY_COMPRESSED = 1;    // stored bytes are one zlib stream
const uint32_t ENTRY_STORED = 2;        // stored bytes are the entry itself
const uint32_t ENTRY_CACHE_LIMIT = 0x4000;

struct ArchiveHeader {
    uint32_t Magic = ARCHIVE_MAGIC;
    uint32_t Version = ARCHIVE_VERSION;
    uint32_t FileCount = 0;
    uint32_t TOCOffset = 0;
    uint32_t TOCStoredSize = 0;
    uint32_t TOCSize = 0;
    uint32_t HeaderSize = ARCHIVE_HEADER_SIZE;
    uint32_t DataBytes = 0;
    uint32_t UnpackedBytes = 0;
};

class Archive {
public:
    struct FileEntry {
        std::string Name;           // as stored, at most 255 characters
        uint32_t Offset = 0;        // file offset of the stored bytes
        uint32_t StoredSize = 0;
        uint32_t Size = 0;          // length when unpacked
        uint32_t Flags = 0;         // 0 until saved, then ENTRY_COMPRESSED or ENTRY_STORED
        std::unique_ptr<uint8_t[]> pData;  // the entry's bytes when held in memory
        int Source = -1;            // the loaded archive file the stored bytes are in
    };

    Archive();
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool LoadArchive(const std::string& fileName);
    bool SaveArchive(const std::string& fileName);
    bool FileExists(const std::string& name) const;
    bool AddFile(const std::string& fileName);
    bool GetFile(const std::string& name, FileBuffer& buffer);
    // False for an entry past WHOLE_FILE_BUDGET too, `why` (when given)
    // then saying so.
    bool GetFileByKey(uint32_t key, FileBuffer& buffer, std::string* why = nullptr);
    int ListFiles(std::vector<std::string>& list, const std::string& directory, const std::string& extension) const;
    // Writes every entry below the folder, each as a save replaces a file;
    // false when any entry could not be written (the others still are).
    bool ExtractAll(const std::string& folder);
    // Kept for the callers that ask for it; entries are read on demand.
    void Preload() {}

    int GetFileCount() const { return m_Entries.GetElementCount(); }
    const FileEntry* GetEntry(int index) const { return m_Entries.GetElementByIndex(index); }
    const FileEntry* FindEntry(const std::string& name) const { return m_Entries.GetElement(name); }

    // The script class "Archive" and the function "CreateArchive".
    static void RegisterLua(lua_State* state);

    // For tests: the deflate of the entry of this name fails, on whichever
    // worker thread takes it, as if its memory ran out. An empty name clears
    // the fault.
    static void InjectDeflateFailure(const std::string& name);

    // How reading an entry's bytes from its archive file ended.
    enum ReadResult { READ_OK, READ_NOT_OPEN, READ_NO_MEMORY, READ_SHORT, READ_DAMAGED };

private:
    bool ReadEntry(FileEntry& entry, std::unique_ptr<uint8_t[]>& data);
    // The entry's stored bytes as they are in the file (plus a NUL after an
    // entry stored as is); no log line, so a save can report in entry order.
    ReadResult ReadStored(const FileEntry& entry, std::unique_ptr<uint8_t[]>& stored);
    void LogReadResult(const FileEntry& entry, ReadResult result) const;
    void CloseFiles();

    num::NamedSet<FileEntry*> m_Entries;
    // Every loaded archive file stays open so entries merged from several
    // archives still read their own bytes.
    std::vector<std::unique_ptr<util::FileIO>> m_Files;
};

// A new empty archive that lives until the program ends.
Archive* CreateArchive();

}  // namespace vfs
