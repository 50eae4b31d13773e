-- How popups enter and leave: one animation each, so runs are repeatable.
StartAnimations = { "DropIn" }
EndAnimations = { "FadeOut" }

DropIn =
{
   { From = { 0, -0.2 }, To = { 0, 0 }, Duration = 0.3, XFade = { 0, 1 } },
}

FadeOut =
{
   { Duration = 0.25, XFade = { 1, 0 } },
}
