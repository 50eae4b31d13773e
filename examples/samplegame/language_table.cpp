#include "language_table.h"

#include <cstdint>
#include <vector>

#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "util/file_io.h"
#include "vfs/vfs.h"

namespace sample {

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutText(std::vector<uint8_t>& out, const std::u16string& text)
{
    PutWord(out, static_cast<uint32_t>(text.size()));
    for (const char16_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
}

}  // namespace

std::string ReadLanguageTable(const std::string& luaPath, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    LuaPlus::LuaState* state = script::CreateState();
    if (!state) return "unable to load " + luaPath;
    std::string loadFailure;
    if (!script::LoadScriptFile(state, luaPath, &loadFailure)) {
        LuaPlus::LuaState::Destroy(state);
        return loadFailure;
    }
    PutWord(bytes, 0x6C6F6362);  // "bcol"
    std::string failure;
    int pairs = 0;
    {
        const LuaPlus::LuaObject strings = script::GetGlobal(state, "Strings");
        const int count = strings.IsTable() ? strings.GetTableCount() : 0;
        // Past the read budget an entry reads as nothing and a text as empty:
        // the table would be cut, so the pair where it ran out fails it.
        const auto cut = [&](const std::string& where) {
            failure = "the " + script::DescribeReadBudget(state) + " ran out " + where + " of " + luaPath;
        };
        if (!script::ReadWithinBudget(state)) cut("counting the entries");
        for (int i = 1; failure.empty() && i + 1 <= count; i += 2) {
            const LuaPlus::LuaObject key = strings.GetByIndex(i);
            const LuaPlus::LuaObject text = strings.GetByIndex(i + 1);
            const bool texts = key.IsString() && text.IsString();
            const std::u16string keyText = texts ? lang::ToUnicode(key.GetString()) : std::u16string();
            const std::u16string textText = texts ? lang::ToUnicode(text.GetString()) : std::u16string();
            if (!script::ReadWithinBudget(state)) {
                cut("at entries " + std::to_string(i) + " and " + std::to_string(i + 1));
                break;
            }
            if (!texts) {
                failure = "entries " + std::to_string(i) + " and " + std::to_string(i + 1) + " of " + luaPath +
                          " are not both texts";
                break;
            }
            PutText(bytes, keyText);
            PutText(bytes, textText);
            ++pairs;
        }
        // A lone last entry is a key whose text was lost (a line deleted, a
        // pair cut in two): the table would miss it without a word.
        if (failure.empty() && count % 2 != 0) {
            const LuaPlus::LuaObject last = strings.GetByIndex(count);
            const std::string key = last.IsString() ? last.GetString() : std::string();
            if (!script::ReadWithinBudget(state))
                cut("at entry " + std::to_string(count));
            else
                failure = "the last entry of " + luaPath + ", " +
                          (last.IsString() ? "the key \"" + key + "\"" : "entry " + std::to_string(count)) +
                          ", has no text after it: Strings holds an odd number of entries";
        }
    }
    LuaPlus::LuaState::Destroy(state);
    if (failure.empty() && pairs == 0) failure = luaPath + " holds no Strings table of key and text pairs";
    if (!failure.empty()) bytes.clear();
    return failure;
}

std::string WhyNotATable(const std::string& binPath)
{
    if (script::NothingAt(binPath)) return "it is not there";
    // What stands there in place of a file (never opened), or a file that
    // cannot be opened.
    const std::string notReadable = script::WhyNotReadable(binPath);
    if (!notReadable.empty()) return notReadable;
    // Read whole in one pass, within the budget of a file read whole, and
    // walked in memory: a gigabyte of words read one seek at a time would
    // hold the start for minutes.
    vfs::FileBuffer file;
    std::string overBudget;
    if (!vfs::VFS::Instance().LoadLooseFile(binPath, file, 0, &overBudget))
        return overBudget.empty() ? "it cannot be read" : overBudget;
    const uint8_t* bytes = file.GetData();
    const uint64_t size = file.GetSize();
    const auto word = [bytes](uint64_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    if (size == 0) return "it is not a language table: it is empty";
    if (size < 4 || word(0) != 0x6C6F6362) return "it is not a language table: it does not begin with \"bcol\"";
    // Every count is checked against what is left, so a count from the
    // file never sizes a read.
    uint64_t at = 4;
    int texts = 0;
    while (at < size) {
        if (size - at < 4 || 2ull * word(at) > size - at - 4)
            return "it is not a language table: it ends inside the text at byte " + std::to_string(at);
        at += 4 + 2ull * word(at);
        ++texts;
    }
    if (texts == 0) return "it is not a language table: it holds no key and text pair";
    if (texts % 2 != 0) return "it is not a language table: its last key has no text";
    return std::string();
}

std::string WriteLanguageTable(const std::vector<uint8_t>& bytes, const std::string& binPath)
{
    std::string reason;
    if (util::WriteWholeFile(binPath, bytes.data(), static_cast<uint32_t>(bytes.size()), &reason) !=
        util::WHOLE_FILE_WRITTEN)
        return "unable to write " + binPath + (reason.empty() ? std::string() : ": " + reason);
    return std::string();
}

std::string MakeLanguageTable(const std::string& luaPath, const std::string& binPath)
{
    std::vector<uint8_t> bytes;
    const std::string failure = ReadLanguageTable(luaPath, bytes);
    return failure.empty() ? WriteLanguageTable(bytes, binPath) : failure;
}

}  // namespace sample
