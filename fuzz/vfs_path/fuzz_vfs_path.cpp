// Names handed to the virtual file system by scripts and data files: the path
// helpers, and lookups through a mounted archive and the disk. The input is
// a name, then after the first newline a directory and an extension for a
// listing (separated by the second newline).
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fuzz_common.h"
#include "vfs/archive.h"
#include "vfs/vfs.h"

namespace {

void Put(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// A mounted archive with entries in two folders, and loose files beside it.
void Mount()
{
    ::mkdir("data", 0777);
    ::mkdir("data/sub", 0777);
    Put("data/one.txt", "one");
    Put("data/Two.LUA", "return 2");
    Put("data/sub/three.dat", std::string(300, 'x'));
    vfs::Archive archive;
    archive.AddFile("data/one.txt");
    archive.AddFile("data/Two.LUA");
    archive.AddFile("data/sub/three.dat");
    archive.SaveArchive("fuzz_vfs.pak");
    vfs::VFS::Instance().MountArchive("fuzz_vfs.pak", false);
}

// Only names inside the work folder reach the disk: no absolute path, no
// "..", no device or special file the fuzzer could block on.
bool StaysInside(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name[0] == '~') return false;
    if (name.find("..") != std::string::npos || name.find(':') != std::string::npos) return false;
    return name.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    Mount();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\n');
    const std::string name = input.substr(0, first);
    std::string directory, extension;
    if (first != std::string::npos) {
        const size_t second = input.find('\n', first + 1);
        directory = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos) extension = input.substr(second + 1);
    }

    std::string normal = name;
    vfs::NormalizePath(normal);
    vfs::GetExtension(name);
    vfs::StripExtension(name);
    vfs::GetFileTitle(name);
    vfs::GetDirectory(name);
    vfs::GetFileName(name);
    vfs::GetFileTitle(normal);

    vfs::VFS& files = vfs::VFS::Instance();
    std::vector<std::string> list;
    files.ListFiles(list, directory, extension);
    if (StaysInside(name)) {
        files.FileExists(name);
        vfs::FileBuffer buffer;
        if (files.LoadFile(name, buffer) && buffer.GetSize()) {
            uint8_t byte;
            buffer.Read(&byte, 1);
        }
    }
    return 0;
}
