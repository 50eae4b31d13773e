#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bass/bass.h"
#include "support/idle_clock.h"
#include "support/sound_files.h"
#include "bass/testing.h"

namespace {

using sound_files::FlatFlac;
using sound_files::FlatWav;
using sound_files::Mod;
using sound_files::Wav;

const DWORD STOPPED = BASS_ACTIVE_STOPPED;
const DWORD PLAYING = BASS_ACTIVE_PLAYING;

std::vector<float>& Captured()
{
    static std::vector<float> out;
    return out;
}

void Capture(const float* stereo, int frames, void*)
{
    Captured().insert(Captured().end(), stereo, stereo + frames * 2);
}

// Mixes the frames on the no-sound device and returns what came out.
std::vector<float> Pull(uint32_t frames)
{
    Captured().clear();
    EXPECT_TRUE(bass::AdvanceFrames(frames));
    return Captured();
}

double Rms(const std::vector<float>& values)
{
    double sum = 0;
    for (float v : values) sum += static_cast<double>(v) * v;
    return values.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(values.size()));
}

// The process's peak resident memory so far, in MB.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Most tests run on the no-sound device at 8000 Hz, so a sample recorded at
// 8000 Hz advances one frame per output frame and the mix can be checked.
class Bass : public ::testing::Test {
protected:
    void SetUp() override
    {
        bass::SetCaptureHook(Capture, nullptr);
        ASSERT_TRUE(BASS_Init(0, Rate(), 0, nullptr, nullptr));
        ASSERT_TRUE(bass::IsNoSoundDevice());
    }
    void TearDown() override
    {
        BASS_Free();
        bass::SetCaptureHook(nullptr, nullptr);
    }
    virtual DWORD Rate() const { return 8000; }

    HSAMPLE Load(const std::vector<uint8_t>& file, DWORD max = 3, DWORD flags = 0)
    {
        return BASS_SampleLoad(TRUE, file.data(), 0, static_cast<DWORD>(file.size()), max, flags);
    }
    HMUSIC LoadMusic(const std::vector<uint8_t>& file, DWORD flags)
    {
        return BASS_MusicLoad(TRUE, file.data(), 0, static_cast<DWORD>(file.size()), flags, 0);
    }
};

TEST_F(Bass, SampleChannelsMixAtTheirVolumeAndPanUntilTheEnd)
{
    const HSAMPLE s = Load(FlatWav(8000, 100, 16384));
    ASSERT_NE(s, 0u);
    BASS_SAMPLE info;
    ASSERT_TRUE(BASS_SampleGetInfo(s, &info));
    EXPECT_EQ(info.freq, 8000u);
    EXPECT_EQ(info.chans, 1u);
    EXPECT_EQ(info.length, 200u);
    EXPECT_EQ(info.max, 3u);
    EXPECT_EQ(info.origres, 16u);

    const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(c), STOPPED);
    ASSERT_TRUE(BASS_ChannelSetAttribute(c, BASS_ATTRIB_VOL, 0.5f));
    ASSERT_TRUE(BASS_ChannelSetAttribute(c, BASS_ATTRIB_PAN, 1.0f));
    ASSERT_TRUE(BASS_ChannelPlay(c, TRUE));
    EXPECT_EQ(BASS_ChannelIsActive(c), PLAYING);
    std::vector<float> out = Pull(99);
    ASSERT_EQ(out.size(), 198u);
    EXPECT_FLOAT_EQ(out[0], 0.0f);   // panned hard right
    EXPECT_FLOAT_EQ(out[1], 0.25f);  // 0.5 of the sample's 0.5
    EXPECT_FLOAT_EQ(out[197], 0.25f);
    // Active until its whole length has been mixed, and not a frame longer.
    EXPECT_EQ(BASS_ChannelIsActive(c), PLAYING);
    out = Pull(1);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_EQ(BASS_ChannelIsActive(c), STOPPED);
    out = Pull(4);
    EXPECT_FLOAT_EQ(out[1], 0.0f);

    float v = 0;
    EXPECT_TRUE(BASS_ChannelGetAttribute(c, BASS_ATTRIB_VOL, &v));
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FALSE(BASS_ChannelSetAttribute(c, 77, 1.0f));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(Bass, LoopingChannelsWrapAndPitchRaisesTheRate)
{
    const HSAMPLE s = Load(Wav(8000, 2, {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000}));
    ASSERT_NE(s, 0u);
    const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
    EXPECT_EQ(BASS_ChannelFlags(c, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP), static_cast<DWORD>(BASS_SAMPLE_LOOP));
    ASSERT_TRUE(BASS_ChannelPlay(c, TRUE));
    std::vector<float> out = Pull(10);
    const float unit = 1000.0f / 32768.0f;
    EXPECT_NEAR(out[0], unit, 1e-6);
    EXPECT_NEAR(out[1], -unit, 1e-6);
    EXPECT_NEAR(out[2 * 4], unit, 1e-6);  // frame 4 is frame 0 again
    EXPECT_NEAR(out[2 * 9], 2 * unit, 1e-6);
    // A loop stays active however long it plays.
    Pull(8000 * 5);
    EXPECT_EQ(BASS_ChannelIsActive(c), PLAYING);

    // An octave up skips every other frame; without the loop it ends in two.
    BASS_ChannelFlags(c, 0, BASS_SAMPLE_LOOP);
    ASSERT_TRUE(BASS_ChannelSetAttribute(c, BASS_ATTRIB_TEMPO_PITCH, 12));
    ASSERT_TRUE(BASS_ChannelPlay(c, TRUE));
    out = Pull(3);
    EXPECT_NEAR(out[0], unit, 1e-5);
    EXPECT_NEAR(out[2], 3 * unit, 1e-5);
    EXPECT_FLOAT_EQ(out[4], 0.0f);
    EXPECT_EQ(BASS_ChannelIsActive(c), STOPPED);
}

TEST_F(Bass, TenPlaybacksAtOnceAndAnEleventhRefused)
{
    const HSAMPLE s = Load(FlatWav(8000, 50, 100), 10);
    std::vector<HCHANNEL> playing;
    for (int i = 0; i < 10; ++i) {
        const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
        ASSERT_NE(c, 0u) << i;
        ASSERT_TRUE(BASS_ChannelPlay(c, TRUE));
        playing.push_back(c);
    }
    EXPECT_EQ(BASS_SampleGetChannel(s, FALSE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOCHAN);
    // One stopped channel gives its place back.
    BASS_ChannelStop(playing[3]);
    const HCHANNEL eleventh = BASS_SampleGetChannel(s, FALSE);
    ASSERT_NE(eleventh, 0u);
    EXPECT_EQ(BASS_SampleGetChannel(s, FALSE), 0u);
    // The channel it replaced is stale now, though its slot lives on.
    EXPECT_FALSE(BASS_ChannelPlay(playing[3], TRUE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_NE(eleventh, playing[3]);
    // Stopping the sample stops every channel of it.
    EXPECT_TRUE(BASS_SampleStop(s));
    for (HCHANNEL c : playing) EXPECT_EQ(BASS_ChannelIsActive(c), STOPPED);
    EXPECT_FLOAT_EQ(Pull(4)[0], 0.0f);
}

TEST_F(Bass, VolumeHalvesTheCapturedRms)
{
    std::vector<int16_t> tone(4000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(12000 * std::sin(i * 0.3));
    const HSAMPLE s = Load(Wav(8000, 1, tone));
    double rms[2];
    const float volumes[2] = {1.0f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
        BASS_ChannelSetAttribute(c, BASS_ATTRIB_VOL, volumes[i]);
        BASS_ChannelPlay(c, TRUE);
        rms[i] = Rms(Pull(4000));
    }
    EXPECT_GT(rms[0], 0.2);
    EXPECT_NEAR(rms[1] / rms[0], 0.5, 1e-4);
}

TEST_F(Bass, GlobalPauseHoldsTheOutputAndKeepsChannelsActive)
{
    const HSAMPLE s = Load(FlatWav(8000, 100, 8192));
    const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
    BASS_ChannelPlay(c, TRUE);
    Pull(60);
    ASSERT_TRUE(BASS_Pause());
    EXPECT_EQ(BASS_ChannelIsActive(c), PLAYING);
    // Nothing is mixed while paused, so the channel does not move on.
    EXPECT_TRUE(Pull(1000).empty());
    EXPECT_EQ(BASS_ChannelIsActive(c), PLAYING);
    ASSERT_TRUE(BASS_Start());
    std::vector<float> out = Pull(40);
    EXPECT_FLOAT_EQ(out[79], 0.25f);
    EXPECT_EQ(BASS_ChannelIsActive(c), STOPPED);
}

TEST_F(Bass, ClockCarriesFractionsOfAFrame)
{
    const HSAMPLE s = Load(FlatWav(8000, 8000, 8192));
    const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
    BASS_ChannelPlay(c, TRUE);
    Captured().clear();
    // 3999 steps of 1/4000 s plus the carry: exactly 1 s less half a frame.
    for (int i = 0; i < 3999; ++i) ASSERT_TRUE(bass::AdvanceClock(1.0 / 4000));
    EXPECT_EQ(Captured().size(), 2u * 7998);
    EXPECT_EQ(BASS_ChannelIsActive(c), PLAYING);
    bass::AdvanceClock(1.0 / 4000);
    EXPECT_EQ(BASS_ChannelIsActive(c), STOPPED);
}

TEST_F(Bass, HandlesAreFreedOnceAndStayDead)
{
    const std::vector<uint8_t> wav = FlatWav(8000, 10, 100);
    const HSAMPLE s = Load(wav);
    const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
    BASS_ChannelPlay(c, TRUE);
    EXPECT_TRUE(BASS_SampleFree(s));
    EXPECT_FALSE(BASS_SampleFree(s));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_SampleStop(s));
    EXPECT_EQ(BASS_SampleGetChannel(s, FALSE), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(c), STOPPED);
    EXPECT_FALSE(BASS_ChannelPlay(c, TRUE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // A new sample in the freed slot gets a new handle, and the old one stays
    // refused; handles of one kind are refused by the calls of the other.
    const HSAMPLE again = Load(wav);
    EXPECT_NE(again, s);
    EXPECT_FALSE(BASS_SampleGetInfo(s, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_ChannelPlay(again, TRUE));
    const HCHANNEL c2 = BASS_SampleGetChannel(again, FALSE);
    EXPECT_FALSE(BASS_SampleFree(c2));
    EXPECT_FALSE(BASS_MusicFree(c2));
    EXPECT_EQ(BASS_ChannelFlags(0, 0, 0), static_cast<DWORD>(-1));
}

TEST_F(Bass, BadFilesAreRefused)
{
    const std::vector<uint8_t> wav = FlatWav(8000, 10, 100);
    std::vector<uint8_t> noise(400);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<uint8_t> mod = Mod(8);
    std::vector<uint8_t> cutMod(mod.begin(), mod.begin() + 600);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        DWORD max;
        int error;
    } cases[] = {
        {"noise", noise, 1, BASS_ERROR_FILEFORM},
        {"header_only", std::vector<uint8_t>(wav.begin(), wav.begin() + 20), 1, BASS_ERROR_FILEFORM},
        {"no_data", std::vector<uint8_t>(wav.begin(), wav.begin() + 44), 1, BASS_ERROR_FILEFORM},
        {"module", mod, 1, BASS_ERROR_FILEFORM},
        {"no_playbacks", wav, 0, BASS_ERROR_ILLPARAM},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BASS_SampleLoad(TRUE, c.bytes.data(), 0, static_cast<DWORD>(c.bytes.size()), c.max, 0), 0u) << c.name;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.name;
    }
    const std::vector<uint8_t> badModules[] = {noise, cutMod, wav};
    for (const auto& bytes : badModules) {
        EXPECT_EQ(LoadMusic(bytes, 0), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    }
    EXPECT_EQ(BASS_SampleLoad(FALSE, "missing.wav", 0, 0, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_MusicLoad(FALSE, "missing.mod", 0, 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST_F(Bass, SamplesHoldWhatDecodesNotWhatTheHeaderClaims)
{
    // An honest FLAC decodes whole and plays its level.
    const std::vector<uint8_t> honest = FlatFlac(8000, 3, 8192, 3 * 4096);
    const HSAMPLE h = Load(honest);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    BASS_SAMPLE s;
    ASSERT_TRUE(BASS_SampleGetInfo(h, &s));
    EXPECT_EQ(s.length, 3u * 4096 * 2);
    ASSERT_TRUE(BASS_ChannelPlay(BASS_SampleGetChannel(h, FALSE), FALSE));
    const std::vector<float> out = Pull(100);
    EXPECT_NEAR(out[50], 0.25f, 1e-3f);

    // A file of one block claiming 64 M samples: a bank of eight keeps only
    // what they hold, and loading them never buys the claimed 256 MB each.
    const std::vector<uint8_t> liar = FlatFlac(8000, 1, 8192, 64u * 1024 * 1024);
    EXPECT_LT(liar.size(), 103u);
    const long before = PeakMegabytes();
    for (int i = 0; i < 8; ++i) {
        const HSAMPLE l = Load(liar);
        ASSERT_NE(l, 0u) << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_SampleGetInfo(l, &s));
        EXPECT_EQ(s.length, 4096u * 2);
    }
    EXPECT_LT(PeakMegabytes() - before, 64) << "peak resident memory grew by MB";
}

// A WAV file whose sound data ends before the length its header gives is
// refused, whether it was cut short or its header lies; one whole, with a
// chunk of its own before the data, loads.
TEST_F(Bass, AWaveCutShortOrLyingAboutItsLengthIsRefused)
{
    std::vector<uint8_t> whole = FlatWav(8000, 1000, 8192);
    // A "LIST" chunk of 3 bytes (padded to 4) between "fmt " and "data".
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    whole.insert(whole.begin() + 36, list.begin(), list.end());
    whole[4] = static_cast<uint8_t>(whole[4] + list.size());  // the RIFF length
    ASSERT_NE(Load(whole), 0u) << BASS_ErrorGetCode();

    std::vector<uint8_t> cut = whole;
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> lying = FlatWav(8000, 100, 8192);
    const size_t dataSize = 40;  // the data chunk's length, after "data"
    lying[dataSize] = 0xF0;
    lying[dataSize + 1] = 0xFF;
    lying[dataSize + 2] = 0xFF;
    lying[dataSize + 3] = 0x7F;
    for (const std::vector<uint8_t>* file : {&cut, &lying}) {
        EXPECT_EQ(Load(*file), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    }
}

// A four-channel module cut short (in its patterns, or in its instruments'
// data) is refused; whole, it loads.
TEST_F(Bass, AModuleCutShortIsRefused)
{
    const std::vector<uint8_t> whole = Mod(64);
    ASSERT_NE(LoadMusic(whole, 0), 0u) << BASS_ErrorGetCode();
    for (const size_t keep : {whole.size() - 1, size_t{1084} + 512}) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_EQ(LoadMusic(cut, 0), 0u) << keep;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM) << keep;
    }
}

TEST_F(Bass, OggAndFilesOnDiskDecode)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open("tone.ogg", SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> tone(8000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(i * 0.2f);
    sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(f);
    const HSAMPLE ogg = BASS_SampleLoad(FALSE, "tone.ogg", 0, 0, 1, BASS_SAMPLE_LOOP);
    ASSERT_NE(ogg, 0u) << BASS_ErrorGetCode();
    BASS_SAMPLE s;
    ASSERT_TRUE(BASS_SampleGetInfo(ogg, &s));
    EXPECT_EQ(s.freq, 8000u);
    EXPECT_NEAR(static_cast<double>(s.length), 16000.0, 200.0);
    EXPECT_EQ(s.flags, static_cast<DWORD>(BASS_SAMPLE_LOOP));
    // Channels take the sample's loop flag.
    const HCHANNEL c = BASS_SampleGetChannel(ogg, FALSE);
    EXPECT_EQ(BASS_ChannelFlags(c, 0, 0), static_cast<DWORD>(BASS_SAMPLE_LOOP));
}

class BassMusic : public Bass {
protected:
    DWORD Rate() const override { return 44100; }
};

TEST_F(BassMusic, ModulePlaysToItsEndOrLoops)
{
    // Ten rows of 20 ms: the song lasts 0.2 s.
    const std::vector<uint8_t> mod = Mod(10);
    const HMUSIC once = LoadMusic(mod, BASS_MUSIC_RAMPS | BASS_MUSIC_PRESCAN);
    ASSERT_NE(once, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelIsActive(once), STOPPED);
    ASSERT_TRUE(BASS_ChannelPlay(once, TRUE));
    const std::vector<float> start = Pull(4410);
    EXPECT_GT(Rms(start), 0.05);
    EXPECT_EQ(BASS_ChannelIsActive(once), PLAYING);
    Pull(4410 * 2);
    EXPECT_EQ(BASS_ChannelIsActive(once), PLAYING);
    Pull(4410 * 2);
    EXPECT_EQ(BASS_ChannelIsActive(once), STOPPED);
    EXPECT_EQ(Rms(Pull(4410)), 0.0);

    const HMUSIC looped = LoadMusic(mod, BASS_MUSIC_LOOP | BASS_MUSIC_RAMP | BASS_MUSIC_PRESCAN);
    ASSERT_NE(looped, 0u);
    ASSERT_TRUE(BASS_ChannelSetAttribute(looped, BASS_ATTRIB_VOL, 0.5f));
    ASSERT_TRUE(BASS_ChannelPlay(looped, TRUE));
    Pull(44100);
    EXPECT_EQ(BASS_ChannelIsActive(looped), PLAYING);
    EXPECT_NEAR(Rms(Pull(4410)), Rms(start) / 2, Rms(start) * 0.1);
    // The loop flag can be taken away as it plays: the song then ends.
    EXPECT_EQ(BASS_ChannelFlags(looped, 0, BASS_SAMPLE_LOOP), 0u);
    Pull(44100);
    EXPECT_EQ(BASS_ChannelIsActive(looped), STOPPED);

    // A finished module starts again from its beginning.
    ASSERT_TRUE(BASS_ChannelPlay(once, FALSE));
    EXPECT_GT(Rms(Pull(4410)), 0.05);
    ASSERT_TRUE(BASS_ChannelStop(once));
    EXPECT_EQ(BASS_ChannelIsActive(once), STOPPED);
    EXPECT_TRUE(BASS_MusicFree(once));
    EXPECT_FALSE(BASS_MusicFree(once));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_ChannelPlay(once, TRUE));
}

// A headless run (TARVIK_HEADLESS) plays to SDL's dummy driver: an output
// opens on any machine, sound card or not (SDL_AUDIODRIVER, when set, wins).
TEST(BassDevice, AHeadlessRunPlaysToSdlsDummyDriver)
{
    const char* was = std::getenv("SDL_AUDIODRIVER");
    const std::string driver = was ? was : "";
    unsetenv("SDL_AUDIODRIVER");
    setenv("TARVIK_HEADLESS", "1", 1);
    const BOOL started = BASS_Init(1, 44100, 0, nullptr, nullptr);
    const DWORD device = BASS_GetDevice();
    BASS_Free();
    unsetenv("TARVIK_HEADLESS");
    if (was) setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    EXPECT_TRUE(started);
    EXPECT_EQ(device, 1u);
    EXPECT_EQ(BASS_GetDevice(), static_cast<DWORD>(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// A run with a display on a machine without a sound card: SDL tries its
// drivers, finds no output, and the game runs on the no-sound device;
// nothing of the drivers' search reaches standard error.
TEST(BassDevice, NoSoundCardIsNoWordOnStandardError)
{
    const char* was = std::getenv("SDL_AUDIODRIVER");
    const std::string driver = was ? was : "";
    // A driver that cannot start stands for the machine's missing card.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::testing::internal::CaptureStderr();
    const BOOL started = BASS_Init(1, 44100, 0, nullptr, nullptr);
    const DWORD device = BASS_GetDevice();
    BASS_Free();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (was) setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(started);
    if (device != 0) GTEST_SKIP() << "this machine has an ALSA output";
    EXPECT_EQ(err, "");
}

TEST(BassDevice, OpensTheSdlOutputAndMixesOnItsThread)
{
    // The test must not depend on a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(BASS_SampleLoad(TRUE, "x", 0, 1, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    static std::atomic<int> loud{0};
    loud = 0;
    bass::SetCaptureHook(
        [](const float* stereo, int frames, void*) {
            for (int i = 0; i < frames; ++i)
                if (stereo[i * 2] > 0.2f) ++loud;
        },
        nullptr);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    EXPECT_FALSE(bass::IsNoSoundDevice());
    EXPECT_FALSE(bass::AdvanceFrames(100));
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    const std::vector<uint8_t> wav = FlatWav(44100, 4410, 16384);
    const HSAMPLE s = BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 1, 0);
    const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
    ASSERT_TRUE(BASS_ChannelPlay(c, TRUE));
    // A tenth of a second of sound, mixed on the output's thread: the wait
    // ends as it stops, and gives up after a minute of a busy machine.
    idle::Clock clock;
    while (BASS_ChannelIsActive(c) == PLAYING && clock.Within(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(BASS_ChannelIsActive(c), STOPPED);
    EXPECT_EQ(loud.load(), 4410);  // every frame of the sample, once
    EXPECT_TRUE(BASS_Pause());
    EXPECT_TRUE(BASS_Start());
    EXPECT_TRUE(BASS_Free());
    bass::SetCaptureHook(nullptr, nullptr);
    EXPECT_FALSE(BASS_Init(99, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
}

TEST(BassDevice, NoSoundOnRequestAndInjectedFailure)
{
    bass::FailNextInit();
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
    bass::UseNoSoundDevice(true);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_TRUE(bass::IsNoSoundDevice());
    EXPECT_TRUE(bass::AdvanceClock(0.5));
    EXPECT_TRUE(BASS_Free());
    bass::UseNoSoundDevice(false);
}

}  // namespace
