-- The sample's sound bank: each entry is one variant of a sound name; a name
-- with several entries plays one of them at random. The engine plays the
-- interface sounds by these names. SoundBias is the variant's volume (0.1 to
-- 1.0); PitchRand moves each play's pitch up or down by up to that many
-- semitones. The files are made by make_sounds.
SoundBank =
{
   { Name = "button_press", Filename = "sounds/press.wav", SoundBias = 0.8, PitchRand = 0.5 },
   { Name = "BUTTON_OVER", Filename = "sounds/rollover.wav", SoundBias = 0.5 },
   { Name = "button_rollover", Filename = "sounds/rollover.wav", SoundBias = 0.6 },
   { Name = "screen_transition", Filename = "sounds/transition.wav", SoundBias = 0.6 },
   { Name = "textbox_new_text", Filename = "sounds/key.wav", SoundBias = 0.5, PitchRand = 1 },
}
