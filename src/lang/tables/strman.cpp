#include "lang/tables/strman.h"

#include <algorithm>

#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "util/log.h"
#include "vfs/vfs.h"

namespace lang {

namespace {

// Reads a language table's bytes front to back.
class Reader {
public:
    Reader(const uint8_t* data, uint32_t size) : m_pData(data), m_Size(size) {}

    uint32_t Left() const { return m_Size - m_Position; }
    bool AtEnd() const { return m_Position >= m_Size; }

    bool ReadU32(uint32_t& value)
    {
        if (Left() < 4) return false;
        const uint8_t* p = m_pData + m_Position;
        value = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        m_Position += 4;
        return true;
    }

    // A text of the given length in units, of which the first MAX_UNITS are
    // kept (up to a zero unit) and the rest skipped; cut tells whether units
    // were left out.
    bool ReadText(uint32_t units, std::u16string& text, bool& cut)
    {
        const uint32_t kept = std::min(units, StrMan::MAX_UNITS);
        const uint64_t bytes = uint64_t(units) * 2;
        if (Left() < bytes) return false;
        text.clear();
        const uint8_t* p = m_pData + m_Position;
        for (uint32_t i = 0; i < kept; ++i) {
            const char16_t unit = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            if (unit == 0) break;
            text.push_back(unit);
        }
        m_Position += static_cast<uint32_t>(bytes);
        cut = units > kept;
        return true;
    }

private:
    const uint8_t* m_pData;
    uint32_t m_Size;
    uint32_t m_Position = 0;
};

}  // namespace

StrMan& StrMan::Instance()
{
    static StrMan table;
    return table;
}

StrMan::~StrMan() = default;

void StrMan::AddText(const std::string& key, const std::u16string& text)
{
    StrEntry* entry = new StrEntry(text);
    if (!AddElement(key, entry)) {
        delete entry;
    }
}

bool StrMan::Load(const std::string& path)
{
    ClearSet();
    m_ReadWhole = false;

    vfs::FileBuffer file;
    if (!vfs::VFS::Instance().LoadFile(path, file)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Language file " << path << "!";
        return false;
    }
    Reader reader(file.GetData(), file.GetSize());
    uint32_t magic = 0;
    if (!reader.ReadU32(magic) || magic != MAGIC) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Language file " << path << "!";
        return false;
    }

    for (;;) {
        uint32_t keyUnits = 0;
        if (!reader.ReadU32(keyUnits)) {
            LOG_MSG(util::MSG_ERROR) << "Error in reading Loc file!";
            break;
        }
        // A length with nothing after it ends the table quietly, but the
        // record it starts is missing: the table did not read whole.
        if (reader.AtEnd()) {
            break;
        }
        std::u16string key, text;
        bool keyCut = false, textCut = false;
        uint32_t textUnits = 0;
        if (!reader.ReadText(keyUnits, key, keyCut) || !reader.ReadU32(textUnits) ||
            !reader.ReadText(textUnits, text, textCut)) {
            LOG_MSG(util::MSG_ERROR) << "Error in reading Loc file!";
            break;
        }
        // Longer records keep their first units; skipping the rest keeps the
        // records after them readable.
        if (keyCut || textCut) {
            LOG_MSG(util::MSG_WARNING) << "Loc record of " << keyUnits << " and " << textUnits
                                       << " characters cut to " << MAX_UNITS << " in " << path;
        }
        if (!key.empty() && !text.empty()) {
            AddText(FromUnicode(key), text);
        }
        if (reader.AtEnd()) {
            m_ReadWhole = true;
            break;
        }
    }
    return true;
}

bool StrMan::LoadScript(const std::string& path)
{
    ClearSet();

    LuaPlus::LuaState* state = script::CreateState();
    if (!state || !script::LoadScriptFile(state, path)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Language file " << path << "!";
        if (state) LuaPlus::LuaState::Destroy(state);
        return false;
    }
    {
        const LuaPlus::LuaObject strings = script::GetGlobal(state, "Strings");
        if (strings.IsTable()) {
            strings.Push();
            const int count = static_cast<int>(lua_rawlen(state->GetCState(), -1));
            lua_pop(state->GetCState(), 1);
            for (int i = 1; i + 1 <= count; i += 2) {
                const LuaPlus::LuaObject key = strings[i];
                const LuaPlus::LuaObject text = strings[i + 1];
                if (key.IsNil() || text.IsNil()) {
                    break;
                }
                if (!key.IsString() || !text.IsString()) {
                    LOG_MSG(util::MSG_ERROR) << "Strings entries " << i << " and " << (i + 1) << " of " << path
                                             << " are not both texts: skipped";
                    continue;
                }
                // The text first: past the read budget it reads as empty,
                // and so does the length after it.
                const char* keyText = key.GetString();
                const size_t keyLength = key.GetStrLen();
                AddText(std::string(keyText, keyLength), ToUnicode(text.GetString()));
            }
        }
    }
    const bool withinBudget = script::ReadWithinBudget(state);
    LuaPlus::LuaState::Destroy(state);
    // Read past its budget the table fails whole, as a malformed one does.
    if (!withinBudget) ClearSet();
    return withinBudget;
}

std::u16string StrMan::GetString(const std::string& key) const
{
    if (key.empty()) {
        return std::u16string();
    }
    const StrEntry* entry = GetElement(key);
    return entry ? entry->GetText() : std::u16string();
}

std::u16string StrMan::GetString(const std::u16string& key) const
{
    return key.empty() ? std::u16string() : GetString(FromUnicode(key));
}

}  // namespace lang
