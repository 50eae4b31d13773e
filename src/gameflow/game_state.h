#pragma once
#include <cstdint>
#include <string>

namespace gameflow {

// One screen or mode of a game (a menu, a level, the credits). The game-flow
// manager owns the states by name, enters and leaves them and drives the
// current one every frame; the window tells the current one of focus changes.
class GameState {
public:
    GameState() = default;
    virtual ~GameState() {}

    // Logs, stamps the enter time and makes the state active.
    virtual bool OnEnter();
    // Logs, plays "screen_transition" and makes the state inactive.
    virtual bool OnExit();
    // Counts the tick.
    virtual bool Tick(float dt);
    // Called instead of Tick while a screen transition runs.
    virtual bool TickInTransition(float dt) { return true; }
    // False when the frame could not be begun or presented.
    virtual bool Render() = 0;
    // Called just before every OnEnter.
    virtual void Reset() = 0;
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
    virtual std::string GetTypeName() const { return "state"; }
    // Keyboard or pad navigation: dy moves along a list, dx is left (-1) or
    // right (+1), action 1 presses and -1 goes back.
    virtual void Navigate(int32_t dx, int32_t dy, int32_t action) {}

    // The registration name, given by the manager.
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    // Starts a transition of a random kind to the back state, when there is one.
    void GoBack();
    void SetBackState(const std::string& name) { m_BackState = name; }
    const std::string& GetBackState() const { return m_BackState; }

    float GetEnterTime() const { return m_EnterTime; }
    bool IsActive() const { return m_Active; }
    int32_t GetTickCount() const { return m_TickCount; }

protected:
    std::string m_Name = "Base State";
    float m_EnterTime = 0.0f;
    bool m_Active = false;
    int32_t m_TickCount = 0;
    std::string m_BackState;

private:
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;
};

}  // namespace gameflow
