#include "gameflow/game_flow_manager.h"

namespace gameflow {

GameFlowManager& GameFlowManager::Instance()
{
    static GameFlowManager s_Manager;
    return s_Manager;
}

}  // namespace gameflow
