#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>
#include <lua.hpp>

#include <cstdint>
#include <string>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/game_script.h"
#include "audio/audio.h"
#include "bones/biped_anim_lua.h"
#include "luaplus/luaplus.h"
#include "math/ramp.h"
#include "math/vector.h"
#include "script/file_list.h"
#include "vfs/archive.h"

namespace {

float GetVec2X(const math::Vec2& v) { return v.x; }
float GetVec2Y(const math::Vec2& v) { return v.y; }
void SetVec2X(math::Vec2& v, float x) { v.x = x; }
void SetVec2Y(math::Vec2& v, float y) { v.y = y; }
float GetVec3X(const math::Vec3& v) { return v.x; }
float GetVec3Y(const math::Vec3& v) { return v.y; }
float GetVec3Z(const math::Vec3& v) { return v.z; }
void SetVec3X(math::Vec3& v, float x) { v.x = x; }
void SetVec3Y(math::Vec3& v, float y) { v.y = y; }
void SetVec3Z(math::Vec3& v, float z) { v.z = z; }

// Normalises the vector itself and hands the script a separate copy.
math::Vec2 NormalizeVec2(math::Vec2& v)
{
    v.Normalize();
    return v;
}
math::Vec3 NormalizeVec3(math::Vec3& v)
{
    v.Normalize();
    return v;
}
float MagnitudeVec2(const math::Vec2& v) { return v.Magnitude(); }
float MagSqrVec2(const math::Vec2& v) { return v.MagSqr(); }
float MagnitudeVec3(const math::Vec3& v) { return v.Magnitude(); }
float MagSqrVec3(const math::Vec3& v) { return v.MagSqr(); }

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

void GameScript::RegisterLua(LuaPlus::LuaState* pState)
{
    using namespace luabind;
    lua_State* L = pState->GetCState();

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
    module(L)
    [
        class_<math::Vec2>("Vec2")
            .def(constructor<>())
            .def(constructor<float, float>())
            .property("x", &GetVec2X, &SetVec2X)
            .property("y", &GetVec2Y, &SetVec2Y)
            .def(self + other<const math::Vec2&>())
            .def(self - other<const math::Vec2&>())
            .def(self / float())
            .def(self * float())
            .def("Normalize", &NormalizeVec2)
            .def("Magnitude", &MagnitudeVec2)
            .def("MagSqr", &MagSqrVec2)
    ];
    module(L)
    [
        class_<math::Vec3>("Vec3")
            .def(constructor<>())
            .def(constructor<float, float, float>())
            .property("x", &GetVec3X, &SetVec3X)
            .property("y", &GetVec3Y, &SetVec3Y)
            .property("z", &GetVec3Z, &SetVec3Z)
            .def("Normalize", &NormalizeVec3)
            .def("Magnitude", &MagnitudeVec3)
            .def("MagSqr", &MagSqrVec3)
    ];
    module(L)
    [
        class_<math::Vec4>("Vec4")
            .def(constructor<>())
            .def(constructor<float, float, float, float>())
    ];
    module(L)
    [
        class_<math::Ramp>("FloatRamp")
            .def("AddValue", &math::Ramp::AddValue)
            .def("GetValue", &math::Ramp::GetValue)
            .def("Recalc", &math::Ramp::Recalc)
    ];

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
        def("ResetFonts", &script::ResetFonts)
    ];
    // The last two of the block are plain C functions: they raise Lua errors
    // (a number out of range, an animation that could not be written), which
    // must not unwind luabind's frames.
    lua_register(L, "FormatCommaNumber", LuaFormatCommaNumber);
    bones::RegisterLua(L);

    // The save store's class and GetRMS exist only where an application
    // does; the tool never has one.
    if (g_pApp) GameRMS::RegisterLua(L);

    script::FileList::RegisterLua(pState);

    // Here follows, with its subsystem: the UI manager with the widget
    // classes and the movers.

    audio::Audio::RegisterLua(L);

    // Here follows, with its subsystem: the game-flow manager.

    vfs::Archive::RegisterLua(L);
}
