#pragma once
// Replaces listed words in texts that players enter or see. The list comes
// from Lua files (the table `Swear`) and is only ever added to. Words match
// unit by unit, "A" to "Z" without regard to case, and "?" in a word matches
// any character.
#include <string>
#include <vector>

namespace lang {

class SwearFilter {
public:
    struct Entry {
        std::vector<std::u16string> m_From;  // never empty, no empty word
        std::u16string m_To;
    };

    static SwearFilter& Instance();
    ~SwearFilter();

    // Appends the entries of a word list file; false when it cannot be run.
    bool Load(const std::string& file);
    void Filter(const std::u16string& text, std::u16string& result) const;
    // Through UTF-16 and back, within the limits of the conversions.
    void Filter(const std::string& text, std::string& result) const;

    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    void Clear() { m_Entries.clear(); }

private:
    SwearFilter() = default;
    SwearFilter(const SwearFilter&) = delete;
    SwearFilter& operator=(const SwearFilter&) = delete;

    std::vector<Entry> m_Entries;
};

}  // namespace lang
