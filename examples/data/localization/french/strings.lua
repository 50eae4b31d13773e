Strings =
{
   "START_TXT", "Commencer",
   "OPTIONS_TXT", "Options",
   "QUIT_TXT", "Quitter",
   "RESOLUTION_TOO_SMALL", "Résolution trop petite",
}
