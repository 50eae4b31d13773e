#pragma once
#include "audio/audio.h"

namespace audio {

// The audio object over the BASS sound library: samples are loaded from the
// file's bytes with at most ten playbacks each; music is a sample ("ogg",
// "mp3", "wav") or a tracker module (any other extension).
class BassAudio : public Audio {
public:
    // Playbacks of one sample at a time.
    static const uint32_t MAX_PLAYBACKS = 10;

    BassAudio() = default;

    void Init(const std::string& bankFile) override;
    void Shutdown() override;
    uint32_t PlayMusic(const std::string& file, float scale, bool loop) override;
    uint32_t PlaySampleAsMusic(uint32_t sample, float scale, bool loop) override;
    uint32_t CreateSample(vfs::FileBuffer& file, bool loop) override;
    uint32_t PlaySample(uint32_t sample, float scale) override;
    void SetChannelPitch(uint32_t channel, float pitch) override;
    void SetChannelVolume(uint32_t channel, float scale) override;
    bool IsChannelPlaying(uint32_t channel) override;
    void StopSound(uint32_t channel) override;
    void StopMusic() override;
    void Pause() override;
    void Resume() override;
    int GetSampleLength(uint32_t sample) override;
    void SetMusicVolume(int volume) override;
    ~BassAudio() override = default;

private:
    // Stops the music and frees it when it is a module.
    void DropMusic();
    uint32_t PlayModule(const std::string& file, float scale, bool loop);
};

}  // namespace audio
