// The translator of the kit's extended Lua syntax (continue and the integer
// operators) over any text a mod may hold. Whatever it rewrites is then
// compiled by plain Lua, which must take it or refuse it with a message.
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "fuzz_common.h"
#include "luaplus/translate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string out;
    const LuaPlus::TranslateResult result = LuaPlus::TranslateChunk(text, size, "=fuzz", out);
    if (result == LuaPlus::TRANSLATE_DONE) {
        // Compiled only, never run: the text may loop for ever. A state of
        // its own per input keeps every allocation paired with its free, so
        // libFuzzer's leak check stays quiet and fast.
        lua_State* L = luaL_newstate();
        luaL_loadbufferx(L, out.data(), out.size(), "=fuzz", "t");
        lua_close(L);
    } else if (result == LuaPlus::TRANSLATE_ERROR && out.empty()) {
        __builtin_trap();  // an error always comes with its message
    }
    LuaPlus::ChunkId(text[0] ? "=fuzz" : "@fuzz.lua");
    return 0;
}
