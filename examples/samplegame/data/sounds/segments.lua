-- The sample's music: each segment names a music file (a tracker module, or
-- an OGG, MP3 or WAV file) and the volume it plays at (Bias, 0 to 1). The
-- game plays the segment "menu" from its start, looping.
AudioSegments =
{
   { Name = "menu", File = "sounds/theme.mod", Bias = 0.8 },
}
