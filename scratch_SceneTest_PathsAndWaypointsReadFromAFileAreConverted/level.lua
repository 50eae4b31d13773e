BGScene = {
        Paths = { { ID = 1, Nodes = { { 0.5, 0.5 }, "bad", { 1, 2, 3 }, { 0.25, 0.75 } } } },
        Waypoints = { { Pos = { 0.5, 0.25 } }, 7, { ID = 8 } } }