/*
 * Plays a game's themes, stings, events and loops, all described by an AudioManagerData provider
 * and sounded through the one Audio object. Init has to come first: without a provider the playing
 * calls do nothing. Calls by name turn the name into an index through the provider and pass it to
 * the call by index. Themes and stings share one music channel, while each event and loop has a
 * record with its own channel. Update, meant to run regularly, moves the music on, restarts loops
 * that ran out and starts the events collected since the last flush.
 */
#include "audio/audio_manager.h"

#include <algorithm>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "audio/audio.h"
#include "util/log.h"

namespace audio {

AudioManager& AudioManager::Instance()
{
    static AudioManager s_Manager;
    return s_Manager;
}

AudioManager::~AudioManager() { Release(); }

void AudioManager::Release()
{
    // The provider is deleted only if Init was told to own it. The pointer is cleared after that,
    // so a second Release, such as the destructor's, deletes nothing twice.
    if (m_OwnsProvider) delete m_pProvider;
    m_pProvider = nullptr;
    m_ThemeSamples.clear();
    m_StingSamples.clear();
    m_Events.clear();
    m_Loops.clear();
}

void AudioManager::Init(AudioManagerData* provider, bool ownsProvider)
{
    if (!provider) return;
    // Init may be repeated with the same provider; releasing then could delete the very object
    // about to be used.
    if (provider != m_pProvider) Release();
    m_pProvider = provider;
    m_OwnsProvider = ownsProvider;
    m_CacheSamples = provider->CacheSamples();
    m_ThemeCount = std::max(0, provider->GetThemeCount());
    m_StingCount = std::max(0, provider->GetStingCount());
    // A negative count becomes 0 here; cast to size_t further down, it would ask for an enormous
    // array.
    const int events = std::max(0, provider->GetEventCount());
    const int loops = std::max(0, provider->GetLoopCount());

    Audio& audio = Audio::Instance();
    // The Audio object has to be started before any sample is loaded, since LoadSample answers 0
    // while it is not enabled.
    audio.Init(provider->GetFolder() + provider->GetBankFile());
    // The player's own volumes, when a game with a save store runs.
    if (g_pApp && g_pApp->GetRMS()) {
        const GameRMS* store = g_pApp->GetRMS();
        audio.SetMusicVolume(static_cast<int>(store->GetMusicVolume()));
        audio.SetSFXVolume(static_cast<int>(store->GetSoundVolume()));
        LOG_MSG(util::MSG_INIT) << "Audio Manager Init";
    }

    // Needed when the same provider comes again, because Release was skipped and the old handles
    // would stay in front of the new ones.
    m_ThemeSamples.clear();
    m_StingSamples.clear();
    if (m_CacheSamples) {
        for (int i = 0; i < m_ThemeCount; ++i) {
            // A failed load still adds its 0, so the position in the list remains the theme's
            // index.
            m_ThemeSamples.push_back(audio.LoadSample(MakePath(provider->GetThemeName(i)), provider->IsThemeLooping(i)));
        }
        for (int i = 0; i < m_StingCount; ++i) {
            m_StingSamples.push_back(audio.LoadSample(MakePath(provider->GetStingName(i)), false));
        }
    }
    m_Events.assign(static_cast<size_t>(events), Event());
    m_Loops.assign(static_cast<size_t>(loops), Loop());
    if (m_ThemeCount > 0) {
        const int theme = provider->GetInitialTheme();
        // Played directly, because SelectTheme would do nothing if this theme were already the
        // current one.
        PlayTheme(theme);
        m_CurrentTheme = theme;
    }
    LOG_MSG(util::MSG_INIT) << "Audio Manager Cache Complete";
}

std::string AudioManager::MakePath(const std::string& name)
{
    if (!m_pProvider) return name;
    // The parts are joined as they are: folder "music/", name "boss" and extension ".ogg" give
    // "music/boss.ogg", so the folder has to bring its own separator.
    return m_pProvider->GetFolder() + name + m_pProvider->GetExtension();
}

void AudioManager::PlayTheme(int theme)
{
    if (!m_pProvider || !ValidTheme(theme)) return;
    Audio& audio = Audio::Instance();
    if (!m_ThemeSamples.empty()) {
        m_MusicChannel =
            audio.PlaySampleAsMusic(m_ThemeSamples[static_cast<size_t>(theme)], 1.0f, m_pProvider->IsThemeLooping(theme));
    } else {
        // Uncached themes always loop: they never end by themselves.
        m_MusicChannel = audio.PlayMusic(MakePath(m_pProvider->GetThemeName(theme)), 1.0f, true);
    }
}

bool AudioManager::IsMusicPlaying()
{
    return m_MusicChannel != 0 && Audio::Instance().IsChannelPlaying(m_MusicChannel);
}

void AudioManager::SelectTheme(int theme, bool immediate)
{
    // Choosing the current theme again does not restart it; ResumeCurrent does that.
    if (!m_pProvider || !ValidTheme(theme) || theme == m_CurrentTheme) return;
    m_CurrentTheme = theme;
    // Without immediate the choice is only noted. Update hands it to the provider when the running
    // music ends, and the provider may still change it. An immediate change also drops the sting
    // mark, so the end of the new theme leads to NextTheme and not to ThemeAfterSting.
    if (immediate) {
        m_StingPlaying = false;
        PlayTheme(theme);
    }
}

void AudioManager::PlaySting(int sting)
{
    if (!m_pProvider || !ValidSting(sting)) return;
    Audio& audio = Audio::Instance();
    const uint32_t sample = m_StingSamples.empty() ? 0 : m_StingSamples[static_cast<size_t>(sting)];
    // A sting that is not cached, or whose cached load failed, is played from its file instead.
    if (sample) {
        m_MusicChannel = audio.PlaySampleAsMusic(sample, 1.0f, false);
    } else {
        m_MusicChannel = audio.PlayMusic(MakePath(m_pProvider->GetStingName(sting)), 1.0f, false);
    }
    // Marked only if something started; otherwise the next Update would treat a sting that was
    // never heard as finished.
    if (m_MusicChannel) m_StingPlaying = true;
}

void AudioManager::ResumeCurrent() { PlayTheme(m_CurrentTheme); }

void AudioManager::TriggerEvent(int event, bool flushNow, float volume)
{
    if (!m_pProvider || !ValidEvent(event)) return;
    Event& record = m_Events[static_cast<size_t>(event)];
    ++record.m_Pending;
    record.m_Volume = volume;
    // This flushes every waiting event, not just the one triggered here.
    if (flushNow) FlushEvents();
}

int AudioManager::EventCount()
{
    // The provider may report another number than it did at Init, so the records set the upper
    // limit: 12 reported with 10 records gives 10, and -1 gives 0. The caller must have checked
    // the provider.
    return std::min(std::max(0, m_pProvider->GetEventCount()), static_cast<int>(m_Events.size()));
}

int AudioManager::LoopCount()
{
    return std::min(std::max(0, m_pProvider->GetLoopCount()), static_cast<int>(m_Loops.size()));
}

void AudioManager::FlushEvents()
{
    if (!m_pProvider) return;
    const int count = EventCount();
    for (int i = 0; i < count; ++i) {
        Event& record = m_Events[static_cast<size_t>(i)];
        if (record.m_Pending == 0) continue;
        // However often it was asked for, it plays once, at the last volume.
        record.m_Channel = Audio::Instance().PlaySound(m_pProvider->GetEventName(i), record.m_Volume);
        record.m_Pending = 0;
    }
}

void AudioManager::ChangeEventVolumeAt(int event, float scale)
{
    if (!m_pProvider || !ValidEvent(event)) return;
    const Event& record = m_Events[static_cast<size_t>(event)];
    // The scale applies to the volume of the last trigger, which is not changed, so calls do not
    // add up: at volume 0.8, a scale of 0.5 gives 0.4 however often it is set.
    if (record.m_Channel) Audio::Instance().SetChannelVolume(record.m_Channel, scale * record.m_Volume);
}

bool AudioManager::IsEventPlayingAt(int event)
{
    if (!m_pProvider || !ValidEvent(event)) return false;
    const Event& record = m_Events[static_cast<size_t>(event)];
    // An event still waiting for its flush counts as playing.
    return record.m_Pending != 0 || Audio::Instance().IsChannelPlaying(record.m_Channel);
}

void AudioManager::PlayLoopAt(int loop, float volume)
{
    if (!m_pProvider || !ValidLoop(loop)) return;
    Loop& record = m_Loops[static_cast<size_t>(loop)];
    // Starts are counted, so two PlayLoop calls need two StopLoop calls unless all is set. The
    // count rises even if the sound fails to start; Update does not retry it, but the next
    // PlayLoopAt does.
    ++record.m_References;
    if (record.m_Channel) return;  // a running loop keeps its volume
    record.m_Volume = volume;
    record.m_Channel = Audio::Instance().PlaySound(m_pProvider->GetLoopName(loop), volume);
}

void AudioManager::StopLoopAt(int loop, bool all)
{
    if (!m_pProvider || !ValidLoop(loop)) return;
    Loop& record = m_Loops[static_cast<size_t>(loop)];
    if (all)
        record.m_References = 0;
    else if (record.m_References > 0)
        --record.m_References;
    // Forgetting the channel keeps Update from starting the loop again. The sound itself is not
    // stopped here, so what is already playing runs on.
    if (record.m_References == 0) record.m_Channel = 0;
}

bool AudioManager::IsLoopActiveAt(int loop) const
{
    return m_pProvider && ValidLoop(loop) && m_Loops[static_cast<size_t>(loop)].m_References > 0;
}

void AudioManager::SetLoopVolumeAt(int loop, float volume)
{
    // Takes effect when Update next restarts the loop; the channel now playing keeps its volume.
    if (m_pProvider && ValidLoop(loop)) m_Loops[static_cast<size_t>(loop)].m_Volume = volume;
}

void AudioManager::Update(float frameTime)
{
    Audio& audio = Audio::Instance();
    audio.Tick(frameTime);
    if (!m_pProvider) return;
    // The provider gets the current theme by pointer and may replace it. If the theme it leaves
    // cannot be played, the music is still silent at the next Update and the provider is asked
    // again.
    if (!IsMusicPlaying()) {
        if (m_StingPlaying) {
            m_pProvider->ThemeAfterSting(&m_CurrentTheme);
            m_StingPlaying = false;
        } else {
            m_pProvider->NextTheme(&m_CurrentTheme);
        }
        PlayTheme(m_CurrentTheme);
    }
    const int loops = LoopCount();
    for (int i = 0; i < loops; ++i) {
        Loop& record = m_Loops[static_cast<size_t>(i)];
        // Loops repeat by being started anew after they end. A channel of 0 is passed over, which
        // covers stopped loops and those that failed to start.
        if (record.m_Channel && !audio.IsChannelPlaying(record.m_Channel)) {
            record.m_Channel = audio.PlaySound(m_pProvider->GetLoopName(i), record.m_Volume);
        }
    }
    FlushEvents();
    const int events = EventCount();
    for (int i = 0; i < events; ++i) {
        Event& record = m_Events[static_cast<size_t>(i)];
        // Ended channels are dropped so that ChangeEventVolumeAt no longer addresses them.
        if (record.m_Channel && !audio.IsChannelPlaying(record.m_Channel)) record.m_Channel = 0;
    }
}

void AudioManager::SetTheme(const std::string& name, bool immediate)
{
    if (m_pProvider) SelectTheme(m_pProvider->GetThemeIndex(name), immediate);
}

void AudioManager::SetSting(const std::string& name)
{
    if (m_pProvider) PlaySting(m_pProvider->GetStingIndex(name));
}

void AudioManager::PlaySound(const std::string& name, bool immediate)
{
    if (m_pProvider) TriggerEvent(m_pProvider->GetEventIndex(name), immediate, 1.0f);
}

void AudioManager::PlaySoundWithBias(const std::string& name, float bias, bool immediate)
{
    // A bias of 0 or less drops the request altogether, whereas TriggerEvent would take it as a
    // volume.
    if (m_pProvider && bias > 0) TriggerEvent(m_pProvider->GetEventIndex(name), immediate, bias);
}

void AudioManager::ChangeEventVolume(const std::string& name, float scale)
{
    if (m_pProvider) ChangeEventVolumeAt(m_pProvider->GetEventIndex(name), scale);
}

void AudioManager::PlayLoop(const std::string& name)
{
    // By name a loop starts at full scale; another volume needs PlayLoopAt.
    if (m_pProvider) PlayLoopAt(m_pProvider->GetLoopIndex(name), 1.0f);
}

void AudioManager::StopLoop(const std::string& name, bool all)
{
    if (m_pProvider) StopLoopAt(m_pProvider->GetLoopIndex(name), all);
}

bool AudioManager::IsEventPlaying(const std::string& name)
{
    return m_pProvider && IsEventPlayingAt(m_pProvider->GetEventIndex(name));
}

bool AudioManager::IsLoopActive(const std::string& name)
{
    return m_pProvider && IsLoopActiveAt(m_pProvider->GetLoopIndex(name));
}

}  // namespace audio
