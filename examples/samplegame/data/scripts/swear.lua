-- Words the text filter replaces in names players type: each entry lists
-- the words it catches (From, a word or a list; "?" matches any character)
-- and what stands in their place (To, "-" when left out).
Swear =
{
   { From = { "darn", "heck" }, To = "****" },
}
