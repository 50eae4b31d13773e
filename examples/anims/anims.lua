-- Build script: turns the animation descriptions of this folder into the
-- binary animations the game loads.
--
--   cd examples/anims
--   tarvik anims.lua "BuildAnimations()"
--
-- Every anim/*.sbp and bganim/*.sbp is converted into a .bpp file beside it,
-- named in lower case ("anim/Jump.sbp" gives "anim/jump.bpp"); a FIFO,
-- device or socket of such a name is passed over, as a folder is. When an
-- animation cannot be written the call ends with a Lua error naming how many
-- failed, so the tool exits with status 1 and the build stops.
--
-- Calling the engine function directly does the same:
--   tarvik anims.lua "ConvertAnimations()"

function BuildAnimations()
    LOG("Converting the animations of anim/ and bganim/")
    ConvertAnimations()
    LOG("Animations converted")
end
