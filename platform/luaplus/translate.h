#pragma once
#include <cstddef>
#include <string>

namespace LuaPlus {

// The kit's language is Lua with a `continue` statement and the 32-bit integer
// operators & | ^^ << >>. Every chunk is rewritten into plain Lua 5.2 before it
// is compiled; each token stays on its own line so error lines stay right.
enum TranslateResult {
    TRANSLATE_UNCHANGED,   // the text is plain Lua already; compile it as it is
    TRANSLATE_DONE,        // out holds the rewritten text
    TRANSLATE_ERROR        // out holds a Lua-style message "chunk:line: text"
};

TranslateResult TranslateChunk(const char* text, size_t size, const char* chunkName,
                               std::string& out);

// The short chunk name Lua shows in messages ("file.lua", [string "..."]).
std::string ChunkId(const char* chunkName);

// Key of the table of operator functions inside the string library; the
// rewritten text reaches it as ("").<key> so no global or upvalue is needed.
extern const char* const BITOP_TABLE_KEY;

}  // namespace LuaPlus
