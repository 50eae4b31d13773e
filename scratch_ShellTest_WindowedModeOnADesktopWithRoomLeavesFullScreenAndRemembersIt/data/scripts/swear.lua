-- Words the text filter replaces in names players type.
Swear =
{
   "darn",
   "heck",
}
