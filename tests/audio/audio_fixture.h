#pragma once
// The audio tests run on the BASS layer's no-sound device: the mix advances
// only when a test moves its clock, and every mixed block is captured.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bass/bass.h"
#include "support/sound_files.h"
#include "bass/testing.h"
#include "support/log_capture.h"
#include "support/files.h"

namespace audio_test {

using testfiles::WriteBytes;
using testfiles::WriteText;

inline std::string& LogText() { return logcap::Text(); }

inline std::vector<float>& Mixed()
{
    static std::vector<float> out;
    return out;
}
inline void CaptureMix(const float* stereo, int frames, void*) { Mixed().insert(Mixed().end(), stereo, stereo + frames * 2); }

// Mixes the time on the no-sound device and returns what came out.
inline std::vector<float> Advance(double seconds)
{
    Mixed().clear();
    EXPECT_TRUE(bass::AdvanceClock(seconds));
    return Mixed();
}

// The largest level of the left side of a mix.
inline float PeakLeft(const std::vector<float>& mix)
{
    float peak = 0;
    for (size_t i = 0; i < mix.size(); i += 2) peak = std::max(peak, std::fabs(mix[i]));
    return peak;
}

inline double Rms(const std::vector<float>& values)
{
    double sum = 0;
    for (float v : values) sum += static_cast<double>(v) * v;
    return values.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(values.size()));
}

// Log capture, the no-sound device and a unique file prefix per test (one
// test binary shares its working folder, and the audio singleton keeps what
// it loaded for the whole run).
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Prefix = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : m_Prefix)
            if (c == '/') c = '_';
        logcap::Start();
        bass::UseNoSoundDevice(true);
        bass::SetCaptureHook(CaptureMix, nullptr);
        std::remove("sounds/segments.lua");
    }
    void TearDown() override
    {
        bass::SetCaptureHook(nullptr, nullptr);
        bass::UseNoSoundDevice(false);
        logcap::Stop();
        std::remove("sounds/segments.lua");
    }

    // A file name of this test's own.
    std::string Name(const std::string& name) const { return "snd/" + m_Prefix + "_" + name; }
    // A flat mono WAV at 44100 Hz at half of full scale.
    std::string Wav(const std::string& name, int frames, int16_t level = 16384)
    {
        const std::string path = Name(name);
        WriteBytes(path, sound_files::FlatWav(44100, frames, level));
        return path;
    }
    std::string Mod(const std::string& name, int rows)
    {
        const std::string path = Name(name);
        WriteBytes(path, sound_files::Mod(rows));
        return path;
    }
    bool LogHas(const std::string& text) const { return logcap::Has(text); }
    size_t LogCount(const std::string& text) const { return static_cast<size_t>(logcap::Count(text)); }

    std::string m_Prefix;
};

}  // namespace audio_test
