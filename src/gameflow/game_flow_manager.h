#pragma once
#include "gameflow/game_state.h"

namespace gameflow {

// The game's flow through its states.
class GameFlowManager {
public:
    static GameFlowManager& Instance();

    // Null before the first state is entered.
    GameState* GetCurrentState() const { return m_pCurrentState; }
    // The frame timer's total time at which the window last gained the focus.
    void SetFocusTime(float seconds) { m_FocusTime = seconds; }
    float GetFocusTime() const { return m_FocusTime; }

private:
    GameFlowManager() = default;
    GameFlowManager(const GameFlowManager&) = delete;
    GameFlowManager& operator=(const GameFlowManager&) = delete;

    GameState* m_pCurrentState = nullptr;
    float m_FocusTime = 0.0f;
};

}  // namespace gameflow
