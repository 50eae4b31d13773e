BGScene = 
{ 
   Info = 
   { 
      BackgroundImg = "",
      Min = { 0.000000, 0.000000 },
      Max = { 0.400000036, 0.400000036 },
      Width = 0,
      Height = 0,
      TileSize = { 0.000000, 0.000000 },
   }, 
   Background = 
   { 
      { 
         Type = "Lamp",
         Pos = { -0.300000, -0.300000 },
         Size = { 0.100000, 0.100000 },
         Dir = { 0.000000, 0.000000 },
         Sort = 1.000000,
         Rotation = 0.000000,
         Label = "",
      }, 
      { 
         Type = "Lamp",
         Pos = { -0.050000, -0.050000 },
         Size = { 0.100000, 0.100000 },
         Dir = { 0.000000, 0.000000 },
         Sort = -1.000000,
         Rotation = 0.000000,
         Label = "",
      }, 
   }, 
   Paths = 
   { 
   }, 
   BackgroundTiles = 
   { 
   }, 
}

