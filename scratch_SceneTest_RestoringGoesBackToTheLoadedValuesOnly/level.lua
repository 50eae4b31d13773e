BGScene = { Background = {
        { Type = "rotdecal", Pos = { 0.5, 0.5 }, Size = { 0.1, 0.1 }, Dir = { 1, 0 }, Rotation = 10, Alpha = 0.5,
          Additive = 1, SpriteImg = "fan.tga" } } }