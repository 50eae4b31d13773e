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
   }, 
   Paths = 
   { 
   }, 
}

