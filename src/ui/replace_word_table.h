#pragma once
// Run-time values inside interface texts: a text holding "%name%" shows the
// value registered under that name, drawn in the font's highlight colour.
// Scripts register values through the UI manager; every widget text applies
// the table when it is laid out.
#include <string>
#include <vector>

namespace ui {

class ReplaceWordTable {
public:
    struct Entry {
        std::u16string m_Key;    // "%" + name + "%"
        std::u16string m_Value;  // U+00A3 + value + U+00A3
    };

    static ReplaceWordTable& Instance();

    // UTF-8 forms of AddReplaceWordW.
    void AddReplaceWord(const std::string& name, const std::string& value);
    // A name registered again keeps its place in the list and takes the new
    // value. Names are compared exactly, letter case included.
    void AddReplaceWordW(const std::u16string& name, const std::u16string& value);

    // Every entry in the order of first registration, so a value holding the
    // key of a later entry is expanded by it in the same pass.
    void Apply(std::u16string& text) const;
    // Replaces each occurrence of the key, searching on after each inserted
    // value, so a value holding its own key is not expanded again. Nothing
    // for an empty key or a value equal to it. Answers the replacements made.
    static int ReplaceAll(std::u16string& text, const std::u16string& key, const std::u16string& value);

    const std::vector<Entry>& GetEntries() const { return m_Entries; }

private:
    ReplaceWordTable() = default;
    ReplaceWordTable(const ReplaceWordTable&) = delete;
    ReplaceWordTable& operator=(const ReplaceWordTable&) = delete;

    std::vector<Entry> m_Entries;
};

}  // namespace ui
