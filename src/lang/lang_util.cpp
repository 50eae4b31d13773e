/*
 * Converts text between UTF-8 and UTF-16, writes numbers and times, and trims, splits and parses
 * strings. Byte limits are applied through CutUtf8, so a cut does not leave part of a valid
 * character behind. The grouped and padded number writers share Magnitude and GroupDigits, which
 * work on an unsigned value, and each caller adds the sign in its own way. The negative-number
 * format is the one setting kept between calls, and only FormatGroupedNumber reads it, directly or
 * for FormatNumber.
 */
#include "lang/lang_util.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "util/engine_globals.h"
#include "util/log.h"
#include "win32/windows.h"

namespace lang {

namespace {

int32_t s_NegativeNumberFormat = 0;

}  // namespace

// Walks back from the cut to the lead byte of the last character and compares the length that byte
// announces with the room left. For the bytes 61 E2 82 AC and max 3, the lead E2 is at 1 and needs
// 3 bytes; 1 + 3 > 3, so the answer is 1. A character ending exactly at max is kept.
size_t CutUtf8(const char* text, size_t size, size_t max)
{
    if (size <= max) {
        return size;
    }
    // Find the last lead byte before the cut (at most three continuation
    // bytes back) and leave out its character when it does not end in time.
    size_t lead = max;
    int back = 0;
    while (lead > 0 && back < 4) {
        --lead;
        ++back;
        const unsigned char c = static_cast<unsigned char>(text[lead]);
        if ((c & 0xC0) != 0x80) {
            size_t length = 1;
            if (c >= 0xF0) length = 4;
            else if (c >= 0xE0) length = 3;
            else if (c >= 0xC0) length = 2;
            return lead + length > max ? lead : max;
        }
    }
    return max;  // no lead byte nearby: broken text, cut where asked
}

namespace {

// The decimal digits of a magnitude with a separator between groups.
std::string GroupDigits(uint64_t magnitude, char separator, uint32_t groupSize)
{
    // Digits come out lowest first and are reversed at the end. The separator is added only when
    // another digit follows a full group, so 123456 gets one and not a leading second: "654,321"
    // becomes "123,456". The do loop runs once for zero and gives "0".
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
    return text;
}

// Computed in 64 bits so the most negative value has an absolute value too.
uint64_t Magnitude(int64_t value) { return value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The C runtime's atoi without its overflow: the value is held at the ends of
// the 32-bit range.
int32_t ToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Holding the value at 2147483648 after each digit keeps the next multiplication within 64
        // bits. That is one above INT32_MAX so that "-2147483648" comes out exactly; without a
        // minus the final clamp brings it down to 2147483647. Reading stops at the first other
        // character: "12abc" gives 12, and no digits give 0.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
        ++i;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The C runtime's isspace and ispunct in the "C" locale.
bool IsSpaceByte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsPunctByte(unsigned char c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

}  // namespace

std::u16string ToUnicode(const std::string& text)
{
    // Every later step uses this size, so bytes after an embedded zero neither count towards the
    // limit nor reach the conversion.
    size_t size = std::min(text.size(), std::strlen(text.c_str()));
    if (size == 0) {
        return std::u16string();
    }
    if (size >= UNICODE_C) {
        const size_t cut = CutUtf8(text.data(), size, UNICODE_C - 1);
        LOG_MSG(util::MSG_WARNING) << "Text of " << static_cast<uint64_t>(size)
                                   << " bytes is too long to convert; cut to " << static_cast<uint64_t>(cut)
                                   << " bytes";
        size = cut;
        if (size == 0) {
            return std::u16string();
        }
    }
    // At most 1023 bytes give at most 1023 units: the buffer always holds them.
    char16_t buffer[UNICODE_C] = {};
    // With an explicit length the call neither writes nor counts a terminator, so its result is
    // the string's length. It returns 0 on failure, which gives an empty string.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(size), buffer,
                                          static_cast<int>(UNICODE_C));
    return std::u16string(buffer, units > 0 ? static_cast<size_t>(units) : 0);
}

std::string FromUnicode(const std::u16string& text)
{
    // Without a zero unit find gives npos, the largest size_t, and min then picks the whole
    // length.
    size_t count = std::min(text.size(), text.find(u'\0'));
    if (count == 0) {
        return std::string();
    }
    // Exactly 1024 units pass uncut. Beyond that text[count] below is still inside the text,
    // because 1014 is less than its size.
    if (count > UNICODE_C) {
        count = 1014;
        // A pair split by the cut would leave half a character: leave out both.
        if (text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF && text[count] >= 0xDC00 &&
            text[count] <= 0xDFFF) {
            --count;
        }
    }
    // The first call only measures and the second fills a string of that size. Both must get the
    // same count and flags, or the size would not match.
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(count), nullptr, 0, nullptr,
                                           nullptr);
    if (needed <= 0) {
        return std::string();
    }
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(count), &out[0], needed, nullptr, nullptr);
    // The unit limit does not bound the bytes: 1014 units of three-byte characters need 3042 bytes
    // and are cut here to 1023, which is 341 whole characters.
    if (out.size() >= UNICODE_C) {
        const size_t cut = CutUtf8(out.data(), out.size(), UNICODE_C - 1);
        LOG_MSG(util::MSG_WARNING) << "Text of " << static_cast<uint64_t>(out.size())
                                   << " bytes is too long for its buffer; cut to " << static_cast<uint64_t>(cut)
                                   << " bytes";
        out.resize(cut);
    }
    return out;
}

void SetNegativeNumberFormat(int32_t format) { s_NegativeNumberFormat = format; }
int32_t GetNegativeNumberFormat() { return s_NegativeNumberFormat; }

std::string FormatGroupedNumber(int32_t value, char separator, uint32_t groupSize)
{
    std::string text = GroupDigits(Magnitude(value), separator, groupSize);
    if (value < 0) {
        // For -1234 with ',' and groups of 3, the formats 0, 1 and 2 give "-1,234", "1,234-" and
        // "(1,234)"; any other value leaves "1,234".
        switch (s_NegativeNumberFormat) {
        case 0: text = "-" + text; break;
        case 1: text += "-"; break;
        case 2: text = "(" + text + ")"; break;
        default: break;
        }
    }
    return text;
}

std::string FormatNumber(int32_t value, bool grouped)
{
    // Only the grouped form follows the negative-number format; the plain one has a leading "-"
    // whatever is set.
    return grouped ? FormatGroupedNumber(value, ',', 3) : std::to_string(value);
}

std::string FormatThousands(int32_t value)
{
    const std::string digits = GroupDigits(Magnitude(value), ',', 3);
    return value < 0 ? "-" + digits : digits;
}

std::string PadNumber(int32_t value, int32_t digits)
{
    const std::string sign = value < 0 ? "-" : "";
    const std::string number = GroupDigits(Magnitude(value), 0, 0);
    // The width counts the sign and is a minimum: 12345 with 3 digits stays "12345", and a
    // negative digits argument adds no zeros.
    const size_t width = static_cast<size_t>(std::clamp(digits, 0, 256));
    const size_t length = sign.size() + number.size();
    return sign + std::string(width > length ? width - length : 0, '0') + number;
}

std::string FormatTime(float seconds)
{
    // Truncated toward zero like the runtime's conversion; a value beyond the
    // 32-bit range (or not a number) has no such conversion and is held.
    int64_t s = 0;
    // As a float 2147483647 rounds to 2147483648, so this test catches every value too large for
    // 32 bits. NaN fails all three tests, the last because it is not equal to itself, and stays 0.
    if (seconds >= 2147483647.0f) s = INT32_MAX;
    else if (seconds <= -2147483648.0f) s = INT32_MIN;
    else if (seconds == seconds) s = static_cast<int64_t>(seconds);
    // The sign is tested after truncation, so -0.5 becomes 0 and prints " 0:00". Negative times
    // also lack the two-wide padding: -65.7 gives "-1:05".
    if (s < 0) {
        return Format("-%lld:%02lld", static_cast<long long>(-s / 60), static_cast<long long>(-s % 60));
    }
    const int minutes = static_cast<int>(s / 60);
    const int rest = static_cast<int>(s % 60);
    return rest > 9 ? Format("%2i:%2i", minutes, rest) : Format("%2i:0%i", minutes, rest);
}

std::string FormatMinutes(int32_t seconds)
{
    // Dividing the magnitude and writing the sign apart keeps the sign when the minutes are 0: -5
    // gives "-0:05". Minutes do not roll over into hours, so 3725 gives "62:05".
    const uint64_t s = Magnitude(seconds);
    return Format("%s%llu:%.2llu", seconds < 0 ? "-" : "", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60));
}

std::string FormatHours(int32_t seconds)
{
    const uint64_t s = Magnitude(seconds);
    // For 3725 the middle field is 3725 / 60 = 62, then 62 % 60 = 2.
    return Format("%s%llu:%.2llu:%.2llu", seconds < 0 ? "-" : "", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
}

std::string Format(const char* format, ...)
{
    if (!format) {
        return std::string();
    }
    char buffer[UNICODE_C];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full text would have had, so 1024 or more means the buffer
    // holds only the first 1023 bytes and a terminator.
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0) {
        LOG_MSG(util::MSG_ERROR) << "Unable to format text " << format;
        return std::string();
    }
    if (static_cast<size_t>(written) < UNICODE_C) {
        return std::string(buffer, static_cast<size_t>(written));
    }
    // The size passed may exceed the buffer, but CutUtf8 reads only below its max, which lies
    // within the bytes written.
    const size_t cut = CutUtf8(buffer, static_cast<size_t>(written), UNICODE_C - 1);
    LOG_MSG(util::MSG_WARNING) << "Formatted text of " << written << " bytes cut to "
                               << static_cast<uint64_t>(cut) << " bytes";
    return std::string(buffer, cut);
}

std::string TrimLeft(const std::string& text)
{
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    // For a text of blanks alone first equals the size, which substr accepts and answers with an
    // empty string.
    return text.substr(first);
}

std::string TrimRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

std::vector<std::string> SplitWords(const std::string& text, const std::string& delimiters, bool trim)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        // Trimming comes before the empty test, so blank words vanish: "a, ,b" split at "," gives
        // "a" and "b" with trim, and "a", " ", "b" without.
        if (trim) word = TrimRight(TrimLeft(word));
        if (!word.empty()) words.push_back(word);
        // When no delimiter is left, end is the text's size, so this passes it and ends the loop.
        start = end + 1;
    }
    return words;
}

void SplitBrackets(const std::string& text, std::string& before, std::string& inside, char opening, char closing)
{
    const std::string whole = text;  // the outputs may be the text itself
    // The first opening and the last closing character are paired, so nested brackets stay inside:
    // "name(a(b))" gives "name" and "a(b)". Text after the last closing character is dropped.
    const size_t open = whole.find(opening);
    const size_t close = whole.rfind(closing);
    if (open == std::string::npos || open == 0 || close == std::string::npos || close <= open) {
        before = whole;
        inside.clear();
        return;
    }
    before = whole.substr(0, open);
    inside = whole.substr(open + 1, close - open - 1);
}

std::vector<std::pair<int32_t, int32_t>> ParseRanges(const std::string& text)
{
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (const std::string& word : SplitWords(text, ",;|/ ", true)) {
        const size_t dash = word.find('-');
        // A leading dash is a minus sign, so "-5" gives (-5, -5) and is not a range.
        if (dash == std::string::npos || dash == 0) {
            const int32_t n = ToInt(word);
            ranges.emplace_back(n, n);
            continue;
        }
        // A word with a second dash or nothing after the first, such as "3-5-7" or "3-", is
        // skipped and adds no range.
        if (word.find('-', dash + 1) != std::string::npos || dash + 1 == word.size()) {
            continue;
        }
        int32_t low = ToInt(word.substr(0, dash));
        int32_t high = ToInt(word.substr(dash + 1));
        if (low > high) std::swap(low, high);
        ranges.emplace_back(low, high);
    }
    return ranges;
}

std::string MakeTextKey(const std::string& text, bool addSuffix)
{
    // The limit applies to the text read, before the suffix is added.
    const size_t count = std::min<size_t>(text.size(), 63);
    std::string key;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Tested before the punctuation, which includes "_", so written underscores are all kept:
        // "a__b" gives "A__B", while "a, b" gives "A_B".
        if (c == '_') {
            key += '_';
        } else if (c < 255 && (IsSpaceByte(c) || IsPunctByte(c))) {
            // Runs of separators become one "_", never at either end.
            if (!key.empty() && i + 1 < count && key.back() != '_') key += '_';
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            key += static_cast<char>(c);
        } else if (c >= 'a' && c <= 'z') {
            key += static_cast<char>(c - 'a' + 'A');
        }
    }
    // Bytes that are neither ASCII letters, digits nor separators add nothing, so a separator
    // before them can end up last: "a é" builds "A_", and this leaves "A".
    if (!key.empty() && key.back() == '_') {
        key.pop_back();
    }
    // Returned before the suffix step, so the fallback text never gets "_TXT".
    if (key.empty()) {
        return util::g_MissingKeyText;
    }
    if (addSuffix && key.find('_') == std::string::npos) {
        key += "_TXT";
    }
    return key;
}

}  // namespace lang
