#pragma once
// The engine's answer to the SWF player's sound requests. SWF sound is
// switched off in this engine: no sound of a movie becomes a BASS sample, the
// player's requests to play do nothing, and every sound it defines is
// reported in the player's log. The table of samples is still kept, one entry
// per sound handle, so the calls that stop, free and play samples work.
#include <vector>

#include "bass/bass.h"
#include "gameswf/gameswf.h"

namespace gameswf {

class sound_handler_bass : public sound_handler {
public:
    sound_handler_bass();
    ~sound_handler_bass() override;

    int create_sound(void* data, int data_bytes, int sample_count, format_type format, int sample_rate,
                     bool stereo) override;
    int load_sound(const char* url) override;
    void append_sound(int sound_handle, void* data, int data_bytes) override;
    void play_sound(character* listener, int sound_handle, int loop_count) override;
    void set_volume(int sound_handle, int volume) override;
    void set_max_volume(int volume) override;
    // Stops the handle's sample and forgets it (the sample stays loaded).
    void stop_sound(int sound_handle) override;
    void stop_all_sounds() override;
    // Frees the handle's sample; the entry is cleared so it is never freed twice.
    void delete_sound(int sound_handle) override;

    // Starts a channel of the handle's sample from its beginning; what
    // BASS_ChannelPlay answered, or 0 without a sample or a channel. The
    // player never calls this.
    BOOL play_sample(int sound_handle, int loop_count);

protected:
    HSAMPLE SampleOf(int sound_handle) const;

    int m_Open;
    std::vector<HSAMPLE> m_Samples;
};

sound_handler* create_sound_handler_bass();

}  // namespace gameswf
