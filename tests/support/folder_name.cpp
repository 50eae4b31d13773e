#include "support/folder_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace scratch {

namespace fs = std::filesystem;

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
        // The first 31 bytes, a dash and 8 hex digits make exactly 40.
        name = text.substr(0, LONGEST - 9) + hex;
    }
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

fs::path PlacedRoot(const fs::path& root)
{
    constexpr size_t LONGEST_ROOT = 120;
    if (root.string().size() <= LONGEST_ROOT) return root;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = fs::path(tmp && tmp[0] == '/' ? tmp : "/tmp") / ("tarvik-tests-" + std::to_string(::getuid()));
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot make %s: %s\n", base.c_str(), std::strerror(errno));
        return root;
    }
    // A folder another user made, or a link, at the name is not ours.
    struct stat st;
    // lstat looks at the name itself, so a link is seen as a link and refused.
    if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        std::fprintf(stderr, "%s is not a folder of this user's own: the tests stay in %s\n", base.c_str(),
                     root.c_str());
        return root;
    }
    // The full path goes into the text, so roots with the same last folder still get different
    // hashes.
    return base / FolderName(root.filename().string() + "-" + root.string());
}

fs::path ChildRoot(const fs::path& testFolder) { return testFolder / "child-scratch"; }

}  // namespace scratch
