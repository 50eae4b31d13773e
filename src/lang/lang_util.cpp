#include "lang/lang_util.h"

#include <algorithm>

namespace lang {

namespace {
int32_t s_NegativeNumberFormat = 0;
const size_t UNICODE_C = 1024;
}  // namespace

void SetNegativeNumberFormat(int32_t format) { s_NegativeNumberFormat = format; }
int32_t GetNegativeNumberFormat() { return s_NegativeNumberFormat; }

std::string FormatGroupedNumber(int32_t value, char separator, uint32_t groupSize)
{
    // Computed in 64 bits so the most negative value has an absolute value too.
    const bool negative = value < 0;
    uint64_t magnitude = negative ? static_cast<uint64_t>(-static_cast<int64_t>(value))
                                  : static_cast<uint64_t>(value);
    std::string text;
    uint32_t inGroup = 0;
    do {
        if (separator != 0 && groupSize != 0 && inGroup == groupSize) {
            text += separator;
            inGroup = 0;
        }
        text += static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++inGroup;
    } while (magnitude != 0);
    std::reverse(text.begin(), text.end());

    if (negative) {
        switch (s_NegativeNumberFormat) {
        case 0: text = "-" + text; break;
        case 1: text += "-"; break;
        case 2: text = "(" + text + ")"; break;
        default: break;
        }
    }
    return text;
}

std::string FromUnicode(const std::u16string& text)
{
    if (text.empty()) {
        return std::string();
    }
    size_t count = text.size() > UNICODE_C ? 1014 : text.size();
    std::string out;
    out.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // an unpaired surrogate has no UTF-8 form
        }
        if (c == 0) {
            break;  // the text runs to the first zero unit
        }
        char bytes[4];
        size_t n = 0;
        if (c < 0x80) {
            bytes[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        // The result lives in a 1024-byte buffer with its terminator: a
        // character that would not fit whole is left out with the rest.
        if (out.size() + n > UNICODE_C - 1) {
            break;
        }
        out.append(bytes, n);
    }
    return out;
}

}  // namespace lang
