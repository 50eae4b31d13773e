Credits =
{
   "PROGRAMMING_TXT", "Tools team",
   "ART_TXT", "Art team",
}
