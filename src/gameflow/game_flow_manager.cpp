#include "gameflow/game_flow_manager.h"

#include <cassert>
#include <cctype>

#include "application/game_app.h"
#include "application/window_handler.h"
#include "audio/audio.h"
#include "console/console.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "ui/ui_manager.h"
#include "util/frame_scope.h"
#include "util/frame_timer.h"
#include "util/log.h"
#include "util/profiler.h"
#include "util/system_error.h"
#include "util/text_case.h"
#include "win32/windows.h"

namespace gameflow {

namespace {

// A focus gain (and the program's start) is followed by this long without
// state ticks, so the click that brought the window back does not reach it.
const float FOCUS_SETTLE_TIME = 0.3f;
const DWORD RECOVERY_SLEEP_MS = 100;

}  // namespace

GameFlowManager& GameFlowManager::Instance()
{
    static GameFlowManager s_Manager;
    return s_Manager;
}

GameFlowManager::GameFlowManager() : num::NamedSet<GameState*>(true, true) {}

GameFlowManager::~GameFlowManager()
{
    // The states go before the members they might reach while dying.
    m_pCurrentState = m_pLastState = m_pTransitionState = nullptr;
    ClearSet();
}

void GameFlowManager::Tick()
{
    {
        util::FrameScope frame;
        TickFrame();
    }
    ui::GetUIMan().DestroyPendingWidgets();
}

void GameFlowManager::TickFrame()
{
    const float dt = util::FrameTimer::Instance().GetDelta();
    const bool paused = !IsActive() && m_PauseWhenInactive;

    if (m_pCurrentState) {
        util::ReportPendingSystemError();
        {
            util::ProfileScope scope("GameLoop");
            if (!m_Transitions.IsRunning()) {
                if (!paused && m_pCurrentState) m_pCurrentState->Tick(dt);
                if (m_pFrameCallback) m_pFrameCallback(dt);
                input::Keyboard::Instance().Tick(dt);
                input::Mouse::Instance().Tick(dt);
            } else {
                if (!paused) {
                    m_Transitions.Update(dt);
                    if (m_pCurrentState) m_pCurrentState->TickInTransition(dt);
                }
                ui::GetUIMan().Tick(dt);
                if (m_pFrameCallback) m_pFrameCallback(dt);
            }
        }
        if (g_pApp) {
            util::ProfileScope scope("Render");
            // A running transition is drawn by the screen inside its own
            // frame (UIState::RenderTransition): drawn here, after the frame
            // was presented, the device refuses it.
            Render();
        }
        if (RunDelayedScript(dt)) return;
    } else if (!m_pTransitionState) {
        // A game requests or enters a state before its first frame, but a
        // start-up script can run a frame before that (ForceRedraw): the
        // frame has nothing to tick or draw, which is said once, not stopped.
        if (!m_SaidNoState) {
            m_SaidNoState = true;
            LOG_MSG(util::MSG_WARNING) << "No valid states! Game won't run!";
        }
    }

    if (m_pTransitionState) {
        m_PendingDelay -= dt;
        if (m_PendingDelay < 0.0f) EnterState(m_pTransitionState);
    }
    audio::Audio::Instance().Tick(dt);
}

bool GameFlowManager::RunDelayedScript(float dt)
{
    for (size_t i = 0; i < m_DelayedScripts.size(); ++i) {
        m_DelayedScripts[i].m_Remaining -= dt;
        if (m_DelayedScripts[i].m_Remaining < 0.0f) {
            // Out of the queue before it runs: the script may queue,
            // remove or run anything.
            const std::string script = m_DelayedScripts[i].m_Script;
            m_DelayedScripts.erase(m_DelayedScripts.begin() + static_cast<std::ptrdiff_t>(i));
            console::GetConsole().Execute(script);
            return true;
        }
    }
    return false;
}

bool GameFlowManager::Render()
{
    if (!m_pCurrentState || !m_pCurrentState->IsActive()) return false;
    if (m_pCurrentState->Render()) return true;

    // The frame could not be begun or presented: the device is most likely
    // lost. Give the system a moment, then reset unless the user is away.
    Sleep(RECOVERY_SLEEP_MS);
    if (!g_pApp || g_pApp->IsPaused()) return false;
    WindowHandler* window = g_pApp->GetWindowHandler();
    if (window && window->IsFullscreen()) {
        if (!window->IsActive()) return false;
        if ((GetAsyncKeyState(VK_LMENU) & 0x8000) || (GetAsyncKeyState(VK_RMENU) & 0x8000)) return false;
    }
    g_pApp->ResetDevice();
    return false;
}

void GameFlowManager::DrawAsItStands()
{
    // No script runs while a screen draws (panels, scene, console, fonts and
    // transitions only draw), so no frame is asked for from inside a draw.
    if (!g_pApp || !m_pCurrentState || !m_pCurrentState->IsActive()) return;
    m_pCurrentState->Render();
}

GameState* GameFlowManager::AddState(const std::string& name, GameState* state)
{
    assert(state && "pNewState");
    if (!state) return nullptr;
    bool registered = false;
    ForEach([&](GameState* element) { registered = registered || element == state; });
    if (registered || ElementExists(name)) {
        LOG_MSG(util::MSG_ERROR) << "Duplicating the same game name into the game flow manager: " << name;
        // A state already in the set is the set's to delete.
        if (!registered) delete state;
        return nullptr;
    }
    state->SetName(name);
    AddElement(name, state);
    return state;
}

void GameFlowManager::GoState(const std::string& name, float delay)
{
    GameState* state = GetElement(name);
    if (!state) {
        LOG_MSG(util::MSG_FATAL) << "Unable to go to state " << name;
        return;
    }
    m_pTransitionState = state;
    m_PendingDelay = delay;
}

void GameFlowManager::JumpState(const std::string& name)
{
    GameState* state = GetElement(name);
    if (!state) {
        LOG_MSG(util::MSG_WARNING) << "Trying to jump to an invalid state";
        return;
    }
    EnterState(state);
}

void GameFlowManager::EnterState(GameState* state)
{
    if (!state) {
        assert(state && "Trying to enter an invalid state into game flow manager");
        LOG_MSG(util::MSG_WARNING) << "Trying to enter an invalid state into game flow manager";
        return;
    }
    // The exit and enter scripts run through UIManager::ExecuteScript, which
    // holds a frame open for them: a frame they ask for does not tick the
    // screens that are being left and entered.
    if (m_pCurrentState) m_pCurrentState->OnExit();
    m_pLastState = m_pCurrentState;
    m_pCurrentState = state;
    m_pTransitionState = nullptr;
    state->Reset();
    state->OnEnter();
    // Entering may have loaded for a while; that time is not a frame.
    util::FrameTimer::Instance().Update();
    util::FrameTimer::Instance().Update();
}

void GameFlowManager::StartTransition(const std::string& kind, const std::string& targetState,
                                      const std::string& script, const TransitionCallback& callback)
{
    m_Transitions.Start(kind, targetState, script, callback);
}

void GameFlowManager::DelayScript(const std::string& script, float delay)
{
    m_DelayedScripts.push_back(DelayedScript{delay, script});
}

void GameFlowManager::RemoveDelayedScript(const std::string& script)
{
    for (size_t i = 0; i < m_DelayedScripts.size(); ++i) {
        if (util::EqualNoCase(m_DelayedScripts[i].m_Script, script)) {
            m_DelayedScripts.erase(m_DelayedScripts.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void GameFlowManager::RemoveDelayedScripts(const std::string& script)
{
    if (script.empty()) {
        m_DelayedScripts.clear();
        return;
    }
    std::vector<DelayedScript> kept;
    for (const DelayedScript& entry : m_DelayedScripts) {
        if (entry.m_Script.empty() || !util::EqualNoCase(entry.m_Script, script)) kept.push_back(entry);
    }
    m_DelayedScripts.swap(kept);
}

bool GameFlowManager::IsActive() const
{
    if (util::FrameTimer::Instance().GetTotalTime() - m_FocusTime <= FOCUS_SETTLE_TIME) return false;
    return !(g_pApp && g_pApp->IsPaused());
}

void GameFlowManager::Navigate(int32_t dx, int32_t dy, int32_t action)
{
    if (!m_pCurrentState || m_Transitions.IsRunning()) return;
    m_pCurrentState->Navigate(dx, dy, action);
}

std::string GameFlowManager::GetCurrentStateName() const
{
    return m_pCurrentState ? m_pCurrentState->GetName() : std::string("unknown");
}

std::string GameFlowManager::GetLastStateName() const
{
    return m_pLastState ? m_pLastState->GetName() : std::string("unknown");
}

void GameFlowManager::Shutdown()
{
    // Leaving the last screen runs its exit script as a change of screen
    // does (inside the frame UIManager::ExecuteScript holds open).
    if (m_pCurrentState) m_pCurrentState->OnExit();
    m_pCurrentState = m_pLastState = m_pTransitionState = nullptr;
    m_SaidNoState = false;
    ClearSet();
}

}  // namespace gameflow
