#include "audio/bass_audio.h"

#include <cctype>

#include "bass/bass.h"
#include "util/log.h"
#include "util/text_case.h"
#include "vfs/vfs.h"

namespace audio {

namespace {

const DWORD MUSIC_FLAGS = BASS_MUSIC_RAMPS | BASS_MUSIC_PRESCAN;

}  // namespace

Audio& Audio::Instance()
{
    static BassAudio s_Audio;
    return s_Audio;
}

void BassAudio::Init(const std::string& bankFile)
{
    // A device already running (a second Init) stays as it is; only a
    // device that does not start leaves the object disabled.
    if (!m_Enabled && !BASS_Init(1, 44100, 0, nullptr, nullptr) && BASS_ErrorGetCode() != BASS_ERROR_ALREADY) {
        LOG_MSG(util::MSG_WARNING) << "Unable to load BASS sound system!";
        return;
    }
    // A machine without a sound output still plays: silent, and said.
    if (!m_Enabled && BASS_GetDevice() == 0)
        LOG_MSG(util::MSG_WARNING) << "No sound output found: the game runs silent";
    Audio::Init(bankFile);
}

void BassAudio::Shutdown()
{
    if (!m_Enabled) return;
    BASS_Free();
    m_Enabled = false;
    // The library's samples and music went with it: a later Init starts
    // afresh, reading its bank, segments and files again.
    Forget();
}

uint32_t BassAudio::CreateSample(vfs::FileBuffer& file, bool loop)
{
    const HSAMPLE handle =
        BASS_SampleLoad(TRUE, file.GetData(), 0, file.GetSize(), MAX_PLAYBACKS, loop ? BASS_SAMPLE_LOOP : 0);
    if (handle == 0) return 0;
    auto* sample = new Sample;
    sample->m_Size = file.GetSize();
    sample->m_Name = file.GetName();
    sample->m_Key = m_Samples.GetKey(sample->m_Name);
    sample->m_Sample = handle;
    if (!m_Samples.AddElement(sample->m_Name, sample)) delete sample;
    return m_Samples.GetKey(file.GetName());
}

uint32_t BassAudio::PlaySample(uint32_t sampleHandle, float scale)
{
    if (!m_Enabled || m_SFXVolume <= 0) return 0;
    const Sample* sample = m_Samples.GetElementByKey(sampleHandle);
    if (!sample || !sample->m_Sample) return 0;
    const HCHANNEL channel = BASS_SampleGetChannel(sample->m_Sample, FALSE);
    if (channel) {
        BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, EffectVolume(scale));
        BASS_ChannelPlay(channel, TRUE);
    }
    return channel;
}

void BassAudio::SetChannelVolume(uint32_t channel, float scale)
{
    BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, EffectVolume(scale));
}

void BassAudio::SetChannelPitch(uint32_t channel, float pitch)
{
    BASS_ChannelSetAttribute(channel, BASS_ATTRIB_TEMPO_PITCH, pitch);
}

bool BassAudio::IsChannelPlaying(uint32_t channel)
{
    return m_Enabled && channel != 0 && BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING;
}

void BassAudio::StopSound(uint32_t channel)
{
    if (m_Enabled) BASS_ChannelStop(channel);
}

void BassAudio::StopMusic()
{
    if (!m_Enabled || !m_MusicChannel) return;
    // A module stays loaded here; the next music frees it.
    BASS_ChannelStop(m_MusicChannel);
    m_MusicChannel = 0;
}

void BassAudio::Pause()
{
    if (m_Enabled) BASS_Pause();
}

void BassAudio::Resume()
{
    if (m_Enabled) BASS_Start();
}

int BassAudio::GetSampleLength(uint32_t sampleHandle)
{
    const Sample* sample = m_Samples.GetElementByKey(sampleHandle);
    if (!sample || !sample->m_Sample) return 0;
    BASS_SAMPLE info;
    if (!BASS_SampleGetInfo(sample->m_Sample, &info)) return 0;
    return static_cast<int>(info.length);
}

void BassAudio::SetMusicVolume(int volume)
{
    Audio::SetMusicVolume(volume);
    if (m_MusicChannel) BASS_ChannelSetAttribute(m_MusicChannel, BASS_ATTRIB_VOL, MusicVolume());
}

void BassAudio::DropMusic()
{
    if (!m_MusicChannel) return;
    StopSound(m_MusicChannel);
    // Fails, harmlessly, when the music is a sample's channel.
    BASS_MusicFree(m_MusicChannel);
    m_MusicChannel = 0;
}

uint32_t BassAudio::PlaySampleAsMusic(uint32_t sampleHandle, float scale, bool loop)
{
    if (!m_Enabled) return 0;
    m_MusicScale = scale;
    // Sample music is left out at the lowest volumes; what plays goes on.
    if (m_MusicVolume <= 5) return 0;
    DropMusic();
    m_CurrentMusic.clear();
    const Sample* sample = m_Samples.GetElementByKey(sampleHandle);
    if (!sample || !sample->m_Sample) return 0;
    const HCHANNEL channel = BASS_SampleGetChannel(sample->m_Sample, FALSE);
    if (channel) {
        m_MusicChannel = channel;
        SetMusicVolume(m_MusicVolume);
        BASS_ChannelPlay(channel, TRUE);
        if (loop) BASS_ChannelFlags(channel, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
    }
    return channel;
}

uint32_t BassAudio::PlayModule(const std::string& file, float scale, bool loop)
{
    DropMusic();
    // A module that failed once is not read (nor reported) again, so a
    // missing theme asked for every frame costs nothing.
    if (m_BrokenSamples.ElementExists(file)) return 0;
    vfs::FileBuffer buffer;
    HMUSIC music = 0;
    std::string why;
    const bool read = vfs::VFS::Instance().LoadFile(file, buffer, &why);
    if (read) {
        music = BASS_MusicLoad(TRUE, buffer.GetData(), 0, buffer.GetSize(),
                               MUSIC_FLAGS | (loop ? BASS_MUSIC_LOOP : 0), 0);
    }
    if (!music) {
        if (read)
            MarkUnplayable(file, "it is no music the game can play");
        else
            MarkBroken(file, why);
        return 0;
    }
    LOG_MSG(util::MSG_COMMENT) << "Playing music " << file;
    m_MusicChannel = music;
    m_MusicScale = scale;
    SetMusicVolume(m_MusicVolume);
    BASS_ChannelPlay(music, TRUE);
    return music;
}

uint32_t BassAudio::PlayMusic(const std::string& file, float scale, bool loop)
{
    if (!m_Enabled) return 0;
    if (IsChannelPlaying(m_MusicChannel) && util::EqualNoCase(file, m_CurrentMusic)) return m_MusicChannel;
    if (file.empty()) return 0;
    const std::string extension = vfs::GetExtension(file);
    if (extension == "ogg" || extension == "mp3" || extension == "wav") {
        DropMusic();
        const uint32_t sample = LoadSample(file, loop);
        if (sample) PlaySampleAsMusic(sample, scale, loop);
    } else {
        PlayModule(file, scale, loop);
    }
    m_CurrentMusic = file;
    return m_MusicChannel;
}

}  // namespace audio
