/*
 * Converts text between UTF-8, UTF-16 and the code pages 1252 and 437, for the window layer's own
 * strings and for callers of the two Windows conversion functions. Small helpers handle one
 * character at a time, with a Unicode code point as the common form between a byte, a UTF-8
 * sequence and UTF-16 units. The string converters loop over them and put U+FFFD where the input
 * is malformed, so they go on to the end of the text. The Windows functions add argument checks,
 * strict flags, length queries and error codes on top. Nothing here keeps state between calls
 * except the last error set on failure.
 */
#include "win32/nls.h"

#include <cstring>
#include <string>
#include <vector>

#include "win32/internal.h"

namespace win32 {
namespace detail {

namespace {

// Indexed by byte minus 0x80, for bytes 0x80 to 0x9F. The five bytes without a character of their
// own (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code point of the same number, so they survive a
// round trip.
const char16_t CP1252_HIGH[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Indexed by byte minus 0x80: byte 0x80 gives U+00C7. The position is the byte's value, so entries
// must keep their order.
const char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

const uint32_t REPLACEMENT = 0xFFFD;

// Works for any byte, as both tables are full. A codePage other than 437 is treated as 1252.
uint32_t ByteToCodePoint(unsigned char c, int codePage)
{
    if (c < 0x80) return c;
    if (codePage == 437) return CP437_HIGH[c - 0x80];
    if (c < 0xA0) return CP1252_HIGH[c - 0x80];
    return c;  // 0xA0..0xFF of 1252 are Latin-1
}

// The reverse of ByteToCodePoint, searching the same tables. Returns -1 when the page lacks the
// character, which leaves the choice of substitute to the caller. In 1252, U+20AC is found at
// index 0 and gives 0x80.
int CodePointToByte(uint32_t cp, int codePage)
{
    if (cp < 0x80) return static_cast<int>(cp);
    if (codePage == 437) {
        for (int i = 0; i < 128; ++i)
            if (CP437_HIGH[i] == cp) return 0x80 + i;
        return -1;
    }
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (CP1252_HIGH[i] == cp) return 0x80 + i;
    return -1;
}

// One character of UTF-8 at text[i]; *used is the number of bytes taken.
// A broken sequence gives U+FFFD for its longest valid beginning (at least
// one byte), so the byte that broke it starts the next character: the
// replacement rule of the Unicode standard, which Windows follows.
uint32_t DecodeOne(const unsigned char* text, size_t size, size_t i, size_t* used, bool* broken)
{
    // Needs i < size, since the first byte is read without a test.
    const unsigned char c = text[i];
    *used = 1;
    *broken = false;
    if (c < 0x80) return c;
    int more = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    uint32_t cp = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. They end in
    // the last branch, as do stray continuation bytes and F5 upwards.
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        cp = c & 0x0F;
        if (c == 0xE0) low = 0xA0;   // no overlong forms
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        cp = c & 0x07;
        if (c == 0xF0) low = 0x90;   // no overlong forms
        if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        *broken = true;
        return REPLACEMENT;
    }
    // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC. In E2 82
    // 41 the third byte fails at k = 2, so two bytes are used up and 41 is read next as a letter.
    for (int k = 1; k <= more; ++k) {
        const size_t at = i + static_cast<size_t>(k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        // The bound is tested first, so a sequence cut off by the end of the text counts as broken
        // and nothing past it is read.
        if (at >= size || text[at] < lo || text[at] > hi) {
            *used = static_cast<size_t>(k);
            *broken = true;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (text[at] & 0x3F);
    }
    *used = static_cast<size_t>(more) + 1;
    return cp;
}

// Surrogates are not tested for here; DecodeUtf16 has already joined or replaced them, and the
// code page tables hold none.
void EncodeUtf8(uint32_t cp, std::string* out)
{
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(uint32_t cp, std::u16string* out)
{
    if (cp >= 0x10000) {
        // The offset leaves 20 bits, ten for each surrogate. U+1F600 becomes 0xF600, which gives
        // D83D and DE00.
        cp -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(cp));
    }
}

// UTF-8 to UTF-16; false when a sequence was broken.
bool DecodeUtf8(const char* text, size_t size, std::u16string* out)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    bool clean = true;
    size_t i = 0;
    while (i < size) {
        size_t used = 1;
        bool broken = false;
        AppendUtf16(DecodeOne(bytes, size, i, &used, &broken), out);
        // A broken sequence only clears the result; decoding goes on, so the output is complete
        // for callers that accept replacements.
        clean = clean && !broken;
        i += used;
    }
    return clean;
}

// UTF-16 to code points; false when a surrogate stood alone.
bool DecodeUtf16(const char16_t* text, size_t size, std::vector<uint32_t>* out)
{
    bool clean = true;
    for (size_t i = 0; i < size; ++i) {
        uint32_t cp = text[i];
        // A high surrogate counts only with a low one right after it inside the text. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i skips the second unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = REPLACEMENT;
            clean = false;
        }
        out->push_back(cp);
    }
    return clean;
}

// The code page number behind CP_ACP and CP_OEMCP; 0 for one we do not know.
int ResolveCodePage(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case 1252: return 1252;
    case CP_OEMCP:
    case 437: return 437;
    case CP_UTF8: return CP_UTF8;
    default: return 0;
    }
}

// Returns 0 so that callers can set the error and leave in one statement.
int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

}  // namespace

// Going through code points makes a character outside the page one question mark, even when it
// takes two UTF-16 units. A broken UTF-8 sequence also ends as a question mark, since neither page
// has U+FFFD.
std::string Utf8ToCodePage(const std::string& utf8, int codePage)
{
    std::u16string wide;
    DecodeUtf8(utf8.data(), utf8.size(), &wide);
    std::vector<uint32_t> cps;
    DecodeUtf16(wide.data(), wide.size(), &cps);
    std::string out;
    for (uint32_t cp : cps) {
        const int b = CodePointToByte(cp, codePage);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::string CodePageToUtf8(const std::string& bytes, int codePage)
{
    std::string out;
    for (char c : bytes) EncodeUtf8(ByteToCodePoint(static_cast<unsigned char>(c), codePage), &out);
    return out;
}

std::u16string Utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    DecodeUtf8(utf8.data(), utf8.size(), &out);
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::vector<uint32_t> cps;
    DecodeUtf16(text.data(), text.size(), &cps);
    std::string out;
    for (uint32_t cp : cps) EncodeUtf8(cp, &out);
    return out;
}

}  // namespace detail
}  // namespace win32

// Returns the number of UTF-16 units, or 0 on failure. Accepted input is at least one byte long
// and yields at least one unit, so success is never 0.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int units)
{
    using namespace win32::detail;
    if (!text || bytes == 0 || bytes < -1 || units < 0 || (units > 0 && !out)) return Fail(ERROR_INVALID_PARAMETER);
    const int page = ResolveCodePage(codePage);
    if (page == 0) return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);
    // With -1 the terminating zero is converted and counted too. With an explicit length no
    // terminator is added.
    const size_t size = bytes == -1 ? std::strlen(text) + 1 : static_cast<size_t>(bytes);

    std::u16string wide;
    if (page == CP_UTF8) {
        // Without the strict flag, broken input still succeeds, with U+FFFD in it. For the
        // single-byte pages the flag is accepted but changes nothing, as each byte has a mapping.
        if (!DecodeUtf8(text, size, &wide) && (flags & MB_ERR_INVALID_CHARS)) {
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        }
    } else {
        for (size_t i = 0; i < size; ++i) {
            wide.push_back(static_cast<char16_t>(ByteToCodePoint(static_cast<unsigned char>(text[i]), page)));
        }
    }
    // The result is an int, so a longer text is refused before the cast could overflow.
    if (wide.size() > 0x7FFFFFFFu) return Fail(ERROR_INVALID_PARAMETER);
    const int needed = static_cast<int>(wide.size());
    // Zero units asks for the size only; out is not touched and may be null.
    if (units == 0) return needed;
    if (needed > units) {
        // The part that fits is written before the call fails, without a terminator.
        std::memcpy(out, wide.data(), static_cast<size_t>(units) * sizeof(char16_t));
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
    return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int units, LPSTR out, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefault)
{
    using namespace win32::detail;
    if (!text || units == 0 || units < -1 || bytes < 0 || (bytes > 0 && !out)) return Fail(ERROR_INVALID_PARAMETER);
    const int page = ResolveCodePage(codePage);
    if (page == 0) return Fail(ERROR_INVALID_PARAMETER);
    // The strict flag is accepted for UTF-8 only; the single-byte pages take no flags at all.
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0 || (page != CP_UTF8 && flags != 0)) return Fail(ERROR_INVALID_FLAGS);
    // UTF-8 has no default character: asking for one is an error, as on Windows.
    if (page == CP_UTF8 && (defaultChar || usedDefault)) return Fail(ERROR_INVALID_PARAMETER);
    size_t size = 0;
    if (units == -1) {
        while (text[size] != 0) ++size;
        ++size;
    } else {
        size = static_cast<size_t>(units);
    }

    std::vector<uint32_t> cps;
    const bool clean = DecodeUtf16(text, size, &cps);
    std::string narrow;
    if (page == CP_UTF8) {
        if (!clean && (flags & WC_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        for (uint32_t cp : cps) EncodeUtf8(cp, &narrow);
    } else {
        // Only the first byte of defaultChar is used. A lone surrogate arrives here as U+FFFD and
        // so takes the fallback as well.
        const char fallback = defaultChar ? *defaultChar : '?';
        bool defaulted = false;
        for (uint32_t cp : cps) {
            const int b = CodePointToByte(cp, page);
            defaulted = defaulted || b < 0;
            narrow.push_back(b < 0 ? fallback : static_cast<char>(b));
        }
        // Set before the buffer is looked at, so a length query or a buffer that is too small
        // reports it too.
        if (usedDefault) *usedDefault = defaulted ? TRUE : FALSE;
    }
    if (narrow.size() > 0x7FFFFFFFu) return Fail(ERROR_INVALID_PARAMETER);
    const int needed = static_cast<int>(narrow.size());
    if (bytes == 0) return needed;
    if (needed > bytes) {
        std::memcpy(out, narrow.data(), static_cast<size_t>(bytes));
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(out, narrow.data(), narrow.size());
    return needed;
}
