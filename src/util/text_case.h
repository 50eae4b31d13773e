#pragma once
#include <string>

namespace util {

// Names from files and scripts (types, keys, sounds, profiles) are matched
// without regard to the case of ASCII letters; other bytes compare as they are.
bool EqualNoCase(const std::string& a, const std::string& b);

// The text with its ASCII capitals made small.
std::string ToLower(std::string text);

}  // namespace util
