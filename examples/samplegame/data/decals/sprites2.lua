-- The decals the level editor offers. Each sprite is named by its image
-- file, so a decal placed from the picker finds its picture without the set
-- being loaded.
Sprites =
{
   { Name = "decals/star.png", ImageFile = "decals/star.png", SpriteC = 1 },
   { Name = "decals/ring.png", ImageFile = "decals/ring.png", SpriteC = 1 },
   { Name = "decals/leaf.png", ImageFile = "decals/leaf.png", SpriteC = 1 },
}
