// Pack archives from outside: header, table of contents and entries.
//
// Two modes. An input that starts with "T" is a table of contents as it is
// once inflated: a valid header, the data region and the compressed table
// are built around it, so the record checks and the entry reads are reached
// at once instead of behind a zlib stream the fuzzer would have to get
// right. Layout of such an input: "T", a little-endian 16-bit length n, n
// bytes of data region (fewer when the input ends), then the records (a
// partial last record is dropped). Any other input is an archive file as is.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "fuzz_common.h"
#include "vfs/archive.h"
#include "vfs/vfs.h"

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The archive file around a table given inflated; empty when zlib fails.
std::vector<uint8_t> ArchiveAroundTable(const uint8_t* data, size_t size)
{
    size_t at = 1;
    size_t regionSize = 0;
    if (size >= 3) {
        regionSize = data[1] | (data[2] << 8);
        at = 3;
    }
    if (regionSize > size - at) regionSize = size - at;
    const uint8_t* region = data + at;
    at += regionSize;
    const uint32_t count = static_cast<uint32_t>((size - at) / vfs::FILE_ENTRY_SIZE);
    const uLong tocSize = static_cast<uLong>(count) * vfs::FILE_ENTRY_SIZE;
    uLongf storedSize = compressBound(tocSize);
    std::vector<uint8_t> stored(storedSize);
    if (compress2(stored.data(), &storedSize, data + at, tocSize, 1) != Z_OK) return {};

    std::vector<uint8_t> file;
    PutU32(file, vfs::ARCHIVE_MAGIC);
    PutU32(file, vfs::ARCHIVE_VERSION);
    PutU32(file, count);
    PutU32(file, static_cast<uint32_t>(vfs::ARCHIVE_HEADER_SIZE + regionSize));
    PutU32(file, static_cast<uint32_t>(storedSize));
    PutU32(file, static_cast<uint32_t>(tocSize));
    PutU32(file, vfs::ARCHIVE_HEADER_SIZE);
    PutU32(file, static_cast<uint32_t>(regionSize));
    PutU32(file, 0);
    file.insert(file.end(), region, region + regionSize);
    file.insert(file.end(), stored.begin(), stored.begin() + storedSize);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    std::string path;
    if (size > 0 && data[0] == 'T') {
        const std::vector<uint8_t> file = ArchiveAroundTable(data, size);
        if (file.empty()) return 0;
        path = fuzz::WriteTemp("archive.pak", file.data(), file.size());
    } else {
        path = fuzz::WriteTemp("archive.pak", data, size);
    }
    vfs::Archive archive;
    if (archive.LoadArchive(path)) {
        for (int i = 0; i < archive.GetFileCount(); ++i) {
            const vfs::Archive::FileEntry* entry = archive.GetEntry(i);
            if (!entry) continue;
            vfs::FileBuffer buffer;
            archive.GetFile(entry->Name, buffer);
            // A second read takes the cached copy of a small entry.
            archive.GetFile(entry->Name, buffer);
        }
        std::vector<std::string> list;
        archive.ListFiles(list, "ui", "");
    }
    return 0;
}
