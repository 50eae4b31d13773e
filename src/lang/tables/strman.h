#pragma once
// The engine's table of localised texts: text keys (UTF-8, such as "OK_TXT")
// to UTF-16 texts of the current language, from a language table file
// (".bin") or from a Lua script's table `Strings`.
//
// Language table file, little-endian: the magic "bcol", then records to the
// end of the file, each a 32-bit key length K in UTF-16 units, the key, a
// 32-bit text length T and the text, neither with a terminator.
#include <cstdint>
#include <string>

#include "num/named_set.h"

namespace lang {

// One text of the table.
class StrEntry {
public:
    explicit StrEntry(const std::u16string& text) : m_Text(text) {}
    const std::u16string& GetText() const { return m_Text; }

private:
    std::u16string m_Text;
};

// Keys are looked up without regard to letter case.
class StrMan : public num::NamedSet<StrEntry*> {
public:
    static constexpr uint32_t MAGIC = 0x6C6F6362;  // "bcol"
    // Keys and texts keep at most this many units.
    static constexpr uint32_t MAX_UNITS = 1023;

    static StrMan& Instance();
    ~StrMan() override;

    // Replaces the table by a language table file, read through the virtual
    // file system. False (and an empty table) when the file is missing or is
    // no language table; a damaged record ends reading with an error line and
    // the records before it stay (ReadWhole then answers false).
    bool Load(const std::string& path);
    // Whether the last Load read its file to the end: false after a load
    // that failed, and after one that a cut record or a length running past
    // the end stopped.
    bool ReadWhole() const { return m_ReadWhole; }
    // Replaces the table by the `Strings` table of a Lua file: keys and texts
    // alternating.
    bool LoadScript(const std::string& path);

    // The text of a key; empty when the key is empty or missing.
    std::u16string GetString(const std::string& key) const;
    std::u16string GetString(const std::u16string& key) const;

private:
    StrMan() = default;
    // Adds a text unless the key is present: the first text of a key wins.
    void AddText(const std::string& key, const std::u16string& text);

    bool m_ReadWhole = false;
};

}  // namespace lang
