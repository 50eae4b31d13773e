// Turns a Lua language table into the engine's binary language table, as
// the build does for the sample's own data (see language_table.h).
//   make_language <strings.lua> <out.bin>
#include <cstdio>
#include <string>

#include "language_table.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_language <strings.lua> <out.bin>\n");
        return 2;
    }
    const std::string failure = sample::MakeLanguageTable(argv[1], argv[2]);
    if (!failure.empty()) {
        std::fprintf(stderr, "make_language: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
