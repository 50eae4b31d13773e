// Writes the sample's sounds and music into a folder; they are made by code
// (see sound_maker.h), so the files of the sample's "sounds/" are made again
// with
//   make_sounds examples/samplegame/data/sounds
#include <cstdio>

#include "sound_maker.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <folder>\n");
        return 2;
    }
    const std::string failure = sample::WriteSounds(argv[1]);
    if (!failure.empty()) {
        std::fprintf(stderr, "make_sounds: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
