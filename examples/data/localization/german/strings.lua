Strings =
{
   "START_TXT", "Starten",
   "OPTIONS_TXT", "Einstellungen",
   "QUIT_TXT", "Beenden",
   "RESOLUTION_TOO_SMALL", "Auflösung zu klein",
}
