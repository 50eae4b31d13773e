// Pack archives from outside: header, table of contents and entries.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "vfs/archive.h"
#include "vfs/vfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietLog();
    const std::string path = fuzz::WriteTemp("archive.pak", data, size);
    vfs::Archive archive;
    if (archive.LoadArchive(path)) {
        for (int i = 0; i < archive.GetFileCount(); ++i) {
            const vfs::Archive::FileEntry* entry = archive.GetEntry(i);
            if (!entry) continue;
            vfs::FileBuffer buffer;
            archive.GetFile(entry->Name, buffer);
        }
    }
    return 0;
}
