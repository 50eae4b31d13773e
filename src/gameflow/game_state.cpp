/*
 * Base behaviour of a state: entering stamps the time and sets the active flag, leaving plays a
 * sound and clears it, and going back runs as a transition, not as a direct switch.
 */
#include "gameflow/game_state.h"

#include "audio/audio.h"
#include "gameflow/game_flow_manager.h"
#include "util/frame_timer.h"
#include "util/log.h"

namespace gameflow {

bool GameState::OnEnter()
{
    LOG_MSG(util::MSG_COMMENT) << "Entering game state " << m_Name;
    m_EnterTime = util::FrameTimer::GetTime();
    m_Active = true;
    return true;
}

bool GameState::OnExit()
{
    LOG_MSG(util::MSG_COMMENT) << "Exiting game state " << m_Name;
    audio::Audio::Instance().PlaySound("screen_transition", 1.0f);
    m_Active = false;
    return true;
}

bool GameState::Tick(float)
{
    // OnEnter does not zero this count.
    ++m_TickCount;
    return true;
}

void GameState::GoBack()
{
    if (m_BackState.empty()) return;
    GameFlowManager::Instance().StartTransition("", m_BackState, "", TransitionCallback());
}

}  // namespace gameflow
