#include <luabind/luabind.hpp>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/game_script.h"
#include "audio/audio.h"
#include "bones/biped_anim_manager.h"
#include "math/ramp.h"
#include "math/vector.h"
#include "script/file_list.h"
#include "vfs/archive.h"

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

    // The script functions, in one block. Those that reach fonts, string
    // tables, the window, the device or the save store join it, in their
    // places, with their subsystems.
    module(L)
    [
        def("CreateFont", &script::CreateFont),
        def("ResizeFont", &script::ResizeFont),
        def("SetFontBorder", &script::SetFontBorder),
        def("SetFontColorMask", &script::SetFontColorMask),
        def("TakeScreenshot", &script::TakeScreenshot),
        def("ToggleFilter", &script::ToggleFilter),
        def("ReloadImages", &script::ReloadImages),
        def("ForceSave", &script::ForceSave),
        def("StartPlayTestSound", &script::StartPlayTestSound),
        def("ResetFonts", &script::ResetFonts),
        def("FormatCommaNumber", &script::FormatCommaNumber)
    ];
    // Last of the block: a plain C function, since it raises a Lua error when
    // an animation could not be written, which must not unwind luabind's frames.
    bones::BipedAnimManager::RegisterLua(L);

    // The save store's class and GetRMS exist only where an application
    // does; the tool never has one.
    if (g_pApp) GameRMS::RegisterLua(L);

    script::FileList::RegisterLua(L);

    // Here follows, with its subsystem: the UI manager with the widget
    // classes and the movers.

    audio::Audio::RegisterLua(L);

    // Here follows, with its subsystem: the game-flow manager.

    vfs::Archive::RegisterLua(L);
}
