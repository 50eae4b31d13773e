#include <luabind/luabind.hpp>
#include <lua.hpp>

#include <cstdint>
#include <string>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/game_script.h"
#include "audio/audio.h"
#include "bones/biped_anim_manager.h"
#include "bones/biped_widget.h"
#include "gameflow/game_flow_manager.h"
#include "math/ramp.h"
#include "math/vector.h"
#include "part2d/ui_particle_widget.h"
#include "script/file_list.h"
#include "ui/ui_manager.h"
#include "vfs/archive.h"

namespace {

void PushCommaNumber(lua_State* L, int32_t value)
{
    const std::string text = script::FormatCommaNumber(value);
    lua_pushlstring(L, text.data(), text.size());
}

// A plain C function: a number outside the 32-bit range is refused with an
// error naming the function instead of reaching it wrapped, and luaL_error
// must not unwind luabind's frames. Fractions are cut toward zero, as Lua's
// own conversion to an integer does.
int LuaFormatCommaNumber(lua_State* L)
{
    const lua_Number value = luaL_checknumber(L, 1);
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return luaL_error(L, "FormatCommaNumber: %f is outside the 32-bit integer range", value);
    }
    PushCommaNumber(L, static_cast<int32_t>(value));
    return 1;
}

}  // namespace

void GameScript::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<GameScript>("Script")
            .def("GetOpenFile", &GameScript::GetOpenFile)
            .def("GetSaveFile", &GameScript::GetSaveFile)
            .def("GetOpenFileEx", &GameScript::GetOpenFileEx)
            .def("GetSaveFileEx", &GameScript::GetSaveFileEx)
    ];
    module(L)
    [
        def("GetScript", &GetScript)
    ];
    math::Vec2::RegisterLua(L);
    math::Vec3::RegisterLua(L);
    math::Vec4::RegisterLua(L);
    math::Ramp::RegisterLua(L);

    // The script functions, in one block.
    module(L)
    [
        def("LoadLanguage", &script::LoadLanguage),
        def("LoadDefaultLanguage", &script::LoadDefaultLanguage),
        def("HardQuitGame", &script::HardQuitGame),
        def("FullScreenMode", &script::FullScreenMode),
        def("WindowedMode", &script::WindowedMode),
        def("IsFullscreenMode", &script::IsFullscreenMode),
        def("CreateFont", &script::CreateFont),
        def("ResizeFont", &script::ResizeFont),
        def("SetFontBorder", &script::SetFontBorder),
        def("SetFontColorMask", &script::SetFontColorMask),
        def("TakeScreenshot", &script::TakeScreenshot),
        def("ToggleFilter", &script::ToggleFilter),
        def("ReloadImages", &script::ReloadImages),
        def("ForceSave", &script::ForceSave),
        def("StartPlayTestSound", &script::StartPlayTestSound),
        def("ForceRedraw", &script::ForceRedraw),
        def("SetLocale", &script::SetLocale),
        def("ResetFonts", &script::ResetFonts)
    ];
    // The last two of the block are plain C functions: they raise Lua errors
    // (a number out of range, an animation that could not be written), which
    // must not unwind luabind's frames.
    lua_register(L, "FormatCommaNumber", LuaFormatCommaNumber);
    bones::BipedAnimManager::RegisterLua(L);

    // The save store's class and GetRMS exist only where an application
    // does; the tool never has one.
    if (g_pApp) GameRMS::RegisterLua(L);

    script::FileList::RegisterLua(L);

    // The biped and particle widgets live above the UI; they join the
    // manager's factory and registration before the manager registers. The
    // particle widget's class brings the particle classes and the particle
    // movers' functions with it.
    ui::UIBipedWidget::AddToUIManager();
    ui::UIPart2DWidget::AddToUIManager();
    ui::UIManager::RegisterLua(L);

    audio::Audio::RegisterLua(L);

    gameflow::GameFlowManager::RegisterLua(L);

    vfs::Archive::RegisterLua(L);
}
