// The sample heard: its sounds and music are its own making, its buttons
// sound, its music plays and the settings' sliders set the mixer's volumes.
// The game runs in this process on the sound layer's no-sound device, whose
// mix advances only when the test moves its clock, so what the player would
// hear is read from the mixer itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/window_handler.h"
#include "audio/audio.h"
#include "audio/audio_set.h"
#include "bass/bass.h"
#include "bass/testing.h"
#include "sample_drive.h"
#include "sample_game.h"
#include "sample_host.h"
#include "sound_maker.h"
#include "support/files.h"
#include "support/game_scratch.h"
#include "support/sample_window.h"
#include "ui/ui_widget.h"
#include "win32/testing.h"

namespace {

namespace fs = std::filesystem;

// The files of the sample's "sounds/" are the bytes its maker makes: no
// recording stands in the data, and a change to the maker shows here until
// make_sounds has written them anew.
TEST(SampleSounds, TheDataFoldersSoundsAreWhatItsMakerMakes)
{
    const std::string folder = sample::TheBuildsFolders().data + "/sounds/";
    const std::vector<sample::MadeSound> sounds = sample::MakeSounds();
    ASSERT_FALSE(sounds.empty());
    for (const sample::MadeSound& sound : sounds) {
        EXPECT_LT(sound.bytes.size(), 8192u) << sound.name << " is no small file";
        EXPECT_TRUE(testfiles::ReadBytes(folder + sound.name) == sound.bytes)
            << folder << sound.name << " is not what make_sounds makes: run `make_sounds " << folder << "`";
    }
}

std::vector<float>& Mixed()
{
    static std::vector<float> out;
    return out;
}

void CaptureMix(const float* stereo, int frames, void*) { Mixed().insert(Mixed().end(), stereo, stereo + frames * 2); }

// The root mean square of the mix of the next `seconds`.
double Heard(double seconds)
{
    Mixed().clear();
    EXPECT_TRUE(bass::AdvanceClock(seconds));
    double sum = 0;
    for (const float v : Mixed()) sum += static_cast<double>(v) * v;
    return Mixed().empty() ? 0.0 : std::sqrt(sum / static_cast<double>(Mixed().size()));
}

float ChannelVolume(uint32_t channel)
{
    float volume = -1;
    BASS_ChannelGetAttribute(channel, BASS_ATTRIB_VOL, &volume);
    return volume;
}

bool RunUntilShown(sample::SampleHost& host, const std::string& name)
{
    for (int frame = 0; frame < 600; ++frame) {
        if (sample::VisibleWidget(name)) return true;
        if (!host.Frame()) return false;
    }
    return false;
}

class SampleHeard : public scratch::GameTest {
protected:
    void SetUp() override
    {
        scratch::GameTest::SetUp();
        bass::UseNoSoundDevice(true);
        bass::SetCaptureHook(CaptureMix, nullptr);
    }
    void TearDown() override
    {
        bass::SetCaptureHook(nullptr, nullptr);
        bass::UseNoSoundDevice(false);
        scratch::GameTest::TearDown();
    }
};

// From its first screen the sample plays its tune, looping, at the saved
// music volume (a fresh save's 100) times the segment's own 0.8; a click on
// a button plays the bank's "button_press" at the saved sound volume times
// the effects' 0.6 and the variant's 0.8. The settings' sliders set the
// mixer: the music's volume at once, the sounds' for the next click.
TEST_F(SampleHeard, ItsMusicItsButtonsAndItsVolumeSliders)
{
    const std::string data = scratch::SampleGameFolder(m_Dir) + "/data";
    fs::current_path(data);
    sample::SampleHost host(scratch::SmallSampleWindow(m_Dir + "/heard.log"));
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(RunUntilShown(host, "SETTINGS"));
    audio::Audio& audio = audio::Audio::Instance();
    ASSERT_TRUE(audio.IsEnabled());
    EXPECT_EQ(audio.GetCurrentSegment(), "menu");
    EXPECT_EQ(audio.GetCurrentMusic(), "sounds/theme.mod");
    const uint32_t music = audio.GetMusicChannel();
    ASSERT_TRUE(audio.IsChannelPlaying(music));
    EXPECT_FLOAT_EQ(ChannelVolume(music), 0.8f);
    // Its tune loops: heard all through its fifteen seconds and after.
    for (int second = 0; second < 20; ++second) EXPECT_GT(Heard(1.0), 0.02) << "second " << second;
    EXPECT_TRUE(audio.IsChannelPlaying(music));

    const audio::AudioSubset* press = audio.GetSoundBank() ? audio.GetSoundBank()->GetElement("button_press") : nullptr;
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->m_LastChannel, 0u);
    ASSERT_TRUE(sample::ClickWidget(host, "SETTINGS"));
    ASSERT_NE(press->m_LastChannel, 0u);
    EXPECT_TRUE(audio.IsChannelPlaying(press->m_LastChannel));
    EXPECT_FLOAT_EQ(ChannelVolume(press->m_LastChannel), 0.48f);
    ASSERT_TRUE(RunUntilShown(host, "Music_volume2"));

    ASSERT_TRUE(sample::PressWidgetAt(host, "Music_volume2", 0.25f, 3));
    const int musicVolume = audio.GetMusicVolume();
    EXPECT_GE(musicVolume, 20);
    EXPECT_LE(musicVolume, 30);
    EXPECT_FLOAT_EQ(ChannelVolume(music), static_cast<float>(musicVolume) * 0.8f * 0.01f);
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(g_pApp->GetRMS()->GetMusicVolume())),
                    static_cast<float>(musicVolume));

    ASSERT_TRUE(sample::PressWidgetAt(host, "Sound_volume2", 0.5f, 3));
    const int soundVolume = audio.GetSFXVolume();
    EXPECT_GE(soundVolume, 45);
    EXPECT_LE(soundVolume, 55);
    ASSERT_TRUE(sample::ClickWidget(host, "Resume"));
    EXPECT_FLOAT_EQ(ChannelVolume(press->m_LastChannel), static_cast<float>(soundVolume) * 0.6f * 0.8f * 0.01f);
    host.Finish();
    EXPECT_FALSE(audio.IsEnabled());
}

}  // namespace
