#pragma once
// The sample's sounds and music, made by code rather than recorded: short
// interface sounds as 8-bit mono WAV files at 22,050 Hz and a looping tune
// as a four-channel tracker module, whose instruments are single cycles of
// a few dozen bytes. The same code always makes the same bytes, so the files
// in "sounds/" of the sample's data are checked against it.
#include <cstdint>
#include <string>
#include <vector>

namespace sample {

struct MadeSound {
    std::string name;  // the file's name in "sounds/"
    std::vector<uint8_t> bytes;
};

// Every file the sample's "sounds/" holds besides its Lua files, in a fixed
// order.
std::vector<MadeSound> MakeSounds();

// Writes them into `folder` (each file replaced whole, or left as it was).
// Empty when written, else why not.
std::string WriteSounds(const std::string& folder);

}  // namespace sample
