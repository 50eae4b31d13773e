#include "audio/audio.h"

namespace audio {

Audio& Audio::Instance()
{
    static Audio s_Audio;
    return s_Audio;
}

void Audio::Pause()
{
    if (m_Started) m_Paused = true;
}

void Audio::Resume()
{
    if (m_Started) m_Paused = false;
}

}  // namespace audio
