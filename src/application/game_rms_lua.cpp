/*
 * Gives Lua scripts access to the application's save store. The class and its callable methods are
 * registered first, then the global function GetRMS, and last whatever the store adds through
 * RegisterLuaExtra. A script calls GetRMS and works on the object it returns, which is the same
 * store C++ code gets from that function.
 */
#include <luabind/luabind.hpp>

#include "application/game_rms.h"

// The quoted strings are the names scripts use. Changing one breaks its callers only when the
// script runs, while renaming just the C++ method leaves scripts working.
void GameRMS::RegisterLua(lua_State* L)
{
    using namespace luabind;
    // No constructor: scripts reach the application's store through GetRMS.
    // Load, Save, AddProfile and IsValidProfileName are virtual, so a
    // derived store's versions run.
    module(L)
    [
        class_<GameRMS>("GameRMS")
            .def("Load", &GameRMS::Load)
            .def("Save", &GameRMS::Save)
            .def("Reset", &GameRMS::Reset)
            .def("IsUseFullscreenEnabled", &GameRMS::IsUseFullscreenEnabled)
            .def("SetUseFullscreenEnabled", &GameRMS::SetUseFullscreenEnabled)
            .def("GetSoundVolume", &GameRMS::GetSoundVolume)
            .def("GetMusicVolume", &GameRMS::GetMusicVolume)
            .def("SetSoundVolume", &GameRMS::SetSoundVolume)
            .def("SetMusicVolume", &GameRMS::SetMusicVolume)
            .def("IsOpen", &GameRMS::IsOpen)
            .def("IsCleared", &GameRMS::IsCleared)
            .def("SetOpen", &GameRMS::SetOpen)
            .def("IsCheating", &GameRMS::IsCheating)
            .def("GetRank", &GameRMS::GetRank)
            .def("GetScore", &GameRMS::GetScore)
            .def("SetRank", &GameRMS::SetRank)
            .def("SetScore", &GameRMS::SetScore)
            .def("GetTrophyValue", &GameRMS::GetTrophyValue)
            .def("SetTrophyValue", &GameRMS::SetTrophyValue)
            .def("AddProfile", &GameRMS::AddProfile)
            .def("GetProfileC", &GameRMS::GetProfileC)
            .def("GetCurrentProfile", &GameRMS::GetCurrentProfile)
            .def("GetMaxProfileC", &GameRMS::GetMaxProfileC)
            .def("ProfileValid", &GameRMS::ProfileValid)
            .def("SetProfile", &GameRMS::SetProfile)
            .def("DeleteProfile", &GameRMS::DeleteProfile)
            .def("GetName", &GameRMS::GetName)
            .def("GetNameFromID", &GameRMS::GetNameFromID)
            .def("SetLanguage", &GameRMS::SetLanguage)
            .def("GetLanguage", &GameRMS::GetLanguage)
            .def("GetLanguageFromID", &GameRMS::GetLanguageFromID)
            .def("GetLocation", &GameRMS::GetLocation)
            .def("GetLocationFromID", &GameRMS::GetLocationFromID)
            .def("IsValidProfileName", &GameRMS::IsValidProfileName)
            .def("ProfileNameExists", &GameRMS::ProfileNameExists)
            .def("GetInt", &GameRMS::GetInt)
            .def("SetInt", &GameRMS::SetInt)
    ];
    // The pointer is returned without an ownership policy, so collecting the Lua value does not
    // delete the store. A null result reaches the script as nil.
    module(L)
    [
        def("GetRMS", &GetRMS)
    ];
    // Comes last so that a store's additions can build on the class registered above.
    if (GameRMS* store = GetRMS()) store->RegisterLuaExtra(L);
}
