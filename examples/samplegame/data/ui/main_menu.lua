-- The main menu's background level, drawn behind the panel of
-- "ui/main_menu.ui". Positions (an element's top-left corner) and sizes are
-- in units of a 1024 x 768 screen: 1 across is 1024 pixels and 1 down is
-- 768, at any screen size, so the sample's 640 x 480 window shows 0 to 0.625
-- of either. The backdrop covers a screen of up to 1024 x 768; the decals sit
-- in the window's corners, beside the buttons. F2 over the menu edits it.
BGScene = {
   Info = { Width = 1, Height = 1, TileSize = { 1, 1 } },
   BackgroundTiles = { { Img = "ui_img/backdrop.png", x = 0, y = 0, Rot = 0 } },
   Background = {
      { Type = "decal", Pos = { 0.0625, 0.083333 }, Size = { 0.046875, 0.0625 }, Sort = -1,
        SpriteImg = "decals/ring.png" },
      { Type = "decal", Pos = { 0.5625, 0.083333 }, Size = { 0.046875, 0.0625 }, Sort = -1, Rotation = -30,
        SpriteImg = "decals/leaf.png" },
      { Type = "decal", Pos = { 0.09375, 0.520833 }, Size = { 0.0625, 0.083333 }, Sort = -1, Rotation = 30,
        SpriteImg = "decals/leaf.png" },
      { Type = "decal", Pos = { 0.53125, 0.520833 }, Size = { 0.0625, 0.083333 }, Sort = -1,
        SpriteImg = "decals/ring.png" },
   },
}
