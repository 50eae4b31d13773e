#pragma once
// The Lua state tarvik runs a build script in, made and closed in one place
// so that whatever checks the tool's script interface sees exactly the names
// the tool offers.

namespace LuaPlus {
class LuaState;
}

namespace tarvik {

// A fresh state with the engine's whole script interface (the game's names
// registered as well) and the UI set for a run in which no frame comes:
// what a script deletes goes as its call returns. Null when the state
// cannot be made.
LuaPlus::LuaState* CreateToolState();

// Closes a state made by CreateToolState. The scripts' finalizers run as
// scripts inside engine code do, with every manager standing; the UI then
// lets go of what they made, while what it reaches at its end (the fonts,
// the sprites) is still there, and is left as it was before the state came.
void CloseToolState(LuaPlus::LuaState* state);

}  // namespace tarvik
