#pragma once

namespace audio {

// The engine's sound output. The window pauses it while the game is in the
// background and resumes it when the game comes back.
class Audio {
public:
    static Audio& Instance();
    virtual ~Audio() {}

    // Both act only while the output device is started.
    void Pause();
    void Resume();

    bool IsStarted() const { return m_Started; }
    bool IsPaused() const { return m_Paused; }

protected:
    Audio() = default;

    bool m_Started = false;
    bool m_Paused = false;

private:
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
};

}  // namespace audio
