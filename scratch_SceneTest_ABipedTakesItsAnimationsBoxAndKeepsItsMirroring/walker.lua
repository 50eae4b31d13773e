BGScene = 
{ 
   Info = 
   { 
      BackgroundImg = "",
      Min = { 0.000000, 0.000000 },
      Max = { 1.000000, 1.000000 },
      Width = 9,
      Height = 9,
      TileSize = { 0.500000, 0.666666687 },
   }, 
   Background = 
   { 
      { 
         Type = "biped",
         Pos = { 0.500000, 0.500000 },
         Size = { 0.900000, 0.900000 },
         Dir = { 0.000000, 0.000000 },
         Sort = 0.000000,
         Rotation = 0.000000,
         Biped = "bg_walker",
         Flipped = 1,
      }, 
   }, 
   Paths = 
   { 
   }, 
}

