BGScene = 
{ 
   Info = 
   { 
      BackgroundImg = "",
      Min = { 0.000000, 0.000000 },
      Max = { 1.000000, 1.000000 },
      Width = 2,
      Height = 2,
      TileSize = { 0.500000, 0.500000 },
   }, 
   Background = 
   { 
      { 
         Type = "decal",
         Pos = { 0.100000, 0.200000 },
         Size = { 0.250000, 0.125000 },
         Dir = { 0.000000, 0.000000 },
         Sort = 0.000000,
         Rotation = 15.000000,
         SpriteImg = "rock.tga",
         Additive = 0,
         Alpha = 0.500000,
      }, 
      { 
         Type = "rotdecal",
         Pos = { 1.700000, 0.600000 },
         Size = { 0.050000, 0.050000 },
         Dir = { 1.000000, 0.000000 },
         Sort = 0.500000,
         Rotation = 0.000000,
         SpriteImg = "fan.tga",
         Additive = 0,
         Alpha = 1.000000,
      }, 
      { 
         Type = "uvdecal",
         Pos = { 0.300000, 0.400000 },
         Size = { 0.200000, 0.200000 },
         Dir = { 0.100000, 0.000000 },
         Sort = 1.000000,
         Rotation = 0.000000,
         SpriteImg = "water.tga",
         Additive = 0,
         Alpha = 1.000000,
      }, 
      { 
         Type = "bobdecal",
         Pos = { 0.550000, 0.150000 },
         Size = { 0.100000, 0.300000 },
         Dir = { 0.000000, 0.200000 },
         Sort = 2.000000,
         Rotation = 0.000000,
         SpriteImg = "weed.tga",
         Additive = 0,
         Alpha = 1.000000,
      }, 
      { 
         Type = "glowdecal",
         Pos = { 0.900000, 0.900000 },
         Size = { 0.300000, 0.300000 },
         Dir = { 0.000000, 0.000000 },
         Sort = 3.000000,
         Rotation = 0.000000,
         SpriteImg = "glow.tga",
         Additive = 1,
         Alpha = 1.000000,
      }, 
      { 
         Type = "biped",
         Pos = { 0.600000, 0.700000 },
         Size = { 0.000000, 0.000000 },
         Dir = { 0.000000, 0.000000 },
         Sort = 4.000000,
         Rotation = 0.000000,
         Biped = "nobody",
         Flipped = 0,
      }, 
      { 
         Type = "Lamp",
         Pos = { 0.700000, 0.100000 },
         Size = { 0.020000, 0.040000 },
         Dir = { 0.000000, 0.000000 },
         Sort = 5.000000,
         Rotation = 0.000000,
         Label = "porch",
      }, 
      { 
         Type = "pandecal",
         Pos = { 0.250000, 0.050000 },
         Size = { 0.400000, 0.100000 },
         Dir = { 0.050000, 0.000000 },
         Sort = -2.000000,
         Rotation = 0.000000,
         SpriteImg = "cloud.tga",
         Additive = 0,
         Alpha = 1.000000,
      }, 
      { 
         Type = "softbody",
         Pos = { 0.450000, 0.350000 },
         Size = { 0.150000, 0.200000 },
         Dir = { 0.000000, 0.000000 },
         Sort = -1.000000,
         Rotation = 0.000000,
         Softbody = "missing.sbd",
         Alpha = 0.750000,
         Additive = 0,
      }, 
      { 
         Type = "partsys",
         Pos = { 0.050000, 0.800000 },
         Size = { 0.300000, 0.050000 },
         Dir = { 0.000000, 0.000000 },
         Sort = -0.500000,
         Rotation = 0.000000,
         PartSys = "missing.p2d",
      }, 
   }, 
   Paths = 
   { 
      { 
         ID = 3,
         Nodes = 
         { 
{ 0.100000, 0.100000 }, 
{ 0.500000, 0.250000 }, 
{ 0.900000, 0.100000 }, 
         }, 
      }, 
      { 
         ID = 7,
         Nodes = 
         { 
{ 0.200000, 0.800000 }, 
{ 0.300000, 0.850000 }, 
         }, 
      }, 
   }, 
   BackgroundTiles = 
   { 
      { 
         Img = "a.tga",
         x = 0,
         y = 0,
         Rot = 0,
      }, 
      { 
         Img = "b.tga",
         x = 1,
         y = 0,
         Rot = 1,
      }, 
      { 
         Img = "c.tga",
         x = 0,
         y = 1,
         Rot = 2,
      }, 
      { 
         Img = "d.tga",
         x = 1,
         y = 1,
         Rot = 3,
      }, 
   }, 
   Waypoints = 
   { 
      { 
         Pos = { 0.125000, 0.500000 },
         ID = 1,
      }, 
      { 
         Pos = { 0.750000, 0.625000 },
         ID = 4,
      }, 
   }, 
}

