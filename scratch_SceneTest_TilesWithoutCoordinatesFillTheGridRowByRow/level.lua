BGScene = {
        Info = { Width = 3, Height = 2, TileSize = { 0.25, 0.25 } },
        BackgroundTiles = { { Img = "t0.tga" }, { Img = "t1.tga" }, "skipped", { Img = "t3.tga", Rot = 2 },
                            { Img = "t4.tga", x = 0, y = 0 } } }