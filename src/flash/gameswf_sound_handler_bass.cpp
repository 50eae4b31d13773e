/*
 * Keeps a table in which a sound handle is the index of its BASS sample, with 0 for a handle that
 * has none. create_sound adds only such empty entries, and the calls that stop, free or play a
 * sample look it up through SampleOf and give up on 0.
 */
#include "flash/gameswf_sound_handler_bass.h"

namespace gameswf {

sound_handler_bass::sound_handler_bass() : m_Open(1) {}

sound_handler_bass::~sound_handler_bass() = default;

sound_handler* create_sound_handler_bass() { return new sound_handler_bass(); }

// One test covers bad handles and empty entries: with two entries, -1 and 2 give 0 without
// touching the table.
HSAMPLE sound_handler_bass::SampleOf(int sound_handle) const
{
    if (sound_handle < 0 || sound_handle >= static_cast<int>(m_Samples.size())) return 0;
    return m_Samples[sound_handle];
}

int sound_handler_bass::create_sound(void*, int, int, format_type, int, bool)
{
    if (!m_Open) return 0;
    log_error("Unable to load sound\n");
    log_error("BASS Error Code %i\n", BASS_ErrorGetCode());
    // The new handle is the size after the push minus one, so the first sound gets 0.
    m_Samples.push_back(0);
    return static_cast<int>(m_Samples.size()) - 1;
}

int sound_handler_bass::load_sound(const char*) { return 0; }

void sound_handler_bass::append_sound(int, void*, int) {}

void sound_handler_bass::play_sound(character*, int, int) {}

void sound_handler_bass::set_volume(int, int) {}

void sound_handler_bass::set_max_volume(int) {}

void sound_handler_bass::stop_sound(int sound_handle)
{
    const HSAMPLE sample = SampleOf(sound_handle);
    if (!sample) return;
    BASS_SampleStop(sample);
    m_Samples[sound_handle] = 0;
}

void sound_handler_bass::stop_all_sounds() {}

void sound_handler_bass::delete_sound(int sound_handle)
{
    const HSAMPLE sample = SampleOf(sound_handle);
    if (!sample) return;
    BASS_SampleFree(sample);
    m_Samples[sound_handle] = 0;
}

BOOL sound_handler_bass::play_sample(int sound_handle, int)
{
    const HSAMPLE sample = SampleOf(sound_handle);
    if (!sample) return 0;
    const HCHANNEL channel = BASS_SampleGetChannel(sample, FALSE);
    if (!channel) return 0;
    return BASS_ChannelPlay(channel, TRUE);
}

}  // namespace gameswf
