#pragma once

namespace gameflow {

// One state of the game's flow (a menu, a level, ...). The window's focus
// reaches the current state through these two; the base ignores both.
class GameState {
public:
    virtual ~GameState() {}
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
};

}  // namespace gameflow
