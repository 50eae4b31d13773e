#pragma once
#include <cstdint>
#include <string>

#include "num/named_set.h"

struct lua_State;

namespace vfs {
class FileBuffer;
}
namespace LuaPlus {
class LuaObject;
}

namespace audio {

class AudioSet;

// One loaded sample, kept in the audio object's cache under the name it was
// asked for.
struct Sample {
    uint32_t m_Size = 0;    // bytes of the file it was made from
    uint32_t m_Sample = 0;  // the back end's sample
    uint32_t m_Key = 0;     // its key in the cache; the handle handed out
    std::string m_Name;
};

// One entry of the music segment file "sounds/segments.lua". Order and Row
// are kept for the game's own use.
struct MusicSegments {
    std::string m_Name;
    std::string m_File;
    int m_Order = 0;
    int m_Row = 0;
    float m_Bias = 1.0f;
};

// The engine's sound object: sounds by name (sound bank first, then a
// sample file), one music at a time, music segments by name, and the effect
// and music volumes (0 to 100). Playback belongs to the back end; until Init
// has started it, every operation does nothing and answers 0 or false.
//
// Handles: a sample handle is the cache key of the sample's name, a channel
// handle the back end's channel; 0 is none for both.
class Audio {
public:
    // The one object, the BASS back end; created at first use.
    static Audio& Instance();
    static void RegisterLua(lua_State* L);

    // The volume scale every effect plays at besides its own.
    static constexpr float SFX_MASTER = 0.6f;

    // Loads the sound bank and the music segments once the back end works.
    virtual void Init(const std::string& bankFile);
    virtual void Shutdown() = 0;
    virtual void Tick(float frameTime);
    // The cached sample of a file, loaded on first use; a file that failed
    // once is never read again. The loop flag counts at the first load only.
    virtual uint32_t LoadSample(const std::string& file, bool loop);
    // Stops the music; effects play on to their end.
    virtual void StopAll();
    virtual uint32_t PlayMusic(const std::string& file, float scale, bool loop) = 0;
    virtual uint32_t PlaySampleAsMusic(uint32_t sample, float scale, bool loop);
    // A bank name plays one of its variants at the variant's own volume;
    // anything else is played as a sample file at the scale.
    virtual uint32_t PlaySound(const std::string& name, float scale);
    virtual uint32_t CreateSample(vfs::FileBuffer& file, bool loop) = 0;
    virtual uint32_t PlaySample(uint32_t sample, float scale) = 0;
    virtual void SetChannelPitch(uint32_t channel, float pitch) = 0;
    virtual void SetChannelVolume(uint32_t channel, float scale) = 0;
    virtual bool IsChannelPlaying(uint32_t channel) = 0;
    virtual void StopSound(uint32_t channel) = 0;
    virtual void StopMusic() = 0;
    // The window pauses all output while the game is in the background.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual int GetSampleLength(uint32_t sample) = 0;
    // Effects already playing keep their volume; the back end applies a new
    // music volume to the playing music.
    virtual void SetSFXVolume(int volume);
    virtual void SetMusicVolume(int volume);
    virtual ~Audio();

    void LoadSoundBank(const std::string& file);
    void LoadSegments(const std::string& file);
    void PlaySegment(const std::string& name);
    // The variants of the sound bank and the sum of their lengths in bytes.
    // Wide enough that a bank naming one long sample thousands of times
    // cannot overflow either sum.
    void GetStats(int64_t& count, int64_t& bytes) const;

    int GetSFXVolume() const { return m_SFXVolume; }
    int GetMusicVolume() const { return m_MusicVolume; }
    bool IsEnabled() const { return m_Enabled; }
    AudioSet* GetSoundBank() const { return m_pSoundBank; }
    uint32_t GetMusicChannel() const { return m_MusicChannel; }
    const std::string& GetCurrentMusic() const { return m_CurrentMusic; }
    const std::string& GetCurrentSegment() const { return m_CurrentSegment; }
    const num::NamedSet<MusicSegments*>& GetSegments() const { return m_Segments; }
    bool IsBroken(const std::string& file) const { return m_BrokenSamples.ElementExists(file); }

protected:
    Audio() = default;

    // The effect volume of a channel at this scale, and the music's volume.
    float EffectVolume(float scale) const;
    float MusicVolume() const;

    // Drops the samples, the segments, the bank, the broken files and the
    // music, as after the back end let go of everything it had loaded.
    void Forget();
    // A file that must not be read again.
    struct BrokenSamples {};
    // Keeps `file` from being read again and says why it did not load.
    void MarkBroken(const std::string& file, std::string why = std::string());
    // MarkBroken for a file read whole that is no sound or music the back end
    // plays (cut short, noise): the log names it at the error level too.
    void MarkUnplayable(const std::string& file, const std::string& why);
    void ReadSegments(const LuaPlus::LuaObject& table);

    uint32_t m_MusicChannel = 0;
    AudioSet* m_pSoundBank = nullptr;
    int m_SFXVolume = 70;
    int m_MusicVolume = 70;
    std::string m_CurrentMusic;
    float m_SFXMaster = SFX_MASTER;
    float m_MusicScale = 1.0f;
    num::NamedSet<Sample*> m_Samples;
    num::NamedSet<MusicSegments*> m_Segments;
    num::NamedSet<BrokenSamples*> m_BrokenSamples;
    std::string m_CurrentSegment;
    bool m_Enabled = false;

private:
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
};

}  // namespace audio
