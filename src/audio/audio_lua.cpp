#include <luabind/luabind.hpp>

#include "audio/audio.h"

namespace audio {

// Bound through the virtual slots, so scripts reach the back end's own
// operations. Scripts get the object from the engine; they cannot make one.
void Audio::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<Audio>("Audio")
            .def("PlaySoundEvent", &Audio::PlaySound)
            .def("PlayMusic", &Audio::PlayMusic)
            .def("StopSound", &Audio::StopSound)
            .def("StopAll", &Audio::StopAll)
            .def("PlaySound", &Audio::PlaySound)
            .def("SetSFXVolume", &Audio::SetSFXVolume)
            .def("SetMusicVolume", &Audio::SetMusicVolume)
            .def("GetSFXVolume", &Audio::GetSFXVolume)
            .def("GetMusicVolume", &Audio::GetMusicVolume)
            .def("PlaySegment", &Audio::PlaySegment)
    ];
}

}  // namespace audio
