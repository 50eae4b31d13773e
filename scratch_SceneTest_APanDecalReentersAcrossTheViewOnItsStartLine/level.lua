BGScene = { Info = { Width = 0, Max = { 4, 4 } }, Background = {
        { Type = "pandecal", Pos = { 1.8, 1.3 }, Size = { 0.2, 0.1 }, Dir = { 0.1, 0 } },
        { Type = "pandecal", Pos = { 1.5, 1.2 }, Size = { 0.2, 0.1 }, Dir = { 0.1, -0.1 } } } }