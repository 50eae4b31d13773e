#pragma once
// What the rows about the checked build's leak check share: whether this
// program is that build (AddressSanitizer's, whose leak check runs at the
// program's end), and whether a library is still mapped in the process.
#include <fstream>
#include <iterator>
#include <string>

namespace leakcheck {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool CHECKED_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool CHECKED_BUILD = true;
#else
constexpr bool CHECKED_BUILD = false;
#endif
#else
constexpr bool CHECKED_BUILD = false;
#endif

// The GL driver's file name ends so, whichever driver the machine has.
const char* const GL_DRIVER = "_dri.so";

// Whether a file whose path holds `library` is mapped into this process.
inline bool Mapped(const std::string& library)
{
    std::ifstream in("/proc/self/maps");
    const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return maps.find(library) != std::string::npos;
}

}  // namespace leakcheck
