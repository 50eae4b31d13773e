#include "tarvik/tool_state.h"

#include "application/game_script.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "ui/ui_manager.h"
#include "util/frame_scope.h"

namespace tarvik {

LuaPlus::LuaState* CreateToolState()
{
    LuaPlus::LuaState* state = script::CreateState();
    if (!state) return nullptr;
    GameScript::RegisterLua(state->GetCState());
    // No frame runs here: what a script deletes goes as its call returns.
    ui::GetUIMan().SetDestroyOnReturn(true);
    return state;
}

void CloseToolState(LuaPlus::LuaState* state)
{
    {
        util::FrameScope closing;
        script::CloseState(state);
    }
    ui::GetUIMan().Shutdown();
    ui::GetUIMan().SetDestroyOnReturn(false);
}

}  // namespace tarvik
