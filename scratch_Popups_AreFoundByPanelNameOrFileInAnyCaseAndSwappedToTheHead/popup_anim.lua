StartAnimations = {}
EndAnimations = {}
