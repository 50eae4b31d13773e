#include "lang/tables/swear_filter.h"

#include <algorithm>
#include <vector>

#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "util/log.h"

namespace lang {

namespace {

const size_t NO_MATCH = std::u16string::npos;

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool MatchesAt(const std::u16string& text, size_t position, const std::u16string& word)
{
    if (text.size() < word.size() || position > text.size() - word.size()) {
        return false;
    }
    for (size_t k = 0; k < word.size(); ++k) {
        if (word[k] != u'?' && Fold(word[k]) != Fold(text[position + k])) {
            return false;
        }
    }
    return true;
}

size_t FindWord(const std::u16string& text, size_t from, const std::u16string& word)
{
    for (size_t p = from; p < text.size(); ++p) {
        if (MatchesAt(text, p, word)) {
            return p;
        }
    }
    return NO_MATCH;
}
}  // namespace

SwearFilter& SwearFilter::Instance()
{
    static SwearFilter filter;
    return filter;
}

SwearFilter::~SwearFilter() = default;

bool SwearFilter::Load(const std::string& file)
{
    // What the game does without its list.
    const char* const withoutList = "the game filters no words";
    LuaPlus::LuaState* state = script::CreateState();
    std::string error = "no Lua state to run it in";
    if (!state || !script::LoadScriptFile(state, file, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load swear words " << file << "!";
        script::ReportPresentFileFault(file, "did not load: " + error, withoutList);
        if (state) LuaPlus::LuaState::Destroy(state);
        return false;
    }
    {
        const LuaPlus::LuaObject list = script::GetGlobal(state, "Swear");
        if (!list.IsTable()) {
            LOG_MSG(util::MSG_ERROR) << "Unable to load swear words " << file << "! It holds no table Swear";
            script::ReportFileFault(file, script::DescribeNoTable(state, "Swear"), withoutList);
        }
        for (int i : script::SequenceIndices(list)) {
            const LuaPlus::LuaObject item = list[i];
            if (!script::IsTableEntry(item, "Swear")) {
                continue;
            }
            Entry entry;
            entry.m_To = ToUnicode(script::GetString(item, "To", "-"));
            const LuaPlus::LuaObject from = item["From"];
            std::vector<std::string> words;
            if (from.IsString()) {
                words.push_back(script::ToString(from, ""));
            } else if (from.IsTable()) {
                for (int j : script::SequenceIndices(from)) words.push_back(script::ToString(from[j], ""));
            } else {
                script::NoteWrongKind(from, "its From", "a text or a table of texts");
            }
            for (const std::string& word : words) {
                const std::u16string wide = ToUnicode(word);
                if (!wide.empty()) entry.m_From.push_back(wide);
            }
            if (!entry.m_From.empty()) {
                m_Entries.push_back(entry);
            }
        }
    }
    // Past the read budget the list is a cut one: the file fails.
    const bool withinBudget = script::ReportReadFaults(state, file, withoutList);
    LuaPlus::LuaState::Destroy(state);
    if (!withinBudget) {
        m_Entries.clear();
        return false;
    }

    // Running the list once over a sample makes a word that never stops
    // matching show its warning when the list loads rather than in play.
    std::u16string sample;
    Filter(std::u16string(u"The quick brown fox jumps over the lazy dog."), sample);
    return true;
}

void SwearFilter::Filter(const std::u16string& text, std::u16string& result) const
{
    std::u16string out = text;
    for (const Entry& entry : m_Entries) {
        for (const std::u16string& word : entry.m_From) {
            // After a replacement the search starts again at the beginning, so
            // a replacement that completes a word with the text around it is
            // caught too. A word that matches its own replacement would never
            // finish that way: its search goes on after the inserted text.
            const bool matchesOwnReplacement = FindWord(entry.m_To, 0, word) != NO_MATCH;
            // Whatever a list holds, one word gets a bounded number of turns.
            const size_t limit = 4 * out.size() + 1024;
            size_t turns = 0;
            size_t p = FindWord(out, 0, word);
            while (p != NO_MATCH) {
                if (++turns > limit) {
                    LOG_MSG(util::MSG_WARNING) << "Swear word " << FromUnicode(word)
                                               << " keeps matching its own replacement; left as it is";
                    break;
                }
                out.replace(p, word.size(), entry.m_To);
                p = FindWord(out, matchesOwnReplacement ? p + entry.m_To.size() : 0, word);
            }
        }
    }
    result = out;
}

void SwearFilter::Filter(const std::string& text, std::string& result) const
{
    std::u16string filtered;
    Filter(ToUnicode(text), filtered);
    result = FromUnicode(filtered);
}

}  // namespace lang
