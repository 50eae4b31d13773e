-- How popups enter and leave: one animation each, so runs are repeatable.
-- A panel's movers run one after another, so each animation is a single
-- move: a fade beside it would hold the panel still until the fade ends (and
-- a panel's root draws no image to fade). The dimming behind the popups
-- fades in and out on its own.
StartAnimations = { "DropIn" }
EndAnimations = { "LiftOut" }

DropIn =
{
   { From = { 0, -0.2 }, To = { 0, 0 }, Duration = 0.3 },
}

-- From where the panel stands up off the top of the screen; the popup hides
-- when the move ends.
LiftOut =
{
   { To = { 0, -1 }, Duration = 0.3 },
}
