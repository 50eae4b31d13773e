Strings =
{
   "START_TXT", "Start",
   "OPTIONS_TXT", "Options",
   "QUIT_TXT", "Quit",
   "RESOLUTION_TOO_SMALL", "Resolution too small",
}
