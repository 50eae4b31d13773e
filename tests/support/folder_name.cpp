#include "support/folder_name.h"

#include <cstdint>
#include <cstdio>

namespace scratch {

std::string FolderName(const std::string& text)
{
    constexpr size_t LONGEST = 40;
    std::string name = text;
    if (name.size() > LONGEST) {
        uint32_t hash = 2166136261u;  // FNV-1a
        for (const unsigned char c : text) {
            hash ^= c;
            hash *= 16777619u;
        }
        char hex[10];
        std::snprintf(hex, sizeof(hex), "-%08x", static_cast<unsigned>(hash));
        name = text.substr(0, LONGEST - 9) + hex;
    }
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

}  // namespace scratch
