// Turns a Lua language table (the global `Strings`: key, text, key, text...)
// into the engine's binary language table: the word "bcol", then for each
// pair the key and the text, each as a 32-bit count of UTF-16 units followed
// by the units, every number little-endian.
//   make_language <strings.lua> <out.bin>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "util/file_io.h"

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

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_language <strings.lua> <out.bin>\n");
        return 2;
    }
    LuaPlus::LuaState* state = script::CreateState();
    if (!state || !script::LoadScriptFile(state, argv[1])) {
        std::fprintf(stderr, "make_language: unable to load %s\n", argv[1]);
        if (state) LuaPlus::LuaState::Destroy(state);
        return 1;
    }
    std::vector<uint8_t> bytes;
    PutWord(bytes, 0x6C6F6362);  // "bcol"
    bool good = true;
    int pairs = 0;
    {
        const LuaPlus::LuaObject strings = script::GetGlobal(state, "Strings");
        const int count = strings.IsTable() ? strings.GetTableCount() : 0;
        if (count < 2) good = false;
        for (int i = 1; good && i + 1 <= count; i += 2) {
            const LuaPlus::LuaObject key = strings.GetByIndex(i);
            const LuaPlus::LuaObject text = strings.GetByIndex(i + 1);
            if (!key.IsString() || !text.IsString()) {
                std::fprintf(stderr, "make_language: entries %d and %d of %s are not both texts\n", i, i + 1,
                             argv[1]);
                good = false;
                break;
            }
            PutText(bytes, lang::ToUnicode(key.GetString()));
            PutText(bytes, lang::ToUnicode(text.GetString()));
            ++pairs;
        }
    }
    LuaPlus::LuaState::Destroy(state);
    if (!good || pairs == 0) {
        std::fprintf(stderr, "make_language: %s holds no Strings table of key and text pairs\n", argv[1]);
        return 1;
    }
    std::string reason;
    if (util::WriteWholeFile(argv[2], bytes.data(), static_cast<uint32_t>(bytes.size()), &reason) !=
        util::WHOLE_FILE_WRITTEN) {
        std::fprintf(stderr, "make_language: unable to write %s: %s\n", argv[2], reason.c_str());
        return 1;
    }
    return 0;
}
