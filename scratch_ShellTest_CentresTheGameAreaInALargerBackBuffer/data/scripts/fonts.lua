-- The fonts of each language; SmallFont is the UI's default font.
FONTS =
{
   default =
   {
      { Name = "SmallFont", Face = "DejaVu Sans", Height = 16, Weight = 500 },
      { Name = "BigFont", Face = "DejaVu Sans", Height = 30, Weight = 700, Color = { 1, 0.9, 0.6, 1 } },
   },
   english = { MapTo = "default" },
}

