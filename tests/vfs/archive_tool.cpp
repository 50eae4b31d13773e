// A small driver of vfs::Archive for the independent format checks:
//   archive_tool pack ARCHIVE NAME...     add loose files (names as given) and save
//   archive_tool extract ARCHIVE FOLDER   load and extract every entry
//   archive_tool resave ARCHIVE           load, add nothing, save to the same name
// Exit code 0 on success.
#include <cstdio>
#include <cstring>
#include <string>

#include "vfs/archive.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: archive_tool pack|extract|resave ARCHIVE ...\n");
        return 2;
    }
    const std::string command = argv[1];
    vfs::Archive archive;
    if (command == "pack") {
        for (int i = 3; i < argc; ++i)
            if (!archive.AddFile(argv[i])) return 1;
        return archive.SaveArchive(argv[2]) ? 0 : 1;
    }
    if (command == "extract" && argc >= 4) {
        if (!archive.LoadArchive(argv[2])) return 1;
        return archive.ExtractAll(argv[3]) ? 0 : 1;
    }
    if (command == "resave") {
        if (!archive.LoadArchive(argv[2])) return 1;
        return archive.SaveArchive(argv[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return 2;
}
