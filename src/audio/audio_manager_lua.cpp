/*
 * Opens the audio manager to Lua through luabind: scripts fetch the shared instance and start or
 * stop sounds by name, while the index-based calls, Init and Update stay on the C++ side.
 */
#include <luabind/luabind.hpp>

#include "audio/audio_manager.h"

namespace audio {

namespace {

// Hands out a plain pointer, so Lua never owns or deletes the manager.
AudioManager* GetAudioMan() { return &AudioManager::Instance(); }

}  // namespace

void AudioManager::RegisterLua(lua_State* L)
{
    using namespace luabind;
    // No constructor is registered, so scripts cannot make a second manager.
    module(L)
    [
        class_<AudioManager>("AudioManager")
            .def("SetTheme", &AudioManager::SetTheme)
            .def("SetSting", &AudioManager::SetSting)
            .def("PlaySound", &AudioManager::PlaySound)
            .def("PlaySoundWithBias", &AudioManager::PlaySoundWithBias)
            .def("ChangeEventVolume", &AudioManager::ChangeEventVolume)
            .def("PlayLoop", &AudioManager::PlayLoop)
            .def("StopLoop", &AudioManager::StopLoop)
            .def("ResumeCurrent", &AudioManager::ResumeCurrent)
            .def("IsEventPlaying", &AudioManager::IsEventPlaying)
            .def("IsLoopActive", &AudioManager::IsLoopActive),
        def("GetAudioMan", &GetAudioMan)
    ];
}

}  // namespace audio
