/*
 * Binds the game flow to Lua as global functions that forward to the one GameFlowManager, plus a
 * class binding that exposes only IsActive. State changes asked for here are requests: GoState and
 * JumpState both go through GameFlowManager::GoState, and a transition files its target once the
 * screen is covered.
 */
#include <luabind/luabind.hpp>

#include <string>

#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_state.h"
#include "util/log.h"

namespace gameflow {

namespace {

void LuaAddGameScreen(const std::string& name, const std::string& panelFile, const std::string& enterScript,
                      const std::string& exitScript)
{
    GameFlowManager& flow = GameFlowManager::Instance();
    // The camera pointer is read at this call, so the screen is made with whatever SetCamera
    // stored last, null if it has not run yet. AddState owns the new state and deletes it when the
    // name is taken, so nothing is freed here.
    flow.AddState(name, new UIState(flow.GetCamera(), panelFile, enterScript, exitScript));
    LOG_MSG(util::MSG_COMMENT) << "Adding screen " << name << " from file " << panelFile;
}

void LuaGoState(const std::string& name, float delay) { GameFlowManager::Instance().GoState(name, delay); }

// Through GoState, so a script that jumps still sees the old state until
// the frame ends.
void LuaJumpState(const std::string& name) { GameFlowManager::Instance().GoState(name, 0.0f); }

std::string LuaGetCurrentState() { return GameFlowManager::Instance().GetCurrentStateName(); }

std::string LuaGetLastState() { return GameFlowManager::Instance().GetLastStateName(); }

void LuaDelayScript(const std::string& script, float delay) { GameFlowManager::Instance().DelayScript(script, delay); }

void LuaSetTransitionEffect(const std::string& kind, const std::string& targetState, const std::string& script)
{
    // The empty callback leaves the script as the only thing to run when the cover is complete.
    GameFlowManager::Instance().StartTransition(kind, targetState, script, TransitionCallback());
}

}  // namespace

// No script function hands out the manager: the class is there for objects
// a game passes in itself.
void GameFlowManager::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<GameFlowManager>("GameFlowManager")
            .def("IsActive", &GameFlowManager::IsActive)
    ];
    module(L)
    [
        def("AddGameScreen", &LuaAddGameScreen),
        def("GoState", &LuaGoState),
        def("JumpState", &LuaJumpState),
        def("GetCurrentState", &LuaGetCurrentState),
        def("GetLastState", &LuaGetLastState),
        def("DelayScript", &LuaDelayScript),
        def("SetTransitionEffect", &LuaSetTransitionEffect)
    ];
}

}  // namespace gameflow
