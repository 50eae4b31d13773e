#pragma once
// Localised texts with parameters: the table text of a key, or the key itself
// when the current language has no text for it, so a missing translation
// shows its key instead of nothing.
#include <string>
#include <vector>

namespace lang {

// The text of `key` in UTF-8 with its first "%PARAM%" replaced by `param`.
std::string GetStringParam(const std::string& key, const std::string& param);

// The text of `key` with each parameter in turn replacing the next "%PARAM%".
// An empty parameter ends the replacing; parameters beyond the last "%PARAM%"
// are ignored. A key without text comes back as itself, unreplaced.
std::u16string FormatText(const std::string& key, const std::vector<std::string>& params);
std::u16string FormatText(const std::string& key, const std::vector<std::u16string>& params);

// The texts of two keys, with a space between them when asked.
std::u16string JoinText(const std::string& first, const std::string& second, bool space);

}  // namespace lang
