/*
 * Folds case one byte at a time, for comparing two strings and for making a lowered copy.
 */
#include "util/text_case.h"

#include <cctype>

namespace util {

namespace {

// tolower takes only unsigned char values or EOF, so a negative char has to be converted first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::string ToLower(std::string text)
{
    for (char& c : text) c = Lower(c);
    return text;
}

}  // namespace util
