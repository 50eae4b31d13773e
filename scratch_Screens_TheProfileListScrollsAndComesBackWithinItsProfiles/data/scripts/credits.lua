-- The credits screen shows these lines from the top; a leading "*" marks a
-- highlighted line.
CREDITS =
{
   "*tarvik sample game",
   "",
   "*Programming",
   "The tarvik developers",
   "",
   "*Font",
   "DejaVu Sans (DejaVu fonts licence)",
   "",
   "*Thanks",
   "Everyone who played",
}
