// The sample decoder over outside bytes: a sound file through libsndfile
// (BASS_SampleLoad) or a module through libopenmpt (BASS_MusicLoad), played
// on the no-sound device for a short while with the input's pitch, loop and
// ramping, so the mixer reads what the decoder kept.
//   input: a mode byte, then the file.
//   mode: 1 module (otherwise a sample), 2 loop, 4 ramping, 8 played faster.
#include <cstdint>

#include "bass/bass.h"
#include "bass/testing.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    bass::UseNoSoundDevice(true);
    BASS_Init(0, 8000, 0, nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const DWORD length = static_cast<DWORD>(size - 1);
    const DWORD loop = (mode & 2) ? BASS_SAMPLE_LOOP : 0;
    DWORD channel = 0;
    HSAMPLE sample = 0;
    HMUSIC music = 0;
    if (mode & 1) {
        music = BASS_MusicLoad(TRUE, data + 1, 0, length, loop | ((mode & 4) ? BASS_MUSIC_RAMPS : 0), 8000);
        channel = music;
    } else {
        sample = BASS_SampleLoad(TRUE, data + 1, 0, length, 2, loop);
        BASS_SAMPLE info;
        if (sample && BASS_SampleGetInfo(sample, &info) && info.length == 0) __builtin_trap();
        if (sample) channel = BASS_SampleGetChannel(sample, FALSE);
    }
    if (channel) {
        BASS_ChannelSetAttribute(channel, BASS_ATTRIB_TEMPO_PITCH, (mode & 8) ? 60.0f : -7.0f);
        BASS_ChannelPlay(channel, FALSE);
        bass::AdvanceFrames(4000);
        BASS_ChannelStop(channel);
    }
    if (sample) BASS_SampleFree(sample);
    if (music) BASS_MusicFree(music);
    return 0;
}
