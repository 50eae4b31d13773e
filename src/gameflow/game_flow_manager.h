#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gameflow/game_state.h"
#include "gameflow/transition_manager.h"
#include "num/named_set.h"

struct lua_State;

namespace camera {
class FbCamera;
}

namespace gameflow {

// The state machine of the game's screens and the engine's frame. It owns
// the states by name (letter case ignored), enters a requested state at the
// end of a frame once its delay has run out, runs screen transitions and a
// queue of delayed scripts in the console's Lua state, and once a frame
// ticks and renders the current state.
class GameFlowManager : public num::NamedSet<GameState*> {
public:
    typedef void (*FrameCallback)(float dt);

    struct DelayedScript {
        float m_Remaining;
        std::string m_Script;
    };

    static GameFlowManager& Instance();
    ~GameFlowManager() override;

    // One engine frame, driven by the application. The widgets deleted
    // during it are destroyed at its end, unless it runs inside another
    // frame (util::FrameScope), whose end they then wait for.
    void Tick();
    // Renders the current state; when it could not draw its frame, waits
    // 100 ms and asks for a device reset unless the game is paused, or runs
    // full screen while inactive or with Alt held. False when not drawn.
    bool Render();
    // The frame asked for from inside a frame: the current state drawn and
    // presented once, nothing ticked and no device recovery tried (the next
    // whole frame does that).
    void DrawAsItStands();

    // Takes ownership; null (and the state deleted) when the name is taken.
    GameState* AddState(const std::string& name, GameState* state);
    // The named state is entered at the end of the frame in which the delay
    // runs out; a later request replaces a pending one.
    void GoState(const std::string& name, float delay);
    // Enters the named state at once.
    void JumpState(const std::string& name);
    // Leaves the current state and enters the given one at once.
    void EnterState(GameState* state);

    void StartTransition(const std::string& kind, const std::string& targetState, const std::string& script,
                         const TransitionCallback& callback);
    TransitionManager& GetTransitionManager() { return m_Transitions; }

    void DelayScript(const std::string& script, float delay);
    // The first queued entry with this script, letter case ignored.
    void RemoveDelayedScript(const std::string& script);
    // Every entry with this script; an empty text empties the queue.
    void RemoveDelayedScripts(const std::string& script);
    const std::vector<DelayedScript>& GetDelayedScripts() const { return m_DelayedScripts; }

    // False for 0.3 s after every focus gain (and the program's start) and
    // while the application is paused.
    bool IsActive() const;
    // Forwarded to the current state unless a transition runs.
    virtual void Navigate(int32_t dx, int32_t dy, int32_t action);

    // Null before the first state is entered.
    GameState* GetCurrentState() const { return m_pCurrentState; }
    GameState* GetLastState() const { return m_pLastState; }
    GameState* GetPendingState() const { return m_pTransitionState; }
    float GetPendingDelay() const { return m_PendingDelay; }
    // "unknown" when there is none.
    std::string GetCurrentStateName() const;
    std::string GetLastStateName() const;
    // The frame timer's total time at which the window last gained the focus.
    void SetFocusTime(float seconds) { m_FocusTime = seconds; }
    float GetFocusTime() const { return m_FocusTime; }

    // The camera handed to every screen made by "AddGameScreen"; the game's.
    camera::FbCamera* GetCamera() const { return m_pCamera; }
    void SetCamera(camera::FbCamera* camera) { m_pCamera = camera; }
    void SetFrameCallback(FrameCallback callback) { m_pFrameCallback = callback; }
    FrameCallback GetFrameCallback() const { return m_pFrameCallback; }
    void SetPauseWhenInactive(bool pause) { m_PauseWhenInactive = pause; }
    bool GetPauseWhenInactive() const { return m_PauseWhenInactive; }

    // Leaves the current state and deletes every state.
    void Shutdown();

    // "GameFlowManager" and the script functions of the game flow.
    static void RegisterLua(lua_State* L);

private:
    GameFlowManager();
    GameFlowManager(const GameFlowManager&) = delete;
    GameFlowManager& operator=(const GameFlowManager&) = delete;

    void TickFrame();
    // Counts the queue down; true when a script ran, which ends the frame.
    bool RunDelayedScript(float dt);

    camera::FbCamera* m_pCamera = nullptr;
    bool m_PauseWhenInactive = true;
    // A frame ran before any state was asked for; said once in the log.
    bool m_SaidNoState = false;
    GameState* m_pCurrentState = nullptr;
    GameState* m_pLastState = nullptr;
    GameState* m_pTransitionState = nullptr;
    float m_PendingDelay = 0.0f;
    TransitionManager m_Transitions;
    float m_FocusTime = 0.0f;
    FrameCallback m_pFrameCallback = nullptr;
    std::vector<DelayedScript> m_DelayedScripts;
};

}  // namespace gameflow
