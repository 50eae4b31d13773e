#pragma once
// The engine's two text forms and their helpers: UTF-8 byte text for keys,
// scripts, files and messages, UTF-16 (char16_t) for fonts, string tables and
// widget texts. Every conversion is bounded: what passes the limits below is
// cut at the last whole character that fits, with one warning line.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lang {

// UTF-8 given to ToUnicode is shorter than this many bytes; FromUnicode and
// Format answer fewer bytes than this.
const size_t UNICODE_C = 1024;

// The length of the longest beginning of a UTF-8 text, at most max bytes,
// that does not end inside a character.
size_t CutUtf8(const char* text, size_t size, size_t max);

// UTF-8 to UTF-16. Broken UTF-8 becomes U+FFFD; the text ends at its first
// zero byte.
std::u16string ToUnicode(const std::string& text);
// UTF-16 to UTF-8. A text of more than 1024 units is first cut to its first
// 1014; a surrogate without its partner becomes U+FFFD.
std::string FromUnicode(const std::u16string& text);

// How a negative number is written by FormatGroupedNumber: 0 "-" before the
// digits, 1 "-" after them, 2 in parentheses, any other value no sign.
void SetNegativeNumberFormat(int32_t format);
int32_t GetNegativeNumberFormat();

// The digits of the absolute value, with the separator between every group of
// groupSize digits counted from the right (no separator when it is 0 or the
// group size is 0).
std::string FormatGroupedNumber(int32_t value, char separator, uint32_t groupSize);
// Grouped: FormatGroupedNumber(value, ',', 3); otherwise plain "%d".
std::string FormatNumber(int32_t value, bool grouped);
// "1,234,567" with a leading "-" for a negative value, whatever the
// negative-number format.
std::string FormatThousands(int32_t value);
// The value with zeros in front up to min(digits, 256) characters; the zeros
// follow a minus sign (-5 with 4 digits gives "-005").
std::string PadNumber(int32_t value, int32_t digits);

// " 1:05" for 65.7 seconds: minutes two wide, seconds two digits. A negative
// time has one sign in front ("-0:05").
std::string FormatTime(float seconds);
// "1:05" for 65 seconds.
std::string FormatMinutes(int32_t seconds);
// "1:02:05" for 3725 seconds.
std::string FormatHours(int32_t seconds);

// printf formatting; output beyond 1023 bytes is cut.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text without leading (TrimLeft) or trailing (TrimRight) blanks and tabs.
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
// The runs between any of the delimiter characters; no empty words.
std::vector<std::string> SplitWords(const std::string& text, const std::string& delimiters, bool trim);
// before = the text up to the first opening character and inside = the text
// between it and the last closing character; the whole text and nothing when
// there is no such pair or the opening character comes first.
void SplitBrackets(const std::string& text, std::string& before, std::string& inside, char opening,
                   char closing);
// "1, 3-5;9/7-2" gives (1, 1), (3, 5), (9, 9), (2, 7).
std::vector<std::pair<int32_t, int32_t>> ParseRanges(const std::string& text);
// A string-table key made from a text: "Hello world!" gives "HELLO_WORLD";
// with the suffix a key without "_" gets "_TXT". A text that gives nothing
// gives util::g_MissingKeyText.
std::string MakeTextKey(const std::string& text, bool addSuffix);

}  // namespace lang
