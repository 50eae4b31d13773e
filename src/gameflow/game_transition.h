#pragma once
#include <cstdint>
#include <string>

#include "math/counter.h"
#include "math/vector.h"
#include "util/delegate.h"

namespace gameflow {

class GameTransition;
class TransitionManager;

// Called with the transition that ended (null for a widget's click).
typedef Delegate<void(GameTransition*)> TransitionCallback;

// One half of a screen transition: an out transition (not reversed) covers
// the screen, an in transition (reversed) uncovers it. It counts its
// duration, holds 0.1 s, and in the frame the hold ends runs its script and
// calls its callback, once. The kinds draw the cover in Render.
class GameTransition {
public:
    static constexpr float DEFAULT_DURATION = 0.8f;
    static constexpr float HOLD_TIME = 0.1f;

    explicit GameTransition(const std::string& name);
    virtual ~GameTransition() {}
    // The base draws nothing.
    virtual void Render() {}
    virtual void Update(float dt);

    // Both the duration and the hold have run out.
    bool IsFinished() const { return m_Duration.IsReady() && m_Hold.IsReady(); }
    // The duration's progress 0..1; 1 - progress when reversed, so it runs
    // 0 to 1 while covering and 1 to 0 while uncovering.
    float GetFadeValue() const;
    float GetProgress() const { return m_Duration.GetProgress(); }

    void SetManager(TransitionManager* manager) { m_pManager = manager; }
    TransitionManager* GetManager() const { return m_pManager; }
    void SetReversed(bool reversed) { m_Reversed = reversed; }
    bool IsReversed() const { return m_Reversed; }
    void SetColor(uint8_t red, uint8_t green, uint8_t blue)
    {
        m_Red = red;
        m_Green = green;
        m_Blue = blue;
    }
    void SetScript(const std::string& script) { m_Script = script; }
    const std::string& GetScript() const { return m_Script; }
    void SetCallback(const TransitionCallback& callback) { m_Callback = callback; }
    const TransitionCallback& GetCallback() const { return m_Callback; }
    const std::string& GetName() const { return m_Name; }
    float GetDuration() const { return m_Duration.GetLimit(); }

protected:
    // The cover's colour as an opaque ARGB word.
    uint32_t OpaqueColor() const;
    // The texture the kinds draw with, bound on stage 0, and its UV corners.
    void BindTexture() const;
    void GetUVRange(math::Vec2& uv0, math::Vec2& uv1) const;

    uint8_t m_Red = 255;
    uint8_t m_Green = 255;
    uint8_t m_Blue = 255;
    math::Counter m_Duration;
    math::Counter m_Hold;
    TransitionCallback m_Callback;
    std::string m_Script;
    std::string m_Name;
    bool m_Reversed = false;
    TransitionManager* m_pManager = nullptr;

private:
    GameTransition(const GameTransition&) = delete;
    GameTransition& operator=(const GameTransition&) = delete;
};

}  // namespace gameflow
