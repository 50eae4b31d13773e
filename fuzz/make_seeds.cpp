// Writes each fuzzer's seed corpus with the engine's own writers, so the
// seeds follow the formats as the engine writes them today.
//   make_seeds <output folder>   (one subfolder per fuzzer)
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "util/log.h"
#include "vfs/archive.h"

namespace {
std::string g_Root;

std::string Folder(const std::string& name)
{
    const std::string path = g_Root + "/" + name;
    ::mkdir(g_Root.c_str(), 0777);
    ::mkdir(path.c_str(), 0777);
    return path;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void ArchiveSeeds()
{
    const std::string dir = Folder("archive");
    WriteFile("seed_text.txt", std::string(2000, 'a') + "tail");
    WriteFile("seed_noise.bin", "\x01\x7f\x33\xc4\x90\x12\xee\x08\x5a");
    WriteFile("seed_empty.dat", "");
    vfs::Archive archive;
    archive.AddFile("seed_text.txt");
    archive.AddFile("seed_noise.bin");
    archive.AddFile("seed_empty.dat");
    archive.SaveArchive(dir + "/three.pak");
    vfs::Archive single;
    single.AddFile("seed_noise.bin");
    single.SaveArchive(dir + "/one.pak");
    std::remove("seed_text.txt");
    std::remove("seed_noise.bin");
    std::remove("seed_empty.dat");
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    for (int level = 0; level < util::MSG_LEVEL_COUNT; ++level) util::Log::Instance().SetLevelMask(level, 0);
    g_Root = argv[1];
    ArchiveSeeds();
    return 0;
}
