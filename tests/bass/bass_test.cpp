#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bass/bass.h"
#include "bass/bass_mixer.h"

namespace {

// A 16-bit PCM WAV file in memory.
std::vector<uint8_t> Wav(int rate, int channels, const std::vector<int16_t>& values)
{
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&out](uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    const uint32_t data = static_cast<uint32_t>(values.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (int16_t v : values) u16(static_cast<uint16_t>(v));
    return out;
}

std::vector<float> Pull(int frames)
{
    std::vector<float> out(frames * 2, -9.0f);
    bass::MixForTest(out.data(), frames);
    return out;
}

// Every test runs on the no-output device at 8000 Hz, so a sample recorded
// at 8000 Hz advances one frame per output frame and the mix can be checked.
class Bass : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 8000, 0, nullptr, nullptr)); }
    void TearDown() override { BASS_Free(); }

    HSAMPLE Load(const std::vector<uint8_t>& file, DWORD max = 3, DWORD flags = 0)
    {
        return BASS_SampleLoad(TRUE, file.data(), 0, static_cast<DWORD>(file.size()), max, flags);
    }
};

TEST_F(Bass, SampleChannelsMixAtTheirVolumeAndPanUntilTheEnd)
{
    const HSAMPLE s = Load(Wav(8000, 1, std::vector<int16_t>(100, 16384)));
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
    EXPECT_EQ(BASS_ChannelIsActive(c), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    ASSERT_TRUE(BASS_ChannelSetAttribute(c, BASS_ATTRIB_VOL, 0.5f));
    ASSERT_TRUE(BASS_ChannelSetAttribute(c, BASS_ATTRIB_PAN, 1.0f));
    ASSERT_TRUE(BASS_ChannelPlay(c, TRUE));
    EXPECT_EQ(BASS_ChannelIsActive(c), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    std::vector<float> out = Pull(60);
    EXPECT_FLOAT_EQ(out[0], 0.0f);     // panned hard right
    EXPECT_FLOAT_EQ(out[1], 0.25f);    // 0.5 of the sample's 0.5
    EXPECT_FLOAT_EQ(out[119], 0.25f);
    EXPECT_EQ(BASS_ChannelIsActive(c), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    out = Pull(60);
    EXPECT_FLOAT_EQ(out[2 * 39 + 1], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 40 + 1], 0.0f);  // the hundredth frame was the last
    EXPECT_EQ(BASS_ChannelIsActive(c), static_cast<DWORD>(BASS_ACTIVE_STOPPED));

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
    EXPECT_EQ(BASS_ChannelIsActive(c), static_cast<DWORD>(BASS_ACTIVE_PLAYING));

    // An octave up skips every other frame; without the loop it ends in two.
    BASS_ChannelFlags(c, 0, BASS_SAMPLE_LOOP);
    ASSERT_TRUE(BASS_ChannelSetAttribute(c, BASS_ATTRIB_TEMPO_PITCH, 12));
    ASSERT_TRUE(BASS_ChannelPlay(c, TRUE));
    out = Pull(3);
    EXPECT_NEAR(out[0], unit, 1e-5);
    EXPECT_NEAR(out[2], 3 * unit, 1e-5);
    EXPECT_FLOAT_EQ(out[4], 0.0f);
    EXPECT_EQ(BASS_ChannelIsActive(c), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

TEST_F(Bass, PlaybacksAreLimitedAndGivenBackWhenChannelsStop)
{
    const HSAMPLE s = Load(Wav(8000, 1, std::vector<int16_t>(50, 100)), 2);
    const HCHANNEL a = BASS_SampleGetChannel(s, FALSE);
    const HCHANNEL b = BASS_SampleGetChannel(s, FALSE);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(BASS_SampleGetChannel(s, FALSE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOCHAN);
    BASS_ChannelPlay(a, TRUE);
    BASS_ChannelStop(b);
    EXPECT_NE(BASS_SampleGetChannel(s, FALSE), 0u);
    // Stopping the sample stops every channel of it.
    EXPECT_TRUE(BASS_SampleStop(s));
    EXPECT_EQ(BASS_ChannelIsActive(a), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    const std::vector<float> out = Pull(4);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST_F(Bass, HandlesAreFreedOnceAndStayDead)
{
    const std::vector<uint8_t> wav = Wav(8000, 1, std::vector<int16_t>(10, 100));
    const HSAMPLE s = Load(wav);
    const HCHANNEL c = BASS_SampleGetChannel(s, FALSE);
    BASS_ChannelPlay(c, TRUE);
    EXPECT_TRUE(BASS_SampleFree(s));
    EXPECT_FALSE(BASS_SampleFree(s));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_SampleStop(s));
    EXPECT_EQ(BASS_SampleGetChannel(s, FALSE), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(c), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_FALSE(BASS_ChannelPlay(c, TRUE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // A new sample never gets the old handle back; handles of one kind are
    // refused by the calls of the other.
    const HSAMPLE again = Load(wav);
    EXPECT_NE(again, s);
    EXPECT_FALSE(BASS_ChannelPlay(again, TRUE));
    EXPECT_FALSE(BASS_SampleFree(BASS_SampleGetChannel(again, FALSE)));
    EXPECT_EQ(BASS_ChannelFlags(0, 0, 0), static_cast<DWORD>(-1));
}

TEST_F(Bass, BadSamplesAreRefused)
{
    const std::vector<uint8_t> wav = Wav(8000, 1, std::vector<int16_t>(10, 100));
    std::vector<uint8_t> noise(400);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        DWORD max;
        int error;
    } cases[] = {
        {"noise", noise, 1, BASS_ERROR_FILEFORM},
        {"header_only", std::vector<uint8_t>(wav.begin(), wav.begin() + 20), 1, BASS_ERROR_FILEFORM},
        {"no_data", std::vector<uint8_t>(wav.begin(), wav.begin() + 44), 1, BASS_ERROR_FILEFORM},
        {"no_playbacks", wav, 0, BASS_ERROR_ILLPARAM},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BASS_SampleLoad(TRUE, c.bytes.data(), 0, static_cast<DWORD>(c.bytes.size()), c.max, 0), 0u) << c.name;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.name;
    }
    EXPECT_EQ(BASS_SampleLoad(FALSE, "missing.wav", 0, 0, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_MusicLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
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

TEST(BassDevice, OpensTheSdlOutputOnceAndClosesIt)
{
    // The test must not depend on a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(BASS_SampleLoad(TRUE, "x", 0, 1, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_TRUE(BASS_Pause());
    EXPECT_TRUE(BASS_Start());
    EXPECT_TRUE(BASS_Free());
    EXPECT_FALSE(BASS_Init(99, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
}

}  // namespace
