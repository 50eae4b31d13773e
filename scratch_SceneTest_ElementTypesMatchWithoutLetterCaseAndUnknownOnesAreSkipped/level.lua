BGScene = { Background = {
        { Type = "PanDecal", Pos = { 0.5, 0.5 }, Size = { 0.1, 0.1 }, SpriteImg = "cloud.tga" },
        { Type = "Teapot", Pos = { 0.2, 0.2 } },
        { Pos = { 0.3, 0.3 } },
        "not a record",
        { Type = "LAMP", Label = "x" } } }