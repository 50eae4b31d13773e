#pragma once
// The game-flow manager driven frame by frame as the application drives it:
// a stepped clock, the console's Lua state with the game-flow functions and
// "Note" (which records its text), and states that record what they are
// asked to do.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "gameflow/game_flow_manager.h"
#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "support/log_capture.h"
#include "ui/ui_manager.h"
#include "util/frame_timer.h"
#include "util/log.h"

namespace flowtest {

inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// A whole message logged at the level ("MSG_ERROR" ...).
inline bool Logged(const std::string& message, const char* level)
{
    return logcap::Has("> " + message + "  [" + level + "]");
}

// The clock: one tick is a microsecond, a frame is 1/30 s.
inline int64_t& Clock()
{
    static int64_t ticks = 0;
    return ticks;
}
inline void ReadClock(int64_t& counter, int64_t& frequency)
{
    counter = Clock();
    frequency = 1000000;
}

class RecordingState : public gameflow::GameState {
public:
    bool OnEnter() override
    {
        Events().push_back("enter " + GetName());
        return GameState::OnEnter();
    }
    bool OnExit() override
    {
        Events().push_back("exit " + GetName());
        return GameState::OnExit();
    }
    bool Tick(float dt) override
    {
        Events().push_back("tick " + GetName());
        GameState::Tick(dt);
        if (m_OnTick) m_OnTick();
        return true;
    }
    bool TickInTransition(float dt) override
    {
        Events().push_back("transition tick " + GetName());
        return true;
    }
    bool Render() override
    {
        Events().push_back("render " + GetName());
        return m_RenderResult;
    }
    void Reset() override { Events().push_back("reset " + GetName()); }
    void Navigate(int32_t dx, int32_t dy, int32_t action) override
    {
        Events().push_back("navigate " + GetName());
    }

    std::function<void()> m_OnTick;
    bool m_RenderResult = true;
};

inline int LuaNote(lua_State* L)
{
    Events().push_back(std::string("note ") + luaL_checkstring(L, 1));
    return 0;
}

class FlowTest : public ::testing::Test {
protected:
    static constexpr int64_t FRAME_TICKS = 1000000 / 30;

    void SetUp() override
    {
        Events().clear();
        util::FrameTimer::SetCounterSource(&ReadClock);
        console::Console& console = console::GetConsole();
        if (!console.GetState()) {
            console.Init("no_console_script.lua");
            lua_State* L = console.GetState()->GetCState();
            gameflow::GameFlowManager::RegisterLua(L);
            math::Vec2::RegisterLua(L);
            ui::UIManager::RegisterLua(L);
            lua_register(L, "Note", &LuaNote);
        }
        // After the console's start, which takes the log's text for itself.
        logcap::Start();
        // Settle the smoothed delta near a frame's length, and let the
        // focus settle time pass.
        for (int i = 0; i < 120; ++i) StepClock();
        Flow().SetFocusTime(0.0f);
        Flow().SetPauseWhenInactive(true);
        Flow().SetFrameCallback(nullptr);
        Events().clear();
        logcap::Clear();
    }
    void TearDown() override
    {
        Flow().Shutdown();
        Flow().RemoveDelayedScripts("");
        Flow().GetTransitionManager().ClearOutTransition();
        Flow().GetTransitionManager().ClearInTransition();
        ui::GetUIMan().EnableInput(true);
        util::FrameTimer::SetCounterSource(nullptr);
        logcap::Stop();
    }

    static gameflow::GameFlowManager& Flow() { return gameflow::GameFlowManager::Instance(); }

    void StepClock()
    {
        Clock() += FRAME_TICKS;
        util::FrameTimer::Instance().Update();
    }
    // One frame as the application runs it: the clock, then the flow.
    void Frame()
    {
        StepClock();
        Flow().Tick();
    }
    // The events of one frame.
    std::vector<std::string> FrameEvents()
    {
        Events().clear();
        Frame();
        return Events();
    }

    RecordingState* AddState(const std::string& name)
    {
        RecordingState* state = new RecordingState;
        EXPECT_EQ(Flow().AddState(name, state), state);
        return state;
    }
    // States "a" and "b" with "a" current.
    void StartWithA()
    {
        AddState("a");
        AddState("b");
        Flow().GoState("a", 0.0f);
        Frame();
        ASSERT_EQ(Flow().GetCurrentStateName(), "a");
        Events().clear();
        logcap::Clear();
    }
    void RunLua(const std::string& text) { console::GetConsole().Execute(text); }
};

}  // namespace flowtest
