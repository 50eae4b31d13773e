#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace audio {

// What a game tells the audio manager about its soundtrack: themes
// (background music), stings (short pieces that interrupt the theme),
// events (one-shot sounds) and loops (sounds restarted while held), each by
// index from 0. The counts must stay as they were when the manager was
// initialised, and every index given back must lie below its count.
class AudioManagerData {
public:
    virtual ~AudioManagerData() {}
    virtual int GetInitialTheme() = 0;
    // Prefix of the bank file and of every theme and sting file.
    virtual std::string GetFolder() = 0;
    virtual std::string GetBankFile() = 0;
    // Appended to theme and sting names.
    virtual std::string GetExtension() = 0;
    virtual bool IsThemeLooping(int theme) = 0;
    // Whether themes and stings are loaded as samples at Init.
    virtual bool CacheSamples() = 0;
    virtual int GetThemeCount() = 0;
    virtual int GetStingCount() = 0;
    virtual int GetEventCount() = 0;
    virtual int GetLoopCount() = 0;
    virtual std::string GetThemeName(int theme) = 0;
    virtual std::string GetStingName(int sting) = 0;
    // Sound names as the audio object plays them: a bank name or a file.
    virtual std::string GetEventName(int event) = 0;
    virtual std::string GetLoopName(int loop) = 0;
    // The music ended with no sting playing; may change the theme.
    virtual void NextTheme(int* theme) = 0;
    // A sting ended; may choose the theme that follows it.
    virtual void ThemeAfterSting(int* theme) = 0;
    virtual int GetThemeIndex(const std::string& name) = 0;
    virtual int GetStingIndex(const std::string& name) = 0;
    virtual int GetEventIndex(const std::string& name) = 0;
    virtual int GetLoopIndex(const std::string& name) = 0;
};

// Plays a game's soundtrack through the audio object: one theme at a time,
// stings that hand back to a theme, events that play once however often
// they were asked for since the last flush, and loops held by a reference
// count. The game calls Init with its provider and Update once a frame.
// Without a provider every operation does nothing and answers false.
class AudioManager {
public:
    static AudioManager& Instance();
    // "AudioManager" and "GetAudioMan"; no caller in the engine registers them.
    static void RegisterLua(lua_State* L);

    AudioManager() = default;
    virtual ~AudioManager();

    void Init(AudioManagerData* provider, bool ownsProvider);
    void Update(float frameTime);

    void PlayTheme(int theme);
    // Without immediate the theme starts when the music playing now ends.
    void SelectTheme(int theme, bool immediate);
    void PlaySting(int sting);
    void ResumeCurrent();
    bool IsMusicPlaying();
    void TriggerEvent(int event, bool flushNow, float volume);
    void FlushEvents();
    void ChangeEventVolumeAt(int event, float scale);
    bool IsEventPlayingAt(int event);
    void PlayLoopAt(int loop, float volume);
    // all: drop every reference at once. The sound playing now runs to its
    // end either way; it is only no longer restarted.
    void StopLoopAt(int loop, bool all);
    bool IsLoopActiveAt(int loop) const;
    // Takes effect when the loop next restarts.
    void SetLoopVolumeAt(int loop, float volume);
    std::string MakePath(const std::string& name);

    void SetTheme(const std::string& name, bool immediate);
    void SetSting(const std::string& name);
    void PlaySound(const std::string& name, bool immediate);
    void PlaySoundWithBias(const std::string& name, float bias, bool immediate);
    void ChangeEventVolume(const std::string& name, float scale);
    void PlayLoop(const std::string& name);
    void StopLoop(const std::string& name, bool all);
    bool IsEventPlaying(const std::string& name);
    bool IsLoopActive(const std::string& name);

    int GetCurrentTheme() const { return m_CurrentTheme; }
    bool IsStingPlaying() const { return m_StingPlaying; }
    uint32_t GetMusicChannel() const { return m_MusicChannel; }
    AudioManagerData* GetProvider() const { return m_pProvider; }

private:
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    struct Event {
        uint32_t m_Channel = 0;
        int m_Pending = 0;
        float m_Volume = 0;
    };
    struct Loop {
        uint32_t m_Channel = 0;
        int m_References = 0;
        float m_Volume = 0;
    };

    bool ValidTheme(int theme) const { return theme >= 0 && theme < m_ThemeCount; }
    bool ValidSting(int sting) const { return sting >= 0 && sting < m_StingCount; }
    bool ValidEvent(int event) const { return event >= 0 && event < static_cast<int>(m_Events.size()); }
    bool ValidLoop(int loop) const { return loop >= 0 && loop < static_cast<int>(m_Loops.size()); }
    // The provider's count, never beyond the records made at Init.
    int EventCount();
    int LoopCount();
    void Release();

    AudioManagerData* m_pProvider = nullptr;
    std::vector<uint32_t> m_ThemeSamples;  // empty unless samples are cached
    std::vector<uint32_t> m_StingSamples;
    uint32_t m_MusicChannel = 0;
    int m_CurrentTheme = -1;
    bool m_StingPlaying = false;
    bool m_CacheSamples = true;
    std::vector<Event> m_Events;
    std::vector<Loop> m_Loops;
    bool m_OwnsProvider = true;
    int m_ThemeCount = 0;
    int m_StingCount = 0;
};

}  // namespace audio
