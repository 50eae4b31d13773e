#pragma once
// The sample's language tables: a Lua table (the global `Strings`: key,
// text, key, text...) turned into the engine's binary language table: the
// word "bcol", then for each pair the key and the text, each as a 32-bit
// count of UTF-16 units followed by the units, every number little-endian.
// The build makes the table of the sample's own data with make_language;
// the game makes those of a copy of its data (a mod) with the same code.
#include <string>

namespace sample {

// Reads `luaPath` and writes its table to `binPath` (the old file stays as
// it was when anything fails). Empty when written, else why not: for a file
// Lua cannot run, Lua's own message, which names the file and the line.
// `unwritten`, when given, tells whether the table was read and only its
// writing failed (a table the caller may write elsewhere).
std::string MakeLanguageTable(const std::string& luaPath, const std::string& binPath, bool* unwritten = nullptr);

}  // namespace sample
