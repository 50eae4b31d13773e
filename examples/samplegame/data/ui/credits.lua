-- The credits screen's background level, drawn behind the panel of
-- "ui/credits.ui", in the units of "ui/main_menu.lua" (a 1024 x 768
-- screen): the backdrop and a decal in three corners of the 640 x 480
-- window, away from the centred rows and the Back button.
BGScene = {
   Info = { Width = 1, Height = 1, TileSize = { 1, 1 } },
   BackgroundTiles = { { Img = "ui_img/backdrop.png", x = 0, y = 0, Rot = 0 } },
   Background = {
      { Type = "decal", Pos = { 0.5625, 0.083333 }, Size = { 0.046875, 0.0625 }, Sort = -1,
        SpriteImg = "decals/star.png" },
      { Type = "decal", Pos = { 0.0625, 0.541667 }, Size = { 0.0625, 0.083333 }, Sort = -1, Rotation = -20,
        SpriteImg = "decals/leaf.png" },
      { Type = "decal", Pos = { 0.0625, 0.083333 }, Size = { 0.0625, 0.083333 }, Sort = -1,
        SpriteImg = "decals/ring.png" },
   },
}
