#pragma once
// Where a line may end. The text layout proposes a break position and the
// rule of the current language moves it back to one the language allows.
// Position p means that the line ends before the unit at p, so it concerns
// the pair of units at p - 1 and p.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lang {

class RuleData {
public:
    RuleData() = default;
    virtual ~RuleData() = default;

    // The last position in (from, to] where a line may end, searched from to
    // downwards; to itself when there is none, so a run that cannot be broken
    // is cut where the layout proposed.
    virtual int32_t FindBreak(const std::u16string& text, int32_t from, int32_t to);
    virtual bool CanBreak(const std::u16string& text, int32_t position) = 0;

protected:
    // The unit at a position; 0 past either end, as at a text's terminator.
    static char16_t At(const std::u16string& text, int32_t position);

    // The next position FindBreak tests, -1 for none. A rule may set it while
    // testing to skip positions it knows are refused.
    int32_t m_Hint = -1;
};

// Latin-script text: breaks after a hyphen or an en dash and between words,
// never inside a run of letters or of digits.
class Rule_GenericLatin : public RuleData {
public:
    bool CanBreak(const std::u16string& text, int32_t position) override;
};

// Japanese line breaking (kinsoku shori): closing marks, small kana and stops
// never begin a line, opening marks never end one, dashes and ellipses stay
// together, a digit keeps its neighbours, runs of one script stay whole.
class Rule_KinsokuShori : public RuleData {
public:
    Rule_KinsokuShori();
    bool CanBreak(const std::u16string& text, int32_t position) override;

private:
    // Words that may not follow a kanji at the start of a line.
    std::vector<std::u16string> m_Exceptions;
};

// The rule set of the current language: none, Latin or Japanese.
class Rules {
public:
    static Rules& Instance();
    virtual ~Rules();

    // Selects the rule of a language ("english" or "japanese", letter case
    // ignored); any other language has none. Answers the new rule.
    RuleData* SetLanguage(const std::string& language);
    // The rule's break for the proposed position; the position itself when
    // the language has no rule.
    int32_t FindBreak(const std::u16string& text, int32_t from, int32_t to);

    const std::string& GetLanguage() const { return m_Language; }
    RuleData* GetRule() const { return m_pRule.get(); }

private:
    Rules() = default;
    Rules(const Rules&) = delete;
    Rules& operator=(const Rules&) = delete;

    std::string m_Language;
    std::unique_ptr<RuleData> m_pRule;
};

}  // namespace lang
