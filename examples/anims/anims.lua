-- Build script: turns the animation descriptions of this folder into the
-- binary animations the game loads. It writes beside the descriptions, so
-- run it in a copy of the folder, from the top of the checkout:
--
--   rm -rf build/anims && cp -r examples/anims build/anims
--   ( cd build/anims && ../tools/tarvik/tarvik anims.lua "BuildAnimations()" )
--
-- (examples/anims/run.sh and examples/run.sh make the copy themselves.)
--
-- Every anim/*.sbp and bganim/*.sbp is converted into a .bpp file beside it,
-- named in lower case ("anim/Jump.sbp" gives "anim/jump.bpp"); a FIFO,
-- device or socket of such a name is passed over, as a folder is. When an
-- animation cannot be written the call ends with a Lua error naming how many
-- failed, so the tool exits with status 1 and the build stops.
--
-- Calling the engine function directly does the same:
--   ../tools/tarvik/tarvik anims.lua "ConvertAnimations()"

function BuildAnimations()
    LOG("Converting the animations of anim/ and bganim/")
    ConvertAnimations()
    LOG("Animations converted")
end
