
BGScene = {
   Info = { BackgroundImg = "", Min = { 0, 0 }, Max = { 1, 1 }, Width = 2, Height = 2, TileSize = { 0.5, 0.5 } },
   Background = {
      { Type = "decal", Pos = { 0.1, 0.2 }, Size = { 0.25, 0.125 }, Dir = { 0, 0 }, Sort = 0, Rotation = 15,
        SpriteImg = "rock.tga", Additive = 0, Alpha = 0.5 },
      { Type = "uvdecal", Pos = { 0.3, 0.4 }, Size = { 0.2, 0.2 }, Dir = { 0.1, 0 }, Sort = 1, SpriteImg = "water.tga" },
      { Type = "bobdecal", Pos = { 0.55, 0.15 }, Size = { 0.1, 0.3 }, Dir = { 0, 0.2 }, Sort = 2, SpriteImg = "weed.tga" },
      { Type = "rotdecal", Pos = { 1.7, 0.6 }, Size = { 0.05, 0.05 }, Dir = { 1, 0 }, Sort = 0.5, SpriteImg = "fan.tga" },
      { Type = "glowdecal", Pos = { 0.9, 0.9 }, Size = { 0.3, 0.3 }, Sort = 3, SpriteImg = "glow.tga", Additive = 1 },
      { Type = "pandecal", Pos = { 0.25, 0.05 }, Size = { 0.4, 0.1 }, Dir = { 0.05, 0 }, Sort = -2, SpriteImg = "cloud.tga" },
      { Type = "biped", Pos = { 0.6, 0.7 }, Sort = 4, Biped = "nobody" },
      { Type = "softbody", Pos = { 0.45, 0.35 }, Size = { 0.15, 0.2 }, Sort = -1, Softbody = "missing.sbd", Alpha = 0.75 },
      { Type = "partsys", Pos = { 0.05, 0.8 }, Size = { 0.3, 0.05 }, Sort = -0.5, PartSys = "missing.p2d" },
      { Type = "Lamp", Pos = { 0.7, 0.1 }, Size = { 0.02, 0.04 }, Sort = 5, Label = "porch" },
   },
   Paths = {
      { ID = 3, Nodes = { { 0.1, 0.1 }, { 0.5, 0.25 }, { 0.9, 0.1 } } },
      { ID = 7, Nodes = { { 0.2, 0.8 }, { 0.3, 0.85 } } },
   },
   BackgroundTiles = {
      { Img = "a.tga", x = 0, y = 0, Rot = 0 }, { Img = "b.tga", x = 1, y = 0, Rot = 1 },
      { Img = "c.tga", x = 0, y = 1, Rot = 2 }, { Img = "d.tga", x = 1, y = 1, Rot = 3 },
   },
   Waypoints = { { Pos = { 0.125, 0.5 }, ID = 1 }, { Pos = { 0.75, 0.625 }, ID = 4 } },
}
