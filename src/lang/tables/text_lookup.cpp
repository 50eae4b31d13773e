/*
 * Builds display texts from the StrMan table, which is asked again on each call, so the texts
 * follow whatever language is loaded at that moment. A key without text stands in for itself,
 * converted to UTF-16. Parameters go in at the "%PARAM%" marks from left to right.
 */
#include "lang/tables/text_lookup.h"

#include "lang/lang_util.h"
#include "lang/tables/strman.h"

namespace lang {

namespace {

const std::u16string PARAM_MARK = u"%PARAM%";

std::u16string TextOrKey(const std::string& key)
{
    std::u16string text = StrMan::Instance().GetString(key);
    return text.empty() ? ToUnicode(key) : text;
}

// The search goes on after each inserted parameter, so a parameter that holds
// "%PARAM%" itself is never replaced in its turn.
std::u16string ReplaceParams(std::u16string text, const std::vector<std::u16string>& params)
{
    // With the text "%PARAM% of %PARAM%" and the parameters "3" and "10", the first goes in at 0
    // and from becomes 1; the second then finds its mark at 5, giving "3 of 10".
    size_t from = 0;
    for (const std::u16string& param : params) {
        if (param.empty()) break;
        size_t at = text.find(PARAM_MARK, from);
        if (at == std::u16string::npos) break;
        text.replace(at, PARAM_MARK.size(), param);
        from = at + param.size();
    }
    return text;
}

}  // namespace

// Unlike in FormatText, a key that stands in for its missing text still has its mark replaced.
std::string GetStringParam(const std::string& key, const std::string& param)
{
    std::u16string text = StrMan::Instance().GetString(key);
    if (text.empty()) text = ToUnicode(key);
    size_t at = text.find(PARAM_MARK);
    if (at != std::u16string::npos) text.replace(at, PARAM_MARK.size(), ToUnicode(param));
    return FromUnicode(text);
}

std::u16string FormatText(const std::string& key, const std::vector<std::u16string>& params)
{
    std::u16string text = StrMan::Instance().GetString(key);
    if (text.empty()) return ToUnicode(key);
    return ReplaceParams(text, params);
}

std::u16string FormatText(const std::string& key, const std::vector<std::string>& params)
{
    std::vector<std::u16string> wide;
    wide.reserve(params.size());
    for (const std::string& param : params) wide.push_back(ToUnicode(param));
    return FormatText(key, wide);
}

// Each key falls back on its own, so a translated text may be joined to a bare key.
std::u16string JoinText(const std::string& first, const std::string& second, bool space)
{
    std::u16string text = TextOrKey(first);
    if (space) text += u' ';
    return text + TextOrKey(second);
}

}  // namespace lang
