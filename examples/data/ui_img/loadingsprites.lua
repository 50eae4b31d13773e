Sprites =
{
   { Name = "loading_bar", File = "textures/loading.raw", UV = { 0, 0, 256, 32 } },
   { Name = "loading_back", File = "textures/loading.raw", UV = { 0, 32, 256, 64 } },
}
