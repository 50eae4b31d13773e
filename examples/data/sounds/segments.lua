AudioSegments =
{
   { Name = "menu", File = "sounds/menu.ogg", Loop = true },
   { Name = "game", File = "sounds/game.ogg", Loop = true },
}
