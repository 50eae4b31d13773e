BGScene = { Background = {
        { Type = "biped", Pos = { 0.5, 0.5 }, Size = { 0.9, 0.9 }, Biped = "bg_walker", Flipped = 1 } } }