#pragma once
// Inside the BASS layer: pulling the output mix by hand. With device 0 (no
// output) this is how channels advance, which lets tests check what plays.
namespace bass {

// Mixes frames of interleaved stereo floats into out (which is overwritten),
// as the output device's callback does.
void MixForTest(float* out, int frames);

}  // namespace bass
