// 64 looping channels over eight sound files (mono and stereo, at four
// sample rates), mixed into 60 s of 44,100 Hz stereo output: once by our BASS
// layer on its no-sound device, once by SDL2_mixer through SDL's disk driver
// writing to /dev/null without delay. Both run in this process; the figure
// is process CPU time per second of output.
#include <SDL.h>
#include <SDL_mixer.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bass/bass.h"
#include "bass/testing.h"

namespace {

// Shared by both mixers. With eight files, each sound plays on eight channels at once.
const int CHANNELS = 64;
const double SECONDS = 60.0;
const int RATE = 44100;

double CpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

std::vector<std::string> WriteFiles(const std::string& folder)
{
    const int rates[4] = {44100, 22050, 48000, 32000};
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        SF_INFO info;
        std::memset(&info, 0, sizeof(info));
        info.samplerate = rates[i % 4];
        // Files 0 to 3 are mono and 4 to 7 stereo, and i % 4 picks the rate, so each rate occurs
        // once in mono and once in stereo.
        info.channels = 1 + i / 4;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const std::string path = folder + "/tone" + std::to_string(i) + ".wav";
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        // Lengths run from 1.5 s to 2.9 s, so the loops wrap at different moments. File 0 has
        // 44100 * 1.5 = 66,150 frames.
        const int frames = static_cast<int>(info.samplerate * (1.5 + 0.2 * i));
        std::vector<float> data(static_cast<size_t>(frames) * info.channels);
        for (int n = 0; n < frames; ++n)
            for (int c = 0; c < info.channels; ++c)
                data[static_cast<size_t>(n) * info.channels + c] =
                    0.8f * static_cast<float>(std::sin(n * (0.01 + 0.003 * i + 0.001 * c)));
        // Counts frames, not single samples: a stereo frame takes two floats from `data`.
        sf_writef_float(f, data.data(), frames);
        sf_close(f);
        files.push_back(path);
    }
    return files;
}

double MixOurs(const std::vector<std::string>& files)
{
    // Has to be set before BASS_Init, which opens the device, and is reset only after BASS_Free.
    bass::UseNoSoundDevice(true);
    if (!BASS_Init(1, RATE, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init failed: %d\n", BASS_ErrorGetCode());
        std::exit(1);
    }
    std::vector<HSAMPLE> samples;
    // Allows 10 simultaneous playbacks of a sample. The 64 channels need 64 / 8 = 8 of each, so
    // none has to be taken from a sound that is playing.
    for (const std::string& file : files)
        samples.push_back(BASS_SampleLoad(FALSE, file.c_str(), 0, 0, 10, BASS_SAMPLE_LOOP));
    for (int i = 0; i < CHANNELS; ++i) {
        const HCHANNEL c = BASS_SampleGetChannel(samples[static_cast<size_t>(i) % samples.size()], FALSE);
        // One eighth of full volume, the same as MIX_MAX_VOLUME / 8 on the SDL2_mixer side, so
        // both mix the same levels.
        BASS_ChannelSetAttribute(c, BASS_ATTRIB_VOL, 0.125f);
        BASS_ChannelPlay(c, TRUE);
    }
    // Taken after loading and starting the channels, so that the figure holds only the mixing.
    const double start = CpuSeconds();
    bass::AdvanceClock(SECONDS);
    const double used = CpuSeconds() - start;
    BASS_Free();
    bass::UseNoSoundDevice(false);
    return used;
}

// Shared by the main thread and SDL's audio thread. The plain fields belong to PostMix while it
// counts; `used` is written before `done` is set, so the main thread may read it once it sees
// `done`.
struct MixerRun {
    std::atomic<bool> counting{false};
    std::atomic<bool> done{false};
    long long frames = 0;
    double start = 0;
    double used = 0;
};

void SDLCALL PostMix(void* user, Uint8*, int bytes)
{
    auto* run = static_cast<MixerRun*>(user);
    // Buffers mixed before all the channels play, or after the 60 s are full, do not count.
    if (!run->counting || run->done) return;
    if (run->frames == 0) run->start = CpuSeconds();
    // A frame is two floats, 8 bytes, so a buffer of 8192 bytes adds 1024 frames.
    run->frames += bytes / static_cast<int>(2 * sizeof(float));
    // The goal is 60 * 44100 = 2,646,000 frames, reached at the 2584th buffer of 1024.
    if (run->frames >= static_cast<long long>(SECONDS * RATE)) {
        run->used = CpuSeconds() - run->start;
        run->done = true;
    }
}

double MixSdlMixer(const std::vector<std::string>& files)
{
    // SDL picks its audio driver in SDL_Init, so these must be set first. The last argument
    // replaces values the user may have set.
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(RATE, AUDIO_F32SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "SDL2_mixer: %s\n", SDL_GetError());
        std::exit(1);
    }
    // SDL2_mixer starts with 8 channels; without this, channels 8 to 63 could not play.
    Mix_AllocateChannels(CHANNELS);
    std::vector<Mix_Chunk*> chunks;
    for (const std::string& file : files) chunks.push_back(Mix_LoadWAV(file.c_str()));
    MixerRun run;
    Mix_SetPostMix(PostMix, &run);
    for (int i = 0; i < CHANNELS; ++i) {
        Mix_Volume(i, MIX_MAX_VOLUME / 8);
        Mix_PlayChannel(i, chunks[static_cast<size_t>(i) % chunks.size()], -1);
    }
    // Set only when all 64 channels are playing, so that PostMix does not count buffers with
    // fewer.
    run.counting = true;
    while (!run.done) SDL_Delay(5);
    // `run` is a local variable, so the callback has to be removed before this function returns.
    // The channels are then halted before the chunks they play are freed.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_Quit();
    return run.used;
}

}  // namespace

int main()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/tarvik_audio_mix_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::vector<std::string> files = WriteFiles(folder);
    // The two runs follow each other because the processor time is that of the whole process; side
    // by side, each would be charged for the other.
    const double ours = MixOurs(files);
    const double theirs = MixSdlMixer(files);
    std::printf("%d looping channels, %.0f s of %d Hz stereo output\n", CHANNELS, SECONDS, RATE);
    std::printf("  BASS layer mixer : %8.3f ms CPU per second of output\n", ours / SECONDS * 1000);
    std::printf("  SDL2_mixer       : %8.3f ms CPU per second of output\n", theirs / SECONDS * 1000);
    std::printf("  ratio (ours / SDL2_mixer): %.2f\n", ours / theirs);
    for (const std::string& file : files) std::remove(file.c_str());
    // Removes a folder only when it is empty, hence after the files.
    std::remove(folder);
    return 0;
}
