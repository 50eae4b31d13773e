#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace util {

enum FileFlags : uint32_t {
    FILE_READ = 1,
    FILE_WRITE = 2,
    FILE_BINARY = 4,
    FILE_TEXT = 8,
    FILE_MEMORY = 16
};

// One interface for reading and writing whole files in pieces.
class AbstractFile {
public:
    AbstractFile() = default;
    virtual ~AbstractFile() = default;
    virtual bool Open(const std::string& name, uint32_t flags);
    virtual void Close() = 0;
    virtual uint32_t GetSize() = 0;
    virtual bool Write(const void* data, uint32_t length) = 0;
    virtual bool WriteString(const char* text) = 0;
    virtual bool Read(void* buffer, uint32_t length) = 0;
    virtual void Seek(uint32_t position) = 0;

    bool IsOpen() const { return m_Open; }
    const std::string& GetName() const { return m_Name; }
    uint32_t GetFlags() const { return m_Flags; }

protected:
    std::string m_Name;
    uint32_t m_Flags = 0;
    bool m_Open = false;
};

// A file on disk through the C runtime.
class FileIO : public AbstractFile {
public:
    FileIO() = default;
    ~FileIO() override;
    bool Open(const std::string& name, uint32_t flags) override;
    // Opens for writing a new file of a unique name in the folder of
    // `target`, made so that no file or link already there is touched; the
    // saver writes it whole and then moves it over the target with
    // CommitTempTo, or gives it up with DiscardTemp. GetName() gives the new
    // file's name. The flags are kept as Open keeps them. Only a file or a
    // link at `target` is ever replaced: a folder, FIFO, device or socket
    // there fails the open, with GetFailure() saying so.
    bool OpenTempBeside(const std::string& target, uint32_t flags);
    // Ends a save begun with OpenTempBeside: closes the file and, when every
    // write and the close succeeded, moves it over `target` (a link there is
    // replaced, not followed; a folder, FIFO, device or socket that came to
    // the name meanwhile is not replaced). On any failure the temporary file is deleted,
    // whatever was at the target stays as it was, and GetFailure() says why.
    bool CommitTempTo(const std::string& target);
    // Ends a save given up: closes the temporary file and deletes it.
    void DiscardTemp();
    // Why this file failed, as the system says it ("No such file or
    // directory", "File too large"): its open, or the first write, flush or
    // close that failed since, or the move of CommitTempTo. Empty while
    // nothing failed. Every writer puts it after its own message, so each
    // failure to write a file carries its reason in the same words.
    const std::string& GetFailure() const { return m_Failure; }
    void Close() override;
    uint32_t GetSize() override;
    // The length of files of 4 GiB and more, which GetSize reports capped.
    uint64_t GetSize64();
    bool Write(const void* data, uint32_t length) override;
    bool WriteString(const char* text) override;
    bool Read(void* buffer, uint32_t length) override;
    void Seek(uint32_t position) override;
    // True when every write so far reached the stream and closing it flushed
    // without error; savers check it before they replace a good file.
    bool Good() const { return m_Good; }
    bool CloseChecked();
    // Hands buffered text to the system, so a log survives a crash.
    void FlushStream();

private:
    void Failed(int error, const char* otherwise);

    FILE* m_pStream = nullptr;
    bool m_Good = true;
    bool m_TempPending = false;  // an OpenTempBeside file neither committed nor discarded
    std::string m_Failure;
};

// A file in a growable block of memory.
class MemoryFile : public AbstractFile {
public:
    MemoryFile() = default;
    ~MemoryFile() override = default;
    bool Open(const std::string& name, uint32_t flags) override;
    void Close() override;
    uint32_t GetSize() override { return m_Current; }
    bool Write(const void* data, uint32_t length) override;
    bool WriteString(const char* text) override;
    bool Read(void* buffer, uint32_t length) override;
    void Seek(uint32_t position) override;
    virtual bool WriteZeros(uint32_t length);

    uint8_t* GetData() { return m_pData.get(); }
    const uint8_t* GetData() const { return m_pData.get(); }
    uint32_t GetCapacity() const { return m_Max; }
    bool Resize(uint32_t capacity);
    bool LoadFrom(AbstractFile* pFile);
    // Compresses the first GetSize() bytes at zlib level 9; the caller owns
    // the block (delete[]).
    bool Compress(uint32_t& outSize, uint8_t*& outData, uint32_t& outHash);

private:
    uint32_t m_Current = 0;
    uint32_t m_Max = 0;
    std::unique_ptr<uint8_t[]> m_pData;
};

bool FileExists(const std::string& path);
uint32_t GetFileHash(const std::string& path, uint32_t flags);
bool CreateDirectory(const std::string& path);
bool DeleteFile(const std::string& path);

// How a whole-file write ended.
enum WholeFileResult { WHOLE_FILE_WRITTEN, WHOLE_FILE_NOT_OPENED, WHOLE_FILE_NOT_WRITTEN };
// Replaces the file at `path` by `size` bytes. They go to a new file beside
// it (FileIO::OpenTempBeside), moved over the target only once every write
// and the close succeeded: a failure leaves the previous file as it was, no
// link at the name is written through, and a folder, FIFO, device or socket
// there is refused (WHOLE_FILE_NOT_OPENED) and stays as it was. `reason`, when given, receives
// what the system said (FileIO::GetFailure).
WholeFileResult WriteWholeFile(const std::string& path, const void* data, uint32_t size, std::string* reason = nullptr);
// The text the system gives for the code of a failed Win32 call.
std::string SystemMessage(uint32_t code);

}  // namespace util
