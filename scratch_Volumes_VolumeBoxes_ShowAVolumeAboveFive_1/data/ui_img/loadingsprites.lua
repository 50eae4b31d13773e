-- Sprites of the loading screen.
Sprites =
{
   { Name = "loading_back", ImageFile = "ui_img/bar_empty.png", SpriteC = 1 },
   { Name = "loading_bar", ImageFile = "ui_img/bar_full.png", SpriteC = 1 },
}
