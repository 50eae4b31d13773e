#pragma once
// The sample's language tables: a Lua table (the global `Strings`: key,
// text, key, text...) turned into the engine's binary language table: the
// word "bcol", then for each pair the key and the text, each as a 32-bit
// count of UTF-16 units followed by the units, every number little-endian.
// The build makes the table of the sample's own data with make_language;
// the game makes those of a copy of its data (a mod) with the same code.
#include <cstdint>
#include <string>
#include <vector>

namespace sample {

// Reads `luaPath` into the bytes of its binary table. Empty when read, else
// why not (`bytes` then empty): for a file Lua cannot run, Lua's own
// message, which names the file and the line.
std::string ReadLanguageTable(const std::string& luaPath, std::vector<uint8_t>& bytes);
// Writes a table's bytes to `binPath` (the old file stays as it was when the
// write fails). Empty when written, else why not.
std::string WriteLanguageTable(const std::vector<uint8_t>& bytes, const std::string& binPath);
// Why the file at `binPath` is no binary table the game can show: empty when
// it is one (a file, or a link to one, holding the word "bcol" and at least
// one whole pair, nothing after the last), else why not ("it is a folder,
// not a file", "it is not a language table: ...", or that it is too big to
// read whole). Never opens a FIFO; reads the file once, whole.
std::string WhyNotATable(const std::string& binPath);
// Both: reads `luaPath` and writes its table to `binPath`.
std::string MakeLanguageTable(const std::string& luaPath, const std::string& binPath);

}  // namespace sample
