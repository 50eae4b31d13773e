/*
 * Finds where a line of text may be broken under the rules of the chosen language. A position is
 * the index of the character that would start the next line, so each rule looks at that character
 * and the one before it. Rules holds at most one rule, set by SetLanguage; FindBreak passes the
 * text to it, and it walks back from the wanted end until its CanBreak agrees. SetLanguage must
 * come first, since without a rule the wanted end is returned unchanged.
 */
#include "lang/rules.h"

#include <iterator>

#include "win32/windows.h"

namespace lang {

namespace {

// Closing marks, small kana, iteration marks, dashes and stops.
const char16_t NOT_AT_LINE_START[] = {
    0x002C, 0x0029, 0x005D, 0xFF5D, 0x3001, 0x3015, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3019, 0x3017,
    0x301F, 0x2019, 0x201D, 0xFF60, 0x00BB, 0x30FD, 0x30FE, 0x30FC, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063,
    0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096, 0x31F0, 0x31F1, 0x31F2, 0x31F3, 0x31F4, 0x31F5, 0x31F6,
    0x31F7, 0x31F8, 0x31F9, 0x31FA, 0x31FB, 0x31FC, 0x31FD, 0x31FE, 0x31FF, 0x3005, 0x303B, 0x2010, 0x30A0,
    0x2013, 0x301C, 0x003F, 0x0021, 0x203C, 0x2047, 0x2048, 0x2049, 0x30FB, 0x003A, 0x003B, 0x3002, 0x002E,
};

// Opening marks.
const char16_t NOT_AT_LINE_END[] = {
    0x0028, 0x005B, 0xFF5B, 0x3014, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3018, 0x3016, 0x301D, 0x2018,
    0x201C, 0xFF5F, 0x00AB,
};

// Dashes, ellipses and the kana repeat marks.
const char16_t INSEPARABLE[] = {0x2014, 0x2026, 0x2025, 0x3033, 0x3034, 0x3035};

// The arrays take their size from their entries, so adding or removing one means changing its
// count here too.
static_assert(std::size(NOT_AT_LINE_START) == 78 && std::size(NOT_AT_LINE_END) == 16 && std::size(INSEPARABLE) == 6,
              "the kinsoku tables");

template <size_t N>
bool InTable(const char16_t (&table)[N], char16_t c)
{
    for (char16_t entry : table) {
        if (entry == c) {
            return true;
        }
    }
    return false;
}

bool IsKanji(char16_t c) { return c >= 0x4E00 && c <= 0x9FBF; }
bool IsHiragana(char16_t c) { return c >= 0x3040 && c <= 0x309F; }
bool IsKatakana(char16_t c) { return c >= 0x30A0 && c <= 0x30FF; }

bool IsDash(char16_t c) { return c == u'-' || c == 0x2013; }

}  // namespace

// Gives 0 outside the text, so rules can test the end position without a check; 0 is in none of
// the tables.
char16_t RuleData::At(const std::u16string& text, int32_t position)
{
    return position >= 0 && static_cast<size_t>(position) < text.size() ? text[static_cast<size_t>(position)] : 0;
}

// Looks at to first, then at earlier positions down to, but not including, from. In "hello world"
// with 0 and 8, the Latin rule refuses 8 and 7 and accepts 6, after the space. When nothing fits
// it answers to, so a long word is split and the caller still moves forward.
int32_t RuleData::FindBreak(const std::u16string& text, int32_t from, int32_t to)
{
    int32_t e = to;
    while (e > from && !CanBreak(text, e)) {
        // A hint is used once and only when it lies before e, so e shrinks on every round and the
        // loop ends.
        e = m_Hint >= 0 && m_Hint < e ? m_Hint : e - 1;
        m_Hint = -1;
    }
    return e > from ? e : to;
}

bool Rule_GenericLatin::CanBreak(const std::u16string& text, int32_t position)
{
    if (position <= 0) {
        return true;
    }
    const char16_t c = At(text, position);
    const char16_t b = At(text, position - 1);
    // The dash stays on the upper line: "well-known" may break at 5 but not at 4. This test comes
    // first, so a break is also allowed between two dashes.
    if (IsDash(b)) {
        return true;
    }
    if (IsDash(c)) {
        return false;
    }
    if (crt::iswdigit(c) && crt::iswdigit(b)) {
        return false;
    }
    if (crt::iswalpha(c) && crt::iswalpha(b)) {
        return false;
    }
    return true;
}

Rule_KinsokuShori::Rule_KinsokuShori() : m_Exceptions{std::u16string(u"\u306D\u308B")} {}

bool Rule_KinsokuShori::CanBreak(const std::u16string& text, int32_t position)
{
    const char16_t c = At(text, position);
    // Checked before the position, so even position 0 is refused when such a character stands
    // there.
    if (InTable(NOT_AT_LINE_START, c)) {
        return false;
    }
    if (position > 0 && InTable(NOT_AT_LINE_END, At(text, position - 1))) {
        return false;
    }
    if (position <= 0) {
        return true;
    }
    const char16_t b = At(text, position - 1);
    if (InTable(INSEPARABLE, c) && InTable(INSEPARABLE, b)) {
        return false;
    }
    // One digit on either side is enough to refuse, which keeps a number together with the
    // character next to it.
    if (crt::iswdigit(c) || crt::iswdigit(b)) {
        return false;
    }
    // Runs of one script stay whole, so breaks fall mainly where the script changes, as from kanji
    // to hiragana.
    if ((IsKanji(c) && IsKanji(b)) || (IsKatakana(c) && IsKatakana(b)) || (IsHiragana(c) && IsHiragana(b))) {
        return false;
    }
    // A change from kanji to hiragana would be allowed below, so the listed words are kept with
    // the kanji before them. The length test skips words longer than the rest of the text.
    if (IsKanji(b) && static_cast<size_t>(position) < text.size()) {
        const size_t rest = text.size() - static_cast<size_t>(position);
        for (const std::u16string& word : m_Exceptions) {
            if (rest >= word.size() && _wcsnicmp(text.c_str() + position, word.c_str(), word.size()) == 0) {
                return false;
            }
        }
    }
    return true;
}

Rules& Rules::Instance()
{
    static Rules rules;
    return rules;
}

Rules::~Rules() = default;

RuleData* Rules::SetLanguage(const std::string& language)
{
    // The old rule is released first, so a pointer from an earlier call must not be used after
    // this one. Names match in any letter case; an unknown one leaves no rule and returns null.
    m_pRule.reset();
    m_Language = language;
    if (_stricmp(language.c_str(), "japanese") == 0) {
        m_pRule.reset(new Rule_KinsokuShori());
    } else if (_stricmp(language.c_str(), "english") == 0) {
        m_pRule.reset(new Rule_GenericLatin());
    }
    return m_pRule.get();
}

int32_t Rules::FindBreak(const std::u16string& text, int32_t from, int32_t to)
{
    return m_pRule ? m_pRule->FindBreak(text, from, to) : to;
}

}  // namespace lang
