#pragma once
#include <functional>
#include <string>

namespace LuaPlus {
class LuaObject;
}

namespace audio {

// What the audio module's Lua data files (the sound bank, the music
// segments) are read as: `what` names the kind in the log ("audio-set"),
// `table` is the global table the file assigns ("SoundBank"), and `instead`
// says what the game does without the file ("the game plays none of its
// sounds").
struct TableFile {
    std::string what;
    std::string table;
    std::string instead;
};

// Runs `file` in a Lua state of its own and hands its table to `read`. Each
// way the file fails is logged at the error level, naming the file, and said
// once to the game's fault handler (vfs/file_faults.h) with why and
// `instead`: a file that does not load, when anything stands at its name (one
// left out is the log's alone: a game may go without it); a file that loads
// but holds no table of that name (empty, without it, or with a number or a
// text in its place), which `read` is not given; and one whose reads ran past
// the read budget, which fails whole. Values of the wrong kind are said as
// the file not used whole. Answers whether `read` was given the table and
// the reads stayed within the budget.
bool ReadTableFile(const std::string& file, const TableFile& kind,
                   const std::function<void(const LuaPlus::LuaObject&)>& read);

}  // namespace audio
