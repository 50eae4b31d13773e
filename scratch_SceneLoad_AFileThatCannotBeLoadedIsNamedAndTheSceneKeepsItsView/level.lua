BGScene = { Info = { Width = 4 } }
