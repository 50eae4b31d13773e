#pragma once
#include <cstdint>
#include <string>

namespace lang {

// How a negative number is written by FormatGroupedNumber: 0 "-" before the
// digits, 1 "-" after them, 2 in parentheses, any other value no sign.
void SetNegativeNumberFormat(int32_t format);
int32_t GetNegativeNumberFormat();

// The digits of the absolute value, with the separator between every group of
// groupSize digits counted from the right (no separator when it is 0 or the
// group size is 0).
std::string FormatGroupedNumber(int32_t value, char separator, uint32_t groupSize);

// UTF-16 to UTF-8. A text of more than 1024 units is cut to its first 1014;
// the result never exceeds 1023 bytes and never ends inside a character.
std::string FromUnicode(const std::u16string& text);

}  // namespace lang
