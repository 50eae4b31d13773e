#include "win32/crt.h"

#include <cctype>
#include <clocale>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <wctype.h>

#include "win32/files.h"

namespace crt {
FILE* fopen(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    const std::string name = win32::HostPath(path);
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return ::fopen(name.c_str(), mode);
}

namespace {
// The classification of the C library's "C.UTF-8" locale, held apart from the
// process locale so that setlocale anywhere changes nothing here. Debian's C
// library has it built in; should it be missing, a short table of the scripts
// the engine's texts use stands in.
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

bool InTable(char16_t c)
{
    static const char16_t RANGES[][2] = {
        {u'A', u'Z'}, {u'a', u'z'}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA},
        {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02AF}, {0x0370, 0x03FF}, {0x0400, 0x052F},
        {0x1E00, 0x1FFF}, {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
        {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0xFF66, 0xFF9F}};
    for (const auto& r : RANGES)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}
}  // namespace

int iswdigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19); }

int iswalpha(char16_t c)
{
    if (iswdigit(c) || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    const locale_t locale = UnicodeLocale();
    if (locale) return ::iswalpha_l(static_cast<wint_t>(c), locale) ? 1 : 0;
    return InTable(c) ? 1 : 0;
}

int iswspace(char16_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    const locale_t locale = UnicodeLocale();
    if (locale) return ::iswspace_l(static_cast<wint_t>(c), locale) ? 1 : 0;
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x3000 ? 1 : 0;
}

size_t wcslen(const char16_t* text)
{
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}
}  // namespace crt

int _stricmp(const char* a, const char* b) { return ::strcasecmp(a, b); }

int _strnicmp(const char* a, const char* b, size_t count) { return ::strncasecmp(a, b, count); }

char* _strupr(char* text)
{
    for (char* p = text; p && *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

char* _strlwr(char* text)
{
    for (char* p = text; p && *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

namespace {
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }
}  // namespace

int _wcsicmp(const char16_t* a, const char16_t* b) { return _wcsnicmp(a, b, static_cast<size_t>(-1)); }

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const char16_t x = FoldAscii(a[i]);
        const char16_t y = FoldAscii(b[i]);
        if (x != y || x == 0) return static_cast<int>(x) - static_cast<int>(y);
    }
    return 0;
}
