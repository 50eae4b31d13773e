/*
 * Keeps one shared list of words and puts their values into texts. Both add methods end in
 * AddReplaceWordW, which stores key and value in their final form, so Apply only has to run
 * ReplaceAll over the text once for each entry.
 */
#include "ui/replace_word_table.h"

#include "font/font.h"
#include "lang/lang_util.h"

namespace ui {

ReplaceWordTable& ReplaceWordTable::Instance()
{
    static ReplaceWordTable s_Table;
    return s_Table;
}

void ReplaceWordTable::AddReplaceWord(const std::string& name, const std::string& value)
{
    AddReplaceWordW(lang::ToUnicode(name), lang::ToUnicode(value));
}

void ReplaceWordTable::AddReplaceWordW(const std::u16string& name, const std::u16string& value)
{
    const char16_t toggle = Font::CHAR_COLOR_TOGGLE;
    const std::u16string key = u"%" + name + u"%";
    const std::u16string shown = toggle + value + toggle;
    for (Entry& entry : m_Entries) {
        if (entry.m_Key == key) {
            entry.m_Value = shown;
            return;
        }
    }
    m_Entries.push_back({key, shown});
}

void ReplaceWordTable::Apply(std::u16string& text) const
{
    for (const Entry& entry : m_Entries) ReplaceAll(text, entry.m_Key, entry.m_Value);
}

int ReplaceWordTable::ReplaceAll(std::u16string& text, const std::u16string& key, const std::u16string& value)
{
    // An empty key is found at every position, so without this check the loop below would never
    // end.
    if (key.empty() || key == value) return 0;
    int count = 0;
    size_t at = text.find(key);
    while (at != std::u16string::npos) {
        text.replace(at, key.size(), value);
        ++count;
        at = text.find(key, at + value.size());
    }
    return count;
}

}  // namespace ui
