#include "vfs/archive.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

#include <zlib.h>

#include "util/file_io.h"
#include "util/log.h"
#include "util/text_case.h"
#include "vfs/deflate.h"
#include "vfs/vfs.h"
#include "win32/file_names.h"
#include "win32/windows.h"

namespace vfs {

namespace {
const uint64_t MAX_FILE_OFFSET = 0xFFFFFFFFull;
// Deflate cannot shrink data by more than about 1032 to 1, so a stream of n
// bytes never inflates to more than this; claims beyond it are damage.
uint64_t MaxInflated(uint64_t stored) { return stored * 1032 + 64; }

void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The text before the last separator, empty when there is none or it is the
// first character.
std::string EntryDirectory(const std::string& name)
{
    const size_t last = name.find_last_of("/\\");
    if (last == std::string::npos || last == 0) return std::string();
    return name.substr(0, last);
}

std::string EntryExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::string();
    return name.substr(dot + 1);
}

std::vector<std::string> SplitPath(const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// A name may only lead below the folder it is extracted into.
bool SafeRelativeName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    const std::vector<std::string> parts = SplitPath(name);
    if (parts.back().empty()) return false;
    for (const std::string& part : parts)
        if (part == "..") return false;
    return true;
}

void CreateFolders(const std::string& path)
{
    std::string prefix;
    const std::vector<std::string> parts = SplitPath(path);
    for (size_t i = 0; i < parts.size(); ++i) {
        prefix += parts[i];
        if (!parts[i].empty() && parts[i] != ".") util::CreateDirectory(prefix);
        prefix += '/';
    }
}

bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

// A name for the log, whose lines end at a NUL byte.
std::string Printable(const std::string& name)
{
    std::string text;
    for (char c : name) {
        if (c == '\0')
            text += "\\0";
        else
            text += c;
    }
    return text;
}

// The table of contents inflated in slices of whole records. The slices
// together must be the whole stream: a stream that ends early, runs on past
// the last record or fails its checksum is damage.
class TableInflater {
public:
    TableInflater(const uint8_t* stored, uint32_t size)
    {
        m_Stream.next_in = const_cast<Bytef*>(stored);
        m_Stream.avail_in = size;
        m_Ready = inflateInit(&m_Stream) == Z_OK;
    }
    ~TableInflater()
    {
        if (m_Ready) inflateEnd(&m_Stream);
    }
    TableInflater(const TableInflater&) = delete;
    TableInflater& operator=(const TableInflater&) = delete;

    bool Ready() const { return m_Ready; }

    bool Next(uint8_t* out, uint32_t size, bool last)
    {
        m_Stream.next_out = out;
        m_Stream.avail_out = size;
        while (m_Stream.avail_out > 0) {
            if (m_Ended) return false;  // the stream ended before the last record
            const int result = inflate(&m_Stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                m_Ended = true;
            else if (result != Z_OK)
                return false;
        }
        if (!last || m_Ended) return true;
        // One byte more must find the end of the stream and its checksum.
        uint8_t extra = 0;
        m_Stream.next_out = &extra;
        m_Stream.avail_out = 1;
        return inflate(&m_Stream, Z_FINISH) == Z_STREAM_END && m_Stream.avail_out == 1;
    }

private:
    z_stream m_Stream{};
    bool m_Ready = false;
    bool m_Ended = false;
};

// An entry's bytes from its stored bytes: a compressed entry is inflated
// into a block of its size and a NUL; an entry stored as is already is one.
Archive::ReadResult Unpack(bool compressed, uint32_t storedSize, uint32_t size, std::unique_ptr<uint8_t[]>& bytes)
{
    if (!compressed) return Archive::READ_OK;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    if (!data) return Archive::READ_NO_MEMORY;
    data[size] = 0;
    if (!InflateZlib(bytes.get(), storedSize, data.get(), size)) return Archive::READ_DAMAGED;
    bytes = std::move(data);
    return Archive::READ_OK;
}

std::string g_FailDeflateOf;

// One entry on its way into a saved archive. The saving thread fills in the
// first part and queues it; a worker unpacks and deflates it and fills in the
// rest; the saving thread then writes it, in entry order.
struct SaveJob {
    const uint8_t* bytes = nullptr;     // the entry's bytes when held in memory
    std::unique_ptr<uint8_t[]> loaded;  // or its stored bytes read from its archive
    bool compressed = false;            // loaded holds a zlib stream of size bytes
    uint32_t storedSize = 0;
    uint32_t size = 0;
    bool failDeflate = false;
    Archive::ReadResult read = Archive::READ_OK;

    DeflatedBuffer deflated;
    bool deflateFailed = false;
    bool done = false;

    void Run()
    {
        if (read == Archive::READ_OK && !bytes) {
            read = Unpack(compressed, storedSize, size, loaded);
            bytes = loaded.get();
        }
        if (read != Archive::READ_OK) return;
        deflateFailed = failDeflate || !DeflateZlib(bytes, size, deflated);
    }
};

// Worker threads that run save jobs in the order they are queued. Leaving a
// save early drops the jobs still queued and waits for those running.
class SavePool {
public:
    explicit SavePool(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i) {
            // A thread the system cannot start leaves fewer workers; with
            // none, the saving thread runs each job itself.
            try {
                m_Threads.emplace_back([this] { Work(); });
            } catch (...) {
                break;
            }
        }
    }
    ~SavePool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
            m_Queue.clear();
        }
        m_Queued.notify_all();
        for (std::thread& thread : m_Threads) thread.join();
    }
    SavePool(const SavePool&) = delete;
    SavePool& operator=(const SavePool&) = delete;

    void Submit(SaveJob* job)
    {
        if (m_Threads.empty()) {
            job->Run();
            job->done = true;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Queue.push_back(job);
        }
        m_Queued.notify_one();
    }

    void Wait(SaveJob* job)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Done.wait(lock, [job] { return job->done; });
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            m_Queued.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
            if (m_Stop) return;
            SaveJob* job = m_Queue.front();
            m_Queue.pop_front();
            lock.unlock();
            job->Run();
            lock.lock();
            job->done = true;
            m_Done.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Queued;
    std::condition_variable m_Done;
    std::deque<SaveJob*> m_Queue;
    bool m_Stop = false;
    std::vector<std::thread> m_Threads;
};
}  // namespace

Archive::Archive() : m_Entries(true, true) {}

Archive::~Archive()
{
    m_Entries.ClearSet();
    CloseFiles();
}

void Archive::CloseFiles() { m_Files.clear(); }

bool Archive::FileExists(const std::string& name) const { return m_Entries.ElementExists(name); }

bool Archive::AddFile(const std::string& fileName)
{
    // A script's string may hold a NUL; the file system would see the name
    // cut there and store another file than the one named.
    if (HoldsNul(fileName)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to add file " << Printable(fileName) << " : the name holds a NUL byte";
        return false;
    }
    if (const FileEntry* existing = m_Entries.GetElement(fileName)) {
        if (util::EqualNoCase(existing->Name, fileName))
            LOG_MSG(util::MSG_WARNING) << "Unable to add file " << fileName << " : the archive already holds "
                                       << existing->Name;
        else
            LOG_MSG(util::MSG_WARNING) << "Unable to add file " << fileName << " : name hash collision with "
                                       << existing->Name;
        return false;
    }
    if (fileName.size() >= FILE_LENGTH) {
        LOG_MSG(util::MSG_ERROR) << "Unable to add file " << fileName << " : names must be shorter than "
                                 << FILE_LENGTH << " characters";
        return false;
    }
    util::FileIO file;
    if (!file.Open(fileName, util::FILE_READ | util::FILE_BINARY)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load file " << fileName;
        return false;
    }
    const uint64_t size = file.GetSize64();
    if (size > MAX_FILE_OFFSET) {
        LOG_MSG(util::MSG_ERROR) << "Unable to add file " << fileName << " : " << size
                                 << " bytes, an entry must be smaller than 4 GiB";
        return false;
    }
    // An entry the engine would refuse to read whole is not packed either.
    if (size > WHOLE_FILE_BUDGET) {
        LOG_MSG(util::MSG_ERROR) << "Unable to add file " << fileName << " : " << DescribeOverBudget(size);
        return false;
    }
    std::unique_ptr<FileEntry> entry(new FileEntry);
    entry->Name = fileName;
    entry->Size = static_cast<uint32_t>(size);
    entry->pData.reset(new (std::nothrow) uint8_t[static_cast<size_t>(entry->Size) + 1]);
    if (!entry->pData || (entry->Size > 0 && !file.Read(entry->pData.get(), entry->Size))) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load file " << fileName << " : read failed";
        return false;
    }
    entry->pData[entry->Size] = 0;
    m_Entries.AddElement(fileName, entry.release());
    return true;
}

Archive::ReadResult Archive::ReadStored(const FileEntry& entry, std::unique_ptr<uint8_t[]>& stored)
{
    util::FileIO* file =
        entry.Source >= 0 && entry.Source < static_cast<int>(m_Files.size()) ? m_Files[entry.Source].get() : nullptr;
    if (!file || !file->IsOpen()) return READ_NOT_OPEN;
    const bool compressed = entry.Flags == ENTRY_COMPRESSED;
    const size_t length = compressed ? entry.StoredSize : entry.Size;
    stored.reset(new (std::nothrow) uint8_t[length + 1]);
    if (!stored) return READ_NO_MEMORY;
    stored[length] = 0;
    file->Seek(entry.Offset);
    if (length > 0 && !file->Read(stored.get(), static_cast<uint32_t>(length))) {
        stored.reset();
        return READ_SHORT;
    }
    return READ_OK;
}

void Archive::LogReadResult(const FileEntry& entry, ReadResult result) const
{
    const std::string archiveName =
        entry.Source >= 0 && entry.Source < static_cast<int>(m_Files.size()) ? m_Files[entry.Source]->GetName() : "";
    switch (result) {
    case READ_OK:
        break;
    case READ_NOT_OPEN:
        LOG_MSG(util::MSG_ERROR) << "Unable to read " << entry.Name << " : its archive is not open";
        break;
    case READ_NO_MEMORY:
        LOG_MSG(util::MSG_ERROR) << "Unable to read " << entry.Name << " : out of memory";
        break;
    case READ_SHORT:
        LOG_MSG(util::MSG_ERROR) << "Unable to read " << entry.Name << " from " << archiveName << " : short read";
        break;
    case READ_DAMAGED:
        LOG_MSG(util::MSG_ERROR) << "Unable to read " << entry.Name << " from " << archiveName << " : damaged data";
        break;
    }
}

bool Archive::ReadEntry(FileEntry& entry, std::unique_ptr<uint8_t[]>& data)
{
    ReadResult result = ReadStored(entry, data);
    if (result == READ_OK) result = Unpack(entry.Flags == ENTRY_COMPRESSED, entry.StoredSize, entry.Size, data);
    if (result == READ_OK) return true;
    data.reset();
    LogReadResult(entry, result);
    return false;
}

void Archive::InjectDeflateFailure(const std::string& name) { g_FailDeflateOf = name; }

bool Archive::GetFile(const std::string& name, FileBuffer& buffer) { return GetFileByKey(m_Entries.GetKey(name), buffer); }

bool Archive::GetFileByKey(uint32_t key, FileBuffer& buffer, std::string* why)
{
    FileEntry* entry = m_Entries.GetElementByKey(key);
    if (!entry) return false;
    buffer.Reset();
    // The size is the table's claim: a few bytes of deflate can claim a
    // gigabyte, which is refused before anything is inflated.
    if (entry->Size > WHOLE_FILE_BUDGET) {
        const std::string overBudget = DescribeOverBudget(entry->Size);
        LOG_MSG(util::MSG_ERROR) << "Unable to read " << entry->Name << " : " << overBudget;
        if (why) *why = overBudget;
        return false;
    }
    if (entry->pData) {
        if (!buffer.Allocate(entry->Size)) {
            LOG_MSG(util::MSG_ERROR) << "Unable to read " << entry->Name << " : out of memory";
            return false;
        }
        std::memcpy(buffer.m_pData, entry->pData.get(), entry->Size);
        return true;
    }
    std::unique_ptr<uint8_t[]> data;
    if (!ReadEntry(*entry, data)) return false;
    // Entries up to 16 KB stay in memory after their first read; larger ones
    // are read again every time so a mounted archive does not pin big files.
    if (entry->Size <= ENTRY_CACHE_LIMIT) {
        if (!buffer.Allocate(entry->Size)) return false;
        std::memcpy(buffer.m_pData, data.get(), entry->Size);
        entry->pData = std::move(data);
    } else {
        buffer.m_pData = data.release();
        buffer.m_Size = entry->Size;
        buffer.m_OwnsData = true;
    }
    return true;
}

bool Archive::LoadArchive(const std::string& fileName)
{
    if (HoldsNul(fileName)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << Printable(fileName) << " : the name holds a NUL byte";
        return false;
    }
    std::unique_ptr<util::FileIO> file(new util::FileIO);
    if (!file->Open(fileName, util::FILE_READ | util::FILE_BINARY | 32)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName;
        return false;
    }
    const uint64_t fileSize = file->GetSize64();
    uint8_t raw[ARCHIVE_HEADER_SIZE];
    // The magic number is looked at first: a file that is no archive at all
    // is said as such, whatever its size or the words after it.
    if (fileSize >= 4 && file->Read(raw, 4) && GetU32(raw) != ARCHIVE_MAGIC) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName
                                 << " : it is not a pack archive (illegal magic number)";
        return false;
    }
    file->Seek(0);
    if (fileSize < ARCHIVE_HEADER_SIZE || !file->Read(raw, ARCHIVE_HEADER_SIZE)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName << " : truncated header";
        return false;
    }
    ArchiveHeader header;
    header.Magic = GetU32(raw);
    header.Version = GetU32(raw + 4);
    header.FileCount = GetU32(raw + 8);
    header.TOCOffset = GetU32(raw + 12);
    header.TOCStoredSize = GetU32(raw + 16);
    header.TOCSize = GetU32(raw + 20);
    header.HeaderSize = GetU32(raw + 24);
    header.DataBytes = GetU32(raw + 28);
    header.UnpackedBytes = GetU32(raw + 32);

    if (header.Version != ARCHIVE_VERSION) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName << " : illegal version number";
        return false;
    }
    if (static_cast<uint64_t>(header.TOCSize) != static_cast<uint64_t>(FILE_ENTRY_SIZE) * header.FileCount) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName << " : Invalid TOC size";
        return false;
    }
    // The stored table bounds the record count: it cannot inflate to more
    // than deflate's best ratio allows.
    const uint64_t tocEnd = static_cast<uint64_t>(header.TOCOffset) + header.TOCStoredSize;
    if (header.TOCOffset < ARCHIVE_HEADER_SIZE || tocEnd > fileSize ||
        (header.FileCount > 0 && header.TOCSize > MaxInflated(header.TOCStoredSize))) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName
                                 << " : the table of contents claims more than the file holds";
        return false;
    }
    // The stored table is read whole before it is inflated.
    if (header.TOCStoredSize > WHOLE_FILE_BUDGET) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName << " : its table of contents "
                                 << DescribeOverBudget(header.TOCStoredSize).substr(3);
        return false;
    }
    auto damaged = [&]() {
        LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName << " : damaged table of contents";
        return false;
    };

    // The table is inflated a slice of records at a time and every record is
    // checked as it arrives, so a table that claims millions of records costs
    // no more memory than the records that really are there; a later record
    // of a name already taken is checked and dropped at once. Nothing is
    // added before the whole table passed, so a damaged archive adds nothing
    // to the entries already held.
    std::vector<std::unique_ptr<FileEntry>> records;
    std::unordered_set<uint32_t> pendingKeys;
    if (header.FileCount > 0) {
        std::vector<uint8_t> stored(header.TOCStoredSize);
        file->Seek(header.TOCOffset);
        if (stored.empty() || !file->Read(stored.data(), header.TOCStoredSize)) return damaged();
        TableInflater inflater(stored.data(), header.TOCStoredSize);
        if (!inflater.Ready()) return damaged();
        const uint32_t sliceRecords = 64;
        std::vector<uint8_t> slice(static_cast<size_t>(sliceRecords) * FILE_ENTRY_SIZE);
        for (uint32_t first = 0; first < header.FileCount; first += sliceRecords) {
            const uint32_t inSlice = std::min(sliceRecords, header.FileCount - first);
            const bool last = first + inSlice == header.FileCount;
            if (!inflater.Next(slice.data(), inSlice * FILE_ENTRY_SIZE, last)) return damaged();
            for (uint32_t n = 0; n < inSlice; ++n) {
                const uint32_t i = first + n;
                const uint8_t* record = slice.data() + static_cast<size_t>(n) * FILE_ENTRY_SIZE;
                const void* end = std::memchr(record, 0, FILE_LENGTH);
                if (!end) {
                    LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName << " : entry " << i
                                             << " has an unterminated name";
                    return false;
                }
                if (end == record) {
                    LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName << " : entry " << i
                                             << " has an empty name";
                    return false;
                }
                const std::string name(reinterpret_cast<const char*>(record),
                                       static_cast<const uint8_t*>(end) - record);
                const uint32_t offset = GetU32(record + 256);
                const uint32_t storedSize = GetU32(record + 260);
                const uint32_t size = GetU32(record + 268);
                const uint32_t flags = GetU32(record + 272);
                const bool compressed = flags == ENTRY_COMPRESSED;
                const uint64_t span = compressed ? storedSize : size;
                if (offset < ARCHIVE_HEADER_SIZE || offset + span > fileSize ||
                    (compressed && size > MaxInflated(storedSize))) {
                    LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << fileName << " : entry " << name
                                             << " claims more than the file holds";
                    return false;
                }
                // The first record of a name wins, over this file and over
                // the entries already held.
                const uint32_t key = m_Entries.GetKey(name);
                if (m_Entries.ElementExistsByKey(key) || !pendingKeys.insert(key).second) continue;
                std::unique_ptr<FileEntry> entry(new FileEntry);
                entry->Name = name;
                entry->Offset = offset;
                entry->StoredSize = storedSize;
                entry->Size = size;
                entry->Flags = flags;
                records.push_back(std::move(entry));
            }
        }
    }

    const int source = static_cast<int>(m_Files.size());
    for (auto& entry : records) {
        entry->Source = source;
        const std::string name = entry->Name;
        m_Entries.AddElement(name, entry.release());
    }
    if (!records.empty()) m_Files.push_back(std::move(file));
    return true;
}

bool Archive::SaveArchive(const std::string& fileName)
{
    if (HoldsNul(fileName)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to save archive " << Printable(fileName) << " : the name holds a NUL byte";
        return false;
    }
    const int count = m_Entries.GetElementCount();
    if (count == 0) {
        LOG_MSG(util::MSG_ERROR) << "Can't save an empty archive to file " << fileName;
        return false;
    }
    // Everything goes to a new temporary file beside the target, which
    // replaces the target only once every write succeeded: a failed save
    // never destroys a good archive, and the entries still in the old file
    // can be read while the new one is written.
    util::FileIO out;
    if (!out.OpenTempBeside(fileName, util::FILE_WRITE | util::FILE_BINARY)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to save archive " << fileName << " : " << out.GetFailure();
        return false;
    }
    auto fail = [&](const std::string& reason) {
        LOG_MSG(util::MSG_ERROR) << "Unable to save archive " << fileName << " : " << reason;
        out.DiscardTemp();
        return false;
    };

    uint8_t headerBytes[ARCHIVE_HEADER_SIZE] = {};
    out.Write(headerBytes, ARCHIVE_HEADER_SIZE);

    struct Placed {
        uint32_t offset, stored, flags;
    };
    std::vector<Placed> placed(count);
    uint64_t offset = ARCHIVE_HEADER_SIZE;
    uint64_t unpacked = 0;

    // Entries are deflated on a worker a core, a window of them at a time so
    // memory follows the window and not the archive. This thread reads the
    // bytes of entries still in their old archive (the files are not shared
    // between threads), writes every entry in order, and is the only one to
    // log, so the log reads as if one thread had done it all.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // Entries are written in order, so one slow entry at the head holds the
    // window: it is wide enough in entries for the other workers to go on
    // with many small ones meanwhile, and bounded in bytes.
    const int windowJobs = static_cast<int>(threads) * 16;
    const uint64_t windowBytes = static_cast<uint64_t>(threads) * (16u << 20);
    std::vector<std::unique_ptr<SaveJob>> jobs(count);
    SavePool pool(threads);
    int queued = 0;
    uint64_t bytesInFlight = 0;
    for (int i = 0; i < count; ++i) {
        while (queued < count && queued - i < windowJobs &&
               (queued == i || bytesInFlight + m_Entries.GetElementByIndex(queued)->Size <= windowBytes)) {
            const FileEntry* entry = m_Entries.GetElementByIndex(queued);
            std::unique_ptr<SaveJob> job(new SaveJob);
            job->size = entry->Size;
            job->storedSize = entry->StoredSize;
            job->compressed = entry->Flags == ENTRY_COMPRESSED;
            job->failDeflate = !g_FailDeflateOf.empty() && entry->Name == g_FailDeflateOf;
            if (entry->pData)
                job->bytes = entry->pData.get();
            else
                job->read = ReadStored(*entry, job->loaded);
            bytesInFlight += entry->Size;
            jobs[queued] = std::move(job);
            pool.Submit(jobs[queued].get());
            ++queued;
        }
        SaveJob& job = *jobs[i];
        pool.Wait(&job);
        FileEntry* entry = m_Entries.GetElementByIndex(i);
        if (job.read != READ_OK) {
            LogReadResult(*entry, job.read);
            return fail("entry " + entry->Name + " cannot be read");
        }
        if (job.deflateFailed) return fail("zlib failed on " + entry->Name);
        // Compressed only when that saves more than 5 %.
        const bool compress =
            static_cast<uint64_t>(job.deflated.size) * 20 < static_cast<uint64_t>(entry->Size) * 19;
        const uint32_t stored = compress ? static_cast<uint32_t>(job.deflated.size) : entry->Size;
        if (offset + stored > MAX_FILE_OFFSET || unpacked + entry->Size > MAX_FILE_OFFSET)
            return fail("the archive would exceed 4 GiB");
        if (stored > 0) out.Write(compress ? job.deflated.data.get() : job.bytes, stored);
        if (!out.Good()) return fail(out.GetFailure());
        placed[i] = Placed{static_cast<uint32_t>(offset), stored, compress ? ENTRY_COMPRESSED : ENTRY_STORED};
        offset += stored;
        unpacked += entry->Size;
        bytesInFlight -= entry->Size;
        jobs[i].reset();
    }

    const uint64_t tocSize = static_cast<uint64_t>(FILE_ENTRY_SIZE) * count;
    if (tocSize > MAX_FILE_OFFSET) return fail("the archive would exceed 4 GiB");
    std::vector<uint8_t> toc(static_cast<size_t>(tocSize), 0);
    for (int i = 0; i < count; ++i) {
        const FileEntry* entry = m_Entries.GetElementByIndex(i);
        uint8_t* record = toc.data() + static_cast<size_t>(i) * FILE_ENTRY_SIZE;
        std::memcpy(record, entry->Name.data(), entry->Name.size());
        PutU32(record + 256, placed[i].offset);
        PutU32(record + 260, placed[i].stored);
        PutU32(record + 264, 0);
        PutU32(record + 268, entry->Size);
        PutU32(record + 272, placed[i].flags);
    }
    DeflatedBuffer deflatedToc;
    if (!DeflateZlib(toc.data(), static_cast<size_t>(tocSize), deflatedToc)) return fail("zlib failed on the table");
    if (offset + deflatedToc.size > MAX_FILE_OFFSET) return fail("the archive would exceed 4 GiB");
    out.Write(deflatedToc.data.get(), static_cast<uint32_t>(deflatedToc.size));

    PutU32(headerBytes, ARCHIVE_MAGIC);
    PutU32(headerBytes + 4, ARCHIVE_VERSION);
    PutU32(headerBytes + 8, static_cast<uint32_t>(count));
    PutU32(headerBytes + 12, static_cast<uint32_t>(offset));
    PutU32(headerBytes + 16, static_cast<uint32_t>(deflatedToc.size));
    PutU32(headerBytes + 20, static_cast<uint32_t>(tocSize));
    PutU32(headerBytes + 24, ARCHIVE_HEADER_SIZE);
    PutU32(headerBytes + 28, static_cast<uint32_t>(offset - ARCHIVE_HEADER_SIZE));
    PutU32(headerBytes + 32, static_cast<uint32_t>(unpacked));
    out.Seek(0);
    out.Write(headerBytes, ARCHIVE_HEADER_SIZE);
    if (!out.CommitTempTo(fileName)) return fail(out.GetFailure());

    // The entries now live in the new file; the old archive files are done.
    CloseFiles();
    std::unique_ptr<util::FileIO> saved(new util::FileIO);
    const bool reopened = saved->Open(fileName, util::FILE_READ | util::FILE_BINARY | 32);
    if (reopened) m_Files.push_back(std::move(saved));
    for (int i = 0; i < count; ++i) {
        FileEntry* entry = m_Entries.GetElementByIndex(i);
        entry->Offset = placed[i].offset;
        entry->StoredSize = placed[i].stored;
        entry->Flags = placed[i].flags;
        entry->Source = reopened ? 0 : -1;
    }
    if (!reopened) LOG_MSG(util::MSG_WARNING) << "Saved archive " << fileName << " cannot be opened again for reading";
    return true;
}

int Archive::ListFiles(std::vector<std::string>& list, const std::string& directory, const std::string& extension) const
{
    int found = 0;
    for (int i = 0; i < m_Entries.GetElementCount(); ++i) {
        const FileEntry* entry = m_Entries.GetElementByIndex(i);
        const std::string entryDirectory = EntryDirectory(entry->Name);
        if (entryDirectory.empty() || !util::EqualNoCase(entryDirectory, directory)) continue;
        if (!extension.empty()) {
            const std::string entryExtension = EntryExtension(entry->Name);
            if (entryExtension.empty() || !util::EqualNoCase(entryExtension, extension)) continue;
        }
        list.push_back(entry->Name);
        ++found;
    }
    return found;
}

bool Archive::ExtractAll(const std::string& folder)
{
    Preload();
    CreateFolders(folder);
    bool result = true;
    for (int i = 0; i < m_Entries.GetElementCount(); ++i) {
        const FileEntry* entry = m_Entries.GetElementByIndex(i);
        // A stored name never leads outside the folder: no "..", no absolute
        // path, no drive.
        if (!SafeRelativeName(entry->Name)) {
            LOG_MSG(util::MSG_ERROR) << "Refusing to extract " << entry->Name << " : the name leaves the folder";
            result = false;
            continue;
        }
        FileBuffer buffer;
        if (!GetFile(entry->Name, buffer)) {
            result = false;
            continue;
        }
        std::string relative = entry->Name;
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::string path = folder + "/" + relative;
        // As every save: a new file beside the target that replaces it only
        // when whole, so a full disk keeps the previous file and a link at
        // the entry's name is replaced, never written through. The folders
        // on the way are made and entered without following a link: one
        // inside the folder may lead anywhere.
        std::string reason;
        bool refused = false;
        if (crt::WriteWholeFileBeneath(folder.c_str(), relative.c_str(), buffer.m_pData, buffer.m_Size, reason,
                                       refused))
            continue;
        if (refused)
            LOG_MSG(util::MSG_ERROR) << "Refusing to extract " << entry->Name << " : " << reason;
        else
            LOG_MSG(util::MSG_ERROR) << "Unable to extract " << entry->Name << " to " << path << " : " << reason;
        result = false;
    }
    return result;
}

Archive* CreateArchive()
{
    // Scripts do not own the archives they create; they live until exit.
    static std::vector<std::unique_ptr<Archive>> created;
    created.emplace_back(new Archive);
    return created.back().get();
}

}  // namespace vfs
