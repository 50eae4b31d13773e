#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "num/named_set.h"

namespace LuaPlus {
class LuaObject;
}

namespace audio {

class Audio;

// One name of a sound bank with its recorded variants, in file order.
class AudioSubset {
public:
    struct Variant {
        std::string m_File;
        std::string m_Title;
        uint32_t m_Sample = 0;  // 0 when the file did not load
        float m_Bias = 1.0f;     // volume factor, 0.1 to 1.0
        float m_PitchRange = 0;  // semitones either way; 0 or less keeps the pitch
        int m_Length = 0;        // bytes
    };

    std::string m_Name;
    std::vector<Variant> m_Variants;
    uint32_t m_LastChannel = 0;
};

// A sound bank: named sounds with several variants, read from a Lua file
// assigning the table SoundBank, one entry per variant:
//   { Name = "door", Filename = "sounds/door1.wav", SoundBias = 0.8, PitchRand = 2 }
// Each play picks one variant at random. The samples belong to the audio
// object's cache, not to the bank.
class AudioSet : public num::NamedSet<AudioSubset*> {
public:
    // What PlaySound answers for a name the bank does not have, or whose
    // chosen variant has no sample.
    static const uint32_t NOT_FOUND = 0xFFFFFFFFu;

    // Loaders above the audio module hear of every bank entry loaded through
    // this hook, so a loading screen can advance while a bank loads.
    typedef void (*LoadingHook)(void* user);
    static void SetLoadingHook(LoadingHook hook, void* user);

    explicit AudioSet(Audio& audio);

    bool Load(const std::string& file);
    uint32_t PlaySound(const std::string& name);

private:
    void ReadBank(const LuaPlus::LuaObject& bank);

    Audio& m_Audio;
};

}  // namespace audio
