#pragma once
// Hooks of our BASS layer for tests and benchmarks: the no-sound device and
// its clock, a capture of the mixed output, and an injected device failure.
#include <cstdint>

namespace bass {

// While set, BASS_Init opens the no-sound device whatever device it is asked
// for.
void UseNoSoundDevice(bool on);
// The next BASS_Init fails as a machine without a working driver would
// (BASS_ERROR_DRIVER).
void FailNextInit();
// True while the library is initialised on the no-sound device.
bool IsNoSoundDevice();

// On the no-sound device: mixes the given time of output now, in blocks of
// at most 1024 frames, as the output device's callback would (the fraction
// of a frame left over is carried to the next call). False, and nothing
// mixed, when the library runs on a real output. While the output is paused
// (BASS_Pause) nothing is mixed and the clock does not move.
bool AdvanceClock(double seconds);
bool AdvanceFrames(uint32_t frames);

// Receives every mixed block, interleaved stereo floats, from whichever
// thread mixed it and with the library's lock held: the hook must not call
// the library. Null removes it.
typedef void (*CaptureHook)(const float* stereo, int frames, void* user);
void SetCaptureHook(CaptureHook hook, void* user);

}  // namespace bass
