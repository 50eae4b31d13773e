/*
 * Reads and writes files through two back ends of one interface: C runtime streams and a growable
 * memory block. A stream's Write does not return a failure of the disk; it is kept in a flag and a
 * reason, which the close and commit steps consult. Replacing a file therefore runs
 * OpenTempBeside, the writes, then CommitTempTo, and WriteWholeFile packs that sequence into one
 * call. The memory file has a single cursor that serves as read position, write position and
 * reported size.
 */
#include "util/file_io.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <zlib.h>

#include "num/crc32.h"
#include "util/log.h"
#include "win32/windows.h"

namespace util {

namespace {

// The text the C runtime gives for its error number, or the given text where
// it set none.
std::string RuntimeMessage(int error, const char* otherwise)
{
    return error ? std::string(std::strerror(error)) : std::string(otherwise);
}

}  // namespace

bool AbstractFile::Open(const std::string& name, uint32_t flags)
{
    m_Name = name;
    m_Flags = flags;
    return true;
}

// A save abandoned half way leaves no temporary file behind.
FileIO::~FileIO()
{
    DiscardTemp();
    Close();
}

// The stdio calls set errno when they fail; it is not cleared before them,
// so that a log line (which flushes) never changes what a caller reads.
void FileIO::Failed(int error, const char* otherwise)
{
    m_Good = false;
    // The first failure is the one that says why: a full disk fails the
    // write, and the close after it fails again for the same reason.
    if (m_Failure.empty()) m_Failure = RuntimeMessage(error, otherwise);
}

bool FileIO::Open(const std::string& name, uint32_t flags)
{
    // The old temporary file goes first, because DiscardTemp deletes by m_Name, which is about to
    // change. Closing the old stream can call Failed, so the good flag and the reason are reset
    // only after it.
    if (m_TempPending) DiscardTemp();
    Close();
    m_Name = name;
    m_Flags = flags;
    m_Good = true;
    m_Failure.clear();
    std::string mode = (flags & FILE_WRITE) ? "w" : "r";
    if (flags & FILE_BINARY) mode += "b";
    errno = 0;
    m_pStream = crt::fopen(name.c_str(), mode.c_str());
    m_Open = m_pStream != nullptr;
    if (!m_Open) m_Failure = RuntimeMessage(errno, "it cannot be opened");
    return m_Open;
}

bool FileIO::OpenTempBeside(const std::string& target, uint32_t flags)
{
    if (m_TempPending) DiscardTemp();
    Close();
    m_Flags = flags | FILE_WRITE;
    m_Good = true;
    m_Failure.clear();
    std::string reason;
    m_pStream = crt::CreateTempFileBeside(target.c_str(), m_Name, reason);
    m_Open = m_pStream != nullptr;
    m_TempPending = m_Open;
    if (!m_Open) m_Failure = reason.empty() ? std::string("no new file can be made beside it") : reason;
    return m_Open;
}

bool FileIO::CommitTempTo(const std::string& target)
{
    if (!m_TempPending) {
        if (m_Failure.empty()) m_Failure = "no file was being written";
        return false;
    }
    // One failed write since the open makes this false even if the close itself succeeds, so a
    // partial file is not moved over the target.
    if (!CloseChecked()) {
        DiscardTemp();
        return false;
    }
    // Cleared before the move, so that the destructor does not later delete by a name this object
    // has given up.
    m_TempPending = false;
    // The move deletes the temporary file when it fails.
    std::string reason;
    if (!crt::MoveTempOver(m_Name, target.c_str(), reason)) {
        m_Good = false;
        m_Failure = reason;
        return false;
    }
    return true;
}

void FileIO::DiscardTemp()
{
    if (!m_TempPending) return;
    m_TempPending = false;
    // Closed before it is deleted, as Windows refuses to delete a file that a C runtime stream
    // holds open.
    Close();
    DeleteFile(m_Name);
}

void FileIO::Close()
{
    if (m_pStream) {
        if (std::fclose(m_pStream) != 0) Failed(errno, "the file system refused the data");
        m_pStream = nullptr;
    }
    m_Open = false;
}

bool FileIO::CloseChecked()
{
    FlushStream();
    Close();
    return m_Good;
}

void FileIO::FlushStream()
{
    if (m_pStream && std::fflush(m_pStream) != 0) Failed(errno, "the file system refused the data");
}

uint32_t FileIO::GetSize()
{
    const uint64_t size = GetSize64();
    // Files of 4 GiB and more do not fit the 32-bit size; report the cap.
    return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

uint64_t FileIO::GetSize64()
{
    if (!m_pStream) return 0;
    // The size is found by moving to the end, and the position then goes to the start, not back to
    // where it was; a caller part way through a file must seek again.
    std::fseek(m_pStream, 0, SEEK_END);
    const long size = std::ftell(m_pStream);
    std::fseek(m_pStream, 0, SEEK_SET);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

bool FileIO::Write(const void* data, uint32_t length)
{
    if (!m_pStream) return false;
    // fwrite returns 0 for a length of 0, which the next test would take for a failure.
    if (length == 0) return true;
    if (std::fwrite(data, length, 1, m_pStream) != 1) Failed(errno, "the file system refused the data");
    return true;
}

bool FileIO::WriteString(const char* text)
{
    if (!m_pStream || !text) return false;
    if (m_Flags & FILE_TEXT) {
        if (std::fputs(text, m_pStream) < 0) Failed(errno, "the file system refused the data");
        return true;
    }
    // Without FILE_TEXT the terminating zero is written too: "abc" takes 4 bytes here, but 3 in
    // text mode and 3 in a MemoryFile.
    return Write(text, static_cast<uint32_t>(std::strlen(text) + 1));
}

bool FileIO::Read(void* buffer, uint32_t length)
{
    if (!m_pStream || length == 0) return false;
    // All or nothing: fewer bytes left than length gives false, though part of the buffer may
    // already be filled.
    return std::fread(buffer, length, 1, m_pStream) == 1;
}

void FileIO::Seek(uint32_t position)
{
    if (m_pStream) std::fseek(m_pStream, static_cast<long>(position), SEEK_SET);
}

bool MemoryFile::Open(const std::string&, uint32_t)
{
    m_Name = "memory";
    m_Flags = FILE_MEMORY;
    if (!Resize(0x10000)) return false;
    m_Open = true;
    return true;
}

void MemoryFile::Close()
{
    m_pData.reset();
    m_Max = 0;
    m_Open = false;
}

bool MemoryFile::Resize(uint32_t capacity)
{
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[capacity ? capacity : 1]);
    if (!block) return false;
    if (m_pData) {
        // Only a block that replaces another is zeroed, so the bytes gained by growth read as 0; a
        // first block starts with undefined contents.
        std::memset(block.get(), 0, capacity);
        std::memcpy(block.get(), m_pData.get(), capacity < m_Max ? capacity : m_Max);
    }
    m_pData = std::move(block);
    m_Max = capacity;
    if (m_Max > 0 && m_Current >= m_Max) m_Current = m_Max - 1;
    return true;
}

bool MemoryFile::Write(const void* data, uint32_t length)
{
    if (!m_Open || !m_pData) return false;
    // Sizes are computed in 64 bits so a huge length cannot wrap past the checks.
    const uint64_t end = static_cast<uint64_t>(m_Current) + length;
    // Growth also happens when end equals the capacity, which keeps the cursor below m_Max. With a
    // capacity of 65536, a cursor of 65000 and a length of 1000, end is 66000 and the new capacity
    // is (1000 + 65536) * 3 / 2 = 99804.
    if (end >= m_Max) {
        const uint64_t grown = (static_cast<uint64_t>(length) + m_Max) * 3 / 2;
        if (grown > 0xFFFFFFFFull || grown <= end) return false;
        if (!Resize(static_cast<uint32_t>(grown))) return false;
    }
    assert(m_Current + length < m_Max && "m_Current + Size < m_Max");
    if (length) std::memcpy(m_pData.get() + m_Current, data, length);
    m_Current += length;
    return true;
}

bool MemoryFile::WriteString(const char* text)
{
    if (!text) return false;
    return Write(text, static_cast<uint32_t>(std::strlen(text)));
}

bool MemoryFile::Read(void* buffer, uint32_t length)
{
    if (!m_pData) return false;
    if (static_cast<uint64_t>(m_Current) + length > m_Max) return false;
    if (length) std::memcpy(buffer, m_pData.get() + m_Current, length);
    m_Current += length;
    return true;
}

void MemoryFile::Seek(uint32_t position)
{
    // GetSize returns this cursor, so seeking back also shortens the reported size and what
    // Compress takes in.
    m_Current = position;
    if (m_Max > 0 && m_Current > m_Max - 1) m_Current = m_Max - 1;
    if (m_Max == 0) m_Current = 0;
}

bool MemoryFile::WriteZeros(uint32_t length)
{
    // In pieces, so a huge length never asks for a second block of its size.
    static const uint8_t zeros[4096] = {};
    while (length > 0) {
        const uint32_t piece = length < sizeof(zeros) ? length : static_cast<uint32_t>(sizeof(zeros));
        if (!Write(zeros, piece)) break;
        length -= piece;
    }
    return true;
}

bool MemoryFile::LoadFrom(AbstractFile* pFile)
{
    assert(pFile && "pFile");
    if (!pFile) return false;
    m_pData.reset();
    // For a FileIO, GetSize also rewinds the stream, so the Read below starts at the first byte.
    // The loaded length is kept as the capacity; the cursor is left unchanged.
    m_Max = pFile->GetSize();
    m_pData.reset(new (std::nothrow) uint8_t[m_Max ? m_Max : 1]);
    if (!m_pData || !pFile->Read(m_pData.get(), m_Max)) {
        LOG_MSG(MSG_ERROR) << "Unable to cache data!";
        m_pData.reset();
        m_Max = 0;
        return false;
    }
    m_Open = true;
    return true;
}

bool MemoryFile::Compress(uint32_t& outSize, uint8_t*& outData, uint32_t& outHash)
{
    // Leaves room for data that does not shrink: 1000 bytes get a block of 1022. compress2 takes
    // size as the limit and replaces it with the length used.
    uLongf size = static_cast<uLongf>(m_Current * 1.01 + 12);
    uint8_t* block = new (std::nothrow) uint8_t[size];
    if (!block) return false;
    if (compress2(block, &size, m_pData.get(), m_Current, 9) != Z_OK) {
        delete[] block;
        return false;
    }
    outSize = static_cast<uint32_t>(size);
    outData = block;
    outHash = num::HashBytes(block, outSize);
    return true;
}

bool FileExists(const std::string& path)
{
    FileIO file;
    const bool found = file.Open(path, FILE_READ | FILE_BINARY);
    file.Close();
    return found;
}

uint32_t GetFileHash(const std::string& path, uint32_t flags)
{
    FileIO file;
    if (!file.Open(path, flags | 133)) return 0xFFFFFFFFu;
    const uint32_t size = file.GetSize();
    std::vector<uint8_t> data(size);
    // Read refuses a length of 0, so an empty file gives the same 0xFFFFFFFF as one that cannot be
    // read.
    if (!file.Read(data.data(), size)) return 0xFFFFFFFFu;
    return num::HashBytes(data.data(), size);
}

bool CreateDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool DeleteFile(const std::string& path)
{
    DeleteFileA(path.c_str());
    return true;
}

std::string SystemMessage(uint32_t code)
{
    char* text = nullptr;
    std::string message;
    // The system allocates the block and stores its address in text, hence the cast and the
    // LocalFree. A code it has no message for leaves message empty and gives, for example, "system
    // error 99999".
    if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
                       nullptr) &&
        text) {
        message = text;
        LocalFree(text);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

WholeFileResult WriteWholeFile(const std::string& path, const void* data, uint32_t size, std::string* reason)
{
    FileIO file;
    if (!file.OpenTempBeside(path, FILE_WRITE | FILE_BINARY)) {
        if (reason) *reason = file.GetFailure();
        return WHOLE_FILE_NOT_OPENED;
    }
    // The result needs no test here: a failed write is remembered and makes CommitTempTo fail.
    if (size > 0) file.Write(data, size);
    if (!file.CommitTempTo(path)) {
        if (reason) *reason = file.GetFailure();
        return WHOLE_FILE_NOT_WRITTEN;
    }
    return WHOLE_FILE_WRITTEN;
}

}  // namespace util
